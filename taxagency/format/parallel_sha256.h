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
  ParallelSha256();
  ParallelSha256(const ParallelSha256&) = delete;
  ParallelSha256& operator=(const ParallelSha256&) = delete;
  ~ParallelSha256();

  // Hashes `piece` after the pieces before it. A large piece is hashed on the
  // helper thread and must stay unchanged until the next call of any method;
  // a small one is hashed at once.
  void Update(ByteView piece);
  // Waits until no piece is being hashed.
  void Wait();
  // Waits while the piece being hashed lies within `range`.
  void WaitIfWithin(ByteView range);
  Sha256Digest Final();

 private:
  void Run();

  Sha256 sha_;
  std::mutex mutex_;
  std::condition_variable changed_;
  ByteView piece_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kwz::taxagency
