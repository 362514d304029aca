#include "startup/startup.h"

#include "base/text.h"
#include "base/url.h"
#include "base/identity.h"
#include "base/messages.h"
#include "startup/target.h"

namespace bh {

namespace {
void failBox(StartEnv& env, const Error& e) {
  env.box(std::string(message(env.lang(), "fail")) + e.text(), kMbIconError);
}

// The installed copy that does not start (a scanner holding the file just written, a policy that
// blocks it) would otherwise end the setup with no word: the failure box gives the system's reason.
void startInstalled(StartEnv& env, const std::string& target) {
  if (auto r = env.startInstalled(target); !r) failBox(env, r.error());
}

// Installs with a desktop shortcut and opens the launcher in the browser; the failure box otherwise.
void installForBrowser(StartEnv& env, const std::string& target) {
  auto r = env.install(true, false);
  if (!r) failBox(env, r.error());
  else env.launch(target, *r);
}
}  // namespace

bool hasArg(const std::vector<std::string>& args, std::string_view name) {
  std::string_view bare = name;
  while (bare.starts_with('-')) bare.remove_prefix(1);
  std::string slashed = "/" + std::string(bare);
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view a = trimSpace(args[i]);
    if (equalFold(a, name) || equalFold(a, slashed)) return true;
  }
  return false;
}

std::string targetFromArgs(const std::vector<std::string>& args) {
  std::string first = args.size() > 1 ? args[1] : "";
  if (startsWithFold(first, "zindrel:")) return targetFrom(first);
  if (first == "--open" && args.size() > 2) return targetFromAddress(args[2]);
  return {};
}

std::vector<std::string> effectiveArgs(const std::vector<std::string>& args) {
  if (args.size() > 2 && startsWithFold(args[1], "zindrel:")) return {args[0], args[1]};
  return args;
}

int startUp(const std::vector<std::string>& given, StartEnv& env) {
  const std::vector<std::string> args = effectiveArgs(given);
  std::string first = args.size() > 1 ? args[1] : "";
  bool packaged = env.packaged();
  if (hasArg(args, "--uninstall")) {
    if (!packaged) env.uninstall();
    return 0;
  }
  std::string target = targetFromArgs(args);
  bool needsSetup = !packaged && !env.runningInstalled();
  std::string named = env.serverFromName();
  if (named.empty()) named = env.serverFromSelf();
  if (target.empty() && needsSetup) target = named;
  bool runtime = env.runtimePresent();

  if (needsSetup) {
    bool installed = env.alreadyInstalled();
    if (runtime && !installed) {
      // The setup window, then the installed copy when the page asked for it; without the window,
      // the silent installation and the browser.
      SetupOutcome setup = env.setupFlow(target);
      if (!setup.shown) installForBrowser(env, target);
      else if (setup.launched) startInstalled(env, target);
    } else if (runtime) {
      auto r = env.install(false, false);
      if (!r) failBox(env, r.error());
      else startInstalled(env, target);
    } else {
      installForBrowser(env, target);
    }
    return 0;
  }

  env.writeWeb();
  if (env.singleInstance(target)) return 0;
  WindowSpec spec{std::string(kProduct), env.openURL(target), 1280, 820, false, first == "--min"};
  if (!env.runWindow(spec)) env.launch(target, false);
  env.overlayHide();
  env.duckStop();
  return 0;
}

}  // namespace bh
