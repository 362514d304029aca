#include "install/setup.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "base/path.h"
#include "base/text.h"
#include "base/url.h"

namespace bh {

namespace {

using std::chrono::milliseconds;

constexpr std::string_view kInstallPrefix = "install:";

// The page shows the first two steps before any work and the last two after all of it; the
// pauses let the user see each one and do not measure anything.
constexpr milliseconds kStepPause{450};
constexpr milliseconds kLastPause{350};

}  // namespace

InstallOptions installOptions(std::string_view json) {
  InstallOptions o;
  auto doc = nlohmann::ordered_json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return o;
  for (const auto& [name, value] : doc.items()) {
    if (!value.is_boolean()) continue;
    if (equalFold(name, "desk")) o.desk = value.get<bool>();
    else if (equalFold(name, "auto")) o.autostart = value.get<bool>();
  }
  return o;
}

std::string setupAddress(std::string_view pagePath, std::string_view target) {
  std::string url = fileURLOfPath(pagePath);
  if (!target.empty()) url += "#srv=" + formEncode(target);
  return url;
}

WindowSpec setupWindow(std::string address) {
  return WindowSpec{std::string(kSetupTitle), std::move(address), kSetupWidth, kSetupHeight, true, false};
}

void SetupSession::onMessage(const std::string& message) {
  if (message.starts_with(kInstallPrefix)) {
    if (!busy_) start(installOptions(std::string_view(message).substr(kInstallPrefix.size())));
  } else if (message == "launch") {
    launched_ = true;
    env_.closeWindow();
  }
}

void SetupSession::start(InstallOptions options) {
  // The previous task has posted its last text and is ending; collect it first.
  if (task_.joinable()) task_.join();
  busy_ = true;
  try {
    task_ = std::thread([this, options] { run(options); });
  } catch (const std::system_error& e) {
    busy_ = false;
    env_.post("err:" + Error{"start the installation", "", e.what()}.text());
  }
}

void SetupSession::run(InstallOptions options) {
  env_.post("p:20:files");
  pause(kStepPause);
  env_.post("p:40:shortcuts");
  pause(kStepPause);
  auto result = env_.install(options.desk, options.autostart);
  if (result) {
    env_.post("p:80:links");
    pause(kStepPause);
    env_.post("p:100:finish");
    pause(kLastPause);
  }
  // Free before the last text goes out: the page may answer it with a new request at once.
  busy_ = false;
  env_.post(result ? "done" : "err:" + result.error().text());
}

void SetupSession::pause(milliseconds ms) {
  if (!closed_) env_.pause(ms);
}

void SetupSession::finish() {
  if (task_.joinable()) task_.join();
}

SetupOutcome runSetup(const std::string& target, SetupEnv& env) {
  auto page = env.writeSetupPage();
  if (!page) {
    // Reported, and the flow is over as if the window had been closed: the alternative, pages in
    // whatever the current folder is, could be a download's folder or a stick.
    env.showError(page.error());
    return {true, false};
  }
  std::string address = setupAddress(*page, target);
  SetupSession session(env);
  bool shown = env.runWindow(setupWindow(std::move(address)),
                             [&session](const std::string& message) { session.onMessage(message); });
  session.windowClosed();
  session.finish();
  return {shown, shown && session.launched()};
}

}  // namespace bh
