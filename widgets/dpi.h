#pragma once
// Sizes at the window's DPI. The window is designed in pixels at 96 DPI;
// every size is scaled from there to the DPI of the monitor the window is
// on (125 % is 120 DPI, 150 % 144, 200 % 192).

#include <windows.h>

namespace kwz::widgets {

constexpr int kDesignDpi = 96;

// The DPI hwnd is laid out at: the one its top-level window was last laid
// out for (SetLayoutDpi), else the window's own where the system knows it
// (per-monitor awareness), else the screen's.
int DpiOf(HWND hwnd);

// The top-level window and its controls are laid out for dpi from now on
// (at its creation, and when it moves to a monitor of another DPI).
void SetLayoutDpi(HWND topLevel, int dpi);
// Forgets it, before the window goes.
void ClearLayoutDpi(HWND topLevel);

// A design size (pixels at 96 DPI) at dpi, rounded to the nearest pixel.
constexpr int ScaleToDpi(int designPixels, int dpi) {
  const long long scaled = static_cast<long long>(designPixels) * dpi;
  return static_cast<int>(scaled >= 0 ? (scaled + kDesignDpi / 2) / kDesignDpi : -((-scaled + kDesignDpi / 2) / kDesignDpi));
}

// The pictures come drawn at 100, 150 and 200 %; the set for dpi is the
// largest that is not larger than the DPI asks (so a picture is never
// stretched up): its scale in percent.
constexpr int PictureScaleForDpi(int dpi) { return dpi >= 192 ? 200 : dpi >= 144 ? 150 : 100; }

// The resource of picture id drawn at scalePercent (100, 150 or 200): the
// 150 % pictures are numbered 1000 above the 100 % ones, the 200 % ones
// 2000 above.
constexpr int PictureResourceAt(int id, int scalePercent) {
  return scalePercent >= 200 ? id + 2000 : scalePercent >= 150 ? id + 1000 : id;
}

}  // namespace kwz::widgets
