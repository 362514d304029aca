// The whole program ducking under Wine: the shipped executable with the runtime stand-in, and the
// fake device enumerator registered as the user's class for MMDeviceEnumerator, so the levels it
// lowers live outside the program as the audio service keeps them. Each exit path must leave the
// user's levels as they were.
#include "../host/fixture.h"
#include "../tools/fake-audio/fakeaudio.h"
#include "base/messages.h"
#include "voice/duck_testing.h"
#include "voice/duckjournal.h"
#include "voice/voice_win.h"

namespace bh::test {
namespace {

const std::string kVoice = "https://voice.example/g/1/voice?app=1";
const std::string kGame = "{0.0.0.00000000}.{e1}|\\Device\\HarddiskVolume1\\game.exe%b{00000000-0000}";
const std::string kMusic = "{0.0.0.00000000}.{e1}|\\Device\\HarddiskVolume1\\music.exe%b{00000000-0000}";

// The fake enumerator stands in for the system's class while the test runs. On Windows a class
// under the user's own Classes key takes precedence over the machine's; Wine reads classes from
// the machine's key only, so there the test prefix's own entry is swapped and put back afterwards.
class FakeAudioClass {
 public:
  FakeAudioClass() {
    std::wstring dll = wide(toolPath("fake_audio.dll"));
    DWORD size = sizeof old_;
    had_ = RegGetValueW(HKEY_LOCAL_MACHINE, server().c_str(), nullptr, RRF_RT_REG_SZ, nullptr, old_, &size) ==
           ERROR_SUCCESS;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      RegSetKeyValueW(root, server().c_str(), nullptr, REG_SZ, dll.c_str(), DWORD((dll.size() + 1) * 2));
      RegSetKeyValueW(root, server().c_str(), L"ThreadingModel", REG_SZ, L"Both", 10);
    }
  }
  ~FakeAudioClass() {
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Classes\\") + kClass).c_str());
    if (had_) RegSetKeyValueW(HKEY_LOCAL_MACHINE, server().c_str(), nullptr, REG_SZ, old_, DWORD((wcslen(old_) + 1) * 2));
  }

 private:
  static std::wstring server() { return std::wstring(L"Software\\Classes\\") + kClass + L"\\InprocServer32"; }
  static constexpr const wchar_t* kClass = L"CLSID\\{BCDE0395-E52F-467C-8E3D-C4579291692E}";
  wchar_t old_[MAX_PATH * 2] = {};
  bool had_ = false;
};

class ProgramDuck : public ::testing::Test {
 protected:
  FakeAudioClass registered;
  Stage stage;
  std::string audio = stage.dir / "audio";
  std::string journalPath = joinPath(stage.base, "ducked-levels.txt");
  std::vector<Proc> procs;
  std::vector<unique_process_information> games;

  void SetUp() override {
    createFolder(audio).value();
    SetEnvironmentVariableW(L"BH_FAKE_AUDIO", wide(audio).c_str());
  }
  void TearDown() override {
    for (auto& p : procs)
      if (p && p.running()) {
        stage.standIn("message " + stage.launcher() + " quit");
        p.wait(5000);
      }
    for (auto& g : games) {
      TerminateProcess(g.hProcess, 0);
      WaitForSingleObject(g.hProcess, 5000);
    }
  }
  // A running program to own a session, so the program can read its name.
  DWORD startGame(const std::string& name) {
    std::string exe = stage.dir / name;
    if (!fileExists(exe)) copyFileTo(toolPath("game_window.exe"), exe);
    auto child = startProcess(exe, lineFor(exe, "bh-duck hidden none"));
    EXPECT_TRUE(child);
    if (!child) return 0;
    WaitForInputIdle(child->hProcess, 5000);
    games.push_back(std::move(*child));
    return GetProcessId(games.back().hProcess);
  }
  void script(const std::vector<fakeaudio::session>& sessions) { fakeaudio::script(sessions); }
  float level(const std::string& id) { return fakeaudio::levelOf(id); }
  // What a failed wait saw: the levels and the journal as they stand.
  std::string levels() {
    return "game " + std::to_string(level(kGame)) + ", music " + std::to_string(level(kMusic)) + "; journal: " +
           readFile(journalPath).value_or("(none)");
  }
  void change(const std::string& id, const std::function<void(fakeaudio::session&)>& f) {
    auto s = fakeaudio::load();
    for (auto& x : s.sessions)
      if (x.id == id) f(x);
    fakeaudio::save(s);
  }
  Proc& start() {
    if (!fileExists(stage.exe)) copyFileTo(programPath(), stage.exe);
    auto env = stage.env();
    env.push_back("BH_FAKE_AUDIO=" + audio);
    procs.emplace_back(stage.exe, "", env);
    EXPECT_TRUE(stage.waitLogged("commit " + stage.launcher()));
    return procs.back();
  }
  // The launcher page asks for the server, and the program opens it.
  // Waits for this visit's commit, not an earlier visit's.
  void toVoice() {
    std::size_t before = stage.timesLogged("commit " + kVoice);
    stage.standIn("message " + stage.launcher() + " open:" + kVoice);
    ASSERT_TRUE(stage.waitLoggedAgain("commit " + kVoice, before));
  }
  void fromVoice(const std::string& text) { stage.standIn("message " + kVoice + " " + text); }
  std::vector<duckEntry> journal() {
    auto text = readFile(journalPath);
    if (!text) return {};
    return parseDuckJournal(*text).value_or(std::vector<duckEntry>{{"<damaged>"}});
  }
  // What the program's fake objects reported: every one handed out was released exactly once.
  bool allReleased() {
    auto line = readLines(joinPath(audio, "objects.txt"));
    if (line.empty()) return false;
    long made = -1, freed = -2, over = -1;
    std::sscanf(line[0].c_str(), "made %ld freed %ld overreleased %ld", &made, &freed, &over);
    return made > 0 && made == freed && over == 0;
  }
  // Waits until the replay at start has looked at the sessions and written back what it keeps
  // (under the journal's lock, which this takes after it).
  void waitForReplay() {
    ASSERT_TRUE(waitFor([&] { return allReleased(); }, 10000)) << "the replay at start did not look";
    auto store = duckFileStore(journalPath);
    duckJournal shared(*store);
    duckJournal::hold after(shared);
    EXPECT_TRUE(after);
  }
  void terminateProgram() {
    DWORD pid = 0;
    GetWindowThreadProcessId(hostWindow(), &pid);
    unique_handle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(p);
    TerminateProcess(p.get(), 1);
    WaitForSingleObject(p.get(), 10000);
    ASSERT_TRUE(waitFor([] { return hostWindow() == nullptr; }, 10000));
  }
};

// A damaged journal at the start is dropped without touching a level; then the page ducks and
// stops, and quits while ducked: levels down and back each time, every interface released.
TEST_F(ProgramDuck, DuckStopAndQuitRestoreAndReleaseEverything) {
  script({{kGame, startGame("game.exe"), 0.8f}, {kMusic, startGame("music.exe"), 0.5f}});
  createFolder(stage.base).value();
  writeFile(journalPath, "brenthollow ducked levels 1\n3f800000 3f000000 0 game.exe " + kGame + "\n").value();
  start();
  EXPECT_TRUE(waitFor([&] { return !fileExists(journalPath); }, 10000)) << "the damaged journal stayed";
  EXPECT_EQ(level(kGame), 0.8f);

  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f && level(kMusic) == 0.5f * 0.7f; }, 10000));
  EXPECT_EQ(journal().size(), 2u);
  fromVoice("duck:0");
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f && level(kMusic) == 0.5f; }, 10000));
  EXPECT_TRUE(waitFor([&] { return !fileExists(journalPath); }, 5000));
  EXPECT_TRUE(allReleased());

  fromVoice("duck:100");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.0f; }, 10000));
  fromVoice("quit");
  EXPECT_EQ(procs.back().wait(10000), 0);
  EXPECT_EQ(level(kGame), 0.8f);
  EXPECT_EQ(level(kMusic), 0.5f);
  EXPECT_FALSE(fileExists(journalPath));
  EXPECT_TRUE(allReleased());
}

// Ended by TerminateProcess while ducked; meanwhile the game restarted (a new session with the
// same identifier and the lowered level the service kept) and the user raised the music's level by
// hand. The next start puts the game back and leaves the user's level alone.
TEST_F(ProgramDuck, ATerminatedProgramsLevelsComeBackAtTheNextStart) {
  script({{kGame, startGame("game.exe"), 0.8f}, {kMusic, startGame("music.exe"), 0.5f}});
  start();
  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f && level(kMusic) == 0.5f * 0.7f; }, 10000));
  terminateProgram();
  DWORD restarted = startGame("game.exe");
  change(kGame, [&](fakeaudio::session& s) { s.pid = restarted; });
  change(kMusic, [](fakeaudio::session& s) { s.level = 0.6f; });
  EXPECT_EQ(journal().size(), 2u);

  start();
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f; }, 10000));
  EXPECT_TRUE(waitFor([&] { return !fileExists(journalPath); }, 10000));
  EXPECT_EQ(level(kMusic), 0.6f);
}

// The headset is unplugged while ducked and the program quits: the levels cannot be put back,
// so the journal keeps them, and the next start restores them once the device is back.
TEST_F(ProgramDuck, ADeviceGoneAtTheRestoreIsRestoredAtTheNextStart) {
  script({{kGame, startGame("game.exe"), 0.8f}});
  start();
  toVoice();
  fromVoice("duck:50");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.4f; }, 10000));
  change(kGame, [](fakeaudio::session& s) { s.gone = true; });
  fromVoice("quit");
  EXPECT_EQ(procs.back().wait(10000), 0);
  auto kept = journal();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].id, kGame);
  EXPECT_EQ(kept[0].orig, 0.8f);

  change(kGame, [](fakeaudio::session& s) { s.gone = false; });
  start();
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f; }, 10000));
  EXPECT_TRUE(waitFor([&] { return !fileExists(journalPath); }, 10000));
}

// Leaving the voice page while ducked ends the ducking as a "duck:0" would; the session's end
// puts the levels back before the window procedure returns.
TEST_F(ProgramDuck, LeavingTheVoicePageOrTheSessionEndingRestores) {
  script({{kGame, startGame("game.exe"), 0.8f}});
  start();
  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f; }, 10000));
  ASSERT_EQ(stage.standIn("navigate https://elsewhere.example/"), 1);
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f; }, 10000)) << "the ducking outlived the page";

  // The voice page is trusted only when the launcher sends the view there.
  ASSERT_EQ(stage.standIn("navigate " + stage.launcher()), 1);
  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f; }, 10000));
  SendMessageW(hostWindow(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(level(kGame), 0.8f);
  EXPECT_FALSE(fileExists(journalPath));
}

// The game quits while ducked and starts again before the levels come back. Windows keeps its
// level for the new session; whether the set through the ended one reaches it is not documented,
// so both answers run. Either way the game gets its level back, and the next duck lowers it from
// there, not from a lowered one.
TEST_F(ProgramDuck, AGameThatQuitsAndRestartsWhileDuckedGetsItsLevelBack) {
  start();
  toVoice();
  for (bool reaches : {false, true}) {
    SCOPED_TRACE(reaches ? "the set reaches the kept level" : "the set is lost");
    std::string name = reaches ? "reach.exe" : "lost.exe";
    std::string id = kGame + name;
    script({{id, startGame(name), 0.8f}});
    change(id, [&](fakeaudio::session& s) { s.reaches = reaches; });
    fromVoice("duck:30");
    ASSERT_TRUE(waitFor([&] { return level(id) == 0.8f * 0.7f; }, 10000));
    TerminateProcess(games.back().hProcess, 0);
    WaitForSingleObject(games.back().hProcess, 5000);
    change(id, [](fakeaudio::session& s) { s.expired = true; });
    DWORD again = startGame(name);
    auto st = fakeaudio::load();
    fakeaudio::session next = st.sessions.front();
    next.pid = again;
    next.expired = false;
    st.sessions.push_back(next);
    fakeaudio::save(st);

    fromVoice("duck:0");
    EXPECT_TRUE(waitFor([&] { return level(id) == 0.8f && !fileExists(journalPath); }, 10000));
    fromVoice("duck:30");
    ASSERT_TRUE(waitFor([&] { return level(id) != 0.8f; }, 10000));
    EXPECT_EQ(level(id), 0.8f * 0.7f) << "lowered from a lowered level";
    fromVoice("duck:0");
    EXPECT_TRUE(waitFor([&] { return level(id) == 0.8f && !fileExists(journalPath); }, 10000));
  }
}

// A crash while ducked on the headset; the next starts are on the speakers, with the headset away
// for eight days; then the headset comes back, and so does the game's level.
TEST_F(ProgramDuck, LevelsOnAHeadsetAwayForDaysComeBackWithIt) {
  script({{kGame, startGame("game.exe"), 0.8f}});
  change(kGame, [](fakeaudio::session& s) { s.device = "headset"; });
  {
    auto st = fakeaudio::load();
    st.defaultDevice = "headset";
    fakeaudio::save(st);
  }
  start();
  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f; }, 10000));
  terminateProgram();
  {
    auto st = fakeaudio::load();
    st.defaultDevice = "speakers";
    st.unplugged = {"headset"};
    fakeaudio::save(st);
  }
  // Eight days on, by the journal's own dates.
  auto entries = journal();
  ASSERT_EQ(entries.size(), 1u);
  entries[0].since -= 8 * 24 * 60 * 60;
  writeFile(journalPath, duckJournalText(entries)).value();

  deleteFile(joinPath(audio, "objects.txt"));
  start();
  waitForReplay();
  procs.pop_back();  // ended where it stands
  EXPECT_EQ(journal(), entries) << "an entry of a device away was dropped";
  EXPECT_EQ(level(kGame), 0.8f * 0.7f);

  {
    auto st = fakeaudio::load();
    st.unplugged.clear();
    fakeaudio::save(st);
  }
  start();
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f && !fileExists(journalPath); }, 10000));
}

// A scanner holds the journal when the program starts and while the page ducks: nothing is taken
// for damaged or lowered off the record; once it lets go, the next start puts the level back.
TEST_F(ProgramDuck, AHeldJournalIsLeftAloneUntilItCanBeRead) {
  const float low = 0.8f * 0.7f;
  script({{kGame, startGame("game.exe"), low}});
  createFolder(stage.base).value();
  std::string text = duckJournalText({{kGame, "game.exe", 0.8f, low, 1'750'000'000}});
  writeFile(journalPath, text).value();
  {
    unique_file held(CreateFileW(wide(journalPath).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    start();
    toVoice();
    fromVoice("duck:30");
    fromVoice("quit");  // the exit waits for the worker, which has handled the duck by then
    EXPECT_EQ(procs.back().wait(10000), 0);
    EXPECT_EQ(level(kGame), low) << "lowered again without a record";
  }
  EXPECT_EQ(readFile(journalPath).value_or(""), text);
  start();
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f && !fileExists(journalPath); }, 10000));
}

// The page asks to duck in the session's last second, after WM_ENDSESSION: refused.
TEST_F(ProgramDuck, NoDuckAfterTheSessionHasEnded) {
  script({{kGame, startGame("game.exe"), 0.8f}});
  start();
  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f; }, 10000));
  SendMessageW(hostWindow(), WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(level(kGame), 0.8f);
  fromVoice("duck:30");
  fromVoice("quit");  // handled by the worker after the duck request
  EXPECT_EQ(procs.back().wait(10000), 0);
  EXPECT_EQ(level(kGame), 0.8f);
  EXPECT_FALSE(fileExists(journalPath));
}

// Uninstalled while ducked, after the game has quit. The running copy is asked to quit and puts
// back the music it lowered; the uninstaller puts back what the journal still holds for a program
// that runs (the radio, left lowered by a copy that was ended); the game is not running, so its
// level cannot be set, and the notice names it. Then the folder goes, journal and all.
TEST_F(ProgramDuck, UninstallWhileDuckedPutsBackWhatItCanAndNamesTheRest) {
  const std::string radio = kMusic + "radio";
  script({{kGame, startGame("game.exe"), 0.8f}, {kMusic, startGame("music.exe"), 0.5f}});
  Proc& copy = start();
  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kGame) == 0.8f * 0.7f && level(kMusic) == 0.5f * 0.7f; }, 10000));
  TerminateProcess(games[0].hProcess, 0);
  WaitForSingleObject(games[0].hProcess, 5000);
  change(kGame, [](fakeaudio::session& s) { s.expired = true; });
  {
    auto st = fakeaudio::load();
    st.sessions.push_back({radio, startGame("radio.exe"), 0.3f});
    fakeaudio::save(st);
    auto store = duckFileStore(journalPath);
    duckJournal shared(*store);
    duckJournal::hold held(shared);
    ASSERT_TRUE(held);
    auto entries = shared.read().entries;
    ASSERT_EQ(entries.size(), 2u);
    entries.push_back({radio, "radio.exe", 0.6f, 0.3f, 1'750'000'000});
    ASSERT_TRUE(shared.write(entries));
  }

  std::vector<SeenBox> boxes;
  {
    BoxAnswerer probe(IDYES);
    auto env = stage.env();
    env.push_back("BH_FAKE_AUDIO=" + audio);
    auto r = run(stage.exe, lineFor(stage.exe, "--uninstall"), env, 120000);
    EXPECT_TRUE(r.finished) << r.error;
    boxes = probe.boxes();
  }
  EXPECT_FALSE(copy.running()) << "the running copy outlived the uninstaller";
  EXPECT_EQ(level(kMusic), 0.5f);
  EXPECT_EQ(level(radio), 0.6f);
  EXPECT_EQ(level(kGame), 0.8f * 0.7f);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, tr("done") + "\n\n" + tr("lowered") + "\ngame.exe");
  EXPECT_TRUE(waitFor([&] { return !fileExists(stage.base); }, 15000)) << "the installation folder is still there";
}

// Two copies share the journal: this one starts while another copy, shutting down, still holds
// the game lowered (a stand-in process plays that copy, named in its entry the way the program
// names itself). The replay at start and this copy's duck leave the game to it: not put back
// under it, not lowered again. Once that copy has ended without putting it back, the next duck
// puts the game back first and lowers it from its own level.
TEST_F(ProgramDuck, TwoCopiesLeaveEachOthersDucksAlone) {
  const float low = 0.8f * 0.7f;
  script({{kGame, startGame("game.exe"), low}, {kMusic, startGame("music.exe"), 0.5f}});
  DWORD other = startGame("other-copy.exe");
  const duckEntry theirs{kGame, "game.exe", 0.8f, low, 1'750'000'000, duckOwner(other)};
  ASSERT_FALSE(theirs.owner.empty());
  createFolder(stage.base).value();
  writeFile(journalPath, duckJournalText({theirs})).value();
  deleteFile(joinPath(audio, "objects.txt"));
  start();
  waitForReplay();
  EXPECT_EQ(level(kGame), low) << "put back under the copy that lowered it";
  EXPECT_EQ(journal(), std::vector<duckEntry>{theirs});

  toVoice();
  fromVoice("duck:30");
  ASSERT_TRUE(waitFor([&] { return level(kMusic) == 0.5f * 0.7f; }, 10000)) << levels();
  EXPECT_EQ(level(kGame), low) << "lowered again under the other copy";
  fromVoice("duck:0");
  EXPECT_TRUE(waitFor([&] { return level(kMusic) == 0.5f && journal() == std::vector<duckEntry>{theirs}; }, 10000))
      << levels();
  EXPECT_EQ(level(kGame), low);

  TerminateProcess(games.back().hProcess, 0);
  ASSERT_EQ(WaitForSingleObject(games.back().hProcess, 5000), WAIT_OBJECT_0);
  fromVoice("duck:20");
  ASSERT_TRUE(waitFor([&] { return level(kMusic) == 0.5f * 0.8f; }, 10000)) << levels();
  EXPECT_EQ(level(kGame), 0.8f * 0.8f) << "lowered from a lowered level";
  fromVoice("duck:0");
  EXPECT_TRUE(waitFor([&] { return level(kGame) == 0.8f && level(kMusic) == 0.5f && !fileExists(journalPath); }, 10000))
      << levels();
}

}  // namespace
}  // namespace bh::test
