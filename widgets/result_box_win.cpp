/*
 * Shows a list of text lines in a multi-line edit control that can be read-only, with its own text
 * colour and background. The lines live only in the control's text: SetLines and AppendLines join
 * them with "\r\n", and Lines splits the text on it again. The colours take effect when the parent
 * hands its WM_CTLCOLOR* message back to OnCtlColor, which uses the brush that SetBackground made.
 */
#include "widgets/result_box.h"

namespace kwz::widgets {

ResultBox::ResultBox(Window& parent, const ResultBoxArgs& args) : textColor_(args.textColor) {
  CreateSystem(L"EDIT",
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
                   (args.readOnly ? ES_READONLY : 0),
               WS_EX_CLIENTEDGE, parent.hwnd());
  SetBackground(args.background);
}

void ResultBox::SetLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes only between lines, so {"a", "b"} becomes "a\r\nb", with no break at the
    // end.
    if (i) text += "\r\n";
    text += lines[i];
  }
  SetText(text);
}

std::vector<std::string> ResultBox::Lines() const {
  std::vector<std::string> lines;
  const std::string text = Text();
  // Empty text gives no lines, not one empty line, so SetLines({""}) reads back as an empty list.
  if (text.empty()) return lines;
  size_t from = 0;
  while (true) {
    const size_t end = text.find("\r\n", from);
    // Each separator ends one line, so "a\r\n\r\nb" gives "a", "", "b", and text ending in "\r\n"
    // gives a last empty line.
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return lines;
}

void ResultBox::AppendLine(std::string_view line) { AppendLines({std::string(line)}); }

void ResultBox::AppendLines(const std::vector<std::string>& lines) {
  std::string text = Text();
  for (const std::string& line : lines) {
    // There is no separator before the first appended line when the box is empty.
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  SetText(text);
  // This clears the selection, and EM_SCROLLCARET then scrolls the caret into view.
  SendMessageW(hwnd(), EM_SETSEL, static_cast<WPARAM>(-1), -1);
  SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
}

void ResultBox::Clear() { SetText(""); }

void ResultBox::SetBackground(COLORREF color) {
  background_ = color;
  // OnCtlColor returns this brush, so it is remade for each colour, and Invalidate repaints the
  // box with it.
  brush_.reset(CreateSolidBrush(color));
  Invalidate();
}

void ResultBox::Repaint() { RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME); }

LRESULT ResultBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETDLGCODE) {
    // A multi-line edit asks for every key; Tab and Escape go back to the
    // window's keyboard handling (the next control; nothing).
    LRESULT code = Window::WndProc(msg, wp, lp);
    const auto* key = reinterpret_cast<const MSG*>(lp);
    if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) &&
        (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
      // Removing these flags lets Tab and Escape reach the window's keyboard handling instead of
      // the edit.
      code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return code;
  }
  return Window::WndProc(msg, wp, lp);
}

HBRUSH ResultBox::OnCtlColor(HDC dc) {
  SetTextColor(dc, textColor_);
  SetBkColor(dc, background_);
  return static_cast<HBRUSH>(brush_.get());
}

}  // namespace kwz::widgets
