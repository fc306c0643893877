#pragma once
// SHA-256 on a thread of its own, so that a large piece is hashed while the
// caller encodes and writes the same piece. The thread starts with the first
// large piece; small inputs are hashed on the caller's thread alone.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "taxagency/format/der.h"
#include "taxagency/format/sha256.h"

namespace kwz::taxagency {

class ParallelSha256 {
 public:
  // Up to `queueDepth` large pieces wait for the helper or are being
  // hashed at a time (at least one).
  explicit ParallelSha256(size_t queueDepth = 1);
  ParallelSha256(const ParallelSha256&) = delete;
  ParallelSha256& operator=(const ParallelSha256&) = delete;
  ~ParallelSha256();

  // Hashes `piece` after the pieces before it. A large piece is hashed on the
  // helper thread; it must stay unchanged until the next call of any method
  // with a queue of one, and until Wait, Final or WaitIfWithin a range
  // that holds it with a longer queue. A small one is hashed at once.
  void Update(ByteView piece);
  // Waits until no piece is being hashed.
  void Wait();
  // Waits while a piece waiting or being hashed lies within `range`.
  void WaitIfWithin(ByteView range);
  Sha256Digest Final();

 private:
  static constexpr size_t kMostQueued = 4;
  void Run();

  Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Pieces for the helper, oldest (the one being hashed) first.
  ByteView queue_[kMostQueued];
  size_t first_ = 0;
  size_t queued_ = 0;
  size_t depth_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kwz::taxagency
