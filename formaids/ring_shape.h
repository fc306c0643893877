#pragma once
// The glow's ring drawn in white on the black shape picture. Portable.

#include "formaids/glow_geometry.h"
#include "formaids/pixel_bitmap.h"

namespace kwz::formaids {

// Draws a rounded rectangle along path, corners of diameter cornerDiameter
// (0 or less: square), in white (255), without smoothing:
// - penWidth >= 1: the outline alone, penWidth pixels wide and centred on
//   the path (its outer edge on the path's first pixel less penWidth div 2);
//   the inside stays as it was;
// - penWidth 0: the rectangle filled, its one-pixel outline included.
// A pixel is drawn when its centre lies within the pen of the path, which
// runs through the centres of the path's first and last pixels. A path with
// right < left + 1 or bottom < top + 1 draws nothing; what falls outside the
// picture is left out.
void DrawRing(GreyBitmap& shape, const RingPath& path, int penWidth, int cornerDiameter);

}  // namespace kwz::formaids
