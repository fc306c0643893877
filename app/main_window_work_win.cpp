// MainWindow: a call of the tax agency's component while the window goes
// on. Every check and question runs before the call starts, on the
// window's thread; the call runs on a worker; its end is written on the
// window's thread. Closing during the call asks first, and on "Si" cancels
// and closes once the call has ended: the window is never destroyed while
// the worker may still post to it.

#include <utility>

#include "app/main_window.h"
#include "widgets/dialogs.h"

namespace kwz::app {
namespace {

constexpr char kCancelAndClose[] = "Hay una operación en curso. ¿Quieres cancelarla y salir?";
constexpr char kCloseWhenDone[] = "Hay una operación en curso que no se puede cancelar. ¿Quieres salir cuando termine?";

}  // namespace

void MainWindow::StartComponentRun(signing::Operation operation, RunPage page, signing::ComponentCall call) {
  page.controls.push_back(btFirmar);
  page.controls.push_back(btVerificar);
  // The focus leaves the controls about to be disabled (Enter-as-Tab and
  // the glow follow the focus); it comes back at the end.
  HWND focus = GetFocus();
  focusBeforeRun_ = focus && IsChild(hwnd(), focus) ? focus : nullptr;
  page.box->Focus();
  DragAcceptFiles(hwnd(), FALSE);
  run_ = std::make_unique<ComponentRun>(hwnd(), operation, std::move(page), services_.progressDelayMs,
                                       services_.componentFactory, std::move(call));
  SetTimer(hwnd(), kProgressTimer, kProgressRefreshMs, nullptr);
}

void MainWindow::EndComponentRun() {
  KillTimer(hwnd(), kProgressTimer);
  const std::unique_ptr<ComponentRun> run = std::move(run_);
  run->Finish();
  DragAcceptFiles(hwnd(), TRUE);

  HWND focus = std::exchange(focusBeforeRun_, nullptr);
  if (focus && IsWindow(focus) && IsWindowEnabled(focus)) {
    if (GetActiveWindow() != hwnd()) {
      lastFocus_ = focus;  // for when the window is back
    } else if (HWND now = GetFocus(); !now || now == mResultFirm->hwnd() || now == mResultVer->hwnd()) {
      SetFocus(focus);
    }
  }
  if (closeAfterRun_) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

void MainWindow::btCancelarClick() {
  if (run_) run_->Cancel();
}

bool MainWindow::FormCloseQuery() {
  if (!run_) return true;
  if (closeAfterRun_) return false;  // already asked: closes at the end
  if (!widgets::AskConfirmation(run_->Cancellable() ? kCancelAndClose : kCloseWhenDone)) return false;
  if (!run_) return true;  // the call ended while the question was open
  closeAfterRun_ = true;
  run_->Cancel();
  return false;
}

}  // namespace kwz::app
