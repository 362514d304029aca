#pragma once
// The supported games as the game focus finds them: window classes in search order, and the
// executable names a window's process must have.
#include <array>
#include <string_view>

namespace bh {

inline constexpr std::array<std::wstring_view, 2> gameClasses = {L"Valve001", L"SDL_app"};

// exe: the lower-cased file name procExe gives; compared exactly.
bool isGameExe(std::string_view exe);

// Brings the first visible window of a supported game to the front; false when there is none.
// Defined on Windows (gamefront_win.cpp).
bool gameFront();

}  // namespace bh
