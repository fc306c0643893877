#pragma once
// Pictures from the program's resources: PNG files stored as raw data
// (RCDATA), decoded by our PNG reader and turned into 32-bit bitmaps with
// per-pixel alpha.

#include <windows.h>

#include <vector>

#include "runtime/scoped_win.h"
#include "widgets/image.h"

namespace kwz::widgets {

// The PNG resource `id` of the program's module, decoded. Raises
// kwz::Exception when it is missing or malformed.
Image LoadPngResource(int id);

// Picture id (at 100 %) in the set drawn for dpi (see PictureScaleForDpi),
// or at 100 % when that set lacks it.
Image LoadPngResourceForDpi(int id, int dpi);

// A top-down 32-bit DIB section with premultiplied alpha.
ScopedGdiObject CreateAlphaBitmap(const Image& image);

// An image list of size x size pictures (ILC_COLOR32), one per PNG
// resource, in order.
ScopedImageList CreateImageList(int size, std::initializer_list<int> pngResourceIds);

// An image list of the pictures (PNG resources, at 100 %; designSize x
// designSize at 96 DPI) in the set drawn for dpi (see PictureScaleForDpi);
// a picture missing from that set comes from the 100 % set. The pictures'
// size goes to *size.
ScopedImageList CreateImageListForDpi(int designSize, const std::vector<int>& pngResourceIds, int dpi, int* size);

// Draws image at (x, y) in its own size, blended over what dc holds.
void DrawImage(HDC dc, const Image& image, int x, int y);

}  // namespace kwz::widgets
