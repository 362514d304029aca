// The setup folder lies in the temporary folder, which other programs write to as well: the usual
// folder is used only when it is this user's own real folder, and the executable is recognised by
// the file itself, not by how its path is written.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "../support.h"

#include <aclapi.h>

#include "base/fs_win.h"
#include "base/identity.h"

namespace bh::test {
namespace {

// TMP and TEMP pointed at a scratch folder for one test, then put back.
class TempHere {
 public:
  explicit TempHere(const std::string& folder) {
    for (const wchar_t* n : {L"TMP", L"TEMP"}) {
      wchar_t old[MAX_PATH] = {};
      DWORD len = GetEnvironmentVariableW(n, old, MAX_PATH);
      old_.push_back(len ? std::optional<std::wstring>(old) : std::nullopt);
      SetEnvironmentVariableW(n, wide(folder).c_str());
    }
  }
  ~TempHere() {
    const wchar_t* names[] = {L"TMP", L"TEMP"};
    for (std::size_t i = 0; i < 2; ++i) SetEnvironmentVariableW(names[i], old_[i] ? old_[i]->c_str() : nullptr);
  }

 private:
  std::vector<std::optional<std::wstring>> old_;
};

class SetupFolder : public ::testing::Test {
 protected:
  ScratchDir dir{"setupfolder"};
  std::string temp = dir / "Temp";
  std::string usual = joinPath(temp, "BrenthollowSetup");
  void SetUp() override { createFolder(temp).value(); }
  // The claim is made with this test's temporary folder; TMP is put back at once, since the
  // claim's answer must not depend on it afterwards.
  std::string claim() {
    TempHere here(temp);
    return claimSetupFolder();
  }
  void expectOtherFreshFolder(const std::string& chosen) {
    EXPECT_NE(chosen, usual);
    EXPECT_TRUE(chosen.starts_with(usual + "-")) << chosen;
    EXPECT_TRUE(ownPlainFolder(chosen)) << chosen;
    EXPECT_EQ(setupFolder(), chosen) << "the host trusts the folder that was chosen";
  }
};

TEST_F(SetupFolder, UsualFolderMadeNowOrAlreadyOurs) {
  EXPECT_EQ(claim(), usual);
  EXPECT_EQ(setupFolder(), usual);
  EXPECT_TRUE(ownPlainFolder(usual));
  EXPECT_EQ(claim(), usual) << "a folder of ours from an earlier run is used again";
}

TEST_F(SetupFolder, LinkInTheUsualPlaceIsNeverUsed) {
  std::string elsewhere = dir / "elsewhere";
  createFolder(elsewhere).value();
  ASSERT_TRUE(CreateSymbolicLinkW(wide(usual).c_str(), wide(elsewhere).c_str(),
                                  SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
      << GetLastError();
  // Wine 8 answers the call with success and makes no link.
  if (!fileExists(usual)) GTEST_SKIP() << "this system made no link";
  EXPECT_FALSE(ownPlainFolder(usual));
  expectOtherFreshFolder(claim());
}

TEST_F(SetupFolder, AnotherUsersFolderIsNeverUsed) {
  createFolder(usual).value();
  PSID system = nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  std::wstring w = wide(usual);
  DWORD set = SetNamedSecurityInfoW(w.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, system, nullptr, nullptr, nullptr);
  FreeSid(system);
  ASSERT_EQ(set, DWORD(ERROR_SUCCESS)) << "the folder is given to another owner";
  // Wine accepts the new owner but keeps none on a file system without extended attributes: the
  // folder then still reads as ours, and there is no other user's folder to test with.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(w.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                  nullptr, &sd),
            DWORD(ERROR_SUCCESS));
  PSID check = nullptr;
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &check);
  const bool kept = owner && EqualSid(owner, check);
  FreeSid(check);
  LocalFree(sd);
  if (!kept) GTEST_SKIP() << "this file system keeps no owner but the user's own";
  EXPECT_FALSE(ownPlainFolder(usual));
  expectOtherFreshFolder(claim());
}

TEST_F(SetupFolder, FileInTheUsualPlaceIsNeverUsed) {
  ASSERT_TRUE(writeFile(usual, "not a folder"));
  expectOtherFreshFolder(claim());
}

TEST(SameFile, SameFileByIdentityNotByText) {
  ScratchDir dir("samefile");
  std::string a = dir / "Brenthollow.exe", b = dir / "other.exe";
  ASSERT_TRUE(writeFile(a, "x"));
  ASSERT_TRUE(writeFile(b, "x"));
  std::string spelled = dir.path() + "\\.\\sub\\..\\BRENTHOLLOW.EXE";
  createFolder(dir / "sub").value();
  EXPECT_TRUE(sameFile(a, spelled));
  EXPECT_FALSE(sameFile(a, b)) << "equal bytes are not the same file";
  EXPECT_FALSE(sameFile(a, dir / "missing.exe"));
  std::string hard = dir / "hard.exe";
  ASSERT_TRUE(CreateHardLinkW(wide(hard).c_str(), wide(a).c_str(), nullptr));
  EXPECT_TRUE(sameFile(a, hard)) << "another name of the same file";
}

}  // namespace
}  // namespace bh::test
