#include "tools/kwz-cli/console_text.h"

#include <windows.h>

#include <string>

#include "runtime/win_text.h"

namespace kwz::cli {

namespace {

void Print(DWORD stream, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Utf8ToWide(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
}

bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void PrintOut(std::string_view utf8) {
  Print(STD_OUTPUT_HANDLE, utf8);
}

void PrintError(std::string_view utf8) {
  Print(STD_ERROR_HANDLE, utf8);
}

bool OutputIsConsole() { return IsConsole(STD_OUTPUT_HANDLE); }

bool ErrorIsConsole() { return IsConsole(STD_ERROR_HANDLE); }

size_t ErrorConsoleWidth(size_t fallback) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return fallback;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 1 ? static_cast<size_t>(columns) : fallback;
}

}  // namespace kwz::cli
