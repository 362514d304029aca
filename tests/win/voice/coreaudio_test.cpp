// The Core Audio adapter's own calls under Wine, against a fake device enumerator with scripted
// sessions that counts every reference: the scan, the worker on its thread in the multithreaded
// apartment, the journal file, and the replay.
#include <gtest/gtest.h>

#include "../support.h"
#include "../tools/fake-audio/fakeaudio.h"
#include "voice/duck.h"
#include "voice/ducking.h"
#include "voice/duck_testing.h"
#include "voice/voice_win.h"

namespace bh::test {
namespace {

// The program's worker over the adapter, on a thread of its own in the multithreaded apartment;
// ended and joined on every way out of a test.
struct workerRun {
  explicit workerRun(duckJournal& journal)
      : service([this, &journal](duckQueue& q) {
          thread = std::thread([this, &journal, &q] {
            com_init com(COINIT_MULTITHREADED);
            duckLoop(q, *coreAudio(), journal, clock, [this] { return running.load(); });
          });
        }) {}
  ~workerRun() { end(); }
  void end() {
    if (!thread.joinable()) return;
    running = false;
    service.set(false, 0);  // wakes the worker to see that it should end
    thread.join();
  }
  steadyDuckClock clock;
  std::atomic<bool> running{true};
  std::thread thread;
  duckService service;
};

class CoreAudio : public ::testing::Test {
 protected:
  ScratchDir dir{"coreaudio"};
  std::string journalPath = dir / "ducked-levels.txt";
  std::unique_ptr<duckStore> store = duckFileStore(journalPath);
  duckJournal journal{*store};
  unique_process_information game;
  std::string gameId = "{0.0.0.00000000}.{5f2c}|\\Device\\HarddiskVolume1\\game.exe%b{00000000-0000}";

  void SetUp() override {
    SetEnvironmentVariableW(L"BH_FAKE_AUDIO", wide(dir.path()).c_str());
    useAudioDevices(fakeaudio::makeEnumerator);
    // A process for the game's session, so its name can be read like a real one's.
    std::string exe = dir / "game.exe";
    copyFileTo(toolPath("game_window.exe"), exe);
    auto child = startProcess(exe, lineFor(exe, "bh-coreaudio hidden none"));
    ASSERT_TRUE(child);
    game = std::move(*child);
    WaitForInputIdle(game.hProcess, 5000);
    script({{gameId, GetProcessId(game.hProcess), 0.8f},
            {"system", 0, 1.0f},                            // the system sounds
            {"self", GetCurrentProcessId(), 0.9f}});        // the program's own
  }
  void TearDown() override {
    useAudioDevices(nullptr);
    TerminateProcess(game.hProcess, 0);
    WaitForSingleObject(game.hProcess, 5000);
  }
  void script(const std::vector<fakeaudio::session>& sessions) { fakeaudio::script(sessions); }
  float level(const std::string& id) { return fakeaudio::levelOf(id); }
  void setGone(const std::string& id, bool gone) {
    auto s = fakeaudio::load();
    for (auto& x : s.sessions)
      if (x.id == id) x.gone = gone;
    fakeaudio::save(s);
  }
  // Every object the fake handed out has been released exactly once.
  void expectAllReleased() {
    auto& c = fakeaudio::objects();
    EXPECT_GT(c.made.load(), 0);
    EXPECT_EQ(c.freed.load(), c.made.load());
    EXPECT_EQ(c.over.load(), 0);
  }
  // Runs f on a thread of its own in the multithreaded apartment, as the worker does.
  template <typename F>
  void onWorkerThread(F f) {
    std::thread([&] {
      com_init com(COINIT_MULTITHREADED);
      f();
    }).join();
  }
};

TEST_F(CoreAudio, TheScanSeesEachSessionAndReleasesEverything) {
  struct seen {
    std::string id;
    std::uint32_t pid;
    bool system;
    float level;
  };
  std::vector<seen> sessions;
  onWorkerThread([&] {
    coreAudio()->sessions([&](audioSession& s) {
      auto v = s.volume();
      ASSERT_TRUE(v);
      sessions.push_back({s.identifier(), s.processId(), s.systemSounds(), v->get().value_or(-1)});
    });
  });
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0].id, gameId);
  EXPECT_EQ(sessions[0].pid, GetProcessId(game.hProcess));
  EXPECT_FALSE(sessions[0].system);
  EXPECT_EQ(sessions[0].level, 0.8f);
  EXPECT_TRUE(sessions[1].system);
  EXPECT_EQ(sessions[2].pid, GetCurrentProcessId());
  expectAllReleased();
}

// The worker as the program runs it: its own thread, the queue, the journal file, the exit stop.
TEST_F(CoreAudio, DuckAndStopLowerAndRestoreAndLeaveNoJournal) {
  workerRun run(journal);
  duckService& service = run.service;
  service.set(true, 30);
  ASSERT_TRUE(waitFor([&] { return level(gameId) == 0.8f * 0.7f; }, 10000));
  auto entries = parseDuckJournal(readFile(journalPath).value_or(""));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);  // neither the system sounds nor the program itself
  EXPECT_EQ((*entries)[0].id, gameId);
  EXPECT_EQ((*entries)[0].exe, "game.exe");
  EXPECT_EQ(level("system"), 1.0f);
  EXPECT_EQ(level("self"), 0.9f);
  EXPECT_TRUE(service.stop(duckStopBound));
  EXPECT_EQ(level(gameId), 0.8f);
  EXPECT_FALSE(fileExists(journalPath));
  run.end();
  expectAllReleased();
}

// The headset is unplugged while ducked: the restore fails, the entry stays, and the next start's
// replay puts the level back once the device is there again.
TEST_F(CoreAudio, ADeviceGoneDuringTheRestoreIsRestoredByTheReplay) {
  workerRun run(journal);
  duckService& service = run.service;
  service.set(true, 50);
  ASSERT_TRUE(waitFor([&] { return level(gameId) == 0.4f; }, 10000));
  setGone(gameId, true);
  EXPECT_TRUE(service.stop(duckStopBound));
  run.end();
  auto kept = parseDuckJournal(readFile(journalPath).value_or(""));
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ((*kept)[0].orig, 0.8f);

  setGone(gameId, false);
  onWorkerThread([&] { duckReplay(*coreAudio(), journal); });
  EXPECT_EQ(level(gameId), 0.8f);
  EXPECT_FALSE(fileExists(journalPath));
  expectAllReleased();
}

TEST_F(CoreAudio, ADamagedJournalFileIsRemovedAndNothingRestored) {
  std::string good = duckJournalText({{gameId, "game.exe", 1.0f, 0.8f, 1}});
  writeFile(journalPath, good.substr(0, good.size() - 2)).value();
  onWorkerThread([&] { duckReplay(*coreAudio(), journal); });
  EXPECT_EQ(level(gameId), 0.8f);
  EXPECT_FALSE(fileExists(journalPath));
}

}  // namespace
}  // namespace bh::test
