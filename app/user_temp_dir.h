#pragma once

#include <string>

namespace kwz::app {

// The user's temporary directory as the system reports it (GetTempPathA,
// 260-character buffer), ending with a backslash; empty when the system
// reports none. A path too long for that buffer is asked for again without
// the limit.
std::string GetUserTempDir();

}  // namespace kwz::app
