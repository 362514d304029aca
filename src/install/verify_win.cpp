/*
 * Checks the registry values, keys and shortcuts of an installation or a removal, and repairs in
 * process what it finds undone. Both directions follow one pattern: look, act only when the state
 * is wrong, then look again, and let that second look decide what is reported. An error code from
 * the acting call serves only to explain a failure. Registry work stays under HKEY_CURRENT_USER,
 * with belowCurrentUser turning the listed keys into paths for the calls. One failed item does not
 * stop the rest, so the returned list can name several parts, and an empty list means nothing was
 * found wanting.
 */
#include "install/verify_win.h"

#include "base/win.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "base/error_win.h"
#include "base/fs_win.h"
#include "base/path.h"
#include "base/raii_win.h"

namespace bh {

namespace {

// An empty result stands for failure, and both callers test for it before joining a file name to
// it.
std::string knownFolder(REFKNOWNFOLDERID id) {
  unique_cotaskmem_string path;
  if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.put()))) return {};
  return narrow(path.get());
}

// With a name the error's path reads key\name; without one it is the key alone.
Error regError(std::string_view op, const std::string& key, const std::string& name, LSTATUS code) {
  return sysError(std::string(op), key + (name.empty() ? "" : "\\" + name), DWORD(code));
}

// The item's value as the registry functions read it back equals what the item writes.
bool valueIs(const RegItem& item) {
  std::wstring key = wide(belowCurrentUser(item.key)), name = wide(item.name);
  if (item.dword) {
    DWORD value = 0, size = sizeof value;
    // The number is compared as decimal text, so a stored 1 matches "1" but would not match "01".
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS &&
           std::to_string(value) == item.data;
  }
  DWORD size = 0;
  // The first call asks only for the size in bytes. A missing value, or one of another type such
  // as a DWORD, fails here and counts as different, so it gets written again.
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
    return false;
  // One spare character is added: "abc" is reported as 8 bytes, giving 5 characters and a 10-byte
  // buffer. A value that outgrows this before the second call makes that call fail, which also
  // counts as different.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS)
    return false;
  // Cuts the terminator and the spare zeros, which would otherwise make equal strings compare
  // unequal.
  text.resize(wcsnlen(text.c_str(), text.size()));
  return narrow(text) == item.data;
}

std::expected<void, Error> writeValue(const RegItem& item) {
  unique_hkey key;
  // Opens the key if it exists and creates it otherwise; other values already in it are kept.
  LSTATUS e = RegCreateKeyExW(HKEY_CURRENT_USER, wide(belowCurrentUser(item.key)).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, key.put(), nullptr);
  if (e != ERROR_SUCCESS) return std::unexpected(regError("create key", item.key, "", e));
  std::wstring name = wide(item.name);
  if (item.dword) {
    // The data must be a decimal number, since std::stoul throws on text that does not start with
    // one.
    DWORD value = DWORD(std::stoul(item.data));
    e = RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  } else {
    std::wstring data = wide(item.data);
    // REG_SZ sizes are in bytes and include the terminator: "abc" is stored as 8.
    e = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       DWORD((data.size() + 1) * sizeof(wchar_t)));
  }
  if (e != ERROR_SUCCESS) return std::unexpected(regError("set value", item.key, item.name, e));
  return {};
}

bool keyPresent(std::string_view key) {
  unique_hkey k;
  return RegOpenKeyExW(HKEY_CURRENT_USER, wide(belowCurrentUser(key)).c_str(), 0, KEY_QUERY_VALUE, k.put()) ==
         ERROR_SUCCESS;
}

bool valuePresent(std::string_view key, const std::string& name) {
  return RegGetValueW(HKEY_CURRENT_USER, wide(belowCurrentUser(key)).c_str(), wide(name).c_str(), RRF_RT_ANY, nullptr,
                      nullptr, nullptr) == ERROR_SUCCESS;
}

std::expected<void, Error> makeShortcut(const std::string& lnk, std::string_view exe, std::string_view folder) {
  // The installation's own thread: COM for this call alone.
  com_init com(COINIT_APARTMENTTHREADED);
  // Declared after com, so both interface pointers are released before com is destroyed.
  com_ptr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid());
  com_ptr<IPersistFile> file;
  if (SUCCEEDED(hr)) {
    std::wstring target = wide(exe), dir = wide(folder), description = wide(kProduct);
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(dir.c_str());
    link->SetIconLocation(target.c_str(), 0);
    link->SetDescription(description.c_str());
    hr = link->QueryInterface(IID_IPersistFile, file.putVoid());
  }
  if (SUCCEEDED(hr)) hr = file->Save(wide(lnk).c_str(), TRUE);
  if (FAILED(hr)) return std::unexpected(sysError("create shortcut", lnk, DWORD(hr)));
  return {};
}

}  // namespace

std::string programsFolder() { return knownFolder(FOLDERID_Programs); }
std::string desktopFolder() { return knownFolder(FOLDERID_Desktop); }

std::vector<Error> completeInstallation(std::string_view exe, std::string_view folder, bool desktop, bool autostart,
                                        std::string_view makerURL) {
  std::vector<Error> missing;
  for (const RegItem& item : installValues(exe, folder, autostart, makerURL)) {
    if (valueIs(item)) continue;
    auto written = writeValue(item);
    if (written && valueIs(item)) continue;
    // A write that reported success but did not stick has no system error, so one is made up here.
    Error e = written ? Error{"read back", item.key + "\\" + item.name, "the value written is not there"} : written.error();
    missing.push_back({item.part, e.path, e.op + ": " + e.reason});
  }
  std::vector<std::pair<std::string, std::string>> places = {{programsFolder(), "the Start menu shortcut"}};
  if (desktop) places.emplace_back(desktopFolder(), "the desktop shortcut");
  for (const auto& [place, part] : places) {
    if (place.empty()) {
      missing.push_back({part, "", "the system names no such folder"});
      continue;
    }
    std::string lnk = joinPath(place, kShortcutName);
    // Presence is enough: an existing link is kept without comparing its target.
    if (regularFile(lnk)) continue;
    auto made = makeShortcut(lnk, exe, folder);
    if (made && regularFile(lnk)) continue;
    missing.push_back({part, lnk, made ? "the shortcut written is not there" : made.error().reason});
  }
  return missing;
}

std::vector<Error> completeRemoval() {
  std::vector<Error> left;
  for (auto [key, part] : {std::pair{kSchemeKey, kLinkHandlerPart}, std::pair{kUninstallKey, kAppsEntryPart}}) {
    if (!keyPresent(key)) continue;
    std::string k(key);
    LSTATUS e = RegDeleteTreeW(HKEY_CURRENT_USER, wide(belowCurrentUser(key)).c_str());
    if (e == ERROR_SUCCESS) e = RegDeleteKeyW(HKEY_CURRENT_USER, wide(belowCurrentUser(key)).c_str());
    // The key's absence decides, not e: deleting a key that is already gone returns an error, yet
    // leaves nothing to report.
    if (!keyPresent(key)) continue;
    left.push_back({std::string(part), k, regError("delete", k, "", e).reason});
  }
  if (valuePresent(kRunKey, "Brenthollow")) {
    // Other programs keep their values under the Run key, so just this one value is deleted, never
    // the key.
    LSTATUS e = RegDeleteKeyValueW(HKEY_CURRENT_USER, wide(belowCurrentUser(kRunKey)).c_str(), L"Brenthollow");
    if (valuePresent(kRunKey, "Brenthollow"))
      left.push_back({std::string(kAutostartPart), std::string(kRunKey) + "\\Brenthollow",
                      regError("delete", std::string(kRunKey), "Brenthollow", e).reason});
  }
  // The desktop is searched whether or not a shortcut was asked for at installation, as that
  // choice is not known here.
  for (const std::string& place : {programsFolder(), desktopFolder()}) {
    if (place.empty()) continue;
    std::string lnk = joinPath(place, kShortcutName);
    if (!fileExists(lnk)) continue;
    if (!DeleteFileW(wide(lnk).c_str()) && fileExists(lnk)) left.push_back({"the shortcut", lnk, sysError("delete", lnk).reason});
  }
  return left;
}

// uninstall() asks this after completeRemoval and keeps the folder while it is true.
bool appsEntryPresent() { return keyPresent(kUninstallKey); }

}  // namespace bh
