#pragma once
// Errors from the system's own reports.
#include <string>

#include "base/error.h"
#include "base/win.h"

namespace bh {

// The system's own words for an error code, without the trailing line break.
std::string systemMessage(DWORD code);

// The error of an operation on a path, with the system's reason for `code` (the thread's last
// error by default: call it before anything else can change that).
Error sysError(std::string op, std::string path, DWORD code = GetLastError());

}  // namespace bh
