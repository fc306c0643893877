#pragma once

#include <string>

namespace kwz::app {

// The user's temporary directory as the system reports it (GetTempPathW,
// asked again with room enough whatever the length), ending with a
// backslash; empty when the system reports none. An answer in the
// extended-length form ("\\?\C:\...", "\\?\UNC\server\...") comes back in
// its plain form: the file fields refuse the "?" of the prefix, and every
// check of the window reaches long paths on its own.
std::string GetUserTempDir();

}  // namespace kwz::app
