#pragma once
// A mutex and a condition variable on the system's slim primitives (SRW
// locks and condition variables), for threads that hand work to each other
// many times a second. The C++ library's own, as this toolchain builds them,
// wait on semaphores, and under Wine every wait and wake-up of those is a
// round trip to the server; the slim ones wait in the process.
//
// SlimMutex is a Lockable for std::lock_guard and std::unique_lock.

#include <windows.h>

#include <mutex>

namespace kwz {

class SlimMutex {
 public:
  SlimMutex() noexcept = default;
  SlimMutex(const SlimMutex&) = delete;
  SlimMutex& operator=(const SlimMutex&) = delete;

  void lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  bool try_lock() noexcept { return TryAcquireSRWLockExclusive(&lock_) != 0; }
  void unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }
  PSRWLOCK native() noexcept { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class SlimConditionVariable {
 public:
  SlimConditionVariable() noexcept = default;
  SlimConditionVariable(const SlimConditionVariable&) = delete;
  SlimConditionVariable& operator=(const SlimConditionVariable&) = delete;

  // Waits, with `lock` held on entry and on return, until `ready()` holds.
  template <typename Predicate>
  void wait(std::unique_lock<SlimMutex>& lock, Predicate ready) {
    while (!ready()) SleepConditionVariableSRW(&condition_, lock.mutex()->native(), INFINITE, 0);
  }
  void notify_one() noexcept { WakeConditionVariable(&condition_); }
  void notify_all() noexcept { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

}  // namespace kwz
