#include "app/component_run.h"

#include <string>
#include <utility>

namespace kwz::app {
namespace {

COLORREF AsColorRef(signing::Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

void SetEnabled(const std::vector<widgets::Window*>& controls, bool enabled) {
  for (widgets::Window* control : controls) control->SetEnabled(enabled);
}

// Holds the painting of a page on screen while several of its controls
// change, then has it painted once, from the message queue: every change
// painted at once takes long enough under Wine to keep the window from
// answering. A hidden page is left alone (turning its drawing back on
// would show it).
class BatchedPainting {
 public:
  explicit BatchedPainting(const widgets::Window& control)
      : page_(GetParent(control.hwnd())), held_(IsWindowVisible(page_) != FALSE) {
    if (held_) SendMessageW(page_, WM_SETREDRAW, FALSE, 0);
  }
  BatchedPainting(const BatchedPainting&) = delete;
  BatchedPainting& operator=(const BatchedPainting&) = delete;
  ~BatchedPainting() {
    if (!held_) return;
    SendMessageW(page_, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(page_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  }

 private:
  HWND page_;
  bool held_;
};

}  // namespace

ComponentRun::ComponentRun(HWND window, signing::Operation operation, RunPage page, UINT progressDelayMs,
                           std::shared_ptr<signing::TaxAgencyComponentFactory> factory, signing::ComponentCall call)
    : operation_(operation), page_(std::move(page)), progressDelayMs_(progressDelayMs) {
  page_.box->Clear();
  page_.box->SetBackground(AsColorRef(signing::kWorkingColour));
  page_.box->AppendLine(signing::WaitingLine(operation));
  page_.progress->Reset();
  SetEnabled(page_.controls, false);
  started_ = GetTickCount64();
  worker_ = std::make_unique<ComponentWorker>(window, std::move(factory), std::move(call));
}

// The worker goes first: it cancels and waits for a call under way.
ComponentRun::~ComponentRun() = default;

void ComponentRun::Started(bool watched) {
  watched_ = watched;
  if (watched) page_.progress->SetWatched();
}

void ComponentRun::Progress(int percent) { percent_ = percent; }

void ComponentRun::Tick() {
  if (!progressShown_) {
    if (GetTickCount64() - started_ < progressDelayMs_) return;
    ShowProgress();
  }
  if (percent_ == shownPercent_) return;
  shownPercent_ = percent_;
  page_.progress->SetPercent(percent_);
}

// The row takes the bottom strip of the box; only these two move, as a
// layout of the whole window takes a while under Wine.
void ComponentRun::ShowProgress() {
  progressShown_ = true;
  const BatchedPainting painting(*page_.box);
  widgets::Rect box = page_.box->Bounds();
  box.height -= WorkProgress::kHeight + WorkProgress::kGap;
  page_.box->SetBounds(box);
  page_.progress->Show(true);
}

bool ComponentRun::Cancel() {
  // The flag is set even before the object has said whether it reads it:
  // one that does, once created, stops at its first look.
  worker_->Cancel();
  if (!watched_) return false;
  // "Cancelar" is about to be disabled: the focus must not stay on it.
  if (GetFocus() == page_.progress->cancelButton().hwnd()) page_.box->Focus();
  page_.progress->SetCancelling();
  return true;
}

void ComponentRun::Finish() {
  const signing::CallOutcome outcome = worker_->Outcome();
  const BatchedPainting painting(*page_.box);
  page_.box->AppendLines(signing::EndingLines(operation_, outcome));
  page_.box->SetBackground(AsColorRef(signing::EndingColour(outcome)));
  if (progressShown_) {
    progressShown_ = false;
    page_.progress->Show(false);
    widgets::Rect box = page_.box->Bounds();
    box.height += WorkProgress::kHeight + WorkProgress::kGap;
    page_.box->SetBounds(box);
  }
  SetEnabled(page_.controls, true);
}

}  // namespace kwz::app
