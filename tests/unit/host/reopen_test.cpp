#include "host/reopen.h"

#include <gtest/gtest.h>

namespace bh {
namespace {

using std::chrono::seconds;

TEST(Reopen, TheWaitsGrowToHalfAMinute) {
  int want[] = {2, 4, 8, 16, 30, 30, 30};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(reopenDelay(i), seconds(want[i])) << i;
  EXPECT_EQ(reopenDelay(1000000), seconds(30));
  EXPECT_EQ(reopenDelay(-1), seconds(2));
}

const std::string kLink = "https://v.example/g/1/voice?app=1";

// The automatic open fails, the next tries fail, and one loads.
TEST(Reopen, TriesUntilTheLinkLoads) {
  Reopening r;
  r.armed(kLink);
  EXPECT_FALSE(r.due());
  r.navigationStarting(kLink, 7);
  EXPECT_EQ(r.committed(7, true), seconds(2));
  EXPECT_TRUE(r.waiting());
  for (int want : {4, 8, 16, 30, 30}) {
    EXPECT_EQ(r.due().value_or(""), kLink);
    EXPECT_FALSE(r.waiting());
    EXPECT_FALSE(r.due()) << "one try per wait";
    r.navigationStarting(kLink, 10 + want);
    EXPECT_EQ(r.committed(10 + want, true), seconds(want));
  }
  EXPECT_EQ(r.due().value_or(""), kLink);
  r.navigationStarting(kLink, 99);
  EXPECT_FALSE(r.committed(99, false));  // it loaded
  EXPECT_FALSE(r.waiting());
  EXPECT_FALSE(r.due());
  // A later error page at the same link is not the automatic open's.
  r.navigationStarting(kLink, 100);
  EXPECT_FALSE(r.committed(100, true));
}

// Whatever else happens before or during the wait ends the tries.
TEST(Reopen, AnythingElseEndsTheTries) {
  struct Case {
    const char* name;
    void (*act)(Reopening&);
  } cases[] = {
      {"the user goes back to the launcher while it waits",
       [](Reopening& r) { r.navigationStarting("file:///C:/app/index.html", 20); }},
      {"a link or a reload of the error page",
       [](Reopening& r) { r.navigationStarting(kLink, 20); }},
      {"another document commits without a start",
       [](Reopening& r) { r.committed(21, false); }},
      {"the window closes", [](Reopening& r) { r.stop(); }},
      {"another server opened by a click", [](Reopening& r) { r.armed("https://w.example/g/2/voice"); r.stop(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopening r;
    r.armed(kLink);
    r.navigationStarting(kLink, 7);
    ASSERT_TRUE(r.committed(7, true));
    c.act(r);
    EXPECT_FALSE(r.waiting());
    EXPECT_FALSE(r.due());
  }
}

TEST(Reopen, OnlyTheHostsOwnNavigationCounts) {
  Reopening r;
  // Something else starts first: the user was quicker than the automatic open.
  r.armed(kLink);
  r.navigationStarting("https://elsewhere.example/", 3);
  r.navigationStarting(kLink, 4);
  EXPECT_FALSE(r.committed(4, true));
  // An error page of another navigation than the awaited one.
  r.armed(kLink);
  r.navigationStarting(kLink, 5);
  EXPECT_FALSE(r.committed(6, true));
  EXPECT_FALSE(r.due());
  // The automatic open loads at once: nothing to try.
  r.armed(kLink);
  r.navigationStarting(kLink, 8);
  EXPECT_FALSE(r.committed(8, false));
  EXPECT_FALSE(r.due());
  // Never armed.
  Reopening idle;
  idle.navigationStarting(kLink, 1);
  EXPECT_FALSE(idle.committed(1, true));
}

}  // namespace
}  // namespace bh
