#pragma once
// A plain container with a background colour: the pages of the page
// control, the white panel of a logo page.

#include "widgets/painted_control.h"

namespace kwz::widgets {

class Panel : public PaintedControl {
 public:
  explicit Panel(Window& parent, COLORREF background = CLR_INVALID);
};

}  // namespace kwz::widgets
