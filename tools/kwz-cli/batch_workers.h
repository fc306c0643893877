#pragma once
// The threads a batch runs on: each has its own COM apartment and its own
// component object, so that files go through the system's waits (the disk,
// the file system, the network) and the processors side by side. Jobs start
// in the order given. When signing, only the first worker takes jobs until
// the first job has ended; the others start then, so that what a signing
// key asks for once (a smart card's PIN, say) has been asked before they
// open theirs.

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "runtime/slim_sync.h"
#include "tools/kwz-cli/batch_component.h"

namespace kwz::cli {

class BatchWorkers {
 public:
  using Job = std::function<void(BatchComponent&)>;

  static constexpr size_t kMaxCount = 8;
  // The workers a batch uses when not told: two per processor, up to
  // kMaxCount.
  static size_t DefaultCount();

  // Starts `count` workers (at least one); with `firstJobAlone`, the
  // others wait for the first job to end. The first one's object is created
  // before this returns; throws signing::EComponentCreateError when it
  // cannot be. An object without IAeatFactBatch (another maker's) gets no
  // company: nothing says it may be used on several threads.
  // Every object gets `timeStampUrl` (see BatchComponent::Create).
  BatchWorkers(size_t count, bool firstJobAlone, std::string timeStampUrl = {});
  BatchWorkers(const BatchWorkers&) = delete;
  BatchWorkers& operator=(const BatchWorkers&) = delete;
  // Finishes the jobs given and ends the threads.
  ~BatchWorkers();

  // Whether the objects offer IAeatFactBatch.
  bool Batched() const noexcept { return batched_; }

  // Hands `job` to the next free worker; waits while enough jobs wait
  // already. A job must not throw.
  void Submit(Job job);
  // Waits until every job given has ended.
  void Finish();

 private:
  // Worker `index`'s thread. The first one tells through `created` whether
  // its object could be created, and whether it offers IAeatFactBatch.
  void Work(size_t index, std::promise<bool>* created);
  bool MayTakeJobs(size_t index) const { return index == 0 || !firstJobAlone_ || firstJobEnded_; }

  SlimMutex mutex_;
  SlimConditionVariable jobWaiting_;  // for the workers
  SlimConditionVariable roomFree_;    // for Submit
  std::deque<Job> waiting_;
  size_t queueLimit_ = 1;
  bool firstJobAlone_ = false;
  bool firstJobEnded_ = false;
  bool closing_ = false;
  bool batched_ = false;
  std::string timeStampUrl_;
  std::vector<std::thread> threads_;
};

}  // namespace kwz::cli
