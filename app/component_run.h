#pragma once
// One operation of the tax agency's component, shown on a page while the
// call runs on a worker (see ComponentWorker): the result box is cleared and
// shows the waiting line, the page's controls are disabled, a progress row
// appears under the box once the work has run for a short while, and when
// the call ends the outcome is written below in one of the four endings,
// green on success and red on any failure, and the controls come back.

#include <windows.h>

#include <memory>
#include <vector>

#include "app/component_worker.h"
#include "app/work_progress.h"
#include "signing/component_call.h"
#include "signing/result_report.h"
#include "widgets/result_box.h"
#include "widgets/window.h"

namespace kwz::app {

// How long the work runs, by default, before the progress row appears:
// short work shows no row at all.
inline constexpr UINT kProgressDelayMs = 500;
// The window's timer that shows the row once the delay is over and then
// brings it up to date, every so often: the component may tell its
// progress faster than the row can be painted (a paint takes some 20 ms
// under Wine), and a message per percentage painted at once would keep the
// window's thread busy.
inline constexpr UINT_PTR kProgressTimer = 1;
inline constexpr UINT kProgressRefreshMs = 100;

// Where a run shows itself.
struct RunPage {
  widgets::ResultBox* box = nullptr;
  WorkProgress* progress = nullptr;
  std::vector<widgets::Window*> controls;  // disabled while the call runs
};

class ComponentRun {
 public:
  // Writes the waiting line, disables the controls and starts the call.
  // `window` gets the worker's messages and hands them to the run; the
  // progress row may show after `progressDelayMs`.
  ComponentRun(HWND window, signing::Operation operation, RunPage page, UINT progressDelayMs,
               std::shared_ptr<signing::TaxAgencyComponentFactory> factory, signing::ComponentCall call);
  // A call still under way is cancelled and waited for.
  ~ComponentRun();

  // kWorkStartedMessage: whether the object reports progress and can be
  // cancelled.
  void Started(bool watched);
  // kWorkProgressMessage: kept for the next Tick.
  void Progress(int percent);
  // kProgressTimer: the row appears once the delay is over, and shows the
  // latest percentage.
  void Tick();
  // Asks the call to stop; false when the object is not known (yet) to
  // read the request.
  bool Cancel();
  bool Cancellable() const { return watched_; }
  // kWorkFinishedMessage: writes the ending, hides the row and enables the
  // controls again.
  void Finish();

 private:
  void ShowProgress();

  signing::Operation operation_;
  RunPage page_;
  UINT progressDelayMs_;
  ULONGLONG started_ = 0;  // GetTickCount64 when the call started
  bool watched_ = false;
  bool progressShown_ = false;
  int percent_ = 0;         // the latest told
  int shownPercent_ = -1;   // the one the row shows
  std::unique_ptr<ComponentWorker> worker_;
};

}  // namespace kwz::app
