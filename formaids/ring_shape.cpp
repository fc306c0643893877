#include "formaids/ring_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kwz::formaids {
namespace {

// Signed distance from a point to a rounded box's outline: negative inside.
struct RoundedBox {
  double centreX, centreY, halfWidth, halfHeight, radius;

  double Distance(double x, double y) const {
    const double qx = std::abs(x - centreX) - halfWidth + radius;
    const double qy = std::abs(y - centreY) - halfHeight + radius;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    const double outside = std::sqrt(ox * ox + oy * oy);
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
  }
};

// The pixels [first, last] of row y whose centres lie at a distance of at
// most limit: an interval, as the box is convex, and symmetric about the
// box's centre. Empty when first > last.
struct Span {
  int first = 1;
  int last = 0;
  bool empty() const { return first > last; }
};

Span SpanWithin(const RoundedBox& box, int y, double limit, int mirror) {
  const double centre = y + 0.5;
  if (box.Distance(box.centreX, centre) > limit) return {};
  // The span's left end is no further left than the box's edge less limit.
  for (int x = std::max(0, static_cast<int>(std::floor(box.centreX - box.halfWidth - limit)) - 1); 2 * x <= mirror;
       ++x) {
    if (box.Distance(x + 0.5, centre) <= limit) return {x, mirror - x};
  }
  return {};
}

void Fill(uint8_t* row, int width, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, width - 1);
  if (first <= last) std::memset(row + first, 255, static_cast<size_t>(last - first + 1));
}

}  // namespace

void DrawRing(GreyBitmap& shape, const RingPath& path, int penWidth, int cornerDiameter) {
  if (path.right < path.left + 1 || path.bottom < path.top + 1 || shape.empty()) return;
  RoundedBox box;
  box.centreX = (path.left + path.right) / 2.0;
  box.centreY = (path.top + path.bottom) / 2.0;
  box.halfWidth = (path.right - path.left - 1) / 2.0;
  box.halfHeight = (path.bottom - path.top - 1) / 2.0;
  box.radius = std::clamp(cornerDiameter / 2.0, 0.0, std::min(box.halfWidth, box.halfHeight));

  // Ring pixels lie in (-penWidth / 2, penWidth / 2]; with penWidth 0, at
  // most half a pixel out.
  const double outer = penWidth > 0 ? penWidth / 2.0 : 0.5;
  const double inner = penWidth > 0 ? -penWidth / 2.0 : -std::numeric_limits<double>::infinity();
  const int mirror = path.left + path.right - 1;  // pixel x mirrors pixel mirror - x
  for (int y = 0; y < shape.height; ++y) {
    const Span outside = SpanWithin(box, y, outer, mirror);
    if (outside.empty()) continue;
    uint8_t* row = shape.Row(y);
    const Span hole = penWidth > 0 ? SpanWithin(box, y, inner, mirror) : Span{};
    if (hole.empty()) {
      Fill(row, shape.width, outside.first, outside.last);
    } else {
      Fill(row, shape.width, outside.first, hole.first - 1);
      Fill(row, shape.width, hole.last + 1, outside.last);
    }
  }
}

}  // namespace kwz::formaids
