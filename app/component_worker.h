#pragma once
// One call of the tax agency's component on a thread of its own: a COM
// apartment of its own with an object of its own, so that the window's
// thread goes on painting and answering meanwhile. The worker tells the
// window through posted messages only, in this order: kWorkStartedMessage,
// the component's kWorkProgressMessage (when it reports progress), and
// kWorkFinishedMessage. It never waits for the window.

#include <windows.h>

#include <memory>

#include "runtime/scoped_win.h"
#include "signing/component_call.h"
#include "signing/tax_agency_component.h"

namespace kwz::app {

// The object has been created (or could not be): wParam 1 when it reports
// progress and honours the cancel flag, 0 otherwise.
inline constexpr UINT kWorkStartedMessage = WM_APP + 2;
// From the component: wParam the share done, in percent.
inline constexpr UINT kWorkProgressMessage = WM_APP + 3;
// The call has ended and the object is released; Outcome() tells how.
inline constexpr UINT kWorkFinishedMessage = WM_APP + 4;

class ComponentWorker {
 public:
  // Starts `call` on a new thread with an object made by `factory`. When
  // no thread can be started, the call ends at once as an object not
  // created, and kWorkFinishedMessage is posted all the same. `window` must
  // outlive the worker.
  ComponentWorker(HWND window, std::shared_ptr<signing::TaxAgencyComponentFactory> factory,
                  signing::ComponentCall call);
  ComponentWorker(const ComponentWorker&) = delete;
  ComponentWorker& operator=(const ComponentWorker&) = delete;
  // Cancels a call still under way and waits for the thread, answering
  // the messages other threads send to this one meanwhile.
  ~ComponentWorker();

  // Sets the cancel flag the object reads; from the window's thread.
  void Cancel() noexcept;
  // After kWorkFinishedMessage: waits for the thread to end (it is about to)
  // and returns how the call ended.
  signing::CallOutcome Outcome();

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run() noexcept;
  void WaitForThread() noexcept;

  HWND window_;
  std::shared_ptr<signing::TaxAgencyComponentFactory> factory_;
  signing::ComponentCall call_;
  volatile LONG cancelFlag_ = 0;
  signing::CallOutcome outcome_;  // written by the thread, read after it ends
  ScopedHandle thread_;
};

}  // namespace kwz::app
