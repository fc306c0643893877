// The readers-writer guard of the storages, driven from several threads. Each
// worker thread runs the steps it is given in order; a step that blocks shows
// in the guard's state as a waiting reader or writer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "certs/shared_resource.h"

namespace kwz::certs {
namespace {

using namespace std::chrono_literals;

// Runs queued steps one after another on its own thread, so a step that blocks inside the guard
// leaves the test thread free to inspect the guard. steps_, busy_ and stop_ are read and written
// under mutex_, and changed_ is signalled both when a step is queued and when one ends.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) {}
  // Loop exits only once the queue is empty, so steps still queued at destruction run first, and
  // join waits for them to return.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Run(std::function<void()> step) {
    {
      std::lock_guard lock(mutex_);
      steps_.push_back(std::move(step));
    }
    changed_.notify_all();
  }

  // Whether every step given so far has finished, waiting up to a while.
  bool Finished(std::chrono::milliseconds wait = 10s) {
    // Gives false if the wait runs out while a step is still queued or running; Blocked relies on
    // this to detect a step stuck in the guard.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [this] { return steps_.empty() && !busy_; });
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !steps_.empty(); });
      // Reached with an empty queue only when stopping, because the wait above returns otherwise
      // only when a step is queued.
      if (steps_.empty()) return;
      std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      // busy_ is set before the lock is dropped, so Finished never sees an empty queue while a
      // step is still running.
      busy_ = true;
      // The step runs unlocked, so Run and Finished can be called while it is blocked in the
      // guard.
      lock.unlock();
      step();
      lock.lock();
      busy_ = false;
      // Wakes callers of Finished now that this step has returned.
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> steps_;
  bool busy_ = false;
  bool stop_ = false;
  // Declared last so the thread starts only after the mutex, condition variable and queue exist,
  // since Loop uses them at once.
  std::thread thread_;
};

class SharedResourceTest : public ::testing::Test {
 protected:
  // Waits until the guard's state satisfies the condition.
  bool Eventually(const std::function<bool(const TElSharedResource::State&)>& condition) {
    // The guard gives no signal when a worker starts waiting, so its snapshot is polled every
    // millisecond for up to ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition(guard.Snapshot())) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  void Shared(Worker& w) { w.Run([this] { guard.EnterShared(); }); }
  void Exclusive(Worker& w) { w.Run([this] { guard.EnterExclusive(); }); }
  void Release(Worker& w) { w.Run([this] { guard.Release(); }); }
  // Blocked only means the step was still queued or running after 50 ms, not that it can never
  // finish.
  static bool Blocked(Worker& w) { return !w.Finished(50ms); }

  TElSharedResource guard;
};

TEST_F(SharedResourceTest, TheExclusiveHolderEntersAgainAndReadsInsideItsHold) {
  Worker holder, other;
  Exclusive(holder);
  // Both the second exclusive entry and the shared entry on the holder's own thread return at
  // once, so the exclusive holder can enter again.
  Exclusive(holder);
  Shared(holder);
  EXPECT_TRUE(holder.Finished());
  Exclusive(other);
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingWriters == 1; }));
  Release(holder);
  // Each entry needs its own release, so after two of three releases the other writer still waits.
  Release(holder);
  EXPECT_TRUE(holder.Finished());
  EXPECT_TRUE(Blocked(other)) << "two of three entries released: still held";
  Release(holder);
  EXPECT_TRUE(other.Finished()) << "the last release frees the lock";
  Release(other);
  EXPECT_TRUE(other.Finished());
  const auto s = guard.Snapshot();
  EXPECT_FALSE(s.exclusive);
  EXPECT_EQ(s.readers, 0);
}

TEST_F(SharedResourceTest, ReadersShareAndAWriterWaitsForTheLastOfThem) {
  Worker reader1, reader2, writer;
  Shared(reader1);
  Shared(reader2);
  EXPECT_TRUE(reader1.Finished());
  EXPECT_TRUE(reader2.Finished());
  // Two readers hold the guard together without waiting.
  EXPECT_EQ(guard.Snapshot().readers, 2);
  Exclusive(writer);
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingWriters == 1; }));
  Release(reader1);
  EXPECT_TRUE(reader1.Finished());
  // The writer still waits while reader2 holds its shared entry.
  EXPECT_TRUE(Blocked(writer));
  Release(reader2);
  EXPECT_TRUE(writer.Finished());
  Release(writer);
  EXPECT_TRUE(writer.Finished());
}

TEST_F(SharedResourceTest, OnReleaseAWaitingWriterGoesBeforeWaitingReaders) {
  Worker first, reader, writer;
  Exclusive(first);
  EXPECT_TRUE(first.Finished());
  Shared(reader);
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingReaders == 1; }));
  Exclusive(writer);
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingWriters == 1; }));
  // With both a reader and a writer waiting, this release admits the writer, and the reader waits
  // on until the writer releases.
  Release(first);
  EXPECT_TRUE(writer.Finished());
  EXPECT_TRUE(Blocked(reader));
  EXPECT_EQ(guard.Snapshot().waitingReaders, 1);
  Release(writer);
  EXPECT_TRUE(reader.Finished());
  Release(reader);
  EXPECT_TRUE(reader.Finished());
}

TEST_F(SharedResourceTest, NewReadersWaitBehindAWaitingWriterButTheLastReaderEntersAgain) {
  Worker holder, writer, newcomer;
  Shared(holder);
  EXPECT_TRUE(holder.Finished());
  Exclusive(writer);
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingWriters == 1; }));
  Shared(newcomer);
  // The newcomer queues behind the writer because a writer is already waiting.
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingReaders == 1; }));
  Shared(holder);  // took the lock last: must not wait behind the writer that waits for it
  EXPECT_TRUE(holder.Finished());
  EXPECT_EQ(guard.Snapshot().readers, 2);
  Release(holder);
  // Both of the holder's shared entries must be released before the waiting writer gets in.
  Release(holder);
  EXPECT_TRUE(writer.Finished());
  EXPECT_TRUE(Blocked(newcomer));
  Release(writer);
  EXPECT_TRUE(newcomer.Finished());
  Release(newcomer);
  EXPECT_TRUE(newcomer.Finished());
}

TEST_F(SharedResourceTest, AllWaitingReadersAreAdmittedTogether) {
  Worker writer, reader1, reader2, reader3;
  Exclusive(writer);
  EXPECT_TRUE(writer.Finished());
  for (Worker* r : {&reader1, &reader2, &reader3}) Shared(*r);
  EXPECT_TRUE(Eventually([](auto& s) { return s.waitingReaders == 3; }));
  // One release admits all three waiting readers together, so readers becomes 3.
  Release(writer);
  for (Worker* r : {&reader1, &reader2, &reader3}) EXPECT_TRUE(r->Finished());
  EXPECT_EQ(guard.Snapshot().readers, 3);
  for (Worker* r : {&reader1, &reader2, &reader3}) Release(*r);
  for (Worker* r : {&reader1, &reader2, &reader3}) EXPECT_TRUE(r->Finished());
  EXPECT_EQ(guard.Snapshot().readers, 0);
}

TEST_F(SharedResourceTest, ADisabledGuardNeitherHoldsNorWaits) {
  EXPECT_TRUE(guard.Enabled());
  // While disabled, entries return at once and record no hold, so the second exclusive entry does
  // not wait. None of those entries is released later.
  guard.SetEnabled(false);
  Worker first, second;
  Exclusive(first);
  EXPECT_TRUE(first.Finished());
  Exclusive(second);
  EXPECT_TRUE(second.Finished());
  Shared(second);
  EXPECT_TRUE(second.Finished());
  const auto s = guard.Snapshot();
  EXPECT_FALSE(s.exclusive);
  EXPECT_EQ(s.readers, 0);
  guard.SetEnabled(true);
  // Re-enabling affects later entries: first holds the guard and second has to wait for it.
  Exclusive(first);
  EXPECT_TRUE(first.Finished());
  Exclusive(second);
  EXPECT_TRUE(Blocked(second)) << "enabled again: the exclusive side holds";
  Release(first);
  EXPECT_TRUE(second.Finished());
  Release(second);
  EXPECT_TRUE(second.Finished());
}

}  // namespace
}  // namespace kwz::certs
