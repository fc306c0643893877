// Paths at the Win32 boundary: long paths get the extended-length form and
// work with the file functions; short ones are left as they are.

#include "runtime/win_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace kwz {
namespace {

TEST(WinPathsTest, ModuleFileNameIsTheRunningProgram) {
  // The path is checked to exist on disk and to end in .exe, so it names the running test
  // executable itself.
  const std::wstring path = ModuleFileNameW();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(path.substr(path.size() - 4), L".exe");
}

TEST(WinPathsTest, FolderOfDropsTheLastPart) {
  EXPECT_EQ(FolderOf(L"C:\\Programas\\Firma\\firmador.exe"), L"C:\\Programas\\Firma");
  EXPECT_EQ(FolderOf(L"C:/a/b"), L"C:/a");
  // A bare name has no separator, so its folder is empty. The second case shows a forward slash
  // also counts as a separator.
  EXPECT_EQ(FolderOf(L"firmador.exe"), L"");
}

TEST(WinPathsTest, ShortAndPrefixedPathsStayAsGiven) {
  for (const std::wstring path : {L"C:\\Docs\\factura.pdf", L"relativo.txt", L"\\\\?\\C:\\x", L"\\\\.\\pipe\\p"}) {
    EXPECT_EQ(LongPathForm(path), path);
  }
}

TEST(WinPathsTest, LongPathsGetTheExtendedFormAndWork) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // The folder name alone passes 120 characters, and the nested folder and file names push the
  // full path past MAX_PATH. The non-ASCII letters check that the wide path keeps them.
  std::wstring folder = std::wstring(temp) + L"kwz-long-\u0141\u00f3d\u017a-" + std::wstring(120, L'a');
  const std::wstring nested = folder + L"\\" + std::wstring(150, L'b');
  // An existing folder is accepted as well as a new one.
  ASSERT_TRUE(CreateDirectoryW(LongPathForm(folder).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(LongPathForm(nested).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring file = nested + L"\\" + std::wstring(100, L'c') + L".txt";
  const std::wstring form = LongPathForm(file);
  EXPECT_EQ(form.substr(0, 4), L"\\\\?\\");
  HANDLE h = CreateFileW(form.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_NE(GetFileAttributesW(form.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(DeleteFileW(form.c_str()));
  // Removal goes innermost first, because RemoveDirectoryW only removes an empty folder.
  EXPECT_TRUE(RemoveDirectoryW(LongPathForm(nested).c_str()));
  EXPECT_TRUE(RemoveDirectoryW(LongPathForm(folder).c_str()));
}

TEST(WinPathsTest, UncPathsGetTheUncPrefix) {
  const std::wstring unc = L"\\\\server\\share\\" + std::wstring(300, L'd');
  // The server and share are kept, and the two leading backslashes become \\?\UNC\.
  EXPECT_EQ(LongPathForm(unc), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'd'));
}

TEST(WinPathsTest, PlainFormDropsTheExtendedPrefix) {
  const struct {
    const wchar_t* path;
    const wchar_t* plain;
  } cases[] = {
      {L"\\\\?\\C:\\Docs\\factura.pdf", L"C:\\Docs\\factura.pdf"},
      {L"\\\\?\\UNC\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
      {L"C:\\Docs\\factura.pdf", L"C:\\Docs\\factura.pdf"},
      {L"\\\\?\\Volume{0}\\a.txt", L"\\\\?\\Volume{0}\\a.txt"},
      {L"\\\\.\\pipe\\p", L"\\\\.\\pipe\\p"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainPathForm(c.path), c.plain);
  const std::wstring unc = L"\\\\server\\share\\" + std::wstring(300, L'd');
  // Stripping undoes LongPathForm for a UNC path.
  EXPECT_EQ(PlainPathForm(LongPathForm(unc)), unc);
}

TEST(WinPathsTest, ReservedDeviceNamesWhateverTheFolderAndExtension) {
  const struct {
    const wchar_t* path;
    bool device;
  } cases[] = {
      {L"CON", true},          {L"C:\\x\\nul", true},  {L"com1", true},  {L"LPT9.txt", true},  {L"aux.txt", true},
      {L"x/NUL  .kwz", true},  {L"CONOUT$", true},    {L"CONSOLA", false}, {L"com0", false},   {L"COM10", false},
      {L"nul_.txt", false},    {L"C:\\x\\con\\a", false}, {L"factura.pdf", false}, {L"", false},
  };
  // A reserved name matches in any letter case, after a folder, and before an extension or
  // trailing spaces. Only the digits 1 to 9 follow COM and LPT. A reserved name used as a folder
  // rather than the last part does not count.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    EXPECT_EQ(IsReservedDeviceName(c.path), c.device);
  }
}

// Last: the restriction holds for the rest of the process. A library in the
// current folder is not found by its name once the search is restricted; by
// its full path it still loads.
TEST(WinPathsTest, RestrictedLibrarySearchSkipsTheCurrentFolder) {
  // The helper library is expected next to the test executable. It is copied under a name that
  // exists only in the new folder.
  const std::wstring built = FolderOf(ModuleFileNameW()) + L"\\kwz-test-library.dll";
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // The process id keeps the folder apart from other runs.
  const std::wstring folder = std::wstring(temp) + L"kwz-library-search-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring planted = folder + L"\\kwz-plantada.dll";
  ASSERT_TRUE(CopyFileW(built.c_str(), planted.c_str(), FALSE));
  wchar_t previous[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, previous);
  // Making the folder current is what lets the plain LoadLibraryW find the copy before the
  // restriction.
  SetCurrentDirectoryW(folder.c_str());

  HMODULE found = LoadLibraryW(L"kwz-plantada.dll");
  EXPECT_NE(found, nullptr) << "found in the current folder before";
  if (found) FreeLibrary(found);
  RestrictLibrarySearch();
  found = LoadLibraryW(L"kwz-plantada.dll");
  EXPECT_EQ(found, nullptr) << "not from the current folder after";
  if (found) FreeLibrary(found);
  // Asks for the library's own folder plus the default directories, so the full path still loads
  // under the restriction.
  found = LoadLibraryExW(planted.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  EXPECT_NE(found, nullptr) << "by its full path";
  if (found) FreeLibrary(found);

  // The working folder is restored before the folder is removed, since Windows will not remove a
  // process's current directory.
  SetCurrentDirectoryW(previous);
  DeleteFileW(planted.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace kwz
