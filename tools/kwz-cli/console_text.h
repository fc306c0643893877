#pragma once
// Text output of the command line. On a console the text goes out as Unicode,
// so accents show whatever the console's code page; redirected to a file or a
// pipe it goes out as UTF-8 bytes (no byte-order mark).

#include <cstddef>
#include <string_view>

namespace kwz::cli {

void PrintOut(std::string_view utf8);
void PrintError(std::string_view utf8);

// Whether standard output, or standard error, is a console (a terminal).
bool OutputIsConsole();
bool ErrorIsConsole();

// The columns of the console on standard error; `fallback` when unknown.
size_t ErrorConsoleWidth(size_t fallback);

}  // namespace kwz::cli
