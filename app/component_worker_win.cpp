#include "app/component_worker.h"

#include <utility>

#include "signing/progress_watch.h"

namespace kwz::app {

ComponentWorker::ComponentWorker(HWND window, std::shared_ptr<signing::TaxAgencyComponentFactory> factory,
                                 signing::ComponentCall call)
    : window_(window), factory_(std::move(factory)), call_(std::move(call)) {
  thread_.reset(CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr));
  if (!thread_) {
    outcome_.ending = signing::CallOutcome::Ending::kNotCreated;
    PostMessageW(window_, kWorkFinishedMessage, 0, 0);
  }
}

ComponentWorker::~ComponentWorker() {
  Cancel();
  WaitForThread();
}

void ComponentWorker::Cancel() noexcept { InterlockedExchange(&cancelFlag_, 1); }

signing::CallOutcome ComponentWorker::Outcome() {
  WaitForThread();
  return outcome_;
}

DWORD WINAPI ComponentWorker::ThreadMain(void* self) {
  static_cast<ComponentWorker*>(self)->Run();
  return 0;
}

void ComponentWorker::Run() noexcept {
  {
    // An apartment of this thread's own; the object is created in it and
    // released before it ends.
    const ScopedComInit com(COINIT_APARTMENTTHREADED);
    const signing::ProgressWatch watch{window_, kWorkProgressMessage, &cancelFlag_};
    outcome_ = signing::CallComponent(*factory_, call_, [&](signing::TaxAgencyComponent& component) {
      const bool watched = component.WatchProgress(watch);
      PostMessageW(window_, kWorkStartedMessage, watched ? 1 : 0, 0);
    });
  }
  PostMessageW(window_, kWorkFinishedMessage, 0, 0);
}

void ComponentWorker::WaitForThread() noexcept {
  if (!thread_) return;
  const HANDLE thread = thread_.get();
  // The object (a fake in tests, another maker's component) may send to
  // this thread's windows: those messages are answered while waiting, the
  // posted ones stay queued.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  thread_.reset();
}

}  // namespace kwz::app
