#include "taxagency/engine/progress_meter.h"

#include <algorithm>

#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

// The last value before the end: reading the input through is not yet
// success (the key signs, the trust is checked, the output is committed).
constexpr int kLastBeforeEnd = 99;

}  // namespace

bool CancelRequested(const OperationContext& context) { return context.cancel && context.cancel(); }

ProgressMeter::ProgressMeter(const OperationContext& context, uint64_t total) : context_(context), total_(total) {
  Tell(0);
  StopIfCancelled();
}

void ProgressMeter::Advance(uint64_t bytes) {
  done_ += bytes;
  if (total_ > 0) {
    // done_ * 100 would overflow only past 184 petabytes.
    Tell(static_cast<int>(std::min<uint64_t>(done_ * 100 / total_, kLastBeforeEnd)));
  }
  StopIfCancelled();
}

void ProgressMeter::StopIfCancelled() const {
  if (CancelRequested(context_)) throw EngineError(Status::kCancelled);
}

void ProgressMeter::Finish() { Tell(100); }

void ProgressMeter::Tell(int percent) {
  if (percent <= told_) return;
  told_ = percent;
  if (context_.progress) context_.progress(percent);
}

}  // namespace kwz::taxagency
