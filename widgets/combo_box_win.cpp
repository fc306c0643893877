#include "widgets/combo_box.h"

#include "runtime/win_text.h"
#include "widgets/application.h"

namespace kwz::widgets {

ComboBox::ComboBox(Window& parent) {
  CreateSystem(L"COMBOBOX", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, parent.hwnd());
}

void ComboBox::AddItem(std::string_view text) {
  SendMessageW(hwnd(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
}

void ComboBox::AddItems(std::span<const std::string> texts) {
  if (texts.empty()) return;
  COMBOBOXINFO parts{};
  parts.cbSize = sizeof parts;
  if (!GetComboBoxInfo(hwnd(), &parts) || parts.hwndList == nullptr) {
    for (const std::string& text : texts) AddItem(text);
    return;
  }
  // The box passes its redraw switch on to its list; both redraw again
  // however the batch ends.
  struct RedrawHeld {
    HWND box;
    explicit RedrawHeld(HWND b) : box(b) { SendMessageW(box, WM_SETREDRAW, FALSE, 0); }
    ~RedrawHeld() { SendMessageW(box, WM_SETREDRAW, TRUE, 0); }
  } held(hwnd());
  // Each item goes to the list's window procedure directly. A message sent
  // through the system first passes the thread's message hooks (the focus
  // glow keeps one), and under Wine each such pass is a round trip to the
  // server: a thousand entries cost 0.15-0.25 s that way and under a
  // millisecond this way. Adding an item is no message any hook watches for.
  const auto listProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(parts.hwndList, GWLP_WNDPROC));
  for (const std::string& text : texts) {
    CallWindowProcW(listProcedure, parts.hwndList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
  }
}

int ComboBox::Count() const { return static_cast<int>(SendMessageW(hwnd(), CB_GETCOUNT, 0, 0)); }

std::string ComboBox::ItemText(int index) const {
  const LRESULT length = SendMessageW(hwnd(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(hwnd(), CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return WideToUtf8(text);
}

int ComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(hwnd(), CB_GETCURSEL, 0, 0)); }

void ComboBox::SetItemIndex(int index) { SendMessageW(hwnd(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void ComboBox::OnCommand(WORD code) {
  if (code == CBN_SELCHANGE) RunGuarded([this] { if (onChange) onChange(); });
}

}  // namespace kwz::widgets
