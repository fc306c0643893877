/*
 * Creates a painted control with no hand cursor that holds focusable children.
 */
#include "widgets/panel.h"

namespace kwz::widgets {

Panel::Panel(Window& parent, COLORREF background)
    : PaintedControl(parent, L"KwzPanel", {background, false, true}) {}

}  // namespace kwz::widgets
