#pragma once
// A header band: a silver gradient with a bold caption.

#include "widgets/label.h"
#include "widgets/painted_control.h"

namespace kwz::widgets {

struct HeaderBandArgs {
  std::string caption;  // "&&" shows as one "&"
  COLORREF color = RGB(0, 0, 0);
  Alignment alignment = Alignment::kLeft;
};

class HeaderBand : public PaintedControl {
 public:
  HeaderBand(Window& parent, const HeaderBandArgs& args);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  COLORREF color_;
  Alignment alignment_;
};

}  // namespace kwz::widgets
