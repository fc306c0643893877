/*
 * Paints a left-to-right white-to-silver gradient with a sunken bottom edge, then draws the
 * caption over it, vertically centred and aligned as asked.
 */
#include "widgets/header_band.h"

#include <string>

#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "widgets/image.h"

namespace kwz::widgets {
namespace {

constexpr Rgb kGradientLeft{255, 255, 255};
constexpr Rgb kGradientRight{192, 192, 192};  // silver

}  // namespace

HeaderBand::HeaderBand(Window& parent, const HeaderBandArgs& args)
    : PaintedControl(parent, L"KwzHeaderBand", {}, args.caption), color_(args.color), alignment_(args.alignment) {}

void HeaderBand::Paint(HDC dc, const RECT& client) {
  // One brush per pixel column. GradientColor is used here across the width, with x as the row and
  // the width as the row count, so column 0 is white and the last column silver.
  for (int x = 0; x < client.right; ++x) {
    const Rgb c = GradientColor(kGradientLeft, kGradientRight, x, client.right);
    ScopedGdiObject brush(CreateSolidBrush(RGB(c.r, c.g, c.b)));
    RECT column{x, 0, x + 1, client.bottom};
    FillRect(dc, &column, static_cast<HBRUSH>(brush.get()));
  }
  RECT frame = client;
  DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_BOTTOM);

  const std::wstring text = Utf8ToWide(Text());
  RECT r = client;
  // Leaves 8 pixels of padding on each side; a caption longer than the remaining space is cut with
  // an ellipsis.
  InflateRect(&r, -8, 0);
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
  if (alignment_ == Alignment::kCenter) format |= DT_CENTER;
  if (alignment_ == Alignment::kRight) format |= DT_RIGHT;
  SetTextColor(dc, color_);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

}  // namespace kwz::widgets
