#pragma once
// The progress of one operation as its caller hears of it (see
// OperationContext): the share of the input's bytes gone through, in whole
// percent, each value told once and 100 kept for the end; and the caller's
// request to stop, raised where the operation can stop cleanly.

#include <cstdint>

#include "taxagency/engine/operations.h"

namespace kwz::taxagency {

class ProgressMeter {
 public:
  // Tells 0, then throws EngineError(kCancelled) when the caller has already
  // asked to stop. `total` is the size of the input; the context must
  // outlive the meter.
  ProgressMeter(const OperationContext& context, uint64_t total);

  // Counts `bytes` more of the input as gone through and tells the new
  // percentage (at most 99) when it changed; then throws
  // EngineError(kCancelled) when the caller has asked to stop.
  void Advance(uint64_t bytes);
  // Throws EngineError(kCancelled) when the caller has asked to stop.
  void StopIfCancelled() const;
  // The operation has succeeded: tells 100.
  void Finish();

 private:
  void Tell(int percent);

  const OperationContext& context_;
  uint64_t total_;
  uint64_t done_ = 0;
  int told_ = -1;
};

// True when the caller of `context` has asked the operation to stop.
bool CancelRequested(const OperationContext& context);

}  // namespace kwz::taxagency
