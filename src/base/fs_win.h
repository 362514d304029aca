#pragma once
// Files, folders, the environment and the program's own path, with errors that carry the
// operation, the path and the system's reason.
#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/path.h"

namespace bh {

// An environment variable, empty when unset.
std::string envVar(std::string_view name);
// The full path of the running executable.
std::expected<std::string, Error> selfPath();
// The system folder (C:\Windows\System32), or empty.
std::string systemFolder();
// The user's temporary folder, with its trailing separator as the system gives it, or empty.
std::string tempFolder();

// The same path once cleaned, with letter case folded the way the file system folds it (every
// script, not only ASCII: "Ä" and "ä" name the same file).
bool samePath(const std::string& a, const std::string& b);

// The same file on disk, by the volume's serial number and the file's index: a path written
// differently (an 8.3 name, a mapped drive, a link) still names the same file. False when either
// cannot be opened.
bool sameFile(const std::string& a, const std::string& b);
// A folder of this user's own: a real folder (no link or other reparse point) whose owner is this
// process's user (or the owner its token gives new objects, Administrators when elevated).
bool ownPlainFolder(const std::string& path);

bool fileExists(const std::string& path);    // a file or a folder
bool folderExists(const std::string& path);  // a folder
bool regularFile(const std::string& path);   // a file, not a folder

std::expected<void, Error> createFolder(const std::string& path);  // with all missing parents
// Replaces the file's content. With `flush`, the bytes are on disk before this returns, so a
// rename that follows can never put an empty or partial file in another's place.
enum class Flush { no, yes };
std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes, Flush flush = Flush::no);
std::expected<std::string, Error> readFile(const std::string& path);
// Gives the file these bytes, writing only when its content differs: the carried pages are put in
// place at every start, and a start that finds them unchanged writes nothing.
std::expected<void, Error> refreshFile(const std::string& path, std::string_view bytes);
// MoveFileEx with its flags (0: a plain rename that fails when `to` exists).
std::expected<void, Error> moveFile(const std::string& from, const std::string& to, unsigned long flags = 0);
// Removes a file; a missing one is no failure worth reporting.
void deleteFile(const std::string& path);

}  // namespace bh
