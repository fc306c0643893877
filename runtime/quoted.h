#pragma once
// A text between double quotes, as the program's messages show names.

#include <string>
#include <string_view>

namespace kwz {

// Built by appending: chains of + trip a false -Wrestrict of GCC 12.
inline std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

}  // namespace kwz
