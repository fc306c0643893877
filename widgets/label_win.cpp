/*
 * Label paints its word-wrapped caption in its colour with the chosen alignment. LinkLabel is a
 * Label forced to the link colour, with the hand cursor.
 */
#include "widgets/label.h"

#include <string>

#include "runtime/win_text.h"

namespace kwz::widgets {

Label::Label(Window& parent, const LabelArgs& args, bool handCursor)
    : PaintedControl(parent, L"KwzLabel", {args.background, handCursor, false}, args.caption),
      color_(args.color),
      alignment_(args.alignment) {}

void Label::Paint(HDC dc, const RECT& client) {
  const std::wstring text = Utf8ToWide(Text());
  RECT r = client;
  // DT_NOPREFIX is absent, so DrawTextW turns "&&" into one "&" and underlines the character after
  // a single "&".
  UINT format = DT_WORDBREAK;
  if (alignment_ == Alignment::kCenter) format |= DT_CENTER;
  if (alignment_ == Alignment::kRight) format |= DT_RIGHT;
  SetTextColor(dc, color_);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// The comma expression sets the colour in the by-value copy of args before passing it on, so the
// caller's args stay unchanged.
LinkLabel::LinkLabel(Window& parent, LabelArgs args) : Label(parent, (args.color = kLinkColor, args), true) {}

}  // namespace kwz::widgets
