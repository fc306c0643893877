#pragma once
// UTF-8 <-> UTF-16 conversion, portable. The program's own texts are UTF-8;
// conversion to the Windows 8-bit code page happens at the API boundary
// (see ansi_text.h).

#include <string>
#include <string_view>

namespace kwz {

// Invalid input sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace kwz
