#include "tools/kwz-cli/batch_workers.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <future>
#include <optional>
#include <utility>

#include "runtime/scoped_win.h"
#include "signing/component_error.h"

namespace kwz::cli {

size_t BatchWorkers::DefaultCount() {
  // A file's work waits on the disk and the system about as long as it
  // computes: two workers per processor keep the processors busy.
  const DWORD processors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return std::clamp<size_t>(2 * static_cast<size_t>(processors), 2, kMaxCount);
}

BatchWorkers::BatchWorkers(size_t count, bool firstJobAlone, std::string timeStampUrl)
    : firstJobAlone_(firstJobAlone), timeStampUrl_(std::move(timeStampUrl)) {
  std::promise<bool> created;
  std::future<bool> first = created.get_future();
  threads_.emplace_back([this, &created] { Work(0, &created); });
  try {
    batched_ = first.get();
  } catch (...) {
    threads_.front().join();
    throw;
  }
  if (!batched_) count = 1;
  queueLimit_ = std::max<size_t>(count, 1);
  for (size_t i = 1; i < count; ++i) threads_.emplace_back([this, i] { Work(i, nullptr); });
}

BatchWorkers::~BatchWorkers() { Finish(); }

void BatchWorkers::Submit(Job job) {
  std::unique_lock<SlimMutex> lock(mutex_);
  roomFree_.wait(lock, [&] { return waiting_.size() < queueLimit_; });
  waiting_.push_back(std::move(job));
  // Waking one worker is enough once any may take it.
  if (firstJobAlone_ && !firstJobEnded_) {
    jobWaiting_.notify_all();
  } else {
    jobWaiting_.notify_one();
  }
}

void BatchWorkers::Finish() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  jobWaiting_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void BatchWorkers::Work(size_t index, std::promise<bool>* created) {
  const ScopedComInit com;
  std::optional<BatchComponent> component;
  // The first object decides whether the batch can start at all.
  const auto create = [&] {
    if (!com.succeeded()) throw signing::EComponentCreateError("no se ha podido inicializar COM");
    component.emplace(BatchComponent::Create(timeStampUrl_));
  };
  if (created) {
    try {
      create();
      created->set_value(component->Batched());
    } catch (...) {
      created->set_exception(std::current_exception());
      return;
    }
  }
  for (;;) {
    Job job;
    {
      std::unique_lock<SlimMutex> lock(mutex_);
      jobWaiting_.wait(lock, [&] { return (MayTakeJobs(index) && !waiting_.empty()) || (closing_ && waiting_.empty()); });
      if (waiting_.empty()) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
      roomFree_.notify_one();
    }
    if (!component) {
      try {
        create();
      } catch (...) {
        // The others go on without this one.
        const std::lock_guard lock(mutex_);
        waiting_.push_front(std::move(job));
        jobWaiting_.notify_all();
        return;
      }
    }
    job(*component);
    bool firstEnded = false;
    {
      const std::lock_guard lock(mutex_);
      firstEnded = !firstJobEnded_;
      firstJobEnded_ = true;
    }
    if (firstEnded) jobWaiting_.notify_all();  // the others may start
  }
}

}  // namespace kwz::cli
