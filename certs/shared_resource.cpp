#include "certs/shared_resource.h"

namespace kwz::certs {

void TElSharedResource::EnterShared() {
  if (!Enabled()) return;
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(section_);
  if ((WriterHoldsLocked() || waitingWriters_ > 0) && lastTaker_ != me) {
    ++waitingReaders_;
    lock.unlock();
    readerGate_.acquire();  // the releaser has counted this thread as a reader
    lock.lock();
    lastTaker_ = me;
    return;
  }
  if (writer_ == me) {
    ++writerDepth_;
  } else {
    ++readers_;
  }
  lastTaker_ = me;
}

void TElSharedResource::EnterExclusive() {
  if (!Enabled()) return;
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock lock(section_);
  if (writer_ == me) {
    ++writerDepth_;
    return;
  }
  if (readers_ == 0 && !WriterHoldsLocked()) {
    writer_ = me;
    writerDepth_ = 1;
    lastTaker_ = me;
    return;
  }
  ++waitingWriters_;
  lock.unlock();
  writerGate_.acquire();  // the releaser has handed the lock to this thread
  lock.lock();
  writer_ = me;
  writerHandedOver_ = false;
  lastTaker_ = me;
}

void TElSharedResource::Release() {
  if (!Enabled()) return;
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard lock(section_);
  if (writer_ == me) {
    if (--writerDepth_ > 0) return;
    writer_ = std::thread::id();
  } else if (readers_ > 0) {
    --readers_;
  } else {
    return;  // nothing of this thread's to release
  }
  if (readers_ == 0 && !WriterHoldsLocked()) AdmitWaitersLocked();
}

void TElSharedResource::AdmitWaitersLocked() {
  if (waitingWriters_ > 0) {
    --waitingWriters_;
    writerHandedOver_ = true;
    writerDepth_ = 1;
    // Until the writer wakes, no thread counts as the last taker, so nobody
    // slips in beside it as a re-entering reader.
    lastTaker_ = std::thread::id();
    writerGate_.release();
    return;
  }
  if (waitingReaders_ > 0) {
    readers_ += waitingReaders_;
    lastTaker_ = std::thread::id();
    readerGate_.release(waitingReaders_);
    waitingReaders_ = 0;
  }
}

TElSharedResource::State TElSharedResource::Snapshot() {
  std::lock_guard lock(section_);
  return State{readers_, WriterHoldsLocked(), waitingReaders_, waitingWriters_};
}

}  // namespace kwz::certs
