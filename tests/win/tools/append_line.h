// Appends one record to a log that several processes write at once (the handlers the program
// starts side by side, two copies of the program), for the stand-ins that record what they saw.
//
// Each writer opens the file without sharing writes, so writers take turns: Wine writes an
// append-only handle at the size it reads first (fstat, then pwrite), so two writers at once can
// put their lines at the same place and one is lost. Readers share writes and never stop a writer.
// Needs <windows.h> (any flags) before it.
#pragma once

#include <string_view>

namespace bh::standin {

// False when the file stayed held for ten seconds or the write failed.
inline bool appendLine(const wchar_t* path, std::string_view line) {
  const ULONGLONG end = GetTickCount64() + 10000;
  for (;;) {
    HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD done = 0;
      bool ok = WriteFile(f, line.data(), DWORD(line.size()), &done, nullptr) && done == line.size();
      CloseHandle(f);
      return ok;
    }
    // Held by another writer, or a file being deleted while a reader still holds it: wait.
    DWORD e = GetLastError();
    if ((e != ERROR_SHARING_VIOLATION && e != ERROR_ACCESS_DENIED) || GetTickCount64() > end) return false;
    Sleep(1);
  }
}

}  // namespace bh::standin
