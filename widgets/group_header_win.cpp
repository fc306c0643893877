/*
 * Paints the caption in its colour, then an etched horizontal line running from just after the
 * text to the right edge.
 */
#include "widgets/group_header.h"

#include <string>

#include "runtime/win_text.h"

namespace kwz::widgets {

GroupHeader::GroupHeader(Window& parent, const GroupHeaderArgs& args)
    : PaintedControl(parent, L"KwzGroupHeader", {}, args.caption), color_(args.color) {}

void GroupHeader::Paint(HDC dc, const RECT& client) {
  const std::wstring text = Utf8ToWide(Text());
  // Measuring separately gives the caption's width, so the rule can start 6 pixels after it.
  RECT measure{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
  RECT r = client;
  SetTextColor(dc, color_);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER);
  // The rule is two pixels high, around the vertical middle, which is where DT_VCENTER puts the
  // text.
  const int lineY = client.bottom / 2;
  RECT rule{measure.right + 6, lineY - 1, client.right, lineY + 1};
  // When the caption fills the width, the rule is left out.
  if (rule.left < rule.right) DrawEdge(dc, &rule, EDGE_ETCHED, BF_TOP);
}

}  // namespace kwz::widgets
