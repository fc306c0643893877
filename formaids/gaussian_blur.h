#pragma once
// The separable Gaussian blur that softens the focus glow's ring. Portable.

#include <cstdint>
#include <vector>

#include "formaids/pixel_bitmap.h"

namespace kwz::formaids {

// The blur's weights for one radius. Built as single-precision weights for
// the offsets -100 to 100, weight(j) = exp(-(j / r)^2 / 2), normalised to sum
// 1; then cut: from half-width 100 and a running sum of 0, while the sum is
// below 1/510 (half a step of an 8-bit channel) and the half-width above 1,
// twice the weight at the half-width is added and the half-width lowered by
// one; the weights kept are normalised again.
//
// The kept weights are then held in fixed point, in units of 1/65536, each
// rounded to nearest and the centre taking what the rounding left over, so
// that they sum to exactly one: a line of equal values keeps its value (a
// channel sum of 255 stays 255), which single-precision weights summing to
// 0.99999994 would not give once the result is truncated.
class BlurKernel {
 public:
  static constexpr int kMaxHalfWidth = 100;
  static constexpr int kFractionBits = 16;
  static constexpr uint32_t kOne = 1u << kFractionBits;

  // A radius of 0 or less gives the kernel that changes nothing.
  explicit BlurKernel(int radius);

  int HalfWidth() const { return halfWidth_; }
  // The weight of offset (-HalfWidth() to HalfWidth()) in units of 1/65536.
  uint32_t Weight(int offset) const { return weights_[static_cast<size_t>(offset + halfWidth_)]; }

 private:
  int halfWidth_ = 0;
  std::vector<uint32_t> weights_;
};

// Blurs the picture in place: first every row, then every column. Output j
// of a line is the sum over k of weight(k) times input j - k, indexes outside
// the line taken from its first or last pixel, truncated toward zero; each
// line is read whole before it is written.
void Blur(GreyBitmap& image, const BlurKernel& kernel);

}  // namespace kwz::formaids
