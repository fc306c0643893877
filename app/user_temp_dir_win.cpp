#include "app/user_temp_dir.h"

#include <windows.h>

#include <vector>

#include "runtime/win_text.h"

namespace kwz::app {

std::string GetUserTempDir() {
  char buffer[260];
  const DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length < sizeof buffer) return AnsiToUtf8(std::string_view(buffer, length));
  std::vector<wchar_t> wide(length + 1);
  const DWORD wideLength = GetTempPathW(static_cast<DWORD>(wide.size()), wide.data());
  return wideLength < wide.size() ? WideToUtf8(std::wstring_view(wide.data(), wideLength)) : std::string();
}

}  // namespace kwz::app
