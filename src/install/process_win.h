#pragma once
// Starting the installer's child programs: hidden and waited for (install.h: hidden), detached
// cmd.exe work that outlives the process, and ordinary visible starts.
#include <expected>
#include <string>

#include "base/error.h"
#include "install/cmdline.h"

namespace bh {

// A regular file (not a folder) exists at path.
bool regularFile(const std::string& path);
// The full path of a program: unchanged when it names a folder, otherwise the first regular file
// of that name (".exe" added when it has no extension) in the full-path folders of PATH, then in
// the system folder.
std::expected<std::string, Error> findProgram(const std::string& name);
// cmd.exe /c text, hidden and detached, in the system folder (so it holds no folder it may have
// to remove); not waited for.
std::expected<void, Error> startDetachedCmd(const std::string& text);
// An ordinary visible start; not waited for.
std::expected<void, Error> startProgram(const std::string& program, const Args& args);

}  // namespace bh
