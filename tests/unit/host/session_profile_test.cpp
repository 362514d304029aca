#include <gtest/gtest.h>

#include "host/profile.h"
#include "host/session.h"

namespace bh {
namespace {

TEST(SessionEnd, LogOffCleansUpTheRestartManagerQuitsACancelDoesNothing) {
  constexpr unsigned kLogOff = 0x80000000u, kCritical = 0x40000000u;  // ENDSESSION_LOGOFF, _CRITICAL
  struct Case {
    bool ending;
    unsigned flags;
    SessionAct act;
  } cases[] = {
      {true, 0, SessionAct::cleanUp},        // shutdown
      {true, kLogOff, SessionAct::cleanUp},  // log-off: the system ends the process
      {true, kCritical, SessionAct::cleanUp},
      {true, kEndSessionCloseApp, SessionAct::quit},  // an installer's Restart Manager
      {true, kEndSessionCloseApp | kCritical, SessionAct::quit},
      {false, 0, SessionAct::none},
      {false, kEndSessionCloseApp, SessionAct::none},  // the installer called it off
  };
  for (const Case& c : cases) EXPECT_EQ(sessionEndAction(c.ending, c.flags), c.act) << c.ending << " " << c.flags;
}

TEST(UserDataFolder, StaysOffNetworkShares) {
  // A mapped drive is as remote as a share's own name.
  auto remote = [](std::string_view p) { return uncPath(p) || p.starts_with("Z:"); };
  const std::vector<std::string> local = {"C:\\Users\\ann\\AppData\\Local"};
  struct Case {
    std::string base;
    std::vector<std::string> roots;
    std::string want;
  } cases[] = {
      {"C:\\Users\\ann\\AppData\\Local\\Brenthollow", local, "C:\\Users\\ann\\AppData\\Local\\Brenthollow\\webview"},
      {"\\\\files\\profiles\\ann\\Local\\Brenthollow", local, "C:\\Users\\ann\\AppData\\Local\\Brenthollow\\webview"},
      {"//files/profiles/ann/Brenthollow", local, "C:\\Users\\ann\\AppData\\Local\\Brenthollow\\webview"},
      {"\\\\?\\UNC\\files\\p\\Brenthollow", local, "C:\\Users\\ann\\AppData\\Local\\Brenthollow\\webview"},
      {"Z:\\ann\\Brenthollow", local, "C:\\Users\\ann\\AppData\\Local\\Brenthollow\\webview"},
      // The first local root wins; remote, empty and relative ones are passed over.
      {"\\\\files\\p\\Brenthollow", {"\\\\files\\p", "", "rel\\x", "Z:\\y", "D:\\Local"}, "D:\\Local\\Brenthollow\\webview"},
      // No local folder anywhere: where it was, rather than nowhere.
      {"\\\\files\\p\\Brenthollow", {"\\\\files\\q"}, "\\\\files\\p\\Brenthollow\\webview"},
      {"\\\\?\\C:\\Local\\Brenthollow", local, "\\\\?\\C:\\Local\\Brenthollow\\webview"},  // a long local path
  };
  for (const Case& c : cases) EXPECT_EQ(userDataFolder(c.base, c.roots, remote), c.want) << c.base;
  EXPECT_TRUE(uncPath("\\\\s\\x"));
  EXPECT_FALSE(uncPath("\\\\"));
  EXPECT_FALSE(uncPath("C:\\x"));
  EXPECT_FALSE(uncPath("\\x"));
}

}  // namespace
}  // namespace bh
