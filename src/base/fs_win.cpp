/*
 * Wraps the Win32 calls for files, folders and the environment behind narrow strings, which are
 * widened for each call and narrowed again on the way out. Operations whose failure matters return
 * the system's reason through sysError, while queries answer with false or an empty string.
 * Handles live in owning wrappers, so early returns close them. No state is kept between calls, so
 * an answer such as fileExists describes only the moment it was asked.
 */
#include "base/fs_win.h"

#include <aclapi.h>

#include <algorithm>
#include <vector>

#include "base/error_win.h"
#include "base/raii_win.h"
#include "base/win.h"

namespace bh {

namespace {
DWORD attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }
bool isFolder(const std::wstring& path) {
  DWORD a = attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

std::string envVar(std::string_view name) {
  std::wstring w = wide(name);
  // With no buffer the call returns the size including the terminating NUL, and the second call
  // returns the length without it: 5 and then 4 for "C:\T". A variable set to nothing gives 1 and
  // then 0, so it reads the same as an unset one.
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(w.c_str(), v.data(), n);
  v.resize(n);
  return narrow(v);
}

std::expected<std::string, Error> selfPath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return std::unexpected(sysError("get own path", ""));
    // A path that does not fit is cut and reported with the full buffer size, so only a smaller
    // count proves the path is whole. The buffer grows from 260 to 520, 1040 and so on until it
    // is.
    if (n < buf.size()) {
      buf.resize(n);
      // The loader keeps the form the program was started by, "\\?\" prefix included.
      return plainPath(narrow(buf));
    }
    buf.resize(buf.size() * 2);
  }
}

std::string systemFolder() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, not a length, so a count of
  // MAX_PATH or more must not be used to read buf.
  return n && n < MAX_PATH ? narrow(std::wstring_view(buf, n)) : std::string();
}

std::string tempFolder() {
  wchar_t tmp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, tmp);
  if (n == 0 || n > MAX_PATH) return {};
  return narrow(std::wstring_view(tmp, n));
}

bool samePath(const std::string& a, const std::string& b) {
  std::wstring x = wide(cleanPath(a)), y = wide(cleanPath(b));
  // Compares text only and needs neither path to exist; sameFile is the one that asks the disk. A
  // failed comparison returns 0, which counts as different.
  return CompareStringOrdinal(x.c_str(), int(x.size()), y.c_str(), int(y.size()), TRUE) == CSTR_EQUAL;
}

namespace {

// The file or folder itself, never what a link in its place points at: opened for its attributes
// and owner only, shared with everyone.
unique_file openItself(const std::string& path) {
  // Folders can be opened only with FILE_FLAG_BACKUP_SEMANTICS. READ_CONTROL is what lets
  // ownPlainFolder read the owner through this handle.
  return unique_file(CreateFileW(wide(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// One TOKEN_USER or TOKEN_OWNER record of this process's token.
std::vector<BYTE> tokenRecord(TOKEN_INFORMATION_CLASS kind) {
  unique_handle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
  DWORD size = 0;
  // This call is expected to fail: it only fills in the size. The record is longer than its struct
  // because the SID it points to lies in the same buffer, so the vector must outlive any use of
  // that SID.
  GetTokenInformation(token.get(), kind, nullptr, 0, &size);
  std::vector<BYTE> record(size);
  if (size == 0 || !GetTokenInformation(token.get(), kind, record.data(), size, &size)) return {};
  return record;
}

bool isThisUser(PSID owner) {
  std::vector<BYTE> user = tokenRecord(TokenUser), dflt = tokenRecord(TokenOwner);
  if (!user.empty() && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)) return true;
  return !dflt.empty() && EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(dflt.data())->Owner);
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT: a link is followed to the file it names.
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    unique_file f(CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return f && GetFileInformationByHandle(f.get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  if (!identity(a, x) || !identity(b, y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

bool ownPlainFolder(const std::string& path) {
  // Attributes and owner are both read through this one handle, so they describe the same object
  // even if the path is given to something else in between.
  unique_file f = openItself(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!f || !GetFileInformationByHandle(f.get(), &info)) return false;
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return false;
  // The owner points into the descriptor, which therefore has to stay alive until isThisUser has
  // compared it.
  PSID owner = nullptr;
  unique_hlocal descriptor;
  if (GetSecurityInfo(f.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())) != ERROR_SUCCESS)
    return false;
  return owner && isThisUser(owner);
}

bool fileExists(const std::string& path) { return attributes(wide(path)) != INVALID_FILE_ATTRIBUTES; }

bool folderExists(const std::string& path) { return isFolder(wide(path)); }

bool regularFile(const std::string& path) {
  DWORD a = attributes(wide(path));
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::expected<void, Error> createFolder(const std::string& path) {
  std::wstring w = wide(path);
  // The drive or share is never made: for "\\server\share\..." the first folder to create lies
  // below the share, and neither "\\server" nor the share is a folder one can test or make.
  const std::size_t root = wide(std::string_view(path).substr(0, rootLength(path))).size();
  // Tries each prefix that ends before a separator, and at last the whole path: "C:\a\b" gives
  // "C:\a" and then "C:\a\b". Starting at 1 or later keeps part from being empty, which
  // part.back() relies on.
  for (std::size_t i = std::max<std::size_t>(root, 1); i <= w.size(); ++i) {
    if (i < w.size() && w[i] != L'\\' && w[i] != L'/') continue;
    std::wstring part = w.substr(0, i);
    if (i <= root || part.back() == L':' || isFolder(part)) continue;
    if (!CreateDirectoryW(part.c_str(), nullptr)) {
      // The code is saved first because isFolder calls the system again and may change it. If the
      // folder exists by now, another process made it in the meantime and that is as good as
      // success.
      DWORD e = GetLastError();
      if (isFolder(part)) continue;
      return std::unexpected(sysError("create folder", narrow(part), e));
    }
  }
  return {};
}

std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes, Flush flush) {
  // Readers may look while it is written (a virus scanner does); nobody may write or move it.
  unique_file f(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::unexpected(sysError("open", path));
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so larger content goes out in pieces of at most 1 GiB.
    // CREATE_ALWAYS has already emptied the file, so an error here leaves it with only the pieces
    // written so far.
    DWORD chunk = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30)), written = 0;
    if (!WriteFile(f.get(), bytes.data(), chunk, &written, nullptr) || written == 0)
      return std::unexpected(sysError("write", path));
    bytes.remove_prefix(written);
  }
  if (flush == Flush::yes && !FlushFileBuffers(f.get())) return std::unexpected(sysError("write", path));
  return {};
}

std::expected<std::string, Error> readFile(const std::string& path) {
  // Full sharing: a file that another program holds open for writing (Steam its settings) is
  // still readable.
  unique_file f(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::unexpected(sysError("open", path));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) return std::unexpected(sysError("read", path));
  std::string bytes(std::size_t(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!ReadFile(f.get(), bytes.data() + done, want, &got, nullptr)) return std::unexpected(sysError("read", path));
    // The file became shorter after its size was taken. The resize below then drops the unread
    // zero bytes; bytes added after that moment are not read.
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

std::expected<void, Error> refreshFile(const std::string& path, std::string_view bytes) {
  // A file that cannot be read, a missing one included, counts as different and is written.
  if (auto have = readFile(path); have && *have == bytes) return {};
  return writeFile(path, bytes);
}

std::expected<void, Error> moveFile(const std::string& from, const std::string& to, unsigned long flags) {
  // The error names the target path, not the source, whichever of them caused it.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), flags)) return std::unexpected(sysError("rename", to));
  return {};
}

void deleteFile(const std::string& path) { DeleteFileW(wide(path).c_str()); }

}  // namespace bh
