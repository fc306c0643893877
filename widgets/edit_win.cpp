/*
 * Wraps the system EDIT control. EN_CHANGE reaching OnCommand fires onChange, and each typed
 * character goes through onKeyPress before the control sees it.
 */
#include "widgets/edit.h"

#include "widgets/application.h"

namespace kwz::widgets {

Edit::Edit(Window& parent, const EditArgs& args) {
  CreateSystem(L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (args.upperCase ? ES_UPPERCASE : 0),
               WS_EX_CLIENTEDGE, parent.hwnd());
}

void Edit::SetText(std::string_view text) {
  // Comparing first keeps an equal text from sending EN_CHANGE, and so from firing onChange.
  if (Text() == text) return;
  Window::SetText(text);
}

void Edit::OnCommand(WORD code) {
  if (code == EN_CHANGE) RunGuarded([this] { if (onChange) onChange(); });
}

LRESULT Edit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CHAR && onKeyPress) {
    char32_t key = static_cast<char32_t>(wp);
    RunGuarded([&] { onKeyPress(key); });
    // A key set to 0 is swallowed; otherwise the key, possibly changed, goes on to the control.
    if (key == 0) return 0;
    wp = static_cast<WPARAM>(key);
  }
  return Window::WndProc(msg, wp, lp);
}

}  // namespace kwz::widgets
