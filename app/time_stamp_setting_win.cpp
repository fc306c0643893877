/*
 * Reads and writes the authority address as a REG_SZ value under the user's key, converting
 * between UTF-8 and UTF-16.
 */
#include "app/time_stamp_setting.h"

#include <windows.h>

#include <algorithm>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"

namespace kwz::app {
namespace {

constexpr wchar_t kKey[] = L"Software\\Zentrava\\Kwz";
constexpr wchar_t kValue[] = L"AutoridadSellado";

}  // namespace

std::string LoadTimeStampAuthority() {
  DWORD size = 0;
  // The first call only asks for the size in bytes; less than one wide character means nothing
  // usable is stored.
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, kKey, kValue, RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  // The second call reports the bytes it actually wrote, which may be fewer than asked for;
  // trailing terminators are then stripped.
  value.resize(std::min<size_t>(value.size(), size / sizeof(wchar_t)));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return WideToUtf8(value);
}

bool SaveTimeStampAuthority(std::string_view url) {
  ScopedRegKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.put(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  if (url.empty()) {
    const LONG result = RegDeleteValueW(key.get(), kValue);
    // A value that was already absent counts as removed.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  const std::wstring wide = Utf8ToWide(url);
  // The size in bytes includes the terminating null.
  return RegSetValueExW(key.get(), kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                        static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace kwz::app
