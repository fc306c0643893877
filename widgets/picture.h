#pragma once
// A picture from the program's resources, centred in the control, in the
// size drawn for the window's DPI.

#include "widgets/image.h"
#include "widgets/painted_control.h"

namespace kwz::widgets {

struct PictureArgs {
  int pngResourceId = 0;
  COLORREF background = CLR_INVALID;
  bool handCursor = false;
};

class Picture : public PaintedControl {
 public:
  Picture(Window& parent, const PictureArgs& args);
  const Image& image() const { return image_; }
  // Takes the picture drawn for dpi (the control starts at its parent's).
  void SetDpi(int dpi);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  int pngResourceId_;
  Image image_;
};

}  // namespace kwz::widgets
