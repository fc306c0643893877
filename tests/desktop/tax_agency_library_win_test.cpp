// aeatfact.dll written out from the program's resource and registered
// through its own entry points, loaded by its full path only: a library of
// that name planted in the current folder or on the PATH is never loaded.

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "desktop/tax_agency_library.h"
#include "runtime/exception.h"
#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "tests/desktop/desktop_test_support.h"

namespace kwz::desktop {
namespace {

using testing::BesideTestProgram;
using testing::ReadFile;
using testing::TemporaryFolder;
using testing::WriteFile;

constexpr wchar_t kProgId[] = L"AEATFACT.AeatFactCtl";

// Registered as the program finds the class: in the system's classes or in
// the current user's own, where a library the user can replace is registered.
bool ProgIdRegistered() {
  CLSID clsid{};
  if (CLSIDFromProgID(kProgId, &clsid) == S_OK) return true;
  wchar_t text[64];
  DWORD size = sizeof text;
  return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\AEATFACT.AeatFactCtl\\CLSID", nullptr, RRF_RT_REG_SZ,
                      nullptr, text, &size) == ERROR_SUCCESS;
}

class TaxAgencyLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(com_.succeeded()); }

  ScopedComInit com_;
  TemporaryFolder program_{L"kwz-librer\u00eda \u0141ukasz \U0001F600"};
  const std::wstring library_ = TaxAgencyLibraryPath(program_.path().wstring());
  const std::string built_ = ReadFile(BesideTestProgram(L"aeatfact.dll"));
};

TEST_F(TaxAgencyLibraryTest, WritesTheResourceByteForByteOnlyWhenNoFileIsThere) {
  ASSERT_FALSE(built_.empty());
  EXPECT_EQ(WideToUtf8(library_), WideToUtf8(program_.path().wstring()) + "\\aeatfact.dll");
  DeployTaxAgencyLibrary(library_, GetModuleHandleW(nullptr));
  EXPECT_TRUE(ReadFile(library_) == built_) << "not the built library";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program_.path()), {}), 1)
      << "written under a temporary name, renamed into place, nothing else left";
  EXPECT_FALSE(GetFileAttributesW(library_.c_str()) & FILE_ATTRIBUTE_HIDDEN);

  WriteFile(library_, "una versión antigua");
  DeployTaxAgencyLibrary(library_, GetModuleHandleW(nullptr));
  EXPECT_EQ(ReadFile(library_), "una versión antigua");
}

TEST_F(TaxAgencyLibraryTest, FailuresSayWhatAndLeaveNoFile) {
  const std::wstring missingFolder = TaxAgencyLibraryPath(program_ / L"no existe");
  const std::wstring folderOfThatName = TaxAgencyLibraryPath(program_ / L"carpeta");
  std::filesystem::create_directories(folderOfThatName);
  const struct {
    const char* name;
    std::wstring library;
    HMODULE module;
    std::string message;
    bool systemText;  // the system's text for the error follows the message
  } cases[] = {
      {"no resource", library_, GetModuleHandleW(L"kernel32.dll"), "Resource aeatfact not found", false},
      {"folder missing", missingFolder, GetModuleHandleW(nullptr),
       "Cannot create file \"" + WideToUtf8(missingFolder) + "\". ", true},
      {"a folder of the library's name", folderOfThatName, GetModuleHandleW(nullptr),
       "Cannot create file \"" + WideToUtf8(folderOfThatName) + "\". ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DeployTaxAgencyLibrary(c.library, c.module);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().substr(0, c.message.size()), c.message);
      EXPECT_EQ(e.Message().size() > c.message.size() + 3, c.systemText) << e.Message();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(library_));
  EXPECT_TRUE(std::filesystem::is_directory(folderOfThatName));
}

TEST_F(TaxAgencyLibraryTest, RegistersAndUnregistersTheDeployedFileAndKeepsIt) {
  ASSERT_FALSE(CallLibraryEntry(library_, LibraryEntry::kUnregister));  // nothing there yet
  DeployTaxAgencyLibrary(library_, GetModuleHandleW(nullptr));
  ASSERT_TRUE(CallLibraryEntry(library_, LibraryEntry::kRegister));
  EXPECT_TRUE(ProgIdRegistered());
  ASSERT_TRUE(CallLibraryEntry(library_, LibraryEntry::kUnregister));
  EXPECT_FALSE(ProgIdRegistered());
  EXPECT_TRUE(ReadFile(library_) == built_) << "not the built library";
}

TEST_F(TaxAgencyLibraryTest, OnlyTheFullPathIsEverLoaded) {
  const std::wstring planted = BesideTestProgram(L"planted\\aeatfact.dll");
  const std::wstring marker = program_ / L"planted-library-loaded";
  ASSERT_TRUE(SetEnvironmentVariableW(L"KWZ_PLANTED_MARKER", marker.c_str()));

  // The planted library sits in the current folder and first on the PATH;
  // the program's folder has no library.
  const std::filesystem::path previousFolder = std::filesystem::current_path();
  std::wstring previousPath(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
  previousPath.resize(GetEnvironmentVariableW(L"PATH", previousPath.data(), static_cast<DWORD>(previousPath.size())));
  std::filesystem::current_path(FolderOf(planted));
  ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", (FolderOf(planted) + L";" + previousPath).c_str()));
  const bool registered = CallLibraryEntry(library_, LibraryEntry::kRegister);
  const bool unregistered = CallLibraryEntry(library_, LibraryEntry::kUnregister);
  std::filesystem::current_path(previousFolder);
  SetEnvironmentVariableW(L"PATH", previousPath.c_str());
  EXPECT_FALSE(registered);
  EXPECT_FALSE(unregistered);
  EXPECT_FALSE(std::filesystem::exists(marker));

  // By its own full path it loads and leaves the marker; its unregistration
  // entry point answers 1, a failure.
  EXPECT_TRUE(CallLibraryEntry(planted, LibraryEntry::kRegister));
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(CallLibraryEntry(planted, LibraryEntry::kUnregister));
  // A library without the entry points.
  EXPECT_FALSE(CallLibraryEntry(FolderOf(ModuleFileNameW(GetModuleHandleW(L"kernel32.dll"))) + L"\\kernel32.dll",
                                LibraryEntry::kRegister));
  SetEnvironmentVariableW(L"KWZ_PLANTED_MARKER", nullptr);
}

}  // namespace
}  // namespace kwz::desktop
