#pragma once
// TAlphaMask: the glow as the system takes it for a window with per-pixel
// transparency. Portable.

#include <cstdint>
#include <vector>

#include "formaids/pixel_bitmap.h"

namespace kwz::formaids {

// value * alpha / 255 rounded to nearest (never a half: 255 is odd).
uint8_t Premultiply(uint8_t value, uint8_t alpha);

// A 32-bit picture, rows top to bottom, each pixel blue, green, red and
// alpha with the colour premultiplied by alpha; and the opacity of the whole.
class TAlphaMask {
 public:
  TAlphaMask() = default;
  TAlphaMask(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t Opacity() const { return opacity_; }
  void SetOpacity(uint8_t opacity) { opacity_ = opacity; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  const uint8_t* At(int x, int y) const { return pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }

  // Every pixel from the shape's value a and the colour picture's pixel:
  // alpha = a, colour = the colour's value premultiplied by a. Both pictures
  // have the mask's size.
  void Combine(const GreyBitmap& shape, const Bitmap24& color);
  // The same with one colour for every pixel (red in the low byte).
  void Combine(const GreyBitmap& shape, uint32_t color);

 private:
  int width_ = 0;
  int height_ = 0;
  uint8_t opacity_ = 255;
  std::vector<uint8_t> pixels_;
};

}  // namespace kwz::formaids
