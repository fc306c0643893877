#include "widgets/button.h"

#include <string>

#include "widgets/application.h"
#include "widgets/pictures.h"

namespace kwz::widgets {
namespace {

constexpr int kPictureSize = 22;

}  // namespace

Button::Button(Window& parent, const ButtonArgs& args) : flat_(args.flat) {
  CreateSystem(L"BUTTON", WS_CHILD | WS_VISIBLE | (args.tabStop ? WS_TABSTOP : 0) | BS_PUSHBUTTON | (flat_ ? BS_OWNERDRAW : 0) |
                   (args.multiLine ? BS_MULTILINE : 0), 0,
               parent.hwnd(), args.caption);
  if (args.pictureId) {
    picture_ = CreateImageList(kPictureSize, {args.pictureId});
    BUTTON_IMAGELIST list{picture_.get(), {4, 1, 4, 1}, BUTTON_IMAGELIST_ALIGN_LEFT};
    SendMessageW(hwnd(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
  }
}

void Button::Click() { RunGuarded([this] { if (onClick) onClick(); }); }

void Button::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

LRESULT Button::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (!flat_) return Window::WndProc(msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!hot_) {
        hot_ = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd(), 0};
        TrackMouseEvent(&track);
        Invalidate();
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      Invalidate();
      break;
  }
  return Window::WndProc(msg, wp, lp);
}


// A flat button: face colour, a frame only under the mouse or while
// pressed, the picture and the caption side by side, centred.
bool Button::OnDrawItem(DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  if (pressed || hot_) DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(hwnd())) + 1, L'\0');
  caption.resize(static_cast<size_t>(GetWindowTextW(hwnd(), caption.data(), static_cast<int>(caption.size()))));
  ScopedSelect font(dc, Font() ? static_cast<HGDIOBJ>(Font()) : GetStockObject(DEFAULT_GUI_FONT));
  RECT measure{0, 0, 0, 0};
  DrawTextW(dc, caption.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
  const int pictureWidth = picture_ ? kPictureSize + 4 : 0;
  const int offset = pressed ? 1 : 0;
  int x = (r.right - r.left - pictureWidth - measure.right) / 2 + offset;
  if (picture_) {
    ImageList_Draw(picture_.get(), 0, dc, x, (r.bottom - r.top - kPictureSize) / 2 + offset, ILD_TRANSPARENT);
    x += pictureWidth;
  }
  RECT text{x, r.top + offset, r.right, r.bottom + offset};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | ((item->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0));
  if (item->itemState & ODS_FOCUS) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  return true;
}

}  // namespace kwz::widgets
