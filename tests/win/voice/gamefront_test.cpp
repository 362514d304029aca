// Game focus under Wine: probe programs named like the games own windows of the games' classes.
#include <gtest/gtest.h>

#include "../support.h"
#include "voice/game.h"
#include "voice/hotkeys.h"
#include "voice/voice_win.h"

namespace bh::test {
namespace {

// A running copy of tools/game_window.exe under a given file name, ended with the fixture.
struct gameProbe {
  unique_handle process;
  DWORD pid = 0;
};

class GameFront : public ::testing::Test {
 protected:
  ScratchDir dir{"game"};
  std::vector<gameProbe> probes;

  void TearDown() override {
    for (auto& p : probes) {
      TerminateProcess(p.process.get(), 0);
      WaitForSingleObject(p.process.get(), 5000);
    }
  }

  // Starts the probe as exeName with a window of class cls; returns its window.
  HWND start(const std::string& exeName, const std::string& cls, const std::string& mode) {
    std::string folder = dir / std::to_string(probes.size());
    createFolder(folder).value();
    std::string exe = joinPath(folder, exeName);
    copyFileTo(toolPath("game_window.exe"), exe);
    std::wstring eventName = L"Local\\bh-game-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(probes.size());
    unique_handle ready(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    std::wstring cmd = wide(quote(exe) + " " + cls + " " + mode + " ") + eventName;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "cannot start " << exe;
      return nullptr;
    }
    unique_handle thread(pi.hThread);
    probes.push_back({unique_handle(pi.hProcess), pi.dwProcessId});
    HANDLE waits[] = {ready.get(), pi.hProcess};
    if (WaitForMultipleObjects(2, waits, FALSE, 10000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << exeName << " did not come up";
      return nullptr;
    }
    return windowOf(pi.dwProcessId, cls);
  }

  static HWND windowOf(DWORD pid, const std::string& cls) {
    std::wstring c = wide(cls);
    for (HWND w = FindWindowExW(nullptr, nullptr, c.c_str(), nullptr); w; w = FindWindowExW(nullptr, w, c.c_str(), nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == pid) return w;
    }
    return nullptr;
  }

  // "game-front" through the routing with the process's real operations, answers captured.
  static std::vector<std::string> askGameFront() {
    std::vector<std::string> posts;
    EXPECT_TRUE(voicePageRoute().take("game-front", [&](std::string t) { posts.push_back(t); }));
    return posts;
  }
};

TEST_F(GameFront, NoGameAnswersZero) {
  start("notepad2.exe", "SDL_app", "shown");  // the class alone does not make a game
  EXPECT_EQ(gameWindow(), nullptr);
  EXPECT_FALSE(gameFront());
  EXPECT_EQ(askGameFront(), std::vector<std::string>{"game-front:0"});
}

TEST_F(GameFront, MinimisedGameIsRestoredAndBroughtForwardPastAnotherProgramsWindow) {
  HWND game = start("cs2.exe", "SDL_app", "min");
  HWND other = start("player.exe", "SDL_app", "shown");
  ASSERT_TRUE(game && other);
  ASSERT_TRUE(IsIconic(game));
  // The other program's window comes first in the system's order, and is passed over.
  ASSERT_EQ(FindWindowExW(nullptr, nullptr, L"SDL_app", nullptr), other);
  EXPECT_EQ(gameWindow(), game);
  EXPECT_EQ(askGameFront(), std::vector<std::string>{"game-front:1"});
  EXPECT_FALSE(IsIconic(game));
  EXPECT_EQ(GetForegroundWindow(), game);
}

TEST_F(GameFront, HiddenGameWindowIsNotChosen) {
  start("hl2.exe", "Valve001", "hidden");
  EXPECT_EQ(gameWindow(), nullptr);
  EXPECT_EQ(askGameFront(), std::vector<std::string>{"game-front:0"});
  HWND shown = start("csgo.exe", "SDL_app", "shown");
  EXPECT_EQ(gameWindow(), shown);
}

TEST_F(GameFront, ValveWindowsComeFirstAndNamesAreComparedInLowerCase) {
  HWND sdl = start("cs2.exe", "SDL_app", "shown");
  HWND valve = start("HL.EXE", "Valve001", "shown");
  ASSERT_TRUE(sdl && valve);
  SetForegroundWindow(sdl);
  EXPECT_EQ(gameWindow(), valve);
  EXPECT_TRUE(gameFront());
  EXPECT_EQ(GetForegroundWindow(), valve);
}

}  // namespace
}  // namespace bh::test
