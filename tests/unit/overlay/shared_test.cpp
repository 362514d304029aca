#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/base64.h"
#include "overlay/shared.h"

namespace bh {
namespace {
using namespace std::chrono_literals;

// Pictures as counted stand-ins: each is a heap object whose release is counted.
struct Pictures {
  std::atomic<int> made = 0, released = 0;
  ovPic make(int value) {
    ++made;
    return ovPic(new int(value), [this](const void* p) {
      ++released;
      delete static_cast<const int*>(p);
    });
  }
};

// The overlay records with hooks that count starts and kicks and a clock the test moves. The
// pictures' counters come first, so that they outlive the cache that releases into them.
struct Fixture : ::testing::Test {
  Pictures pics;
  std::atomic<int> made = 0, released = 0;
  int starts = 0, kicks = 0, lateKicks = 0;
  ovClock::time_point now = ovClock::time_point{} + 1000h;
  ovShared ov{{[this] { ++starts; }, [this] { ++kicks; }, [this] { ++lateKicks; }, [this] { return now; }}};
};

std::string avatarMsg(const std::string& id, const std::string& ver) { return id + "|" + ver + "|data:image/png;base64," + base64Encode("img"); }

using OverlayShared = Fixture;

TEST_F(OverlayShared, EmptyStateBeforeStartStartsNothing) {
  ov.setLines("r");
  ov.setJson("");
  ov.setJson(R"({"st":"card","ch":"x"})");
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(kicks, 0);
  EXPECT_EQ(*ov.copy().state, ovState{});
}

TEST_F(OverlayShared, StatesStartTheOverlayAndReplaceEachOther) {
  ov.setLines("r\nAlice\n  A very long name for somebody  ");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(kicks, 1);
  ovInputs in = ov.copy();
  EXPECT_EQ(in.state->Pos, "r");
  ASSERT_EQ(in.state->P.size(), 2u);
  EXPECT_EQ(in.state->P[1].N, "A very long name for s\u2026");
  EXPECT_FALSE(in.noteShowing);

  ov.setJson(R"({"tot":"3"})");  // malformed: nothing changes, nothing is asked of the thread
  EXPECT_EQ(kicks, 1);
  EXPECT_EQ(ov.copy().state->P.size(), 2u);

  ov.setJson(R"({"st":"spot","p":[{"n":"  Bo  "}]})");
  EXPECT_EQ(*ov.copy().state, (ovState{.St = "spot", .P = {ovP{.N = "Bo"}}}));

  // Once the window exists, an empty state goes through and empties the overlay.
  ov.setWindow(7);
  ov.setJson("");
  EXPECT_EQ(*ov.copy().state, ovState{});
  EXPECT_EQ(kicks, 3);
}

TEST_F(OverlayShared, EmptyStateWhileANoteShowsIsInstalled) {
  ov.note("\nHello\nWorld");
  ov.setJson(R"({"st":"card"})");
  EXPECT_EQ(ov.copy().state->St, "card");
}

TEST_F(OverlayShared, NotesShowForSixSecondsFromTheirArrival) {
  ov.setLines("r\nA");
  ov.note("\nTitle\nText");
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(lateKicks, 1);
  ovInputs in = ov.copy();
  EXPECT_TRUE(in.noteShowing);
  EXPECT_EQ(in.noteTitle, "Title");
  EXPECT_EQ(in.noteText, "Text");
  EXPECT_EQ(in.state->Pos, "r") << "an empty first line keeps the position";

  now += 4s;
  ov.note("b");
  in = ov.copy();
  EXPECT_EQ(in.state->Pos, "b");
  EXPECT_EQ(in.state->P.size(), 1u) << "a note changes only the position";
  EXPECT_EQ(in.noteTitle, "");
  EXPECT_EQ(in.noteText, "");
  now += 5999ms;
  EXPECT_TRUE(ov.copy().noteShowing);
  now += 1ms;
  EXPECT_FALSE(ov.copy().noteShowing);
}

TEST_F(OverlayShared, HideEmptiesOnlyAnExistingOverlay) {
  ov.hide();
  EXPECT_EQ(starts, 0);
  ov.setJson(R"({"pos":"br","st":"card","p":[{"n":"a","s":true}]})");
  ov.setWindow(1);
  ov.hide();
  EXPECT_EQ(*ov.copy().state, (ovState{.St = "pill"}));
}

TEST_F(OverlayShared, PicturesReplaceAndReleaseTheirPredecessor) {
  int value = 0;
  auto make = [&](const std::string& bytes) {
    EXPECT_EQ(bytes, "img");
    return pics.make(++value);
  };
  ov.avatar(avatarMsg("42", "x3"), make);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(kicks, 1);
  ovInputs first = ov.copy();  // a paint that still draws the first picture
  ASSERT_EQ(first.avatars->count("42"), 1u);
  EXPECT_EQ(first.avatars->at("42").ver, 3);

  ov.avatar(avatarMsg("42", "4"), make);
  EXPECT_EQ(pics.released, 0) << "the paint's copy keeps the replaced picture alive";
  EXPECT_EQ(*static_cast<const int*>(first.avatars->at("42").bmp.get()), 1);
  first = {};
  EXPECT_EQ(pics.released, 1);

  ov.avatar(avatarMsg("42", "5"), make);  // nobody holds the second: released at once
  EXPECT_EQ(pics.released, 2);
  EXPECT_EQ(ov.copy().avatars->at("42").ver, 5);

  // Messages to ignore make nothing and start nothing; a picture that cannot be made changes nothing.
  for (const std::string bad : {"42|3", "|3|Zg==", "42|3|!!!!"}) ov.avatar(bad, make);
  ov.avatar(avatarMsg("42", "9"), [](const std::string&) { return ovPic(); });
  EXPECT_EQ(pics.made, 3);
  EXPECT_EQ(ov.copy().avatars->at("42").ver, 5);
  EXPECT_EQ(kicks, 3);
}

// Many picture messages for the same ids while paints copy and read the pictures: no picture is
// read after its release (AddressSanitizer reports it in the sanitizer build; the stand-in's
// marker catches it in any build) and every replaced picture is released.
TEST_F(OverlayShared, PictureStormWhilePainting) {
  struct Pic {
    std::atomic<bool> alive{true};
  };
  std::atomic<int> readAfterRelease = 0;
  ov.setWindow(1);
  std::atomic<bool> done = false;
  std::thread painter([&] {
    while (!done) {
      ovInputs in = ov.copy();
      for (const auto& [id, img] : *in.avatars) {
        auto* p = static_cast<const Pic*>(img.bmp.get());
        if (!p->alive) ++readAfterRelease;
      }
    }
  });
  std::vector<std::thread> tasks;
  for (int t = 0; t < 4; ++t)
    tasks.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i)
        ov.avatar(avatarMsg(std::to_string((t + i) % 3), std::to_string(i)), [&](const std::string&) {
          ++made;
          return ovPic(new Pic, [&](const void* p) {
            auto* pic = const_cast<Pic*>(static_cast<const Pic*>(p));
            pic->alive = false;
            ++released;
            delete pic;
          });
        });
    });
  for (auto& t : tasks) t.join();
  done = true;
  painter.join();
  EXPECT_EQ(readAfterRelease, 0);
  EXPECT_EQ(made, 2000);
  EXPECT_EQ(made - released, 3) << "one picture per id is left, in the cache";
}


// Whether new inputs draw what is on the screen: the same state (equal, not only the same record),
// the same note while one shows, and the same picture object for each participant.
TEST(OverlayDrawn, SameDrawingOnlyForTheSameInputs) {
  auto pic = [](int v) { return ovPic(new int(v), [](const void* p) { delete static_cast<const int*>(p); }); };
  ovPic a = pic(1);
  auto table = std::make_shared<ovAvatars>();
  (*table)["7"] = ovAvImg{1, a};
  ovState st{.St = "card", .P = {ovP{.ID = "7", .N = "Ana", .Av = 1}, ovP{.ID = "8", .N = "Bo"}}};
  auto inputs = [&](ovState s, std::shared_ptr<const ovAvatars> avatars) {
    return ovInputs{std::make_shared<const ovState>(std::move(s)), "", "", false, std::move(avatars)};
  };
  ovInputs shown = inputs(st, table);
  ovDrawn drawn = ovDrawnOf(shown);
  EXPECT_TRUE(ovSameDrawing(drawn, shown));
  EXPECT_TRUE(ovSameDrawing(drawn, inputs(st, table))) << "an equal state in a new record";
  auto copy = std::make_shared<ovAvatars>(*table);
  (*copy)["9"] = ovAvImg{1, pic(3)};
  EXPECT_TRUE(ovSameDrawing(drawn, inputs(st, copy))) << "a new table with the same pictures for the shown";

  ovState moved = st;
  moved.Pos = "br";
  EXPECT_FALSE(ovSameDrawing(drawn, inputs(moved, table)));
  ovState speaking = st;
  speaking.P[1].S = true;
  EXPECT_FALSE(ovSameDrawing(drawn, inputs(speaking, table)));

  auto replaced = std::make_shared<ovAvatars>(*table);
  (*replaced)["7"] = ovAvImg{2, pic(2)};
  EXPECT_FALSE(ovSameDrawing(drawn, inputs(st, replaced))) << "a new picture for a shown participant";
  auto added = std::make_shared<ovAvatars>(*table);
  (*added)["8"] = ovAvImg{1, pic(4)};
  EXPECT_TRUE(ovSameDrawing(drawn, inputs(st, added))) << "a picture for one drawn with initials (Av 0)";
  ovState asks = st;
  asks.P[1].Av = 1;
  ovDrawn initials = ovDrawnOf(inputs(asks, table));
  EXPECT_FALSE(ovSameDrawing(initials, inputs(asks, added))) << "a first picture for one who asks for it";

  ovInputs note = shown;
  note.noteShowing = true;
  note.noteTitle = "Hi";
  EXPECT_FALSE(ovSameDrawing(drawn, note));
  ovDrawn withNote = ovDrawnOf(note);
  EXPECT_TRUE(ovSameDrawing(withNote, note));
  note.noteText = "changed";
  EXPECT_FALSE(ovSameDrawing(withNote, note));
  shown.noteTitle = "a note no longer showing";
  EXPECT_TRUE(ovSameDrawing(drawn, shown));
  EXPECT_FALSE(ovSameDrawing(ovDrawn{}, shown)) << "nothing drawn yet";
}

// A channel of 40 people sends each picture once, while states come and go naming some of them:
// every picture is kept, an early one included.
TEST_F(OverlayShared, FortyPicturesAreAllKept) {
  auto make = [&](const std::string&) { return pics.make(0); };
  ov.setJson(R"({"st":"card","p":[{"id":"m0","av":1,"s":true}]})");
  for (int i = 0; i < 40; ++i) {
    ov.avatar(avatarMsg("m" + std::to_string(i), "1"), make);
    if (i % 8 == 7) ov.setJson(R"({"st":"card","p":[{"id":"m)" + std::to_string(i) + R"(","av":1}]})");
  }
  ov.setJson(R"({"st":"card","p":[{"id":"m3","av":1,"s":true}]})");
  auto table = ov.copy().avatars;
  EXPECT_EQ(table->size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(table->count("m" + std::to_string(i)), 1u) << i;
  EXPECT_EQ(pics.released, 0);
}

// The picture table keeps kMaxPictures: past that the least recently used go (stored, or named by a
// state), never one the current state shows, and each goes with its release.
TEST_F(OverlayShared, PictureTableDropsTheLeastRecentlyUsed) {
  auto make = [&](const std::string&) { return pics.make(0); };
  auto has = [&](const std::string& id) { return ov.copy().avatars->count(id) == 1; };
  const int n = int(kMaxPictures);
  std::string shown = R"({"st":"card","p":[)";
  for (int i = 0; i < 8; ++i) shown += std::string(i ? "," : "") + R"({"id":"s)" + std::to_string(i) + R"(","av":1})";
  ov.setJson(shown + "]}");
  for (int i = 0; i < 8; ++i) ov.avatar(avatarMsg("s" + std::to_string(i), "1"), make);
  for (int i = 0; i < n + 4; ++i) ov.avatar(avatarMsg("x" + std::to_string(i), "1"), make);
  EXPECT_EQ(ov.copy().avatars->size(), kMaxPictures);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(has("s" + std::to_string(i))) << "shown pictures stay";
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(has("x" + std::to_string(i))) << i;
  for (int i = 12; i < n + 4; i += 50) EXPECT_TRUE(has("x" + std::to_string(i))) << i;
  EXPECT_EQ(pics.released, 12);

  // A state that names x12 makes it the most recently used: the others go before it.
  ov.setJson(R"({"st":"card","p":[{"id":"x12","av":1}]})");
  for (int i = 0; i < 10; ++i) ov.avatar(avatarMsg("y" + std::to_string(i), "1"), make);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(has("s" + std::to_string(i))) << "no longer shown, and the oldest";
  EXPECT_FALSE(has("x13"));
  EXPECT_FALSE(has("x14"));
  EXPECT_TRUE(has("x12"));
  EXPECT_TRUE(has("x15"));
  EXPECT_TRUE(has("y9"));
  EXPECT_EQ(pics.made - pics.released, int(kMaxPictures));
}

// One worker at a time; a newer message for an id replaces the waiting one in its place; what
// waits is bounded by its bytes, not by how many ids there are.
TEST(OverlayPictureQueue, OneWorkerNewestPerIdBoundedByBytes) {
  ovPictureQueue q;
  EXPECT_TRUE(q.push("a", "a1")) << "the first message asks for a worker";
  EXPECT_FALSE(q.push("b", "b1"));
  EXPECT_FALSE(q.push("a", "a2"));
  EXPECT_EQ(q.take(), "a2");
  EXPECT_EQ(q.take(), "b1");
  EXPECT_EQ(q.take(), std::nullopt);
  EXPECT_EQ(q.waiting(), 0u) << "the worker has ended";
  EXPECT_TRUE(q.push("c", "c1")) << "so the next message asks for one again";
  EXPECT_EQ(q.take(), "c1");

  // A join burst of 600 small pictures: all of them wait, none is dropped.
  for (int i = 0; i < 600; ++i) q.push("p" + std::to_string(i), std::string(20000, 'x') + std::to_string(i));
  EXPECT_EQ(q.waiting(), 601u);
  EXPECT_EQ(q.take(), std::string(20000, 'x') + "0");
  while (q.take()) {
  }

  // Large pictures: past kMaxWaitingBytes the oldest waiting go; replacing one counts only its new size.
  const std::size_t big = kMaxPictureMessage;
  const std::size_t fit = kMaxWaitingBytes / big;
  EXPECT_TRUE(q.push("big0", std::string(big, '0')));
  for (std::size_t i = 1; i < fit; ++i) q.push("big" + std::to_string(i), std::string(big, 'b'));
  q.push("big0", std::string(big, 'n'));
  EXPECT_EQ(q.waiting(), fit + 1) << "all of them fit";
  q.push("last", std::string(big, 'l'));
  EXPECT_EQ(q.waiting(), fit + 1) << "one more pushes the oldest out";
  auto first = q.take();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->front(), 'b') << "the replaced one kept its place at the front, and went first";
  q.push("huge", std::string(kMaxWaitingBytes + 1, 'h'));
  EXPECT_EQ(q.waiting(), 2u) << "a message larger than the bound still waits, alone";
  EXPECT_EQ(q.take()->size(), kMaxWaitingBytes + 1);
  EXPECT_EQ(q.take(), std::nullopt);

  EXPECT_TRUE(q.push("d", "d1"));
  q.noWorker();
  EXPECT_TRUE(q.push("e", "e1")) << "a worker that could not start is asked for again";

  EXPECT_EQ(ovPictureId("42|3|data"), "42");
  EXPECT_EQ(ovPictureId("no bar"), "");
}

}  // namespace
}  // namespace bh
