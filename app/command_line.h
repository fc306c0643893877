#pragma once
// The file name that the program's command line hands to the window.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kwz::app {

// Standard splitting of a command line: words are separated by characters up
// to and including space; double quotes group words and are removed.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The file named by the command line, or nothing when it names none.
//
// The program name ends the first word, or, when the line begins with the
// module path written without quotes (as the file-type association writes
// it, spaces and all), it is that path. With no argument after it there is
// no file. Otherwise every occurrence of the module path followed by one
// space is removed; when what remains begins with a double quote the file
// is the first argument (quotes removed), else it is all that remains, spaces
// included, so that an unquoted name with spaces arrives whole.
std::optional<std::string> FileNameFromCommandLine(std::string_view commandLine, std::string_view modulePath);

}  // namespace kwz::app
