#include "taxagency/format/parallel_sha256.h"

#include <algorithm>
#include <chrono>

namespace kwz::taxagency {
namespace {
// Below this a hand-over to the helper costs more than it saves.
constexpr size_t kHandOverSize = 64 << 10;
// How long a side spins before it sleeps: longer than a piece of the usual
// size takes to hash or to decode and write.
constexpr std::chrono::microseconds kSpin{1500};
}  // namespace

ParallelSha256::ParallelSha256(size_t queueDepth) : depth_(std::clamp<size_t>(queueDepth, 1, kMostQueued)) {}

ParallelSha256::~ParallelSha256() {
  if (!thread_.joinable()) return;
  stop_ = true;
  {
    const std::lock_guard lock(mutex_);
  }
  changed_.notify_all();
  thread_.join();
}

template <typename Ready>
void ParallelSha256::Await(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (!ready()) {
    if (std::chrono::steady_clock::now() < until) {
      std::this_thread::yield();
      continue;
    }
    // Counted as sleeping before the last look: a side that changes the
    // state after that look sees the count and wakes this one.
    std::unique_lock lock(mutex_);
    ++sleepers_;
    changed_.wait(lock, ready);
    --sleepers_;
    return;
  }
}

void ParallelSha256::Tell() {
  if (sleepers_ == 0) return;
  {
    // A sleeper between its last look and its sleep holds the lock: taking
    // it here waits for the sleep, which the notification then ends.
    const std::lock_guard lock(mutex_);
  }
  changed_.notify_all();
}

void ParallelSha256::Run() {
  for (;;) {
    Await([this] { return hashed_ < handedOver_ || stop_; });
    if (stop_) return;
    const size_t next = hashed_;
    sha_.Update(queue_[next % kMostQueued]);
    hashed_ = next + 1;
    Tell();
  }
}

void ParallelSha256::Wait() {
  Await([this] { return hashed_ == handedOver_; });
}

void ParallelSha256::WaitIfWithin(ByteView range) {
  Await([&] {
    for (size_t i = hashed_, end = handedOver_; i < end; ++i) {
      const ByteView& piece = queue_[i % kMostQueued];
      if (piece.data() >= range.data() && piece.data() < range.data() + range.size()) return false;
    }
    return true;
  });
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
  Await([this] { return handedOver_ - hashed_ < depth_; });
  const size_t number = handedOver_;
  queue_[number % kMostQueued] = piece;
  handedOver_ = number + 1;
  Tell();
}

Sha256Digest ParallelSha256::Final() {
  Wait();
  return sha_.Final();
}

}  // namespace kwz::taxagency
