#pragma once
// The time an operation may still spend waiting for the network, shared by
// all its downloads, so that the total wait has a bound however many
// addresses the certificates name. An operation that its caller cancels
// has no time left.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

namespace kwz::taxagency {

class NetworkDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  // `cancelled` (may be empty) tells whether the operation's caller has
  // asked it to stop.
  explicit NetworkDeadline(std::chrono::milliseconds budget, std::function<bool()> cancelled = {})
      : end_(Clock::now() + budget), cancelled_(std::move(cancelled)) {}

  // Milliseconds left, at most `cap`; 0 once the time is up or the
  // operation has been cancelled.
  uint32_t RemainingMs(std::chrono::milliseconds cap) const {
    if (cancelled_ && cancelled_()) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now());
    return static_cast<uint32_t>(std::clamp<int64_t>(std::min(left, cap).count(), 0, UINT32_MAX));
  }

 private:
  Clock::time_point end_;
  std::function<bool()> cancelled_;
};

}  // namespace kwz::taxagency
