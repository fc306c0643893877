/*
 * Wraps the common-controls progress bar: it registers the class before creating it and sets the
 * range to 0..100. Marquee mode is switched through the PBS_MARQUEE style, which Marquee reads
 * back.
 */
#include "widgets/progress_bar.h"

#include <algorithm>

namespace kwz::widgets {
namespace {

// Milliseconds between steps of the marquee animation.
constexpr UINT kMarqueeStepMs = 30;

}  // namespace

ProgressBar::ProgressBar(Window& parent) {
  const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
  CreateSystem(PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, parent.hwnd());
  SendMessageW(hwnd(), PBM_SETRANGE32, 0, 100);
}

void ProgressBar::SetPosition(int percent) { SendMessageW(hwnd(), PBM_SETPOS, std::clamp(percent, 0, 100), 0); }

int ProgressBar::Position() const { return static_cast<int>(SendMessageW(hwnd(), PBM_GETPOS, 0, 0)); }

void ProgressBar::SetMarquee(bool marquee) {
  // Returning when the state already matches avoids setting the style and animation twice.
  if (marquee == Marquee()) return;
  const LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE);
  if (marquee) {
    SetWindowLongPtrW(hwnd(), GWL_STYLE, style | PBS_MARQUEE);
    // The style goes on before the animation starts; on the way back the animation stops before
    // the style is removed.
    SendMessageW(hwnd(), PBM_SETMARQUEE, TRUE, kMarqueeStepMs);
  } else {
    SendMessageW(hwnd(), PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(hwnd(), GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  }
  Invalidate();
}

bool ProgressBar::Marquee() const { return (GetWindowLongPtrW(hwnd(), GWL_STYLE) & PBS_MARQUEE) != 0; }

}  // namespace kwz::widgets
