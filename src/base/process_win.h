#pragma once
// Starting child programs: one starter built on the one command-line quoter, with options for a
// hidden window, a detached child, its working folder, changes to its environment, and a bounded
// wait for its end.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/cmdline.h"
#include "base/error.h"
#include "base/raii_win.h"

namespace bh {

struct RunOptions {
  bool hide = false;            // no window: shown hidden, and no console of its own
  bool detach = false;          // no console shared with this process (work that outlives it)
  std::string folder;           // working folder; empty: this process's
  std::vector<EnvChange> env;   // made to a copy of this process's environment
  // A job object to put the child in before it runs its first instruction (null: none).
  void* job = nullptr;
};

// No limit: the wait lasts until the child ends.
inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

// The full path of a program: unchanged when it names a folder, otherwise the first regular file
// of that name (".exe" added when it has no extension) in the system folder, its PowerShell folder
// (WindowsPowerShell\v1.0), then the full-path folders of PATH; never the program's own or the
// current folder, where a downloaded copy may find planted files.
std::expected<std::string, Error> findProgram(const std::string& name);

// Starts a program (a full path) with a command line built by commandLine or cmdCommandLine; no
// line (an argument that cannot be written on one) is an error.
std::expected<unique_process_information, Error> startProcess(const std::string& program,
                                                              const std::optional<std::string>& line,
                                                              const RunOptions& options = {});

// Waits up to `limit` for the child to end and gives its exit code. A child still running at the
// limit is ended and the wait reported as the failure it is: an error for which overdue() holds.
std::expected<unsigned long, Error> waitProcess(const unique_process_information& child, const std::string& program,
                                                std::chrono::milliseconds limit = kWaitForever);

// True for the error of a child that did not end within its limit (and was ended).
bool overdue(const Error& e);

// Runs a program with no window and waits for it: an error when it cannot be found or started,
// does not end within `limit`, or ends with a non-zero exit code. Each argument reaches the
// program unchanged. The child, and whatever it starts, never outlives the wait: it runs in a job
// that ends it when the wait is over or when this process ends (a setup window closed while a
// child hangs leaves nothing behind).
std::expected<void, Error> hidden(const std::string& program, const Args& args,
                                  std::chrono::milliseconds limit = kWaitForever);
// cmd.exe /c text, hidden and detached, in the system folder (so it holds no folder it may have
// to remove); not waited for.
std::expected<void, Error> startDetachedCmd(const std::string& text);
// An ordinary visible start in the program's own folder (so no folder of this process, such as
// a download's folder on a stick, is held as its current folder); not waited for.
std::expected<void, Error> startProgram(const std::string& program, const Args& args);

}  // namespace bh
