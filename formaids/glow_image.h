#pragma once
// The focus glow's picture: the ring around a control, softened, with an
// optional glyph beside the control, coloured and made translucent. This is
// the image work of TPFocusHelper::BuildHighlight. Portable.

#include <cstdint>

#include "formaids/alpha_mask.h"
#include "formaids/glow_geometry.h"
#include "formaids/pixel_bitmap.h"

namespace kwz::formaids {

struct GlowStyle {
  int size = 4;          // ring width and margin around the control
  int blur = 3;          // blur radius; 0 for a sharp ring
  int rounding = 5;      // corner diameter of the ring
  TGlyphPosition glyphPosition = gpAfterControl;
  uint32_t color = 0xFDD397;  // red in the low byte
  uint8_t opacity = 230;
};

// The glow for a control of controlWidth x controlHeight, its size and
// places given by MeasureGlow:
// 1. the shape, black with the ring in white along the geometry's path
//    (DrawRing with the style's size as pen and its rounding), blurred when
//    blur > 0;
// 2. with a glyph, its silhouette copied onto the shape at the glyph's place:
//    the glyph's pixels of its bottom-left pixel's colour (its transparent
//    colour) and its black pixels black, every other pixel white;
// 3. the colour, style.color everywhere but where the glyph's non-transparent
//    pixels are drawn;
// 4. combined: alpha from the shape, colour premultiplied; opacity from the
//    style.
TAlphaMask RenderGlow(int controlWidth, int controlHeight, const GlowStyle& style, const Bitmap24& glyph = {});

}  // namespace kwz::formaids
