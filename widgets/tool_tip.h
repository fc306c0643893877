#pragma once
// Hints: a tool-tip window that shows a text while the mouse rests on a
// control.

#include <string_view>

#include "widgets/window.h"

namespace kwz::widgets {

class ToolTip : public Window {
 public:
  explicit ToolTip(Window& owner);
  void AddHint(Window& control, std::string_view hint);
};

}  // namespace kwz::widgets
