#pragma once
// The row under a page's result box while the component works: a progress
// bar with the percentage done, or a running bar when the component does
// not tell it; and "Cancelar" when the work can be stopped.

#include <functional>

#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/panel.h"
#include "widgets/progress_bar.h"

namespace kwz::app {

class WorkProgress : public widgets::Panel {
 public:
  // The row's height, and the gap above it: what the box above gives up
  // while the row shows.
  static constexpr int kHeight = 26;
  static constexpr int kGap = 2;

  // Hidden until the window shows it.
  WorkProgress(widgets::Window& parent, HFONT font);

  // Sets the row up for a new piece of work: no percentage yet, the bar
  // running, "Cancelar" hidden.
  void Reset();
  // The component tells its progress and can be stopped: the bar shows the
  // percentage from here on, and "Cancelar" appears.
  void SetWatched();
  void SetPercent(int percent);
  // After "Cancelar": it stays, disabled.
  void SetCancelling();

  widgets::ProgressBar& bar() { return bar_; }
  widgets::Label& percentage() { return percentage_; }
  widgets::Button& cancelButton() { return cancel_; }

  // "Cancelar" was pressed.
  std::function<void()> onCancel;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void LayOut();

  widgets::ProgressBar bar_;
  widgets::Label percentage_;
  widgets::Button cancel_;
  int percent_ = 0;
};

}  // namespace kwz::app
