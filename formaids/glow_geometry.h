#pragma once
// Where the parts of the focus glow go: its size around the control, the
// ring's path, the glyph's column and the hole left for the control.
// Portable; every position is in pixels from the glow's top-left corner.

namespace kwz::formaids {

enum TGlyphPosition { gpAfterControl = 0, gpBeforeControl = 1 };

// A rectangle's path from (left, top) to (right, bottom), drawn as a
// rectangle is: the pixels from left to right - 1 and from top to bottom - 1.
struct RingPath {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const RingPath&, const RingPath&) = default;
};

struct GlowGeometry {
  int width = 0;         // W = control width + 2 * size + 1 (+ the glyph column)
  int height = 0;        // H = control height + 2 * size + 1
  int glyphColumn = 0;   // glyph width + 4, or 0 without a glyph
  int glyphLeft = 0;     // where the glyph goes (0 without one)
  int glyphTop = 0;      // centred by height when the glyph is lower than H
  RingPath ring;         // the ring's path, the glyph column left out
  int holeLeft = 0;      // the control's place in the glow: the glow window
  int holeTop = 0;       // goes this far left of and above the control
  int holeWidth = 0;
  int holeHeight = 0;
  friend bool operator==(const GlowGeometry&, const GlowGeometry&) = default;
};

// The glow around a control of the size (negative sizes count as 0), with a
// ring `size` pixels wide and a glyph of the size (0 x 0 for none).
GlowGeometry MeasureGlow(int controlWidth, int controlHeight, int size, int glyphWidth, int glyphHeight,
                         TGlyphPosition glyphPosition);

}  // namespace kwz::formaids
