#pragma once
// TElSharedResource: the readers-writer guard of a certificate storage, built
// from a critical section and two counting semaphores (one that waiting
// readers sleep on, one for waiting writers).
//
// Admission rules:
// - Shared entry waits while a writer holds the lock or waits for it, unless
//   the caller is the thread that took the lock last (so a reader that enters
//   again does not wait behind a writer that waits for it). Otherwise the
//   caller joins the readers; the thread holding the exclusive side deepens
//   its hold instead.
// - Exclusive entry takes the lock at once when nobody holds it; the holding
//   thread may enter again (the hold deepens); any other caller waits.
// - Release undoes one entry of the calling thread. When the lock becomes
//   free, one waiting writer is admitted first; only when no writer waits are
//   all waiting readers admitted together.
// - While the guard is disabled, entry and release do nothing.
//
// A thread that holds the shared side must not ask for the exclusive side:
// it would wait for itself.

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

namespace kwz::certs {

class TElSharedResource {
 public:
  TElSharedResource() = default;
  TElSharedResource(const TElSharedResource&) = delete;
  TElSharedResource& operator=(const TElSharedResource&) = delete;

  void EnterShared();
  void EnterExclusive();
  void Release();

  // On from construction.
  bool Enabled() const noexcept { return enabled_.load(); }
  void SetEnabled(bool enabled) noexcept { enabled_.store(enabled); }

  // Who holds and who waits, read under the critical section; for tests and
  // diagnostics.
  struct State {
    int readers = 0;         // shared holds
    bool exclusive = false;  // the exclusive side is held (or handed over)
    int waitingReaders = 0;
    int waitingWriters = 0;
  };
  State Snapshot();

 private:
  bool WriterHoldsLocked() const noexcept { return writerHandedOver_ || writer_ != std::thread::id(); }
  void AdmitWaitersLocked();

  std::mutex section_;
  std::counting_semaphore<> readerGate_{0};
  std::counting_semaphore<> writerGate_{0};
  std::thread::id writer_;         // the thread holding the exclusive side
  bool writerHandedOver_ = false;  // admitted writer that has not woken yet
  int writerDepth_ = 0;
  int readers_ = 0;
  int waitingReaders_ = 0;
  int waitingWriters_ = 0;
  std::thread::id lastTaker_;  // the thread that took the lock last
  std::atomic<bool> enabled_{true};
};

// Holds one side of a guard for a scope.
class SharedHold {
 public:
  explicit SharedHold(TElSharedResource& guard) : guard_(guard) { guard_.EnterShared(); }
  SharedHold(const SharedHold&) = delete;
  SharedHold& operator=(const SharedHold&) = delete;
  ~SharedHold() { guard_.Release(); }

 private:
  TElSharedResource& guard_;
};

class ExclusiveHold {
 public:
  explicit ExclusiveHold(TElSharedResource& guard) : guard_(guard) { guard_.EnterExclusive(); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;
  ~ExclusiveHold() { guard_.Release(); }

 private:
  TElSharedResource& guard_;
};

}  // namespace kwz::certs
