#pragma once
// SHA-256 on a thread of its own, so that a large piece is hashed while the
// caller encodes and writes the same piece. The thread starts with the first
// large piece; small inputs are hashed on the caller's thread alone.
//
// The two threads hand pieces over through a short queue. Either side that
// has to wait for the other first spins for a moment, giving up the
// processor at each turn, before it sleeps: the other side is most often a
// fraction of a millisecond away, and a sleep and its wake-up cost more than
// that (a round trip through the system each, under Wine a good deal more).

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "taxagency/format/der.h"
#include "taxagency/format/sha256.h"

namespace kwz::taxagency {

class ParallelSha256 {
 public:
  // Up to `queueDepth` large pieces (at least one, at most kMostQueued)
  // wait for the helper or are being hashed at a time.
  explicit ParallelSha256(size_t queueDepth = 1);
  ParallelSha256(const ParallelSha256&) = delete;
  ParallelSha256& operator=(const ParallelSha256&) = delete;
  ~ParallelSha256();

  static constexpr size_t kMostQueued = 4;

  // Hashes `piece` after the pieces before it. A large piece is hashed on the
  // helper thread; it must stay unchanged until Wait or Final, or until
  // WaitIfWithin a range that holds it (with a queue of one, until the next
  // call of any method). A small one is hashed at once.
  void Update(ByteView piece);
  // Waits until no piece waits or is being hashed.
  void Wait();
  // Waits while a piece waiting or being hashed lies within `range`.
  void WaitIfWithin(ByteView range);
  Sha256Digest Final();

 private:
  void Run();
  // Returns once `ready()` holds: spins a moment, then sleeps until told.
  template <typename Ready>
  void Await(const Ready& ready);
  // Wakes the other side if it sleeps.
  void Tell();

  Sha256 sha_;
  // The pieces handed over, by their number modulo kMostQueued; only the
  // caller writes them, the helper reads those it has not hashed yet.
  ByteView queue_[kMostQueued];
  const size_t depth_;
  std::atomic<size_t> handedOver_{0};  // pieces given to the helper
  std::atomic<size_t> hashed_{0};      // of those, pieces it has finished
  std::atomic<bool> stop_{false};
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
};

}  // namespace kwz::taxagency
