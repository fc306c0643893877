#include "widgets/picture.h"

#include "widgets/pictures.h"

namespace kwz::widgets {

Picture::Picture(Window& parent, const PictureArgs& args)
    : PaintedControl(parent, L"KwzPicture", {args.background, args.handCursor, false}),
      image_(LoadPngResource(args.pngResourceId)) {}

void Picture::Paint(HDC dc, const RECT& client) {
  DrawImage(dc, image_, (client.right - image_.width) / 2, (client.bottom - image_.height) / 2);
}

}  // namespace kwz::widgets
