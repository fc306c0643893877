#pragma once
// The text of the general error box.

#include <string>
#include <string_view>

namespace kwz::widgets {

// message with a full stop added when its last character sorts after "."
// (a letter or a digit, say); unchanged otherwise.
std::string ErrorBoxText(std::string_view message);

}  // namespace kwz::widgets
