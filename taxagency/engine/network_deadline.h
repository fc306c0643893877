#pragma once
// The time an operation may still spend waiting for the network, shared by
// all its downloads, so that the total wait has a bound however many
// addresses the certificates name.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kwz::taxagency {

class NetworkDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  explicit NetworkDeadline(std::chrono::milliseconds budget) : end_(Clock::now() + budget) {}

  // Milliseconds left, at most `cap`; 0 once the time is up.
  uint32_t RemainingMs(std::chrono::milliseconds cap) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return static_cast<uint32_t>(std::clamp<int64_t>(std::min(left, cap).count(), 0, UINT32_MAX));
  }

 private:
  Clock::time_point end_;
};

}  // namespace kwz::taxagency
