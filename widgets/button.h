#pragma once
// A push button, optionally with a picture left of its caption, optionally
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
  // What a click does: fires onClick inside the handler guard.
  void Click();

 protected:
  void OnCommand(WORD code) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnDrawItem(DRAWITEMSTRUCT* item) override;

 private:
  ScopedImageList picture_;
  bool flat_ = false;
  bool hot_ = false;
};

}  // namespace kwz::widgets
