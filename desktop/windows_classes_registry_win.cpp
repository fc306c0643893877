/*
 * Maps association keys onto the Windows registry. Rooted turns a view and a UTF-8 path into a
 * root key and a wide path. CreateKey opens or creates that key with full access and wraps the
 * handle in a key object that reads and writes the key's default value. DeleteTree removes a key
 * together with everything below it. Text is UTF-8 on the interface and UTF-16 at every system
 * call, and NotifyAssociationsChanged touches no key at all.
 */
#include "desktop/windows_classes_registry.h"

#include <windows.h>
#include <shlobj.h>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"

namespace kwz::desktop {
namespace {

// The root key and the path below it that a view's path stands for.
struct RootedPath {
  HKEY root;
  std::wstring path;
};

RootedPath Rooted(ClassesView view, const std::string& path) {
  // The user view puts the path under HKEY_CURRENT_USER\Software\Classes and every other view puts
  // it straight under HKEY_CLASSES_ROOT, so ".txt" in the user view becomes
  // HKCU\Software\Classes\.txt.
  if (view == ClassesView::kUserClasses) return {HKEY_CURRENT_USER, L"Software\\Classes\\" + Utf8ToWide(path)};
  return {HKEY_CLASSES_ROOT, Utf8ToWide(path)};
}

class WindowsClassesKey : public ClassesKey {
 public:
  explicit WindowsClassesKey(ScopedRegKey key) : key_(std::move(key)) {}

  DefaultValue ReadDefault() override {
    // A value may change between asking its size and reading it: ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0, size = 0;
      // A missing default value or a failed query gives a default-constructed result, which
      // differs from kOther, the result for a value of a non-string type.
      if (RegQueryValueExW(key_.get(), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
      if (type != REG_SZ && type != REG_EXPAND_SZ) return {DefaultValue::Kind::kOther, {}};
      // The size is in bytes. The extra wide character keeps room for a terminator when the stored
      // string has none.
      std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
      DWORD read = size;
      const LONG rc =
          RegQueryValueExW(key_.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &read);
      // ERROR_MORE_DATA means the value grew after its size was asked, so the loop sizes it again;
      // after four tries the result is empty.
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS) return {};
      // The type is checked again because the value may have been replaced between the two
      // queries.
      if (type != REG_SZ && type != REG_EXPAND_SZ) return {DefaultValue::Kind::kOther, {}};
      data.resize(read / sizeof(wchar_t));
      // The text stops at the first NUL, which drops a stored terminator or anything after an
      // embedded NUL.
      data.resize(data.find(L'\0') == std::wstring::npos ? data.size() : data.find(L'\0'));
      return {DefaultValue::Kind::kText, WideToUtf8(data)};
    }
    return {};
  }

  long WriteDefault(const std::string& text) override {
    const std::wstring data = Utf8ToWide(text);
    // The byte count includes the terminating NUL: "abc" is written as (3 + 1) * 2 = 8 bytes.
    return RegSetValueExW(key_.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  }

 private:
  ScopedRegKey key_;
};

}  // namespace

OpenedKey WindowsClassesRegistry::CreateKey(ClassesView view, const std::string& path) {
  const RootedPath rooted = Rooted(view, path);
  ScopedRegKey key;
  const LONG rc = RegCreateKeyExW(rooted.root, rooted.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, key.put(), nullptr);
  // On failure the caller gets the system's error code and no key object.
  if (rc != ERROR_SUCCESS) return {nullptr, rc};
  return {std::make_unique<WindowsClassesKey>(std::move(key)), ERROR_SUCCESS};
}

bool WindowsClassesRegistry::DeleteTree(ClassesView view, const std::string& path) noexcept {
  try {
    const RootedPath rooted = Rooted(view, path);
    return RegDeleteTreeW(rooted.root, rooted.path.c_str()) == ERROR_SUCCESS;
  } catch (...) {
    return false;  // no memory for the path
  }
}

void WindowsClassesRegistry::NotifyAssociationsChanged() {
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace kwz::desktop
