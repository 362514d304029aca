#pragma once
// The product's identity in one place: its names, the names other programs and later starts find
// it by, and where the installation lives.
#include <string>
#include <string_view>

namespace bh {

inline constexpr std::string_view kProduct = "Brenthollow";
inline constexpr std::string_view kExeName = "Brenthollow.exe";
// The host window's class: a second start and the installer find running copies by it.
inline constexpr wchar_t kWindowClass[] = L"BrenthollowWindow";
inline constexpr wchar_t kOverlayClass[] = L"BrenthollowOverlay";
// The message a running copy answers by quitting the clean way (registered by name, so every copy
// of the program agrees on its number): the installer sends it before it terminates anything.
inline constexpr wchar_t kQuitMessage[] = L"Brenthollow.Quit";
// Held by the main window's process while it runs.
inline constexpr wchar_t kInstanceMutex[] = L"Local\\Brenthollow.Single";
// The setup window's folder, under the user's temporary folder.
inline constexpr std::string_view kSetupFolderName = "BrenthollowSetup";

// Defined on Windows (identity_win.cpp), each computed anew at every call.
// %LOCALAPPDATA%\Brenthollow (or %USERPROFILE%\AppData\Local\Brenthollow).
std::string baseDir();
// baseDir joined with "Brenthollow.exe".
std::string installedExe();
// baseDir joined with "app": the carried web files of the installation.
std::string appFolder();
// The launcher page's own address: the file address of "index.html" in appFolder.
std::string launcherURL();
// Chooses and makes this process's setup folder: "BrenthollowSetup" in the user's temporary
// folder when it is made now or is already this user's own real folder (no link), otherwise a
// folder of another name ("BrenthollowSetup-" and a number) that this call makes anew. Whatever
// another user or a link put in the usual place is never used. Empty when no folder can be made.
std::string claimSetupFolder();
// The folder claimSetupFolder chose, empty before it has run: the host trusts the setup page only
// from there.
std::string setupFolder();

}  // namespace bh
