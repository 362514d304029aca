// The shipped program's file: a 64-bit GUI executable that needs no DLL of ours, with its icon
// group, version record and manifest.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "../support.h"
#include "base/text.h"

namespace bh::test {
namespace {

struct Module {
  unique_hmodule h;
  explicit Module(const std::string& path)
      : h(LoadLibraryExW(wide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  std::string resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC r = FindResourceW(h.get(), name, type);
    if (!r) return {};
    HGLOBAL g = LoadResource(h.get(), r);
    return std::string(static_cast<const char*>(LockResource(g)), SizeofResource(h.get(), r));
  }
};

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Resources, IconGroupHasNineSizes) {
  Module m(programPath());
  ASSERT_TRUE(m.h);
  std::string group = m.resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), 6u);
  WORD count;
  std::memcpy(&count, group.data() + 4, 2);
  ASSERT_EQ(count, 9);
  ASSERT_EQ(group.size(), 6 + 9 * sizeof(GroupIconEntry));
  std::set<int> sizes;
  for (int i = 0; i < count; ++i) {
    GroupIconEntry e;
    std::memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
    sizes.insert(e.width == 0 ? 256 : e.width);
    EXPECT_EQ(e.bitCount, 32);
    EXPECT_FALSE(m.resource(RT_ICON, MAKEINTRESOURCEW(e.id)).empty());
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 128, 256}));
}

TEST(Resources, VersionIs2150) {
  std::wstring path = wide(programPath());
  DWORD ignored = 0, size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string data(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len));
  EXPECT_EQ(info->dwFileVersionMS, 0x00020001u);
  EXPECT_EQ(info->dwFileVersionLS, 0x00050000u);
  EXPECT_EQ(info->dwProductVersionMS, 0x00020001u);
  EXPECT_EQ(info->dwProductVersionLS, 0x00050000u);
}

TEST(Resources, ManifestDeclaresRightsCompatibilityDpiAndControls) {
  Module m(programPath());
  std::string manifest = m.resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  for (const char* part : {"level=\"asInvoker\"", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",                         // Windows 10
                           "PerMonitorV2", "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// Every DLL the executable imports is a Known DLL (or an API set, which the loader resolves
// itself): the loader takes those from System32 whatever lies beside the executable. Any other
// import would be searched for in the folder the program runs from (a downloaded copy: the
// Downloads folder) before a line of ours runs. The list is a part of the Known DLLs of Windows 10
// and 11 (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs); version.dll and
// dwmapi.dll, for instance, are not among them and are loaded at run time from System32 instead.
// Reads the PE headers from the file itself.
TEST(Resources, GuiProgramThatImportsOnlyKnownDlls) {
  std::string f = readFile(programPath()).value();
  auto at = [&](std::size_t off, auto& v) {
    ASSERT_LE(off + sizeof v, f.size());
    std::memcpy(&v, f.data() + off, sizeof v);
  };
  IMAGE_DOS_HEADER dos;
  at(0, dos);
  IMAGE_NT_HEADERS64 nt;
  at(std::size_t(dos.e_lfanew), nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  std::size_t sections = std::size_t(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  auto fileOffset = [&](DWORD rva) -> std::size_t {
    for (int i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER s;
      std::memcpy(&s, f.data() + sections + i * sizeof s, sizeof s);
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
  };
  const std::set<std::string> known = {"advapi32.dll", "comdlg32.dll", "gdi32.dll",  "imm32.dll",  "kernel32.dll",
                                       "msvcrt.dll",   "ole32.dll",    "oleaut32.dll", "psapi.dll", "rpcrt4.dll",
                                       "setupapi.dll", "shcore.dll",   "shell32.dll", "shlwapi.dll", "user32.dll",
                                       "ws2_32.dll"};
  std::size_t imports = fileOffset(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
  ASSERT_NE(imports, 0u);
  std::set<std::string> seen;
  for (std::size_t off = imports;; off += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR d;
    at(off, d);
    if (d.Name == 0) break;
    std::size_t name = fileOffset(d.Name);
    ASSERT_NE(name, 0u);
    seen.insert(asciiLower(f.c_str() + name));
  }
  EXPECT_TRUE(seen.count("kernel32.dll")) << "the import table was read";
  for (const std::string& name : seen)
    EXPECT_TRUE(known.count(name) || name.starts_with("api-ms-win-")) << "imports " << name << ", which is no Known DLL";
}

}  // namespace
}  // namespace bh::test
