#include "taxagency/format/parallel_sha256.h"

namespace kwz::taxagency {
namespace {
// Below this a hand-over to the helper costs more than it saves.
constexpr size_t kHandOverSize = 64 << 10;
}  // namespace

ParallelSha256::ParallelSha256() = default;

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
    changed_.wait(lock, [this] { return busy_ || stop_; });
    if (stop_) return;
    const ByteView piece = piece_;
    lock.unlock();
    sha_.Update(piece);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void ParallelSha256::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void ParallelSha256::WaitIfWithin(ByteView range) {
  std::unique_lock lock(mutex_);
  const auto inside = [&] {
    return busy_ && piece_.data() >= range.data() && piece_.data() < range.data() + range.size();
  };
  changed_.wait(lock, [&] { return !inside(); });
}

void ParallelSha256::Update(ByteView piece) {
  Wait();
  if (piece.size() < kHandOverSize) {
    sha_.Update(piece);
    return;
  }
  // The helper starts with the first large piece: a thread costs more than
  // hashing a small file (several milliseconds under Wine).
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  {
    std::lock_guard lock(mutex_);
    piece_ = piece;
    busy_ = true;
  }
  changed_.notify_all();
}

Sha256Digest ParallelSha256::Final() {
  Wait();
  return sha_.Final();
}

}  // namespace kwz::taxagency
