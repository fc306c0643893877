#pragma once
// A picture from the program's resources, centred in the control.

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

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  Image image_;
};

}  // namespace kwz::widgets
