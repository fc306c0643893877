/*
 * Builds one system radio button per item as a child of the group, with only the first carrying
 * WS_GROUP and WS_TABSTOP. The buttons are laid out column by column whenever the group is resized
 * or gets a new font. A click reaches ItemClicked through the button's OnCommand; the group keeps
 * the selected index itself and fires onClick only for a change made by the user. The caption is
 * painted over an etched frame, and the buttons take the group's text colour and background.
 */
#include "widgets/radio_group.h"

#include "runtime/win_text.h"
#include "widgets/application.h"
#include "widgets/dpi.h"

namespace kwz::widgets {

// One radio button of the group; tells the group when it is clicked.
class RadioGroup::Item : public Window {
 public:
  Item(RadioGroup& group, int index, const std::string& text, bool first) : group_(group), index_(index) {
    CreateSystem(L"BUTTON", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0), 0,
                 group.hwnd(), text);
  }

 protected:
  void OnCommand(WORD code) override {
    // index_ is the button's position in items_, handed back to the group on each click.
    if (code == BN_CLICKED) group_.ItemClicked(index_);
  }
  HBRUSH OnCtlColor(HDC dc) override { return group_.OnCtlColorOfItem(dc); }

 private:
  RadioGroup& group_;
  int index_;
};

RadioGroup::RadioGroup(Window& parent, const RadioGroupArgs& args)
    : PaintedControl(parent, L"KwzRadioGroup", {CLR_INVALID, false, true}, args.caption),
      columns_(args.columns < 1 ? 1 : args.columns),
      itemIndex_(args.itemIndex),
      color_(args.color) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    items_.push_back(std::make_unique<Item>(*this, static_cast<int>(i), args.items[i], i == 0));
  }
  // An index outside the items leaves every button unchecked.
  SetItemIndex(args.itemIndex);
}

RadioGroup::~RadioGroup() = default;

void RadioGroup::SetItemIndex(int index) {
  itemIndex_ = index;
  for (size_t i = 0; i < items_.size(); ++i) {
    SendMessageW(items_[i]->hwnd(), BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

HWND RadioGroup::ItemHwnd(int index) const {
  // An index out of range gives a null HWND.
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)]->hwnd() : nullptr;
}

void RadioGroup::ItemClicked(int index) {
  // Only a button that reports itself checked goes on, and only when it differs from the current
  // index, so clicking the selected button again fires nothing.
  if (SendMessageW(ItemHwnd(index), BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  RunGuarded([this] { if (onClick) onClick(); });
}

HBRUSH RadioGroup::OnCtlColorOfItem(HDC dc) {
  SetTextColor(dc, color_);
  SetBkColor(dc, Background());
  // Each call replaces the brush; the returned one stays valid until the next call.
  brush_.reset(CreateSolidBrush(Background()));
  return static_cast<HBRUSH>(brush_.get());
}

void RadioGroup::LayOutItems() {
  RECT client;
  GetClientRect(hwnd(), &client);
  HFONT font = Font();
  for (auto& item : items_) item->SetFont(font);
  // Rows are rounded up: 7 items in 3 columns give 3 rows, filling column 0 rows 0 to 2, then
  // column 1, then column 2 row 0.
  const int rows = (static_cast<int>(items_.size()) + columns_ - 1) / columns_;
  const int dpi = DpiOf(hwnd());
  // The top margin leaves room for the caption; all margins are scaled to the window's DPI.
  const int top = ScaleToDpi(16, dpi), bottom = ScaleToDpi(4, dpi), left = ScaleToDpi(10, dpi);
  const int columnWidth = (client.right - 2 * left) / columns_;
  // With no items rows is 0, and the loop below does not run, so nothing divides by it.
  const int rowHeight = rows ? (client.bottom - top - bottom) / rows : 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const int column = static_cast<int>(i) / rows;
    const int row = static_cast<int>(i) % rows;
    items_[i]->SetBounds({left + column * columnWidth, top + row * rowHeight, columnWidth - ScaleToDpi(4, dpi), rowHeight});
  }
}

LRESULT RadioGroup::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE || msg == WM_SETFONT) {
    // The base handles the message first, storing the font or taking the new size, before the
    // buttons are placed.
    const LRESULT result = PaintedControl::WndProc(msg, wp, lp);
    LayOutItems();
    return result;
  }
  return PaintedControl::WndProc(msg, wp, lp);
}

void RadioGroup::Paint(HDC dc, const RECT& client) {
  const std::wstring caption = Utf8ToWide(Text());
  RECT measure{0, 0, 0, 0};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
  // The frame starts at half the caption's height, so its top line runs through the caption.
  const int captionMiddle = measure.bottom / 2;
  RECT frame{0, captionMiddle, client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  const int indent = ScaleToDpi(8, DpiOf(hwnd()));
  RECT text{indent, 0, indent + measure.right + ScaleToDpi(4, DpiOf(hwnd())), measure.bottom};
  ScopedGdiObject brush(CreateSolidBrush(Background()));
  // Filling the caption's box blanks out the frame line behind it before the text is drawn.
  FillRect(dc, &text, static_cast<HBRUSH>(brush.get()));
  text.left += 2;
  SetTextColor(dc, color_);
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE);
}

}  // namespace kwz::widgets
