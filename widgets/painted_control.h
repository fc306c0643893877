#pragma once
// Base of the controls that draw themselves (labels, pictures, header
// bands, group headers, panels): double-buffered painting on a background
// colour, an optional hand cursor, click and context-menu events.

#include <functional>

#include "widgets/window.h"

namespace kwz::widgets {

struct PaintedArgs {
  COLORREF background = CLR_INVALID;  // CLR_INVALID: the system's face colour
  bool handCursor = false;
  bool controlParent = false;  // holds focusable children of its own
};

class PaintedControl : public Window {
 public:
  void SetBackground(COLORREF color);
  COLORREF Background() const;

  std::function<void()> onClick;
  // A request for a context menu (right click, or the menu key) anywhere on
  // the control or on a child that does not handle it itself.
  std::function<void()> onContextPopup;

 protected:
  PaintedControl(Window& parent, const wchar_t* className, const PaintedArgs& args, std::string_view text = {});
  // Draws the content over the background already filled into dc.
  virtual void Paint(HDC /*dc*/, const RECT& /*client*/) {}
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  COLORREF background_;
  bool handCursor_;
  bool pressed_ = false;
};

}  // namespace kwz::widgets
