/*
 * Fills the glow's BGRA pixels, with colour premultiplied by alpha, from an 8-bit shape. One
 * version takes a colour picture pixel by pixel; the other takes one colour and looks pixels up in
 * a 256-entry table built per call.
 */
#include "formaids/alpha_mask.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kwz::formaids {

namespace {

// out's pixel i = pixelOf[alpha i], pixelOf[0] being zero: eight
// transparent pixels in a row (much of the glow is transparent) are cleared
// at once. The pointers never overlap.
void CopyLookedUp(const uint8_t* __restrict alpha, uint8_t* __restrict out, size_t count,
                  const uint32_t* __restrict pixelOf) {
  size_t i = 0;
  // Eight alpha bytes are read as one 64-bit word, which is zero only when all eight are zero; the
  // 32 bytes cleared are those eight pixels.
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, alpha + i, 8);
    if (eight == 0) {
      std::memset(out + 4 * i, 0, 32);
      continue;
    }
    for (size_t j = i; j < i + 8; ++j) std::memcpy(out + 4 * j, &pixelOf[alpha[j]], 4);
  }
  // The last count % 8 pixels are looked up one by one.
  for (; i < count; ++i) std::memcpy(out + 4 * i, &pixelOf[alpha[i]], 4);
}

}  // namespace

uint8_t Premultiply(uint8_t value, uint8_t alpha) {
  // This divides by 255 with rounding and no division: t = v * a + 128, then (t + t / 256) / 256.
  // For 255 * 255, t = 65153 and (65153 + 254) >> 8 = 255.
  const unsigned t = value * alpha + 128u;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// Negative sizes become 0, and the pixel buffer starts as all zero bytes, which is fully
// transparent.
TAlphaMask::TAlphaMask(int width, int height)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {}

void TAlphaMask::Combine(const GreyBitmap& shape, const Bitmap24& color) {
  // The smallest of the three pixel counts is used, so mismatched pictures are never read past
  // their end; any mask pixels beyond that count keep their old values.
  const size_t count = std::min({shape.pixels.size(), color.pixels.size() / 3, pixels_.size() / 4});
  for (size_t i = 0; i < count; ++i) {
    const uint8_t a = shape.pixels[i];
    const uint8_t* bgr = color.pixels.data() + 3 * i;
    uint8_t* out = pixels_.data() + 4 * i;
    out[0] = Premultiply(bgr[0], a);
    out[1] = Premultiply(bgr[1], a);
    out[2] = Premultiply(bgr[2], a);
    out[3] = a;
  }
}

void TAlphaMask::Combine(const GreyBitmap& shape, uint32_t color) {
  // Red is in the low byte, but pixels are stored blue, green, red, which is why the bytes are
  // reordered below.
  const auto red = static_cast<uint8_t>(color), green = static_cast<uint8_t>(color >> 8),
             blue = static_cast<uint8_t>(color >> 16);
  // One premultiplied pixel per alpha value, looked up.
  std::array<uint32_t, 256> pixelOf{};
  for (int a = 0; a < 256; ++a) {
    const uint8_t alpha = static_cast<uint8_t>(a);
    const uint8_t bgra[4] = {Premultiply(blue, alpha), Premultiply(green, alpha), Premultiply(red, alpha), alpha};
    std::memcpy(&pixelOf[static_cast<size_t>(a)], bgra, 4);
  }
  const size_t count = std::min(shape.pixels.size(), pixels_.size() / 4);
  CopyLookedUp(shape.pixels.data(), pixels_.data(), count, pixelOf.data());
}

}  // namespace kwz::formaids
