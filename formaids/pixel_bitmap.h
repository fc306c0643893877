#pragma once
// The pictures the focus glow is made of: device-independent bitmaps held in
// memory, rows top to bottom, no padding between rows. Portable.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kwz::formaids {

// Channels bytes a pixel: 3 for a 24-bit picture (blue, green, red), 1 for a
// grey one whose three channels are equal and kept once.
template <int Channels>
struct PixelBitmap {
  static constexpr int kChannels = Channels;

  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * Channels bytes

  PixelBitmap() = default;
  // A bitmap of the size with every byte set to fill (black by default).
  PixelBitmap(int w, int h, uint8_t fill = 0)
      : width(w < 0 ? 0 : w), height(h < 0 ? 0 : h),
        pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * Channels, fill) {}

  bool empty() const { return width == 0 || height == 0; }
  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * Channels; }
  const uint8_t* Row(int y) const {
    return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * Channels;
  }
  uint8_t* At(int x, int y) { return Row(y) + static_cast<size_t>(x) * Channels; }
  const uint8_t* At(int x, int y) const { return Row(y) + static_cast<size_t>(x) * Channels; }
};

using Bitmap24 = PixelBitmap<3>;
using GreyBitmap = PixelBitmap<1>;

}  // namespace kwz::formaids
