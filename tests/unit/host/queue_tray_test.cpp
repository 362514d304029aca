/*
 * Tests the queue of texts bound for the page and the decisions behind the tray icon. Several
 * threads may push to the queue while one takes everything out at once; documentChanged marks
 * where one page ends and the next begins. The tray functions hold no window state: they map
 * flags, messages and menu ids to an action, and the caller carries it out.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/queue.h"
#include "host/tray.h"

namespace bh {
namespace {

TEST(PostQueue, KeepsEachThreadsOrderAndEmptiesOnTake) {
  PostQueue q;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::string> got;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&q, t] {
      // The thread number and a running count go into each text, so the order can be checked per
      // thread afterwards. No order between threads is promised.
      for (int i = 0; i < kEach; ++i) q.push(std::to_string(t) + ":" + std::to_string(i));
    });
  // Take while the others append, as the window thread does.
  for (int round = 0; round < 50; ++round)
    for (auto& s : q.take()) got.push_back(std::move(s));
  for (auto& th : threads) th.join();
  // Only after the joins can nothing more arrive, so this take is sure to collect the rest. The
  // size check then shows that no text was lost or doubled.
  for (auto& s : q.take()) got.push_back(std::move(s));
  EXPECT_TRUE(q.take().empty());
  ASSERT_EQ(got.size(), size_t(kThreads * kEach));
  std::vector<int> next(kThreads, 0);
  for (const auto& s : got) {
    int t = std::stoi(s.substr(0, s.find(':'))), i = std::stoi(s.substr(s.find(':') + 1));
    EXPECT_EQ(i, next[t]) << s;
    next[t] = i + 1;
  }
}

// An answer that was queued for one document never reaches the next one; texts queued before the
// first document reach it.
TEST(PostQueue, TextsBelongToTheDocumentOnTopWhenQueued) {
  PostQueue q;
  q.push("early");
  q.documentChanged();  // the first document
  q.push("a1");
  EXPECT_EQ(q.take(), (std::vector<std::string>{"early", "a1"}));
  q.push("steam-lo:on");
  // From the second document on, a change discards what is still waiting. The first change is the
  // exception, or "early" would be lost above.
  q.documentChanged();  // another site replaced the page before the answer went out
  q.push("max:1");
  EXPECT_EQ(q.take(), std::vector<std::string>{"max:1"});
  q.push("late");
  q.documentChanged();
  q.documentChanged();
  EXPECT_TRUE(q.take().empty());
}

TEST(Tray, CloseHidesOnlyWithAnIconAndNoQuit) {
  // Hiding needs an icon, since without one the user would have no way back to the window.
  EXPECT_EQ(closeAction(true, false), CloseAct::hide);
  EXPECT_EQ(closeAction(true, true), CloseAct::destroy);
  EXPECT_EQ(closeAction(false, false), CloseAct::destroy);
}

TEST(Tray, BalloonOnlyTheFirstTimeAndNeverAfterAHiddenStart) {
  // takeBalloon takes the flag by reference and sets it, so one variable must live across calls. A
  // hidden start is expressed by passing a flag that is already set.
  bool hint = false;
  EXPECT_TRUE(takeBalloon(hint));
  EXPECT_FALSE(takeBalloon(hint));
  EXPECT_FALSE(takeBalloon(hint));
  bool startedHidden = true;
  EXPECT_FALSE(takeBalloon(startedHidden));
}

TEST(Tray, ClicksAndMenuChoices) {
  EXPECT_EQ(trayAction(kLButtonUp), TrayAct::front);
  EXPECT_EQ(trayAction(kLButtonDblClk), TrayAct::front);
  EXPECT_EQ(trayAction(kRButtonUp), TrayAct::menu);
  EXPECT_EQ(trayAction(kMouseMove), TrayAct::none);
  EXPECT_EQ(trayAction(0x0201), TrayAct::none);  // left button down
  EXPECT_EQ(menuAction(kMenuOpen), MenuAct::front);
  EXPECT_EQ(menuAction(kMenuQuit), MenuAct::quit);
  EXPECT_EQ(menuAction(0), MenuAct::none);
}

TEST(Tray, CopyCutsLongTextsAndKeepsTheNul) {
  char16_t info[256];
  // 300 characters do not fit into 256 units: 255 are copied and the last unit stays for the NUL.
  std::u16string longText(300, u'x');
  copyW(info, std::u16string_view(longText));
  EXPECT_EQ(std::u16string(info), std::u16string(255, u'x'));
  EXPECT_EQ(info[255], u'\0');
  char16_t title[64];
  // Filling with # first proves that copyW itself writes the NUL in the last unit, even for a
  // short text.
  std::fill(std::begin(title), std::end(title), u'#');
  copyW(title, std::u16string_view(u"Brenthollow"));
  EXPECT_EQ(std::u16string(title), u"Brenthollow");
  EXPECT_EQ(title[63], u'\0');
}

}  // namespace
}  // namespace bh
