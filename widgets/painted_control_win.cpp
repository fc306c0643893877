/*
 * Implements the self-drawing controls' window procedure. Each paint fills an off-screen bitmap
 * with the background colour, selects the control's font (or the default GUI font when it has
 * none) and lets the subclass's Paint draw on top. It then copies the result to the screen in one
 * BitBlt. The font is kept as the window property "kwz.font", set by WM_SETFONT, read by
 * WM_GETFONT and removed at WM_NCDESTROY. A left press sets pressed_, and the matching release
 * inside the client area fires onClick. WM_CONTEXTMENU goes to onContextPopup when one is set, and
 * everything not fully handled here goes on to Window::WndProc.
 */
#include "widgets/painted_control.h"

#include "runtime/scoped_win.h"
#include "widgets/application.h"

namespace kwz::widgets {

PaintedControl::PaintedControl(Window& parent, const wchar_t* className, const PaintedArgs& args, std::string_view text)
    : background_(args.background), handCursor_(args.handCursor) {
  CreateCustom(className, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
               args.controlParent ? WS_EX_CONTROLPARENT : 0, parent.hwnd(), text);
}

void PaintedControl::SetBackground(COLORREF color) {
  background_ = color;
  Invalidate();
}

COLORREF PaintedControl::Background() const {
  return background_ == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : background_;
}

LRESULT PaintedControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // Reporting the background as erased stops the system from clearing it; WM_PAINT fills the
    // whole client area in the buffer anyway, so the screen is never drawn twice.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      RECT client;
      GetClientRect(hwnd(), &client);
      ScopedMemoryDc buffer(CreateCompatibleDC(dc));
      ScopedGdiObject bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
      {
        ScopedSelect selectBitmap(buffer.get(), bitmap.get());
        ScopedGdiObject brush(CreateSolidBrush(Background()));
        FillRect(buffer.get(), &client, static_cast<HBRUSH>(brush.get()));
        HFONT font = Font();
        ScopedSelect selectFont(buffer.get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
        // Transparent text mode lets text drawn by Paint sit on the filled background without
        // boxes of another colour.
        SetBkMode(buffer.get(), TRANSPARENT);
        Paint(buffer.get(), client);
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer.get(), 0, 0, SRCCOPY);
      }
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_SETFONT: {
      SetPropW(hwnd(), L"kwz.font", reinterpret_cast<HANDLE>(wp));
      // The low word of lp is the redraw flag; without it the new font shows only at the next
      // paint.
      if (LOWORD(lp)) Invalidate();
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(GetPropW(hwnd(), L"kwz.font"));
    case WM_SETTEXT: {
      // The default procedure stores the text first, so Paint reads the new text after the
      // invalidation.
      const LRESULT result = CallDefault(msg, wp, lp);
      Invalidate();
      return result;
    }
    case WM_SIZE:
      // The whole control is repainted on resize because content may be placed relative to the
      // client size.
      Invalidate();
      break;
    case WM_SETCURSOR:
      if (handCursor_ && LOWORD(lp) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649) /* IDC_HAND */));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      break;
    case WM_LBUTTONUP:
      // Only a release that follows a press on this same control counts, and only inside the
      // client area, so dragging off the control before releasing fires no onClick.
      if (pressed_) {
        pressed_ = false;
        // Casting through short keeps negative coordinates negative instead of turning them into
        // large positive ones.
        const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        RECT client;
        GetClientRect(hwnd(), &client);
        if (PtInRect(&client, at)) RunGuarded([this] { if (onClick) onClick(); });
      }
      return 0;
    case WM_CONTEXTMENU:
      if (onContextPopup) {
        RunGuarded([this] { onContextPopup(); });
        // Without a handler the message falls through to Window::WndProc instead of being
        // consumed.
        return 0;
      }
      break;
    case WM_NCDESTROY:
      RemovePropW(hwnd(), L"kwz.font");
      break;
  }
  return Window::WndProc(msg, wp, lp);
}

}  // namespace kwz::widgets
