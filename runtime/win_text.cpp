/*
 * Converts between the program's UTF-8, the UTF-16 of wide Win32 calls and the ANSI code page,
 * always passing through UTF-16. It also turns Windows error numbers into UTF-8 text.
 */
#include "runtime/win_text.h"

#include <windows.h>

#include "runtime/scoped_win.h"
#include "runtime/utf.h"

namespace kwz {

std::wstring Utf8ToWide(std::string_view utf8) {
  const std::u16string u16 = Utf8ToUtf16(utf8);
  // Each UTF-16 code unit is copied into a wchar_t, which is 16 bits on Windows.
  return std::wstring(u16.begin(), u16.end());
}

std::string WideToUtf8(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string Utf8ToAnsi(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  // Empty input returns before the size query, because a zero answer from that query could not be
  // told apart from a failure.
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return WideToUtf8(wide);
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* message = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  const ScopedLocalMem owner(message);
  std::wstring_view text(message ? message : L"", message ? length : 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.remove_suffix(1);
  // Trimming removes the trailing CR, LF and spaces. When nothing is left, the decimal code is
  // reported instead, as in "error 317".
  return text.empty() ? "error " + std::to_string(code) : WideToUtf8(text);
}

}  // namespace kwz
