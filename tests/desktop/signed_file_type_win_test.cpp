// The association in the prefix's real registry: the values as UTF-16 text,
// what is read before writing, removal of keys others placed below, and the
// user's own classes when the classes root refuses access.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/signed_file_type.h"
#include "desktop/windows_classes_registry.h"
#include "runtime/exception.h"
#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "tests/desktop/classes_registry_doubles.h"
#include "tests/desktop/desktop_test_support.h"

namespace kwz::desktop {
namespace {

using testing::RegistryText;
using testing::WatchingRegistry;

// A program folder outside the ANSI code page, with spaces.
const std::wstring kProgram = L"C:\\Users\\\u0141ukasz \U0001F600\\Kwz programa\\kwz.exe";
// These are the per-user classes under HKEY_CURRENT_USER. The trailing backslash lets key names be
// appended directly.
const std::wstring kUserClasses = L"Software\\Classes\\";

bool KeyExists(HKEY root, const std::wstring& key) {
  ScopedRegKey handle;
  return RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

// This creates the key if needed and sets its default value to any type and byte size. A failed
// ASSERT returns only from this helper, not from the calling test.
void SetDefault(HKEY root, const std::wstring& key, DWORD type, const void* data, DWORD size) {
  ScopedRegKey handle;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, handle.put(), nullptr), 0);
  ASSERT_EQ(RegSetValueExW(handle.get(), nullptr, 0, type, static_cast<const BYTE*>(data), size), 0);
}

class SignedFileTypeWinTest : public ::testing::Test {
 protected:
  // Removing the association before and after each test keeps leftovers of an earlier run, in
  // either place, from deciding the outcome.
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  void Clean() { UnregisterSignedFileType(system_); }

  // below is empty for HKEY_CLASSES_ROOT and kUserClasses when the root is HKEY_CURRENT_USER.
  void ExpectRegistered(HKEY root, const std::wstring& below = L"") {
    EXPECT_EQ(RegistryText(root, below + L"AEAT.DocFirmadoBase64"), L"Documento firmado según AEAT en Base-64");
    EXPECT_EQ(RegistryText(root, below + L"AEAT.DocFirmadoBase64\\shell\\open\\command"),
              L"\"" + kProgram + L"\" \"%1\"");
    EXPECT_EQ(RegistryText(root, below + L".kwz"), L"AEAT.DocFirmadoBase64");
    EXPECT_EQ(RegistryText(root, below + L"AEAT.DocFirmadoBase64\\DefaultIcon"), kProgram + L",0");
  }

  WindowsClassesRegistry system_;
  // The UTF-8 form is what RegisterSignedFileType takes; ExpectRegistered compares the stored
  // values with the wide path, so the conversion must round-trip.
  const std::string program_ = WideToUtf8(kProgram);
};

TEST_F(SignedFileTypeWinTest, WritesTheFourValuesAsUtf16TextAndRewritesOnlyWhatChanged) {
  WatchingRegistry registry(system_);
  RegisterSignedFileType(registry, program_);
  ExpectRegistered(HKEY_CLASSES_ROOT);
  EXPECT_EQ(registry.writes.size(), 4u);
  EXPECT_EQ(registry.notifications, 1);

  // writes accumulates, so an unchanged second registration leaves the count at four and sends no
  // notice.
  RegisterSignedFileType(registry, program_);
  EXPECT_EQ(registry.writes.size(), 4u);
  EXPECT_EQ(registry.notifications, 1);

  // The program moved: its command and icon are rewritten, and the shell told.
  RegisterSignedFileType(registry, "D:\\Kwz\\kwz.exe");
  // This skips the four writes of the first registration.
  EXPECT_EQ(std::vector<std::string>(registry.writes.begin() + 4, registry.writes.end()),
            (std::vector<std::string>{"root:AEAT.DocFirmadoBase64\\shell\\open\\command=\"D:\\Kwz\\kwz.exe\" \"%1\"",
                                      "root:AEAT.DocFirmadoBase64\\DefaultIcon=D:\\Kwz\\kwz.exe,0"}));
  EXPECT_EQ(registry.notifications, 2);
}

// Only the extension's value varies. Text counts as equal when it matches up to its first zero,
// with or without a terminator, and REG_EXPAND_SZ counts as text. Case and emptiness do count. For
// example, 21 characters give 44 bytes with the terminator and 42 without it.
TEST_F(SignedFileTypeWinTest, ReadsTheValueThereBeforeWriting) {
  const std::wstring ours = L"AEAT.DocFirmadoBase64";
  const std::wstring ending = ours + std::wstring(1, L'\0') + L"otra cosa";
  const std::wstring lower = L"aeat.docfirmadobase64";
  const DWORD number = 7;
  const struct {
    const char* name;
    DWORD type;
    const void* data;
    DWORD size;
    bool rewritten;
    const char* error;  // or null
  } cases[] = {
      {"same text", REG_SZ, ours.c_str(), DWORD((ours.size() + 1) * 2), false, nullptr},
      {"same text, expandable", REG_EXPAND_SZ, ours.c_str(), DWORD((ours.size() + 1) * 2), false, nullptr},
      {"same text up to a zero", REG_SZ, ending.c_str(), DWORD((ending.size() + 1) * 2), false, nullptr},
      {"same text without its zero", REG_SZ, ours.c_str(), DWORD(ours.size() * 2), false, nullptr},
      {"other letter case", REG_SZ, lower.c_str(), DWORD((lower.size() + 1) * 2), true, nullptr},
      {"empty text", REG_SZ, L"", 2, true, nullptr},
      {"a number", REG_DWORD, &number, sizeof number, false, "Invalid data type for ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a full registration through the unwatched registry, then replaces only
    // .kwz's default value.
    RegisterSignedFileType(system_, program_);
    SetDefault(HKEY_CLASSES_ROOT, L".kwz", c.type, c.data, c.size);
    WatchingRegistry registry(system_);
    try {
      RegisterSignedFileType(registry, program_);
      EXPECT_EQ(c.error, nullptr);
    } catch (const Exception& e) {
      // With no error expected, "(none)" cannot match, so an unexpected exception fails the check
      // and shows its message.
      EXPECT_EQ(e.Message(), c.error ? c.error : "(none)");
    }
    EXPECT_EQ(registry.writes,
              c.rewritten ? std::vector<std::string>{"root:.kwz=AEAT.DocFirmadoBase64"} : std::vector<std::string>{});
    // Changing the extension alone never notifies the shell.
    EXPECT_EQ(registry.notifications, 0);
  }
}

TEST_F(SignedFileTypeWinTest, RemovalDeletesWhatOthersPlacedBelow) {
  RegisterSignedFileType(system_, program_);
  const DWORD number = 1;
  // Four bytes are L"x" and its terminating zero, two UTF-16 units.
  SetDefault(HKEY_CLASSES_ROOT, L"AEAT.DocFirmadoBase64\\shell\\print\\command", REG_SZ, L"x", 4);
  SetDefault(HKEY_CLASSES_ROOT, L".kwz\\OpenWithProgids", REG_DWORD, &number, sizeof number);
  SetDefault(HKEY_CLASSES_ROOT, L".kwz\\ShellNew\\a\\b\\c\\d", REG_SZ, L"x", 4);
  // A key placed under the user's classes, so that removal has to clear that place too.
  SetDefault(HKEY_CURRENT_USER, kUserClasses + L".kwz\\OpenWithList\\a", REG_SZ, L"x", 4);
  WatchingRegistry registry(system_);
  UnregisterSignedFileType(registry);
  // Both places are checked: HKEY_CLASSES_ROOT directly and HKEY_CURRENT_USER under kUserClasses.
  for (const std::wstring& below : {std::wstring(), kUserClasses}) {
    HKEY root = below.empty() ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
    EXPECT_FALSE(KeyExists(root, below + L"AEAT.DocFirmadoBase64"));
    EXPECT_FALSE(KeyExists(root, below + L".kwz"));
  }
  EXPECT_EQ(registry.notifications, 1);
  UnregisterSignedFileType(registry);
  EXPECT_EQ(registry.notifications, 2);
}

TEST_F(SignedFileTypeWinTest, UsersOwnClassesWhenTheClassesRootRefuses) {
  WatchingRegistry registry(system_);
  registry.refusedViews = {ClassesView::kClassesRoot};
  RegisterSignedFileType(registry, program_);
  ExpectRegistered(HKEY_CURRENT_USER, kUserClasses);
  // Nothing may reach the machine-wide classes when the root is refused.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\AEAT.DocFirmadoBase64"));
  EXPECT_EQ(registry.notifications, 1);

  // Removal through the real registry, with no refusal, also clears the user's copy.
  UnregisterSignedFileType(system_);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserClasses + L"AEAT.DocFirmadoBase64"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserClasses + L".kwz"));
}

}  // namespace
}  // namespace kwz::desktop
