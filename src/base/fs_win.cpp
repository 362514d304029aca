#include "base/fs_win.h"

#include <algorithm>
#include <vector>

#include "base/raii_win.h"
#include "base/win.h"

namespace bh {

namespace {
Error sysError(std::string op, std::string path, DWORD code = GetLastError()) {
  return {std::move(op), std::move(path), systemMessage(code)};
}

bool isFolder(const std::wstring& p) {
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

std::string envVar(std::string_view name) {
  std::wstring w = wide(name);
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring v(n, L'\0');
  n = GetEnvironmentVariableW(w.c_str(), v.data(), n);
  v.resize(n);
  return narrow(v);
}

std::string joinPath(std::string a, std::string_view b) {
  if (!a.empty() && a.back() != '\\' && a.back() != '/') a += '\\';
  return a + std::string(b);
}

std::expected<std::string, Error> selfPath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
    if (n == 0) return std::unexpected(sysError("get own path", ""));
    if (n < buf.size()) {
      buf.resize(n);
      return narrow(buf);
    }
    buf.resize(buf.size() * 2);
  }
}

bool fileExists(const std::string& path) {
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::expected<void, Error> createFolder(const std::string& path) {
  std::wstring w = wide(path);
  for (std::size_t i = 1; i <= w.size(); ++i) {
    if (i < w.size() && w[i] != L'\\' && w[i] != L'/') continue;
    std::wstring part = w.substr(0, i);
    if (part.back() == L':' || isFolder(part)) continue;
    if (!CreateDirectoryW(part.c_str(), nullptr)) {
      DWORD e = GetLastError();
      if (isFolder(part)) continue;
      return std::unexpected(sysError("create folder", narrow(part), e));
    }
  }
  return {};
}

std::expected<void, Error> writeFile(const std::string& path, std::string_view bytes) {
  unique_file f(CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::unexpected(sysError("open", path));
  DWORD written = 0;
  if (!WriteFile(f.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) || written != bytes.size())
    return std::unexpected(sysError("write", path));
  return {};
}

std::expected<std::string, Error> readFile(const std::string& path) {
  unique_file f(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return std::unexpected(sysError("open", path));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size)) return std::unexpected(sysError("read", path));
  std::string bytes(std::size_t(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!ReadFile(f.get(), bytes.data() + done, want, &got, nullptr)) return std::unexpected(sysError("read", path));
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace bh
