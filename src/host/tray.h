#pragma once
// The tray icon's decisions: what closing does, when the balloon shows, what a click or a menu
// choice means; and the fixed-array copy that the notification structure's texts need.
#include <cstddef>
#include <string_view>

namespace bh {

inline constexpr unsigned kMouseMove = 0x0200, kLButtonUp = 0x0202, kLButtonDblClk = 0x0203, kRButtonUp = 0x0205;
inline constexpr int kMenuOpen = 1, kMenuQuit = 2;

enum class CloseAct { hide, destroy };
// With a tray icon and no quit asked for, closing only hides the window.
CloseAct closeAction(bool tray, bool quitting);

// True the first time only (then the balloon is shown); `hintShown` is set either way.
bool takeBalloon(bool& hintShown);

enum class TrayAct { none, front, menu };
TrayAct trayAction(unsigned mouseMessage);

enum class MenuAct { none, front, quit };
MenuAct menuAction(int chosenId);

// Copies text into a fixed array of N units, cut so that the last unit is always the NUL.
template <typename Ch, std::size_t N>
void copyW(Ch (&out)[N], std::basic_string_view<Ch> text) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  for (std::size_t i = 0; i < n; ++i) out[i] = text[i];
  for (std::size_t i = n; i < N; ++i) out[i] = Ch{};
}

}  // namespace bh
