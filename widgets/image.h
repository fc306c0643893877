#pragma once
// A decoded picture: 8-bit red, green, blue and alpha per pixel, rows top to
// bottom. Portable; the Windows side turns it into bitmaps.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwz::widgets {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  bool empty() const { return width == 0 || height == 0; }
};

// Rows top to bottom, each pixel blue, green, red, alpha with the colour
// premultiplied by alpha (rounded to nearest): the layout 32-bit Windows
// bitmaps with per-pixel alpha expect.
std::vector<uint8_t> ToPremultipliedBgra(const Image& image);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Colour of row `row` of a vertical gradient `rows` high running from top to
// bottom (top at row 0, bottom at row rows - 1).
Rgb GradientColor(Rgb top, Rgb bottom, int row, int rows);

}  // namespace kwz::widgets
