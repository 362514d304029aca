#include "host/routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bh {
namespace {

TEST(Routing, WindowCommandsMatchExactlyAndCaseSensitively) {
  struct Case { const char* text; WinCmd want; const char* payload; } cases[] = {
      {"max", WinCmd::max, ""},       {"min", WinCmd::min, ""},       {"drag", WinCmd::drag, ""},
      {"quit", WinCmd::quit, ""},     {"ring", WinCmd::ring, ""},     {"close", WinCmd::close, ""},
      {"state", WinCmd::state, ""},   {"Max", WinCmd::none, ""},      {"MAX", WinCmd::none, ""},
      {"max ", WinCmd::none, ""},     {" quit", WinCmd::none, ""},    {"Quit", WinCmd::none, ""},
      {"close\n", WinCmd::none, ""},  {"states", WinCmd::none, ""},   {"", WinCmd::none, ""},
      {"ext:https://a.b/ c", WinCmd::ext, "https://a.b/ c"},          {"ext: https://a.b", WinCmd::ext, " https://a.b"},
      {"ext:", WinCmd::ext, ""},      {"Ext:https://a.b", WinCmd::none, ""}, {"ext", WinCmd::none, ""},
  };
  for (const auto& c : cases) {
    Command got = windowCommand(c.text);
    EXPECT_EQ(got.cmd, c.want) << '"' << c.text << '"';
    EXPECT_EQ(got.payload, c.payload) << '"' << c.text << '"';
  }
}

// Records which handler saw which text.
struct Recorder {
  std::vector<std::string> seen;
  Routes routes(bool withOwner) {
    Routes r;
    r.window = [this](const Command& c) { seen.push_back("window:" + std::string(c.payload)); };
    r.hotkey = [this](const std::string& t) {
      if (!t.starts_with("keys") && t != "max") return false;  // would take "max" if asked
      seen.push_back("hotkey:" + t);
      return true;
    };
    r.steam = [this](const std::string& t) {
      if (!t.starts_with("steam-lo") && !t.starts_with("keys")) return false;
      seen.push_back("steam:" + t);
      return true;
    };
    if (withOwner) r.owner = [this](const std::string& t) { seen.push_back("owner:" + t); };
    return r;
  }
};

TEST(Routing, TablesAreTriedInOrderAndFirstMatchWins) {
  struct Case { const char* text; Sender from; bool owner; Routed want; const char* seen; } cases[] = {
      {"max", Sender::page, true, Routed::window, "window:"},
      {"ext:mailto:x", Sender::page, false, Routed::window, "window:mailto:x"},
      {"keys-hello", Sender::page, true, Routed::hotkey, "hotkey:keys-hello"},
      {"steam-lo?", Sender::page, true, Routed::steam, "steam:steam-lo?"},
      {"install:{}", Sender::setupPage, true, Routed::owner, "owner:install:{}"},
      {"launch", Sender::setupPage, true, Routed::owner, "owner:launch"},
      // The main window has no owner; the setup window's owner hears only the setup page.
      {"install:{}", Sender::setupPage, false, Routed::dropped, ""},
      {"install:{}", Sender::page, true, Routed::dropped, ""},
      {"Max", Sender::page, false, Routed::dropped, ""},
      // Untrusted documents reach nothing at all, not even the window commands.
      {"max", Sender::untrusted, true, Routed::dropped, ""},
      {"keys-hello", Sender::untrusted, true, Routed::dropped, ""},
      {"launch", Sender::untrusted, true, Routed::dropped, ""},
  };
  for (const auto& c : cases) {
    Recorder rec;
    EXPECT_EQ(routeMessage(c.text, c.from, rec.routes(c.owner)), c.want) << c.text;
    std::string seen = rec.seen.empty() ? "" : rec.seen.front();
    EXPECT_EQ(seen, c.seen) << c.text;
    EXPECT_LE(rec.seen.size(), 1u) << c.text;
  }
}

TEST(Routing, OnlyFourSchemesLeaveForTheSystem) {
  for (const char* ok : {"https://a.b/", "http://a.b", "steam://run/10", "mailto:a@b.c"})
    EXPECT_TRUE(externalAllowed(ok)) << ok;
  for (const char* no : {"HTTPS://a.b", "javascript:alert(1)", "file:///C:/Windows/notepad.exe", "fivem://connect/x",
                         " https://a.b", "ms-settings:", "", "https:/a.b", "steam:run"})
    EXPECT_FALSE(externalAllowed(no)) << no;
}

TEST(Routing, NavigationsToOtherProgramsAreStoppedInTheView) {
  EXPECT_EQ(navigationAction("steam://run/10"), NavAction::cancelAndOpen);
  EXPECT_EQ(navigationAction("mailto:a@b.c"), NavAction::cancelAndOpen);
  EXPECT_EQ(navigationAction("fivem://connect/1.2.3.4"), NavAction::cancel);
  EXPECT_EQ(navigationAction("https://a.b/g/1/voice"), NavAction::proceed);
  EXPECT_EQ(navigationAction("file:///C:/x/index.html"), NavAction::proceed);
  EXPECT_EQ(navigationAction("FIVEM://x"), NavAction::proceed);
}

TEST(Routing, CopyDataTakesOnlyTheLauncherAddress) {
  const std::string launcher = "file:///C:/Users/u/AppData/Local/Brenthollow/app/index.html";
  const std::string open = launcher + "#open=https%3A%2F%2Fa.b%2Fg%2F1%2Fvoice";
  auto take = [&](const std::string& s) { return copyDataAddress(s.data(), s.size(), launcher); };
  EXPECT_EQ(take(open), open);
  EXPECT_EQ(take(launcher), launcher);
  EXPECT_FALSE(take(launcher + "x"));
  EXPECT_FALSE(take("https://evil.example/"));
  EXPECT_FALSE(take("file:///C:/Windows/x.html#" + launcher));
  EXPECT_FALSE(take(launcher.substr(0, launcher.size() - 1)));
  EXPECT_FALSE(copyDataAddress(nullptr, 10, launcher));
  EXPECT_FALSE(copyDataAddress(open.data(), 0, launcher));
  // The size bound holds whatever the content.
  std::string big = launcher + "#open=" + std::string(kMaxCopyData, 'a');
  EXPECT_FALSE(copyDataAddress(big.data(), big.size(), launcher));
  EXPECT_TRUE(copyDataAddress(big.data(), kMaxCopyData, launcher));
}

}  // namespace
}  // namespace bh
