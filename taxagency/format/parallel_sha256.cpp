#include "taxagency/format/parallel_sha256.h"

#include <algorithm>

namespace kwz::taxagency {
namespace {
// Below this a hand-over to the helper costs more than it saves.
constexpr size_t kHandOverSize = 64 << 10;
}  // namespace

ParallelSha256::ParallelSha256(size_t queueDepth) : depth_(std::clamp<size_t>(queueDepth, 1, kMostQueued)) {}

ParallelSha256::~ParallelSha256() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ParallelSha256::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return queued_ > 0 || stop_; });
    if (stop_) return;
    // The piece stays queued while it is hashed, so that it is waited for.
    const ByteView piece = queue_[first_];
    lock.unlock();
    sha_.Update(piece);
    lock.lock();
    first_ = (first_ + 1) % kMostQueued;
    --queued_;
    changed_.notify_all();
  }
}

void ParallelSha256::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queued_ == 0; });
}

void ParallelSha256::WaitIfWithin(ByteView range) {
  std::unique_lock lock(mutex_);
  const auto inside = [&] {
    for (size_t i = 0; i < queued_; ++i) {
      const ByteView& piece = queue_[(first_ + i) % kMostQueued];
      if (piece.data() >= range.data() && piece.data() < range.data() + range.size()) return true;
    }
    return false;
  };
  changed_.wait(lock, [&] { return !inside(); });
}

void ParallelSha256::Update(ByteView piece) {
  if (piece.size() < kHandOverSize) {
    Wait();
    sha_.Update(piece);
    return;
  }
  // The helper starts with the first large piece: a thread costs more than
  // hashing a small file (several milliseconds under Wine).
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_ < depth_; });
    queue_[(first_ + queued_) % kMostQueued] = piece;
    ++queued_;
  }
  changed_.notify_all();
}

Sha256Digest ParallelSha256::Final() {
  Wait();
  return sha_.Final();
}

}  // namespace kwz::taxagency
