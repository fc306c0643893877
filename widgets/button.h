#pragma once
// A push button, optionally with a picture (22 x 22 at 96 DPI) left of its caption, optionally
// flat (no frame until the mouse is over it).

#include <functional>
#include <string>

#include "runtime/scoped_win.h"
#include "widgets/window.h"

namespace kwz::widgets {

struct ButtonArgs {
  std::string caption;    // "&" marks the accelerator
  int pictureId = 0;      // a 22 x 22 PNG resource, or 0 for none
  bool flat = false;
  bool tabStop = true;
  bool multiLine = false;  // the caption wraps to the button's width
};

class Button : public Window {
 public:
  Button(Window& parent, const ButtonArgs& args);
  std::function<void()> onClick;
  // Takes the picture drawn for dpi (the button starts at its parent's).
  void SetDpi(int dpi);
  // What a click does: fires onClick inside the handler guard.
  void Click();

 protected:
  void OnCommand(WORD code) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnDrawItem(DRAWITEMSTRUCT* item) override;

 private:
  void DrawWrapping(DRAWITEMSTRUCT* item);

  int pictureId_ = 0;
  int pictureSize_ = 0;
  ScopedImageList picture_;
  int pictureMargin_ = 0;
  bool flat_ = false;
  bool wraps_ = false;  // a wrapping caption beside a picture, drawn here
  bool hot_ = false;
};

}  // namespace kwz::widgets
