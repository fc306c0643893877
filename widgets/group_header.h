#pragma once
// A group header: a caption followed by a horizontal rule to the right edge.

#include "widgets/painted_control.h"

namespace kwz::widgets {

struct GroupHeaderArgs {
  std::string caption;
  COLORREF color = RGB(0, 0, 0);
};

class GroupHeader : public PaintedControl {
 public:
  GroupHeader(Window& parent, const GroupHeaderArgs& args);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  COLORREF color_;
};

}  // namespace kwz::widgets
