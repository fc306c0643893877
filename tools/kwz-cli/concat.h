#pragma once
// Joining texts in one allocation. Chains of operator+ on std::string trip a
// false -Wrestrict warning of GCC 12, which the build treats as an error.

#include <initializer_list>
#include <string>
#include <string_view>

namespace kwz::cli {

inline std::string Concat(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace kwz::cli
