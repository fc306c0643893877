// A stand-in for the application that the shell opens a document type with,
// registered by the tests that check "Visualizar". Called as
//   kwz_open_recorder RECORD DOCUMENT
// it writes the document name it was given to RECORD (UTF-8), in one step:
// the file appears complete or not at all.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int count = 0;
  kwz::ScopedLocalMem memory(CommandLineToArgvW(GetCommandLineW(), &count));
  auto* arguments = static_cast<wchar_t**>(memory.get());
  if (!arguments || count != 3) return 2;
  const std::wstring record = arguments[1];
  const std::wstring partial = record + L".part";
  const std::string text = kwz::WideToUtf8(arguments[2]);
  {
    kwz::ScopedFile file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return 1;
  }
  return MoveFileExW(partial.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
