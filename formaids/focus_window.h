#pragma once
// TFocusWindow: the glow's own window. A top-level popup with no parent,
// above other windows, never activated, disabled and transparent to the
// mouse, kept out of the taskbar; it shows a TAlphaMask with per-pixel
// transparency and has the control's place cut out of it.

#include <windows.h>

#include "formaids/alpha_mask.h"
#include "runtime/scoped_win.h"
#include "widgets/window.h"

namespace kwz::formaids {

class TFocusWindow : public widgets::Window {
 public:
  static constexpr DWORD kStyle = WS_POPUP | WS_DISABLED;
  static constexpr DWORD kExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT;

  // Hidden, 0 x 0, red behind anything drawn.
  TFocusWindow();

  // Hides the window and gives it the size.
  void HideAndResize(int width, int height);
  // Makes the window layered and hands the system the mask's pixels as its
  // picture, with per-pixel alpha and the mask's opacity as constant alpha;
  // the window keeps its place and takes the mask's size. Nothing happens
  // for a mask without rows. Returns false when the system refused it.
  bool ShowMask(const TAlphaMask& mask);
  // The window's region becomes its width x height less the hole.
  void CutOut(int width, int height, const RECT& hole);
  // Places the window and shows it without activating it.
  void PlaceAndShow(int left, int top, int width, int height);
  // Moves the window, keeping its size.
  void MoveTo(int left, int top);
  void Hide();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  ScopedGdiObject background_;
};

}  // namespace kwz::formaids
