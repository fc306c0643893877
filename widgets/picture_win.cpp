/*
 * Loads its PNG resource at the parent's DPI on construction, reloads it for a new DPI in SetDpi,
 * and paints it centred.
 */
#include "widgets/picture.h"

#include "widgets/dpi.h"
#include "widgets/pictures.h"

namespace kwz::widgets {

Picture::Picture(Window& parent, const PictureArgs& args)
    : PaintedControl(parent, L"KwzPicture", {args.background, args.handCursor, false}),
      pngResourceId_(args.pngResourceId),
      image_(LoadPngResourceForDpi(args.pngResourceId, DpiOf(parent.hwnd()))) {}

void Picture::SetDpi(int dpi) {
  image_ = LoadPngResourceForDpi(pngResourceId_, dpi);
  Invalidate();
}

void Picture::Paint(HDC dc, const RECT& client) {
  // Integer halving centres: a 101-wide client and 50-wide image give x = 25; a larger image gets
  // negative offsets and is clipped.
  DrawImage(dc, image_, (client.right - image_.width) / 2, (client.bottom - image_.height) / 2);
}

}  // namespace kwz::widgets
