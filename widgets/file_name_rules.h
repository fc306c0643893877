#pragma once
// Rules of the file field (a one-line edit with a browse button) that do not
// depend on Windows.

#include <string>
#include <string_view>

namespace kwz::widgets {

// True when name holds a character that the file field refuses: slash,
// less-than, greater-than, double quote, question mark, asterisk or
// vertical bar.
bool HasRefusedFileNameChar(std::string_view name);

// "Invalid file name - <name>".
std::string InvalidFileNameMessage(std::string_view name);

// A filter written as "description|pattern|description|pattern" in the form
// the file dialog wants: each part ended by a zero character, and one more
// zero at the end.
std::string DialogFilter(std::string_view filter);

}  // namespace kwz::widgets
