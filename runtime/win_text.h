#pragma once
// Text at the Win32 boundary. Inside the program every text is UTF-8; these
// produce what an API wants (UTF-16, or 8-bit text in the ANSI code page)
// and turn its answers back into UTF-8.

#include <string>
#include <string_view>

namespace kwz {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The system's ANSI code page (CP_ACP); characters it cannot hold become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);

// The system's text for a Windows error number, without the line end it
// comes with; "error <code>" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace kwz
