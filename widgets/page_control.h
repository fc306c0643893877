#pragma once
// A page control whose tabs are flat buttons with a picture each, in as many
// rows as they need. The pages are panels beside it in the same parent; the
// control shows the selected one and hides the others.

#include <functional>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "widgets/panel.h"
#include "widgets/window.h"

namespace kwz::widgets {

struct PageControlArgs {
  int pictureSize = 22;  // at 96 DPI
  std::vector<int> pictureIds;  // PNG resources, one per page
};

class PageControl : public Window {
 public:
  PageControl(Window& parent, const PageControlArgs& args);

  // Adds a page; its tab shows caption ("&" marks the accelerator) and the
  // picture at pictureIndex.
  void AddPage(Panel& page, std::string_view caption, int pictureIndex);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  Panel& Page(int index) { return *pages_[static_cast<size_t>(index)]; }
  int ActivePageIndex() const;
  // Selecting the page already shown does nothing.
  void SetActivePageIndex(int index);

  // Places the tab buttons at (x, y), tabsWidth wide, and the pages below
  // them, pagesWidth wide, down to y + height.
  void LayOut(int x, int y, int tabsWidth, int pagesWidth, int height);

  // Takes the pictures and the tab padding for dpi (the control starts at
  // its parent's).
  void SetDpi(int dpi);

  // Selects the page whose caption has accelerator key; true when one did.
  bool SelectByAccelerator(wchar_t key);

  // Fired when the user selects another page.
  std::function<void()> onChange;

 protected:
  bool OnNotify(NMHDR* header, LRESULT* result) override;

 private:
  void ShowActivePage();

  int designPictureSize_;
  std::vector<int> pictureIds_;
  ScopedImageList pictures_;
  std::vector<Panel*> pages_;  // borrowed: the window owns its pages
  std::vector<std::wstring> captions_;
};

}  // namespace kwz::widgets
