#pragma once
// Text output of the command line. On a console the text goes out as Unicode,
// so accents show whatever the console's code page; redirected to a file or a
// pipe it goes out as UTF-8 bytes (no byte-order mark).

#include <string_view>

namespace kwz::cli {

void PrintOut(std::string_view utf8);
void PrintError(std::string_view utf8);

}  // namespace kwz::cli
