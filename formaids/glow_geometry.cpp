/*
 * Computes the glow's layout: the size grows by the ring width on each side plus one, a glyph
 * column goes before or after, the ring is inset and the hole marks the control.
 */
#include "formaids/glow_geometry.h"

#include <algorithm>

namespace kwz::formaids {

GlowGeometry MeasureGlow(int controlWidth, int controlHeight, int size, int glyphWidth, int glyphHeight,
                         TGlyphPosition glyphPosition) {
  const int w = std::max(controlWidth, 0), h = std::max(controlHeight, 0);
  const bool hasGlyph = glyphWidth > 0 && glyphHeight > 0;
  GlowGeometry g;
  g.width = w + 2 * size + 1;
  g.height = h + 2 * size + 1;
  if (hasGlyph) {
    g.glyphColumn = glyphWidth + 4;
    g.width += g.glyphColumn;
    if (glyphHeight < g.height) g.glyphTop = (g.height - glyphHeight) / 2;
  }
  // For a 100 x 20 control with size 6 and no glyph, the glow is 113 x 33 and the ring runs from
  // (5, 5) to (108, 28).
  const int inset = 2 + size / 2;
  g.ring = {inset, inset, g.width - inset, g.height - inset};
  if (glyphPosition == gpBeforeControl) {
    g.ring.left += g.glyphColumn;
    if (hasGlyph) g.glyphLeft = 2;
  } else {
    g.ring.right -= g.glyphColumn;
    if (hasGlyph) g.glyphLeft = g.width - g.glyphColumn + 2;
  }
  // The hole shifts right only when a glyph column comes before the control.
  g.holeLeft = size + (hasGlyph && glyphPosition == gpBeforeControl ? g.glyphColumn : 0);
  g.holeTop = size;
  g.holeWidth = w;
  g.holeHeight = h;
  return g;
}

}  // namespace kwz::formaids
