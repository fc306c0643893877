#pragma once
// Text on the page: a label, and a link label (bold, link colour, hand
// cursor) that does something when clicked.

#include "widgets/painted_control.h"

namespace kwz::widgets {

enum class Alignment { kLeft, kCenter, kRight };

struct LabelArgs {
  std::string caption;  // "&&" shows as one "&"
  COLORREF color = RGB(0, 0, 0);
  Alignment alignment = Alignment::kLeft;
  COLORREF background = CLR_INVALID;
};

class Label : public PaintedControl {
 public:
  Label(Window& parent, const LabelArgs& args, bool handCursor = false);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  COLORREF color_;
  Alignment alignment_;
};

inline constexpr COLORREF kLinkColor = RGB(17, 102, 170);

// A Label with the link colour and a hand cursor; give it a bold font.
class LinkLabel : public Label {
 public:
  LinkLabel(Window& parent, LabelArgs args);
};

}  // namespace kwz::widgets
