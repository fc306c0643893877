#include "formaids/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace kwz::formaids {
namespace {

constexpr double kGranularity = 1.0 / 510;  // half of 1/255

// Sums are integers in units of 1/65536 and the weights sum to exactly one,
// so no sum exceeds 255 in fixed point, and every shortcut below gives
// exactly what adding the weighted pixels one by one gives.

// Sum of the weights from offset -hw up to t: 0 left of the kernel, one
// right of it.
class CumulativeWeights {
 public:
  explicit CumulativeWeights(const BlurKernel& kernel) : hw_(kernel.HalfWidth()), sums_(2 * hw_ + 2) {
    for (int k = -hw_; k <= hw_; ++k) sums_[k + hw_ + 1] = sums_[k + hw_] + kernel.Weight(k);
  }
  uint32_t UpTo(int t) const { return sums_[static_cast<size_t>(std::clamp(t, -hw_ - 1, hw_) + hw_ + 1)]; }

 private:
  int hw_;
  std::vector<uint32_t> sums_;
};

// The end of the run of equal values that starts at start, read eight
// bytes at a time.
int RunEnd(const uint8_t* in, int start, int n) {
  static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest");
  const uint64_t pattern = in[start] * 0x0101010101010101ull;
  int end = start + 1;
  for (; end + 8 <= n; end += 8) {
    uint64_t word;
    std::memcpy(&word, in + end, 8);
    if (const uint64_t differ = word ^ pattern) return end + std::countr_zero(differ) / 8;
  }
  while (end < n && in[end] == in[start]) ++end;
  return end;
}

// Adds v * (UpTo(x - a) - UpTo(x - e)) to sums[x] for x from lo to hi.
void AddRun(uint32_t* __restrict sums, int lo, int hi, uint32_t v, int a, int e, const CumulativeWeights& cumulative) {
  for (int x = lo; x <= hi; ++x) sums[x] += v * (cumulative.UpTo(x - a) - cumulative.UpTo(x - e));
}

// A row: output x = sum over k of weight(k) * input x - k, the ends
// repeated. Input x - k lies in a run [a, e) of value v for the offsets
// x - e < k <= x - a, so each run adds v times a difference of cumulative
// weights; the first and last runs reach past the ends. The ring's rows are
// a few runs of white on black, so this costs little.
void BlurRow(const uint8_t* __restrict in, uint8_t* __restrict out, int n, const CumulativeWeights& cumulative, int hw,
             std::vector<uint32_t>& buffer) {
  buffer.assign(static_cast<size_t>(n), 0u);
  uint32_t* __restrict sums = buffer.data();
  for (int start = 0; start < n;) {
    const uint8_t v = in[start];
    const int end = RunEnd(in, start, n);
    if (v != 0) {
      const int a = start == 0 ? -hw - 1 : start, e = end == n ? n + hw + 1 : end;
      const int lo = std::max(0, a - hw), hi = std::min(n - 1, e + hw - 1);
      // Inside [a + hw, e - hw - 1] the whole kernel lies in the run.
      const int fullLo = std::max(lo, a + hw), fullHi = std::min(hi, e - hw - 1);
      if (fullLo <= fullHi) {
        AddRun(sums, lo, fullLo - 1, v, a, e, cumulative);
        for (int x = fullLo; x <= fullHi; ++x) sums[x] += v * BlurKernel::kOne;
        AddRun(sums, fullHi + 1, hi, v, a, e, cumulative);
      } else {
        AddRun(sums, lo, hi, v, a, e, cumulative);
      }
    }
    start = end;
  }
  for (int x = 0; x < n; ++x) out[x] = static_cast<uint8_t>(sums[x] >> BlurKernel::kFractionBits);
}

// Every row; a row equal to the one before gives the same output.
void BlurRows(GreyBitmap& image, const BlurKernel& kernel) {
  const CumulativeWeights cumulative(kernel);
  const int width = image.width;
  std::vector<uint8_t> input(static_cast<size_t>(width));
  std::vector<uint32_t> buffer;
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = image.Row(y);
    if (y > 0 && std::equal(row, row + width, input.begin())) {
      std::copy(image.Row(y - 1), image.Row(y - 1) + width, row);
      continue;
    }
    std::copy(row, row + width, input.begin());
    BlurRow(input.data(), row, width, cumulative, kernel.HalfWidth(), buffer);
  }
}

// Sets starts[x] where row[x] differs from row[x - 1].
void MarkChanges(const uint8_t* __restrict row, uint8_t* __restrict starts, int width) {
  for (int x = 1; x < width; ++x) starts[x] |= row[x] != row[x - 1];
}

// Every column. Equal neighbouring columns give equal outputs, so each run of
// equal columns is taken once: the runs side by side make a narrow picture,
// with hw copies of its first and last rows above and below it, so that the
// input rows of every output row, y - hw to y + hw, lie one after another.
// Each weight then adds a whole shifted picture at once; the outputs are
// spread back over the runs.
void BlurColumns(GreyBitmap& image, const BlurKernel& kernel) {
  const int width = image.width, height = image.height, hw = kernel.HalfWidth();
  std::vector<uint8_t> starts(static_cast<size_t>(width), 0);
  starts[0] = 1;
  for (int y = 0; y < height; ++y) MarkChanges(image.Row(y), starts.data(), width);
  std::vector<int> first;  // the first column of each run, then the width
  for (int x = 0; x < width; ++x) {
    if (starts[static_cast<size_t>(x)]) first.push_back(x);
  }
  const size_t runs = first.size();
  first.push_back(width);

  std::vector<uint8_t> narrow(runs * static_cast<size_t>(height + 2 * hw));
  for (int y = -hw; y < height + hw; ++y) {
    const uint8_t* row = image.Row(std::clamp(y, 0, height - 1));
    uint8_t* to = narrow.data() + static_cast<size_t>(y + hw) * runs;
    for (size_t i = 0; i < runs; ++i) to[i] = row[first[i]];
  }
  const size_t count = runs * static_cast<size_t>(height);
  std::vector<uint32_t> buffer(count, 0u);
  uint32_t* __restrict sums = buffer.data();
  for (int k = -hw; k <= hw; ++k) {
    const uint32_t weight = kernel.Weight(k);
    const uint8_t* __restrict source = narrow.data() + static_cast<size_t>(hw - k) * runs;  // input rows y - k
    for (size_t j = 0; j < count; ++j) sums[j] += weight * source[j];
  }

  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.Row(y);
    const uint32_t* values = sums + static_cast<size_t>(y) * runs;
    for (size_t i = 0; i < runs; ++i) {
      const auto value = static_cast<uint8_t>(values[i] >> BlurKernel::kFractionBits);
      const int from = first[i], to = first[i + 1];
      if (to - from == 1) {
        row[from] = value;
      } else {
        std::memset(row + from, value, static_cast<size_t>(to - from));
      }
    }
  }
}

}  // namespace

BlurKernel::BlurKernel(int radius) {
  if (radius <= 0) {
    weights_ = {kOne};
    return;
  }
  std::array<float, 2 * kMaxHalfWidth + 1> weights{};
  double total = 0;
  for (int j = -kMaxHalfWidth; j <= kMaxHalfWidth; ++j) {
    const double t = static_cast<double>(j) / radius;
    const float weight = static_cast<float>(std::exp(-t * t / 2));
    weights[static_cast<size_t>(j + kMaxHalfWidth)] = weight;
    total += weight;
  }
  for (float& weight : weights) weight = static_cast<float>(weight / total);
  auto at = [&](int offset) { return weights[static_cast<size_t>(offset + kMaxHalfWidth)]; };

  halfWidth_ = kMaxHalfWidth;
  double dropped = 0;
  while (dropped < kGranularity && halfWidth_ > 1) {
    dropped += 2.0 * at(halfWidth_);
    --halfWidth_;
  }

  double kept = 0;
  for (int j = -halfWidth_; j <= halfWidth_; ++j) kept += at(j);
  weights_.resize(static_cast<size_t>(2 * halfWidth_ + 1));
  uint32_t sum = 0;
  for (int j = -halfWidth_; j <= halfWidth_; ++j) {
    const float normalised = static_cast<float>(at(j) / kept);
    const auto fixed = static_cast<uint32_t>(std::lround(static_cast<double>(normalised) * kOne));
    weights_[static_cast<size_t>(j + halfWidth_)] = fixed;
    sum += fixed;
  }
  weights_[static_cast<size_t>(halfWidth_)] += kOne - sum;  // wraps correctly when sum > kOne
}

void Blur(GreyBitmap& image, const BlurKernel& kernel) {
  if (image.empty()) return;
  BlurRows(image, kernel);
  BlurColumns(image, kernel);
}

}  // namespace kwz::formaids
