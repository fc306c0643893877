#pragma once
// Operations on Windows file names held as text: backslash separates
// folders, a colon ends a drive. Nothing here touches the file system.

#include <string>
#include <string_view>

namespace kwz::widgets {

// The part from the last "." that stands after the last "\" or ":", dot
// included; empty when there is no such dot.
std::string ExtractFileExt(std::string_view name);

// The part after the last "\" or ":" (all of name when there is none).
std::string ExtractFileName(std::string_view name);

// The part before the last "\" or ":" (empty when there is none). A root such
// as "C:\" keeps its delimiter.
std::string ExtractFileDir(std::string_view name);

// name up to the dot that starts its extension, followed by ext; name
// followed by ext when it has no extension. An empty ext removes the last
// extension.
std::string ChangeFileExt(std::string_view name, std::string_view ext);

}  // namespace kwz::widgets
