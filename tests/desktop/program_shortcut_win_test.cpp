// The program's shortcut through the shell's own link object: what it
// holds, read back through IShellLinkW; an existing file of its name is
// never replaced; the user's shell folders.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "desktop/program_shortcut.h"
#include "desktop/shell_folders.h"
#include "tests/desktop/desktop_test_support.h"

namespace kwz::desktop {
namespace {

using testing::LinkContent;
using testing::ReadFile;
using testing::ReadLink;
using testing::TemporaryFolder;
using testing::WriteFile;

class ProgramShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's folder is created first because WriteFile opens the file without creating
    // missing folders. Two bytes are enough, since the shortcut only has to point at an existing
    // file.
    std::filesystem::create_directories(program_.path() / L"Kwz programa \u0141ukasz \U0001F600");
    WriteFile(programPath_, "MZ");
  }

  // Members are built in declaration order, so programFolder_, programPath_ and link_ can use the
  // two folders above them. Each folder is wiped on construction and destruction, so every test
  // starts with no link there. The names hold Ł and an emoji, which lie outside the ANSI code
  // page, so the paths survive only as UTF-16.
  TemporaryFolder folder_{L"kwz-enlaces \u00f1 \U0001F600"};
  TemporaryFolder program_{L"kwz-enlaces programa"};
  const std::wstring programFolder_ = program_ / L"Kwz programa \u0141ukasz \U0001F600";
  const std::wstring programPath_ = programFolder_ + L"\\kwz.exe";
  const std::wstring link_ = folder_ / L"Zentrava_Kwz.lnk";
};

TEST_F(ProgramShortcutTest, StartsTheProgramFromItsFolderAndIsNeverReplaced) {
  // The link's path is the folder plus "\Zentrava_Kwz.lnk", whichever folder is given.
  EXPECT_EQ(ProgramShortcutPath(folder_.path().wstring()), link_);
  ASSERT_EQ(CreateProgramShortcut(folder_.path().wstring(), programPath_), ShortcutOutcome::kCreated);
  const LinkContent content = ReadLink(link_);
  // ReadLink takes the target from the link's item list, so this compares the full UTF-16 path,
  // emoji included.
  EXPECT_EQ(content.target, programPath_);
  EXPECT_EQ(content.workingDirectory, programFolder_);
  EXPECT_EQ(content.description, L"Zentrava Kwz");
  EXPECT_EQ(content.arguments, L"");
  EXPECT_EQ(content.iconFile, L"");

  // The bytes are kept so that the second creation, aimed at a different program, can be shown to
  // leave the file untouched rather than rewritten with the new target.
  const std::string saved = ReadFile(link_);
  EXPECT_EQ(CreateProgramShortcut(folder_.path().wstring(), programFolder_ + L"\\otro.exe"),
            ShortcutOutcome::kAlreadyThere);
  EXPECT_EQ(ReadFile(link_), saved);

  EXPECT_EQ(RemoveProgramShortcut(folder_.path().wstring()), ShortcutOutcome::kRemoved);
  EXPECT_FALSE(std::filesystem::exists(link_));
  // A second removal finds no file and reports kNothingToRemove, not a failure.
  EXPECT_EQ(RemoveProgramShortcut(folder_.path().wstring()), ShortcutOutcome::kNothingToRemove);
}

TEST_F(ProgramShortcutTest, AFileOfTheShortcutsNameCounts) {
  // Any file of the shortcut's name blocks creation, even one that is not a link, and removal
  // deletes it all the same.
  WriteFile(link_, "hecho a mano");
  EXPECT_EQ(CreateProgramShortcut(folder_.path().wstring(), programPath_), ShortcutOutcome::kAlreadyThere);
  EXPECT_EQ(ReadFile(link_), "hecho a mano");
  EXPECT_EQ(RemoveProgramShortcut(folder_.path().wstring()), ShortcutOutcome::kRemoved);
  EXPECT_FALSE(std::filesystem::exists(link_));
}

TEST_F(ProgramShortcutTest, NoFolderOrOneThatIsNotThere) {
  // An empty folder, as when no shell folder is known, gives kNoFolder for both calls. A folder
  // that is not there makes creation fail, but removal only finds nothing to remove.
  EXPECT_EQ(CreateProgramShortcut(L"", programPath_), ShortcutOutcome::kNoFolder);
  EXPECT_EQ(RemoveProgramShortcut(L""), ShortcutOutcome::kNoFolder);
  EXPECT_EQ(CreateProgramShortcut(folder_ / L"no existe", programPath_), ShortcutOutcome::kFailed);
  EXPECT_EQ(RemoveProgramShortcut(folder_ / L"no existe"), ShortcutOutcome::kNothingToRemove);
}

TEST(ShellFoldersTest, AreTheUsersOwnFoldersInsideThePrefix) {
  const struct {
    std::wstring path;
    const wchar_t* ending;
  } folders[] = {{GetSendToFolder(), L"\\SendTo"}, {GetDesktopFolder(), L"\\Desktop"}};
  for (const auto& folder : folders) {
    SCOPED_TRACE(std::filesystem::path(folder.path).string());
    // This guards the substr below, which would start before the path's beginning if the path were
    // shorter than its ending.
    ASSERT_GT(folder.path.size(), wcslen(folder.ending));
    EXPECT_EQ(folder.path.substr(folder.path.size() - wcslen(folder.ending)), folder.ending);
    // A link would lead out of the throwaway prefix (to the host's home).
    EXPECT_EQ(GetFileAttributesW(folder.path.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              DWORD{FILE_ATTRIBUTE_DIRECTORY});
  }
}

}  // namespace
}  // namespace kwz::desktop
