/*
 * Renders the glow. MeasureGlow sizes the picture, and the ring is drawn into a grey shape and
 * blurred. That shape becomes the alpha of a premultiplied mask, coloured either with one colour
 * or, with a glyph, with a colour picture into which the glyph is painted. The opacity is set
 * last.
 */
#include "formaids/glow_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formaids/gaussian_blur.h"
#include "formaids/ring_shape.h"

namespace kwz::formaids {
namespace {

bool SameColor(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
bool IsBlack(const uint8_t* bgr) { return bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0; }

// Calls draw(x, y, glyph pixel) for each glyph pixel that lands on a picture
// of width x height when the glyph's top-left corner goes to (left, top).
template <typename Draw>
void ForEachGlyphPixel(const Bitmap24& glyph, int left, int top, int width, int height, Draw draw) {
  // The start values skip glyph pixels left of or above the picture, and the bounds stop at its
  // right and bottom edges.
  for (int gy = std::max(0, -top); gy < glyph.height && top + gy < height; ++gy) {
    for (int gx = std::max(0, -left); gx < glyph.width && left + gx < width; ++gx) {
      draw(left + gx, top + gy, glyph.At(gx, gy));
    }
  }
}

// The kernels of the radii a TPFocusHelper accepts, built once.
const BlurKernel& KernelFor(int radius) {
  // The kernels are built on the first call and indexed directly by radius, so only radii 0 to 9
  // are valid; RenderGlow sends larger radii elsewhere.
  static const std::array<BlurKernel, 10> kernels = {BlurKernel(0), BlurKernel(1), BlurKernel(2), BlurKernel(3),
                                                     BlurKernel(4), BlurKernel(5), BlurKernel(6), BlurKernel(7),
                                                     BlurKernel(8), BlurKernel(9)};
  return kernels[static_cast<size_t>(radius)];
}

}  // namespace

TAlphaMask RenderGlow(int controlWidth, int controlHeight, const GlowStyle& style, const Bitmap24& glyph) {
  const GlowGeometry g =
      MeasureGlow(controlWidth, controlHeight, style.size, glyph.width, glyph.height, style.glyphPosition);

  GreyBitmap shape(g.width, g.height);
  DrawRing(shape, g.ring, style.size, style.rounding);
  if (style.blur > 0) {
    if (style.blur <= 9) {
      Blur(shape, KernelFor(style.blur));
    } else {
      // Radii above 9 build a new kernel on every call.
      Blur(shape, BlurKernel(style.blur));
    }
  }

  TAlphaMask mask(g.width, g.height);
  if (glyph.empty()) {
    mask.Combine(shape, style.color);
  } else {
    // The glyph's bottom-left pixel gives its transparent colour.
    const uint8_t* transparent = glyph.At(0, glyph.height - 1);
    // Glyph pixels overwrite the blurred ring's alpha: 255, unless the pixel has the transparent
    // colour or is black, in which case it is 0 and cuts through the ring.
    ForEachGlyphPixel(glyph, g.glyphLeft, g.glyphTop, shape.width, shape.height,
                      [&](int x, int y, const uint8_t* pixel) {
                        *shape.At(x, y) = SameColor(pixel, transparent) || IsBlack(pixel) ? 0 : 255;
                      });
    Bitmap24 color(g.width, g.height);
    // The colour has red in the low byte, and pixels are stored blue, green, red, so the bytes are
    // reversed.
    const uint8_t bgr[3] = {static_cast<uint8_t>(style.color >> 16), static_cast<uint8_t>(style.color >> 8),
                            static_cast<uint8_t>(style.color)};
    for (size_t i = 0; i < color.pixels.size(); i += 3) std::memcpy(&color.pixels[i], bgr, 3);
    ForEachGlyphPixel(glyph, g.glyphLeft, g.glyphTop, color.width, color.height,
                      [&](int x, int y, const uint8_t* pixel) {
                        // Black glyph pixels still copy their colour here, but their alpha of 0
                        // premultiplies them to nothing.
                        if (!SameColor(pixel, transparent)) std::memcpy(color.At(x, y), pixel, 3);
                      });
    mask.Combine(shape, color);
  }
  mask.SetOpacity(style.opacity);
  return mask;
}

}  // namespace kwz::formaids
