// The focus glow's picture: blur kernel, blur passes, ring, geometry, alpha
// mask and glyph, with exact expected values.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "formaids/alpha_mask.h"
#include "formaids/gaussian_blur.h"
#include "formaids/glow_geometry.h"
#include "formaids/glow_image.h"

namespace kwz::formaids {

// Lives in kwz::formaids, outside the unnamed namespace, so googletest finds it by
// argument-dependent lookup. A failing GlowGeometry is then printed field by field, in the order
// the expected values below are written.
void PrintTo(const GlowGeometry& g, std::ostream* os) {
  *os << "{" << g.width << ", " << g.height << ", " << g.glyphColumn << ", " << g.glyphLeft << ", " << g.glyphTop
      << ", {" << g.ring.left << ", " << g.ring.top << ", " << g.ring.right << ", " << g.ring.bottom << "}, "
      << g.holeLeft << ", " << g.holeTop << ", " << g.holeWidth << ", " << g.holeHeight << "}";
}

namespace {

// Width comes from the first row, so rows must be non-empty and all as long as the first.
GreyBitmap Grey(const std::vector<std::vector<int>>& rows) {
  GreyBitmap image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) *image.At(x, y) = static_cast<uint8_t>(rows[y][x]);
  }
  return image;
}

std::vector<std::vector<int>> Values(const GreyBitmap& image) {
  std::vector<std::vector<int>> rows(image.height, std::vector<int>(image.width));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) rows[y][x] = *image.At(x, y);
  }
  return rows;
}

// The mask's alpha as a picture: '#' 255, '.' 0, '?' anything between.
std::vector<std::string> AlphaPicture(const TAlphaMask& mask) {
  std::vector<std::string> rows;
  for (int y = 0; y < mask.Height(); ++y) {
    std::string row;
    for (int x = 0; x < mask.Width(); ++x) {
      // Each pixel is four bytes, blue, green, red and alpha, so index 3 is alpha.
      const uint8_t a = mask.At(x, y)[3];
      row += a == 255 ? '#' : a == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::vector<int>> AlphaValues(const TAlphaMask& mask) {
  std::vector<std::vector<int>> rows(mask.Height(), std::vector<int>(mask.Width()));
  for (int y = 0; y < mask.Height(); ++y) {
    for (int x = 0; x < mask.Width(); ++x) rows[y][x] = mask.At(x, y)[3];
  }
  return rows;
}

// Weights are 16.16 fixed point and sum to exactly 65536, which is one whole; for radius 1 that is
// 26386 + 2 × 16004 + 2 × 3571. Radius 0 leaves a single weight of 65536, so blurring with it
// changes nothing.
TEST(BlurKernel, HalfWidthsAndFixedPointWeights) {
  const int halfWidths[] = {2, 5, 8, 11, 14, 18, 21, 24, 27};
  for (int radius = 1; radius <= 9; ++radius) {
    SCOPED_TRACE(radius);
    const BlurKernel kernel(radius);
    ASSERT_EQ(kernel.HalfWidth(), halfWidths[radius - 1]);
    uint32_t sum = 0;
    for (int k = -kernel.HalfWidth(); k <= kernel.HalfWidth(); ++k) {
      EXPECT_EQ(kernel.Weight(k), kernel.Weight(-k));
      EXPECT_GT(kernel.Weight(k), 0u);
      sum += kernel.Weight(k);
    }
    EXPECT_EQ(sum, 65536u);
  }
  const BlurKernel one(1);
  EXPECT_EQ(one.Weight(0), 26386u);
  EXPECT_EQ(one.Weight(1), 16004u);
  EXPECT_EQ(one.Weight(2), 3571u);
  const BlurKernel none(0);
  EXPECT_EQ(none.HalfWidth(), 0);
  EXPECT_EQ(none.Weight(0), 65536u);
}

// Because the weights sum to exactly 65536, a flat image keeps its value with no loss from
// truncation: v × 65536 / 65536 = v, at 255 and at 0 alike.
TEST(Blur, EqualValuesKeepTheirValueAtEveryRadius) {
  for (int value : {255, 254, 128, 1, 0}) {
    for (int radius = 1; radius <= 9; ++radius) {
      SCOPED_TRACE(std::to_string(value) + " radius " + std::to_string(radius));
      GreyBitmap image(7, 4, static_cast<uint8_t>(value));
      Blur(image, BlurKernel(radius));
      EXPECT_EQ(image.pixels, std::vector<uint8_t>(28, static_cast<uint8_t>(value)));
    }
  }
}

// All rows use radius 1, half width 2. At the end of a row, pixel 1 gets pixel 0 through offsets 1
// and 2: 255 × (16004 + 3571) / 65536 = 76.2, truncated to 76. Pixel 2 gets it through offset 2
// alone, giving 13.
TEST(Blur, LinesClampAtTheirEndsAndTruncate) {
  const struct {
    const char* name;
    std::vector<std::vector<int>> in, out;
  } cases[] = {
      // 255 * weight / 65536: 255 * 3571 = 13.9, 255 * 16004 = 62.3, 255 * 26386 = 102.7.
      {"impulse in a row", {{0, 0, 0, 0, 255, 0, 0, 0, 0}}, {{0, 0, 13, 62, 102, 62, 13, 0, 0}}},
      // Pixel 0 is read for offsets left of the row: 255 * (26386 + 16004 + 3571).
      {"end of a row", {{255, 0, 0, 0, 0, 0}}, {{178, 76, 13, 0, 0, 0}}},
      {"impulse in a column", {{0}, {255}, {0}, {0}}, {{62}, {102}, {62}, {13}}},
      // Rows first, truncated, then columns: the corner is 13 * 3571 / 65536.
      {"impulse in a square",
       {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 255, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
       {{0, 3, 5, 3, 0}, {3, 15, 24, 15, 3}, {5, 24, 41, 24, 5}, {3, 15, 24, 15, 3}, {0, 3, 5, 3, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GreyBitmap image = Grey(c.in);
    Blur(image, BlurKernel(1));
    EXPECT_EQ(Values(image), c.out);
  }
}

// The blur as the plain weighted sum, pixel by pixel: rows, then columns.
GreyBitmap PlainBlur(const GreyBitmap& in, const BlurKernel& kernel) {
  const int hw = kernel.HalfWidth();
  // One pass, along rows or along columns. Source indexes are clamped into the image, so a half
  // width larger than the image just rereads its edge pixels.
  auto pass = [&](const GreyBitmap& from, bool rows) {
    GreyBitmap to = from;
    for (int y = 0; y < from.height; ++y) {
      for (int x = 0; x < from.width; ++x) {
        uint64_t sum = 0;
        for (int k = -hw; k <= hw; ++k) {
          const int sx = rows ? std::clamp(x - k, 0, from.width - 1) : x;
          const int sy = rows ? y : std::clamp(y - k, 0, from.height - 1);
          // The sum is 64-bit, and each pass truncates by dividing by 65536. The reference
          // therefore truncates between the row and column passes, just as the expected values
          // above do.
          sum += uint64_t{kernel.Weight(k)} * *from.At(sx, sy);
        }
        *to.At(x, y) = static_cast<uint8_t>(sum / 65536);
      }
    }
    return to;
  };
  return pass(pass(in, true), false);
}

// Blur must match the reference pixel for pixel at every radius. The images are noise, stripes,
// runs, one column and one pixel, including half widths of up to 27 on images far narrower than
// that.
TEST(Blur, ShortcutsGiveThePlainWeightedSum) {
  // A fixed seed gives the same noise on every run; the noise lambdas draw from it while the image
  // is filled, once per pixel.
  std::mt19937 random(11);
  const struct {
    const char* name;
    int width, height;
    std::function<int(int x, int y)> value;
  } cases[] = {
      {"noise", 23, 17, [&](int, int) { return static_cast<int>(random() % 256); }},
      {"black and white noise", 31, 9, [&](int, int) { return random() % 3 == 0 ? 255 : 0; }},
      {"repeated rows and columns", 40, 30,
       [](int x, int y) { return (x / 7 + y / 5) % 3 == 0 ? 255 : (x / 7) % 2 ? 90 : 0; }},
      {"runs shorter and longer than the kernel", 64, 3, [](int x, int) { return x % 13 < 3 || x > 40 ? 255 : 0; }},
      {"one column", 1, 12, [](int, int y) { return y * 20; }},
      {"one pixel", 1, 1, [](int, int) { return 77; }},
  };
  for (const auto& c : cases) {
    GreyBitmap image(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) *image.At(x, y) = static_cast<uint8_t>(c.value(x, y));
    }
    for (int radius = 1; radius <= 9; ++radius) {
      SCOPED_TRACE(std::string(c.name) + ", radius " + std::to_string(radius));
      const BlurKernel kernel(radius);
      GreyBitmap blurred = image;
      Blur(blurred, kernel);
      EXPECT_EQ(Values(blurred), Values(PlainBlur(image, kernel)));
    }
  }
}

// Width is w + 2 × size + 1 plus the glyph column, which is glyph width + 4: 400 + 9 + 20 = 429.
// For sizes 3 and 4 the ring spans size to size + w + 1, and the hole is the control at (size,
// size); a glyph before shifts both right by the column. The glyph sits 2 pixels into its column
// and is centred by height, (39 − 16) div 2 = 11, or sits at 0 when it is as high as the glow or
// higher; it never grows the glow. A negative width counts as 0.
TEST(GlowGeometry, SizesPathsGlyphAndHole) {
  const struct {
    const char* name;
    int w, h, size, glyphWidth, glyphHeight;
    TGlyphPosition position;
    GlowGeometry expected;
  } cases[] = {
      {"400 x 30, defaults", 400, 30, 4, 0, 0, gpAfterControl, {409, 39, 0, 0, 0, {4, 4, 405, 35}, 4, 4, 400, 30}},
      {"odd size", 20, 10, 3, 0, 0, gpAfterControl, {27, 17, 0, 0, 0, {3, 3, 24, 14}, 3, 3, 20, 10}},
      {"size 0", 20, 10, 0, 0, 0, gpAfterControl, {21, 11, 0, 0, 0, {2, 2, 19, 9}, 0, 0, 20, 10}},
      {"glyph after", 400, 30, 4, 16, 16, gpAfterControl, {429, 39, 20, 411, 11, {4, 4, 405, 35}, 4, 4, 400, 30}},
      {"glyph before", 400, 30, 4, 16, 16, gpBeforeControl, {429, 39, 20, 2, 11, {24, 4, 425, 35}, 24, 4, 400, 30}},
      // Not square: centred by its height, (39 - 10) div 2.
      {"wide low glyph", 400, 30, 4, 30, 10, gpAfterControl, {443, 39, 34, 411, 14, {4, 4, 405, 35}, 4, 4, 400, 30}},
      {"glyph as high as the glow", 400, 30, 4, 8, 39, gpAfterControl, {421, 39, 12, 411, 0, {4, 4, 405, 35}, 4, 4, 400, 30}},
      {"glyph higher", 400, 30, 4, 8, 60, gpAfterControl, {421, 39, 12, 411, 0, {4, 4, 405, 35}, 4, 4, 400, 30}},
      {"no control left", -5, 0, 4, 0, 0, gpAfterControl, {9, 9, 0, 0, 0, {4, 4, 5, 5}, 4, 4, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MeasureGlow(c.w, c.h, c.size, c.glyphWidth, c.glyphHeight, c.position), c.expected);
  }
}

// Without blur, the alpha shows the drawn path as it is. The picture is (w + 2 × size + 1) by (h +
// 2 × size + 1), so 10 by 8 in the first case; pen 0 gives a filled shape instead of a ring.
TEST(RenderGlow, BlurZeroGivesASharpRing) {
  const struct {
    const char* name;
    int w, h, size, rounding;
    std::vector<std::string> alpha;
  } cases[] = {
      {"pen 2, square corners (round joins)", 5, 3, 2, 0,
       {"..........", "..........", "...####...", "..######..", "..######..", "...####...", "..........",
        ".........."}},
      {"pen 3, rounded", 8, 4, 3, 5,
       {"...............", "...............", "....#######....", "...#########...", "..###########..",
        "..###.....###..", "..###########..", "...#########...", "....#######....", "...............",
        "..............."}},
      {"pen 4, rounded", 10, 4, 4, 5,
       {"...................", "...................", "......#######......", "....###########....",
        "...#############...", "...#############...", "..####.......####..", "...#############...",
        "...#############...", "....###########....", "......#######......", "...................",
        "..................."}},
      {"pen 0 fills", 8, 5, 0, 0, {".........", ".........", "..#####..", "..#####..", ".........", "........."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields not set here keep GlowStyle's defaults.
    GlowStyle style;
    style.size = c.size;
    style.rounding = c.rounding;
    style.blur = 0;
    EXPECT_EQ(AlphaPicture(RenderGlow(c.w, c.h, style)), c.alpha);
  }
}

TEST(RenderGlow, BlurredRingAndStyle) {
  GlowStyle style;
  style.size = 2;
  style.rounding = 0;
  style.blur = 1;
  style.color = 0x00FF00;
  style.opacity = 230;
  // A 4 by 2 control with size 2 gives a 9 by 7 mask, with its peak alpha, 213, at the centre (4,
  // 3).
  const TAlphaMask mask = RenderGlow(4, 2, style);
  EXPECT_EQ(AlphaValues(mask), (std::vector<std::vector<int>>{
                                   {0, 0, 4, 9, 12, 9, 4, 0, 0},
                                   {0, 7, 28, 56, 69, 56, 28, 7, 0},
                                   {3, 24, 78, 140, 166, 140, 78, 24, 3},
                                   {5, 36, 108, 183, 213, 183, 108, 36, 5},
                                   {3, 24, 78, 140, 166, 140, 78, 24, 3},
                                   {0, 7, 28, 56, 69, 56, 28, 7, 0},
                                   {0, 0, 4, 9, 12, 9, 4, 0, 0},
                               }));
  // The opacity travels with the mask as its own value.
  EXPECT_EQ(mask.Opacity(), 230);
  // Lime premultiplied: blue 0, green = alpha, red 0.
  const uint8_t* centre = mask.At(4, 3);
  EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2], centre[3]}), (std::vector<int>{0, 213, 0, 213}));
}

// Premultiply rounds v × a / 255 to the nearest integer: 1 × 128 / 255 = 0.502 gives 1, 1 × 127 /
// 255 = 0.498 gives 0, and 100 × 100 / 255 = 39.2 gives 39. No pair falls exactly on a half, since
// that would need v × a = 127.5 + 255k, so the direction of rounding at ties never matters.
TEST(AlphaMask, PremultipliesRoundingToNearest) {
  const struct {
    int value, alpha, expected;
  } cases[] = {
      {255, 255, 255}, {255, 0, 0},    {0, 255, 0},    {255, 128, 128}, {1, 128, 1},  // 0.502
      {1, 127, 0},                                                                   // 0.498
      {2, 64, 1},      {2, 63, 0},     {100, 100, 39}, {200, 191, 150},  // 149.8
      {254, 1, 1},     {127, 1, 0},    {128, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " x " + std::to_string(c.alpha));
    EXPECT_EQ(Premultiply(static_cast<uint8_t>(c.value), static_cast<uint8_t>(c.alpha)), c.expected);
  }
  // Every pair against value * alpha / 255 rounded: floor((2 v a + 255) / 510).
  int wrong = 0;
  for (int v = 0; v < 256; ++v) {
    for (int a = 0; a < 256; ++a) {
      // A mismatch adds the bool as 1.
      wrong += Premultiply(static_cast<uint8_t>(v), static_cast<uint8_t>(a)) != (2 * v * a + 255) / 510;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The colour is laid out with red in the low byte, while picture pixels are stored blue, green,
// red, so both fills describe the same colour. Alphas 0 to 255 must then give identical pixels,
// and a new mask's opacity is 255.
TEST(AlphaMask, OneColourAndAColourPictureCombineAlike) {
  GreyBitmap shape(256, 1);
  for (int a = 0; a < 256; ++a) *shape.At(a, 0) = static_cast<uint8_t>(a);
  const uint32_t color = 0xFDD397;  // red 0x97, green 0xD3, blue 0xFD
  Bitmap24 picture(256, 1);
  for (int x = 0; x < 256; ++x) {
    picture.At(x, 0)[0] = 0xFD;
    picture.At(x, 0)[1] = 0xD3;
    picture.At(x, 0)[2] = 0x97;
  }
  TAlphaMask fromColor(256, 1), fromPicture(256, 1);
  fromColor.Combine(shape, color);
  fromPicture.Combine(shape, picture);
  EXPECT_EQ(fromColor.Pixels(), fromPicture.Pixels());
  const uint8_t* half = fromColor.At(128, 0);
  EXPECT_EQ((std::vector<int>{half[0], half[1], half[2], half[3]}),
            (std::vector<int>{Premultiply(0xFD, 128), Premultiply(0xD3, 128), Premultiply(0x97, 128), 128}));
  EXPECT_EQ(TAlphaMask(3, 3).Opacity(), 255);
}

// Glyph bytes are blue, green, red. Every pixel of the transparent colour is cleared to all zeros,
// the ring under it included, and black gives no silhouette either. Other colours are copied
// opaque, and this holds for both glyph positions.
TEST(RenderGlow, GlyphSilhouetteAndColours) {
  // 3 x 2, bottom-left (grey) is the transparent colour.
  const uint8_t grey[3] = {9, 9, 9}, red[3] = {0, 0, 255}, black[3] = {0, 0, 0}, white[3] = {255, 255, 255},
                blue[3] = {255, 0, 0};
  const uint8_t* pixels[2][3] = {{red, grey, blue}, {grey, black, white}};
  Bitmap24 glyph(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) std::copy(pixels[y][x], pixels[y][x] + 3, glyph.At(x, y));
  }
  GlowStyle style;
  style.size = 2;
  style.blur = 1;
  style.color = 0x00FF00;
  for (TGlyphPosition position : {gpAfterControl, gpBeforeControl}) {
    SCOPED_TRACE(position);
    style.glyphPosition = position;
    const TAlphaMask mask = RenderGlow(6, 3, style, glyph);
    // Measured the same way as the render: the glow is 3 + 2 × 2 + 1 = 8 high, and the glyph sits
    // at glyphLeft, glyphTop within it.
    const GlowGeometry g = MeasureGlow(6, 3, 2, 3, 2, position);
    ASSERT_EQ(mask.Width(), g.width);
    ASSERT_EQ(g.glyphTop, 3);  // (8 - 2) div 2
    const struct {
      int x, y;
      std::vector<int> bgra;
    } expected[] = {
        {0, 0, {0, 0, 255, 255}},    // red, opaque
        {1, 0, {0, 0, 0, 0}},        // transparent colour: cut out of the blurred ring as well
        {2, 0, {255, 0, 0, 255}},    // blue
        {0, 1, {0, 0, 0, 0}},        // transparent
        {1, 1, {0, 0, 0, 0}},        // black: no silhouette
        {2, 1, {255, 255, 255, 255}} // white
    };
    for (const auto& e : expected) {
      const uint8_t* p = mask.At(g.glyphLeft + e.x, g.glyphTop + e.y);
      EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), e.bgra) << e.x << "," << e.y;
    }
  }
}

}  // namespace
}  // namespace kwz::formaids
