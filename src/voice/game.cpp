/*
 * Compares a process name against a fixed list, letter case included: "CS2.exe" fails.
 */
#include "voice/game.h"

#include <algorithm>

namespace bh {

bool isGameExe(std::string_view exe) {
  static constexpr std::array<std::string_view, 5> exes = {"hl.exe", "cstrike.exe", "hl2.exe", "csgo.exe", "cs2.exe"};
  return std::ranges::find(exes, exe) != exes.end();
}

}  // namespace bh
