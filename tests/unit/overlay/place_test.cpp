/*
 * Checks where the overlay goes, at which scale, and when a full-screen program must block it.
 * Placement, scale, monitor choice and mode comparison are tested as plain calls with numbers. The
 * blocking decision asks its questions through ovScreenFacts, which Facts answers from fields
 * while writing down the order of the questions, so the tests can check both the verdict and where
 * the decision stopped. That order matters, since an early answer must end the decision before a
 * later one could block.
 */
#include <gtest/gtest.h>

#include "overlay/fullscreen.h"
#include "overlay/place.h"

namespace bh {
namespace {

TEST(OverlayPlace, PositionCodesOnAFullHdScreen) {
  ovRect screen{0, 0, 1920, 1080};
  struct Case { const char* pos; float k; ovPoint at; };
  // The margins scale but the given 300 x 200 does not: at scale 1, "br" gives 1920 - 300 - 8 =
  // 1612 and 1080 - 200 - 80 = 800; at 1.25 the margins are 10 and 100, giving 1610 and 780. The
  // heights 507 and 302 stay the same at both scales. A code counts as bottom when it starts with
  // b and as right when it ends with r, so "bxr" acts like "br", while "tl" and "rb" land where
  // the empty code does.
  const Case cases[] = {
      {"", 1, {8, 507}},       {"r", 1, {1612, 302}},   {"b", 1, {8, 800}},     {"br", 1, {1612, 800}},
      {"tl", 1, {8, 507}},     {"rb", 1, {8, 507}},     {"bxr", 1, {1612, 800}},
      {"", 1.25f, {10, 507}},  {"r", 1.25f, {1610, 302}}, {"b", 1.25f, {10, 780}}, {"br", 1.25f, {1610, 780}},
  };
  for (const auto& c : cases) EXPECT_EQ(ovPlace(c.pos, screen, 300, 200, c.k), c.at) << c.pos << " " << c.k;
  // A primary monitor whose rectangle does not start at the origin keeps its offsets.
  EXPECT_EQ(ovPlace("br", ovRect{100, 50, 1380, 1074}, 300, 200, 1), (ovPoint{1072, 794}));
}

// The scale is the DPI over 96, and an unknown DPI of 0 falls back to 1 rather than to a scale of
// nothing.
TEST(OverlayPlace, Scale) {
  EXPECT_EQ(ovScale(96), 1.0f);
  EXPECT_EQ(ovScale(120), 1.25f);
  EXPECT_EQ(ovScale(144), 1.5f);
  EXPECT_EQ(ovScale(0), 1.0f);
}

// Answers ovBlocked's questions from fields, and notes which were asked.
struct Facts : ovScreenFacts {
  // The defaults lead through the whole decision without blocking: a foreign window that covers
  // its monitor exactly, and nothing reported. A case changes just the fields it is about.
  bool fg = true, ours = false;
  std::string cls = "GameWindow";
  // The window's rectangle comes first, its monitor's second.
  std::optional<std::pair<ovRect, ovRect>> bounds = std::pair{ovRect{0, 0, 1920, 1080}, ovRect{0, 0, 1920, 1080}};
  std::optional<int> quns = 5;
  bool modeChanged = false;
  std::string asked;

  // Each of these overrides adds its letter before answering, so asked spells the questions in the
  // order they came.
  bool hasForeground() override { asked += "f"; return fg; }
  bool foregroundIsOurs() override { asked += "o"; return ours; }
  std::string foregroundClass() override { asked += "c"; return cls; }
  std::optional<std::pair<ovRect, ovRect>> foregroundBounds() override { asked += "b"; return bounds; }
  std::optional<int> notificationState() override { asked += "q"; return quns; }
  bool dispModeChanged() override { asked += "m"; return modeChanged; }
  // This one and the two DPI calls serve to complete the interface. They leave no letter, so asked
  // says nothing about them.
  std::vector<ovMonitor> monitors() override { return {}; }
  unsigned systemDpi() override { return 0; }
  unsigned screenDpi() override { return 0; }
};

TEST(OverlayFullscreen, DecisionInOrder) {
  struct Case { const char* what; void (*set)(Facts&); bool blocked; const char* asked; };
  // Rows that end early but set quns to 3 show precedence: 3 would block a covering window, yet
  // our own window, the desktop, the taskbar and a window short of its monitor are let through
  // before the state is asked for. Covering means containing the monitor, not matching it, so a
  // window 8 pixels larger on each side still blocks. The mode is looked at only when the state
  // did not settle the matter, hence no m after a 3.
  const Case cases[] = {
      {"covering window, nothing reported", [](Facts&) {}, false, "focbqm"},
      {"no foreground window", [](Facts& f) { f.fg = false; }, false, "f"},
      {"our own window, even full screen", [](Facts& f) { f.ours = true; f.quns = 3; }, false, "fo"},
      {"desktop", [](Facts& f) { f.cls = "Progman"; f.quns = 3; }, false, "foc"},
      {"desktop worker", [](Facts& f) { f.cls = "WorkerW"; f.quns = 3; }, false, "foc"},
      {"taskbar", [](Facts& f) { f.cls = "Shell_TrayWnd"; f.quns = 3; }, false, "foc"},
      {"unreadable class", [](Facts& f) { f.cls = ""; f.quns = 3; }, false, "foc"},
      {"unreadable bounds", [](Facts& f) { f.bounds.reset(); f.quns = 3; }, false, "focb"},
      {"window short of the monitor", [](Facts& f) { f.bounds->first.B = 1040; f.quns = 3; }, false, "focb"},
      {"window larger than the monitor", [](Facts& f) { f.bounds->first = {-8, -8, 1928, 1088}; f.quns = 3; }, true, "focbq"},
      {"Direct3D full screen", [](Facts& f) { f.quns = 3; }, true, "focbq"},
      {"query failed, mode changed", [](Facts& f) { f.quns.reset(); f.modeChanged = true; }, true, "focbqm"},
      {"busy state, mode changed", [](Facts& f) { f.quns = 2; f.modeChanged = true; }, true, "focbqm"},
  };
  for (const auto& c : cases) {
    // A fresh object for each case, since both the fields and the letters in asked would carry
    // over.
    Facts f;
    c.set(f);
    EXPECT_EQ(ovBlocked(f), c.blocked) << c.what;
    EXPECT_EQ(f.asked, c.asked) << c.what;
  }
}

// The check remembers the monitor a window covers, blocked or not: the game's monitor.
TEST(OverlayFullscreen, CoveredMonitorIsNoted) {
  // An unrelated earlier rectangle, so that "left alone" can be told from "cleared" and from
  // "overwritten".
  const ovRect second{1920, 0, 4480, 1440}, before{1, 2, 3, 4};
  struct Case { const char* what; void (*set)(Facts&); std::optional<ovRect> covered; };
  // In the rows for our own window and the desktop the default bounds still cover the monitor. The
  // remembered value stays because the decision ends before the bounds are read.
  const Case cases[] = {
      {"borderless game on the second monitor", [](Facts& f) { f.bounds = std::pair{ovRect{1920, 0, 4480, 1440}, ovRect{1920, 0, 4480, 1440}}; }, second},
      {"window short of its monitor", [](Facts& f) { f.bounds->first.B = 1000; }, before},
      {"our own window", [](Facts& f) { f.ours = true; }, before},
      {"desktop", [](Facts& f) { f.cls = "Progman"; }, before},
  };
  for (const auto& c : cases) {
    Facts f;
    c.set(f);
    std::optional<ovRect> covered = before;
    ovBlocked(f, &covered);
    EXPECT_EQ(covered, c.covered) << c.what;
  }
}

// The overlay's monitor and its scale from the screen's facts.
TEST(OverlayPlace, MonitorAndItsDpi) {
  // The three differ in what they report: 144 DPI, 96 DPI with the primary flag, and 0 for a DPI
  // that is not known.
  const ovMonitor left{{-2560, 0, 0, 1440}, 144, false}, primary{{0, 0, 1920, 1080}, 96, true},
      right{{1920, 0, 3840, 1080}, 0, false};
  const std::vector<ovMonitor> three{left, primary, right};
  struct Case { const char* what; std::vector<ovMonitor> monitors; std::optional<ovRect> game; std::optional<ovMonitor> chosen; };
  // The game's monitor is found by its rectangle. Where no monitor has that rectangle, the primary
  // is taken, then the first in the list, and an empty list gives no monitor.
  const Case cases[] = {
      {"no game seen: the primary", three, std::nullopt, primary},
      {"the game's monitor", three, left.rect, left},
      {"a game monitor that is gone: the primary", three, ovRect{0, 0, 1280, 720}, primary},
      {"no primary reported: the first", {right, left}, std::nullopt, right},
      {"one monitor", {primary}, right.rect, primary},
      {"none", {}, left.rect, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ovChooseMonitor(c.monitors, c.game), c.chosen) << c.what;

  // The arguments are the DPI of the monitor, of the system and of the screen. The first that is
  // not zero wins, and 96 stands in when none is known.
  EXPECT_EQ(ovLayoutDpi(144, 96, 120), 144u) << "the monitor's own";
  EXPECT_EQ(ovLayoutDpi(0, 120, 144), 120u) << "the system's when the monitor's is unknown";
  EXPECT_EQ(ovLayoutDpi(0, 0, 144), 144u) << "the screen's without a call for the system's";
  EXPECT_EQ(ovLayoutDpi(0, 0, 0), 96u);
  EXPECT_EQ(ovScale(ovLayoutDpi(left.dpi, 96, 96)), 1.5f);
}

// Width and height decide, and either one differing is enough; the refresh rate is ignored. A
// missing mode on either side, or a registry mode with a zero width, counts as no difference, so a
// failed query cannot block the overlay.
TEST(OverlayFullscreen, DisplayModes) {
  using M = std::optional<ovMode>;
  EXPECT_TRUE(ovModeDiffers(M{{1280, 720, 60}}, M{{1920, 1080, 60}}));
  EXPECT_TRUE(ovModeDiffers(M{{1920, 720, 60}}, M{{1920, 1080, 60}}));
  EXPECT_FALSE(ovModeDiffers(M{{1920, 1080, 60}}, M{{1920, 1080, 60}}));
  EXPECT_FALSE(ovModeDiffers(M{{1920, 1080, 60}}, M{{1920, 1080, 120}})) << "a dynamic refresh rate is no switch";
  EXPECT_FALSE(ovModeDiffers(M{{1920, 1080, 144}}, M{{1920, 1080, 60}}));
  EXPECT_FALSE(ovModeDiffers(M{{1920, 1080, 0}}, M{{1920, 1080, 60}}));
  EXPECT_FALSE(ovModeDiffers(M{{1280, 720, 60}}, M{{0, 1080, 60}})) << "no registry mode";
  EXPECT_FALSE(ovModeDiffers(std::nullopt, M{{1920, 1080, 60}}));
  EXPECT_FALSE(ovModeDiffers(M{{1280, 720, 60}}, std::nullopt));
}

TEST(OverlayFullscreen, PageHearsOfEachChangeOnce) {
  std::atomic<bool> flag = false;
  std::vector<std::string> sent;
  auto post = [&](const std::string& s) { sent.push_back(s); };
  // The flag starts as false, so the first false is no change. The second, fifth and last values
  // are changes and yield the three messages.
  for (bool b : {false, true, true, true, false, false, true}) ovSetBlocked(flag, b, post);
  EXPECT_EQ(sent, (std::vector<std::string>{"ov-fs:1", "ov-fs:0", "ov-fs:1"}));
  EXPECT_TRUE(flag);
  ovSetBlocked(flag, false, nullptr);  // no page to tell: the change is still remembered
  EXPECT_FALSE(flag);
}

}  // namespace
}  // namespace bh
