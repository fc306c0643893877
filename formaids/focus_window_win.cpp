/*
 * Drives the glow's window. The constructor creates it hidden, with a red brush for erasing.
 * ShowMask makes it layered and hands a premultiplied 32-bit picture to UpdateLayeredWindow at the
 * window's current screen place. CutOut clips out the control's rectangle, and the remaining calls
 * only resize, place, show or hide it without activating it. The message handler keeps clicks from
 * activating the window and lets hit tests fall through to what lies beneath.
 */
#include "formaids/focus_window.h"

#include <cstring>

namespace kwz::formaids {

TFocusWindow::TFocusWindow() : background_(CreateSolidBrush(RGB(255, 0, 0))) {
  CreateCustom(L"KwzFocusWindow", kStyle, kExStyle, nullptr);
}

void TFocusWindow::HideAndResize(int width, int height) {
  SetWindowPos(hwnd(), nullptr, 0, 0, width, height,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TFocusWindow::ShowMask(const TAlphaMask& mask) {
  // An empty mask returns false before the style or size is touched.
  if (mask.Height() == 0 || mask.Width() == 0) return false;
  const LONG_PTR exStyle = GetWindowLongPtrW(hwnd(), GWL_EXSTYLE);
  // UpdateLayeredWindow needs WS_EX_LAYERED. It is set the first time and kept afterwards.
  if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
  RECT place{};
  // The screen place is read first, because the layered update takes an explicit destination; the
  // resize below keeps the top-left corner.
  GetWindowRect(hwnd(), &place);
  SetWindowPos(hwnd(), nullptr, 0, 0, mask.Width(), mask.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // A top-down 32-bit section holding the premultiplied pixels.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = mask.Width();
  // A negative height makes the section top-down, matching the mask's row order.
  info.bmiHeader.biHeight = -mask.Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ScopedGetDC screen(nullptr);
  void* bits = nullptr;
  ScopedGdiObject section(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section || !bits) return false;
  // The section holds width * height * 4 bytes, which is exactly the mask's buffer, since 32-bit
  // rows need no padding.
  std::memcpy(bits, mask.Pixels().data(), mask.Pixels().size());
  ScopedMemoryDc memory(CreateCompatibleDC(screen.get()));
  ScopedSelect selected(memory.get(), section.get());

  POINT destination{place.left, place.top};
  SIZE size{mask.Width(), mask.Height()};
  POINT source{0, 0};
  // AC_SRC_ALPHA blends with each pixel's alpha, which expects premultiplied colour, and the
  // mask's opacity further scales every pixel as a constant alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, mask.Opacity(), AC_SRC_ALPHA};
  return UpdateLayeredWindow(hwnd(), screen.get(), &destination, &size, memory.get(), &source, 0, &blend, ULW_ALPHA) !=
         FALSE;
}

void TFocusWindow::CutOut(int width, int height, const RECT& hole) {
  ScopedGdiObject whole(CreateRectRgn(0, 0, width, height));
  ScopedGdiObject control(CreateRectRgnIndirect(&hole));
  // RGN_DIFF leaves the whole rectangle less the hole in the region named whole.
  CombineRgn(static_cast<HRGN>(whole.get()), static_cast<HRGN>(whole.get()), static_cast<HRGN>(control.get()),
             RGN_DIFF);
  // The window owns the region from here on.
  if (SetWindowRgn(hwnd(), static_cast<HRGN>(whole.get()), FALSE)) whole.release();
}

void TFocusWindow::PlaceAndShow(int left, int top, int width, int height) {
  // HWND_TOPMOST puts the window back at the top of the z-order each time it is shown.
  SetWindowPos(hwnd(), HWND_TOPMOST, left, top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void TFocusWindow::MoveTo(int left, int top) {
  SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFocusWindow::Hide() { ShowWindow(hwnd(), SW_HIDE); }

LRESULT TFocusWindow::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd(), &client);
      // The client area is painted with the red brush, and returning 1 tells the system the
      // background is erased.
      FillRect(reinterpret_cast<HDC>(wp), &client, static_cast<HBRUSH>(background_.get()));
      return 1;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_NCHITTEST:
      // HTTRANSPARENT passes mouse input to the windows beneath the glow.
      return HTTRANSPARENT;
  }
  return Window::WndProc(msg, wp, lp);
}

}  // namespace kwz::formaids
