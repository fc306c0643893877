/*
 * Converts decoded RGBA pictures to premultiplied BGRA and computes gradient colours by rounded
 * linear interpolation.
 */
#include "widgets/image.h"

namespace kwz::widgets {
namespace {

// Rounded division by 255. For example, 255 at alpha 128 gives (32640 + 127) / 255 = 128.
uint8_t Premultiply(uint8_t value, uint8_t alpha) { return static_cast<uint8_t>((value * alpha + 127) / 255); }

uint8_t Lerp(uint8_t from, uint8_t to, int step, int steps) {
  // Adding half the step count, with the sign of the difference, rounds to nearest. Example: 255
  // to 192 over 4 steps at step 1 gives (-63 - 2) / 4 = -16, so the result is 239.
  return static_cast<uint8_t>(from + ((to - from) * step + (to >= from ? steps / 2 : -(steps / 2))) / steps);
}

}  // namespace

std::vector<uint8_t> ToPremultipliedBgra(const Image& image) {
  std::vector<uint8_t> out(image.rgba.size());
  // A trailing partial pixel is skipped and left zero.
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const uint8_t a = image.rgba[i + 3];
    out[i] = Premultiply(image.rgba[i + 2], a);
    out[i + 1] = Premultiply(image.rgba[i + 1], a);
    out[i + 2] = Premultiply(image.rgba[i], a);
    out[i + 3] = a;
  }
  return out;
}

Rgb GradientColor(Rgb top, Rgb bottom, int row, int rows) {
  // Rows outside the range clamp to the end colours, and a gradient of one row is just top.
  if (rows <= 1 || row <= 0) return top;
  if (row >= rows - 1) return bottom;
  const int steps = rows - 1;
  return {Lerp(top.r, bottom.r, row, steps), Lerp(top.g, bottom.g, row, steps), Lerp(top.b, bottom.b, row, steps)};
}

}  // namespace kwz::widgets
