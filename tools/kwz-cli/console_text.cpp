#include "tools/kwz-cli/console_text.h"

#include <windows.h>

#include <string>

#include "runtime/win_text.h"

namespace kwz::cli {

namespace {

// Whether standard output (or error) is a console, asked once per stream:
// the answer does not change while the program runs, and under Wine each
// question is a round trip to the system, which a batch would pay per line.
bool IsConsole(DWORD stream) {
  static int known[2] = {-1, -1};
  int& answer = known[stream == STD_ERROR_HANDLE ? 1 : 0];
  if (answer < 0) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(stream);
    answer = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? 1 : 0;
  }
  return answer == 1;
}

void Print(DWORD stream, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || utf8.empty()) return;
  DWORD written = 0;
  if (IsConsole(stream)) {
    const std::wstring wide = Utf8ToWide(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  }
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
