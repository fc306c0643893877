/*
 * Implements Button over the system BUTTON class. Plain buttons stay system-drawn, while flat
 * buttons and those with a wrapping caption beside a picture are owner-drawn by OnDrawItem. SetDpi
 * rebuilds the picture's image list and hands it to the control. For owner-drawn buttons, WndProc
 * tracks hot_ so the face follows the mouse. Clicks arrive as BN_CLICKED through OnCommand and run
 * onClick inside the handler guard.
 */
#include "widgets/button.h"

#include <string>

#include <uxtheme.h>
#include <vsstyle.h>

#include "widgets/application.h"
#include "widgets/dpi.h"
#include "widgets/pictures.h"

namespace kwz::widgets {
namespace {

constexpr int kPictureSize = 22;

}  // namespace

Button::Button(Window& parent, const ButtonArgs& args)
    : flat_(args.flat), wraps_(args.multiLine && args.pictureId && !args.flat) {
  // A caption that wraps beside a picture is drawn here: the system's
  // button may lay such a caption out at its whole width, under the picture.
  CreateSystem(L"BUTTON",
               WS_CHILD | WS_VISIBLE | (args.tabStop ? WS_TABSTOP : 0) |
                   (flat_ || wraps_ ? BS_OWNERDRAW : BS_PUSHBUTTON) | (args.multiLine ? BS_MULTILINE : 0),
               0, parent.hwnd(), args.caption);
  // Must be set before SetDpi, which does nothing while pictureId_ is 0.
  pictureId_ = args.pictureId;
  SetDpi(DpiOf(parent.hwnd()));
}

void Button::SetDpi(int dpi) {
  if (!pictureId_) return;
  ScopedImageList picture = CreateImageListForDpi(kPictureSize, {pictureId_}, dpi, &pictureSize_);
  // 4 pixels scaled to dpi on each side of the picture, with 1 pixel above and below. It is kept
  // in pictureMargin_ so DrawWrapping places the picture and reserves room the same way the
  // control does.
  const int margin = ScaleToDpi(4, dpi);
  pictureMargin_ = margin;
  BUTTON_IMAGELIST list{picture.get(), {margin, 1, margin, 1}, BUTTON_IMAGELIST_ALIGN_LEFT};
  SendMessageW(hwnd(), BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
  picture_ = std::move(picture);  // the old list goes once the button holds the new one
  Invalidate();
}

void Button::Click() { RunGuarded([this] { if (onClick) onClick(); }); }

void Button::OnCommand(WORD code) {
  if (code == BN_CLICKED) Click();
}

LRESULT Button::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A system-drawn push button needs no hot tracking here, since the control draws its own hover
  // state.
  if (!flat_ && !wraps_) return Window::WndProc(msg, wp, lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!hot_) {
        hot_ = true;
        // TME_LEAVE asks for one WM_MOUSELEAVE. hot_ stops the request from repeating on every
        // move, and the leave resets it, so the next entry asks again.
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


// A push button whose caption wraps beside its picture: the button's face
// in the current visual style (or the classic one), the picture at the
// left, the lines centred between it and as much room on the right.
void Button::DrawWrapping(DRAWITEMSTRUCT* item) {
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  if (HTHEME theme = OpenThemeData(hwnd(), L"BUTTON")) {
    // Disabled outranks pressed, pressed outranks hot, and hot outranks focus; a focused button
    // shows the defaulted look.
    const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : hot_ ? PBS_HOT : focused ? PBS_DEFAULTED : PBS_NORMAL;
    if (IsThemeBackgroundPartiallyTransparent(theme, BP_PUSHBUTTON, state)) DrawThemeParentBackground(hwnd(), dc, &r);
    DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &r, nullptr);
    CloseThemeData(theme);
  } else {
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  }
  const int offset = pressed ? 1 : 0;
  // The same width is left empty at the right, so the text stays centred on the button. Example: a
  // margin of 4 and a picture of 22 give side 30, so a 100-pixel button leaves 40 pixels for the
  // text.
  const int side = pictureMargin_ + pictureSize_ + pictureMargin_;
  ImageList_DrawEx(picture_.get(), 0, dc, r.left + pictureMargin_ + offset,
                   (r.bottom - r.top - pictureSize_) / 2 + offset, 0, 0, CLR_NONE, CLR_NONE,
                   ILD_TRANSPARENT | (disabled ? ILD_BLEND50 : 0));
  // The buffer holds the text plus its terminating NUL, and is then cut to the count
  // GetWindowTextW actually copied.
  std::wstring caption(static_cast<size_t>(GetWindowTextLengthW(hwnd())) + 1, L'\0');
  caption.resize(static_cast<size_t>(GetWindowTextW(hwnd(), caption.data(), static_cast<int>(caption.size()))));
  ScopedSelect font(dc, Font() ? static_cast<HGDIOBJ>(Font()) : GetStockObject(DEFAULT_GUI_FONT));
  const UINT format = DT_WORDBREAK | DT_CENTER | ((item->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
  RECT text{r.left + side, 0, r.right - side, 0};
  // A DT_CALCRECT pass with top 0 leaves the wrapped height in bottom, which then centres the
  // block of lines vertically.
  DrawTextW(dc, caption.c_str(), -1, &text, format | DT_CALCRECT);
  const int height = text.bottom;
  text = {r.left + side + offset, (r.bottom - r.top - height) / 2 + offset, r.right - side + offset,
          (r.bottom - r.top + height) / 2 + offset};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
  DrawTextW(dc, caption.c_str(), -1, &text, format);
  if (focused && !(item->itemState & ODS_NOFOCUSRECT)) {
    RECT frame = r;
    InflateRect(&frame, -3, -3);
    DrawFocusRect(dc, &frame);
  }
}

// A flat button: face colour, a frame only under the mouse or while
// pressed, the picture and the caption side by side, centred.
bool Button::OnDrawItem(DRAWITEMSTRUCT* item) {
  if (wraps_) {
    DrawWrapping(item);
    return true;
  }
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
  // A picture takes its size plus a fifth as a gap before the caption; for example, 22 gives 22 +
  // 4 = 26 with integer division.
  const int pictureWidth = picture_ ? pictureSize_ + pictureSize_ / 5 : 0;
  const int offset = pressed ? 1 : 0;
  // Picture and caption are centred together horizontally. A pressed button shifts everything one
  // pixel right and down.
  int x = (r.right - r.left - pictureWidth - measure.right) / 2 + offset;
  if (picture_) {
    ImageList_Draw(picture_.get(), 0, dc, x, (r.bottom - r.top - pictureSize_) / 2 + offset, ILD_TRANSPARENT);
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
