#pragma once
// File types that Windows runs instead of showing: programs, scripts,
// shortcuts and installers. A document extracted from a signed file is not
// opened by the program when it is one of these.

#include <string>
#include <string_view>

namespace kwz::signing {

// The file type of a name as the shell sees it: the extension of its last
// path component, from the last dot, in lower case (a-z), dot included;
// empty when there is none. Trailing dots and spaces, which Windows drops
// from a file name, are dropped first ("a.exe. " is of type ".exe").
std::string FileTypeOf(std::string_view fileName);

// True when the name's file type is one of the usual program, script,
// shortcut and installer types.
bool IsRunnableFileType(std::string_view fileName);

}  // namespace kwz::signing
