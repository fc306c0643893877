/*
 * Creates a tool-tip popup owned by the given window. AddHint registers each control as a tool
 * identified by its window handle. TTF_SUBCLASS lets the tool tip watch the control's mouse
 * messages by itself.
 */
#include "widgets/tool_tip.h"

#include <string>

#include "runtime/win_text.h"

namespace kwz::widgets {

ToolTip::ToolTip(Window& owner) {
  CreateSystem(TOOLTIPS_CLASSW, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, WS_EX_TOPMOST, owner.hwnd());
}

void ToolTip::AddHint(Window& control, std::string_view hint) {
  std::wstring text = Utf8ToWide(hint);
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(control.hwnd());
  info.uId = reinterpret_cast<UINT_PTR>(control.hwnd());
  info.lpszText = text.data();
  SendMessageW(hwnd(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace kwz::widgets
