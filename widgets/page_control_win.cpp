/*
 * Uses the system tab control, in flat-button style, as a page switcher. The panels are siblings
 * of the control, and each change of selection shows the matching panel and hides the rest.
 * Captions are also kept as wide strings so that accelerators can be matched without asking the
 * control. The image list is rebuilt for each DPI and kept in pictures_ while the control uses it.
 */
#include "widgets/page_control.h"

#include <cwctype>

#include "runtime/win_text.h"
#include "widgets/application.h"
#include "widgets/dpi.h"
#include "widgets/pictures.h"

namespace kwz::widgets {

PageControl::PageControl(Window& parent, const PageControlArgs& args)
    : designPictureSize_(args.pictureSize), pictureIds_(args.pictureIds) {
  CreateSystem(WC_TABCONTROLW,
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_FLATBUTTONS | TCS_MULTILINE |
                   TCS_HOTTRACK,
               0, parent.hwnd());
  SetDpi(DpiOf(parent.hwnd()));
}

void PageControl::SetDpi(int dpi) {
  int size = 0;
  // The new list is set on the control before the old one is replaced, so the control is never
  // left holding a destroyed list.
  ScopedImageList pictures = CreateImageListForDpi(designPictureSize_, pictureIds_, dpi, &size);
  TabCtrl_SetImageList(hwnd(), pictures.get());
  pictures_ = std::move(pictures);
  // Padding of 8 by 4 design pixels; at 144 DPI that is 12 by 6.
  TabCtrl_SetPadding(hwnd(), ScaleToDpi(8, dpi), ScaleToDpi(4, dpi));
}

void PageControl::AddPage(Panel& page, std::string_view caption, int pictureIndex) {
  std::wstring text = Utf8ToWide(caption);
  captions_.push_back(text);
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text.data();
  item.iImage = pictureIndex;
  SendMessageW(hwnd(), TCM_INSERTITEMW, pages_.size(), reinterpret_cast<LPARAM>(&item));
  pages_.push_back(&page);
  // Runs after each add, so a page that is not selected starts out hidden.
  ShowActivePage();
}

int PageControl::ActivePageIndex() const { return TabCtrl_GetCurSel(hwnd()); }

void PageControl::SetActivePageIndex(int index) {
  // Fires no onChange; callers that act for the user fire it themselves.
  if (index == ActivePageIndex()) return;
  TabCtrl_SetCurSel(hwnd(), index);
  ShowActivePage();
}

void PageControl::ShowActivePage() {
  const int active = ActivePageIndex();
  // Show the new page before hiding the old one, so nothing flashes through.
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (static_cast<int>(i) == active) pages_[i]->Show(true);
  }
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (static_cast<int>(i) != active) pages_[i]->Show(false);
  }
}

void PageControl::LayOut(int x, int y, int tabsWidth, int pagesWidth, int height) {
  SetBounds({x, y, tabsWidth, height});
  // The pages sit outside the control, so the control is first sized to the full height only to
  // learn how tall its tab rows are, then cut back to that height.
  RECT display{0, 0, tabsWidth, height};
  TabCtrl_AdjustRect(hwnd(), FALSE, &display);
  // After TabCtrl_AdjustRect, display.top is the offset of the display area, which is the height
  // the tab rows take.
  const int rowsHeight = display.top;
  SetBounds({x, y, tabsWidth, rowsHeight});
  for (Panel* page : pages_) page->SetBounds({x, y + rowsHeight, pagesWidth, height - rowsHeight});
}

bool PageControl::SelectByAccelerator(wchar_t key) {
  for (size_t i = 0; i < captions_.size(); ++i) {
    const std::wstring& caption = captions_[i];
    // Only the first "&" of each caption counts, and the match ignores case.
    const size_t amp = caption.find(L'&');
    if (amp != std::wstring::npos && amp + 1 < caption.size() &&
        std::towupper(caption[amp + 1]) == std::towupper(key)) {
      if (static_cast<int>(i) != ActivePageIndex()) {
        SetActivePageIndex(static_cast<int>(i));
        // onChange fires only when the page actually changes, but the focus moves to the tabs
        // either way.
        RunGuarded([this] { if (onChange) onChange(); });
      }
      SetFocus(hwnd());
      return true;
    }
  }
  return false;
}

bool PageControl::OnNotify(NMHDR* header, LRESULT* result) {
  // Any other notification returns false and is left for default handling.
  if (header->code != TCN_SELCHANGE) return false;
  ShowActivePage();
  RunGuarded([this] { if (onChange) onChange(); });
  *result = 0;
  return true;
}

}  // namespace kwz::widgets
