#pragma once
// A radio group: a framed caption holding a set of radio buttons laid out
// in columns (column by column, top to bottom).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "widgets/painted_control.h"

namespace kwz::widgets {

struct RadioGroupArgs {
  std::string caption;
  std::vector<std::string> items;
  int columns = 1;
  int itemIndex = 0;
  COLORREF color = RGB(0, 0, 0);
};

class RadioGroup : public PaintedControl {
 public:
  RadioGroup(Window& parent, const RadioGroupArgs& args);
  ~RadioGroup() override;

  int ItemIndex() const { return itemIndex_; }
  // Selecting from the program fires no onClick.
  void SetItemIndex(int index);
  HWND ItemHwnd(int index) const;

  // Fired when the user selects another item.
  std::function<void()> onClick;

 protected:
  void Paint(HDC dc, const RECT& client) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  HBRUSH OnCtlColorOfItem(HDC dc);

 private:
  class Item;
  void ItemClicked(int index);
  void LayOutItems();

  std::vector<std::unique_ptr<Item>> items_;
  int columns_;
  int itemIndex_;
  COLORREF color_;
  ScopedGdiObject brush_;
};

}  // namespace kwz::widgets
