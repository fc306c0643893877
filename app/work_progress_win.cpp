/*
 * Drives the progress row: Reset puts the bar in running mode with "Cancelar" hidden, and
 * SetPercent only records the value until SetWatched switches the bar to a position and shows the
 * percentage. The row lays itself out again on each WM_SIZE.
 */
#include "app/work_progress.h"

#include <string>

#include "widgets/dpi.h"

namespace kwz::app {
namespace {

constexpr char kCancel[] = "Cancelar";

constexpr int kPercentageWidth = 44;
constexpr int kButtonWidth = 90;
constexpr int kGap = 6;

std::string PercentText(int percent) { return std::to_string(percent) + " %"; }

}  // namespace

WorkProgress::WorkProgress(widgets::Window& parent, HFONT font)
    : Panel(parent),
      bar_(*this),
      percentage_(*this, widgets::LabelArgs{"", RGB(0, 64, 128), widgets::Alignment::kRight}),
      cancel_(*this, widgets::ButtonArgs{kCancel}) {
  SetFont(font);
  percentage_.SetFont(font);
  cancel_.SetFont(font);
  cancel_.onClick = [this] {
    if (onCancel) onCancel();
  };
  Show(false);
  Reset();
}

void WorkProgress::Reset() {
  percent_ = 0;
  bar_.SetMarquee(true);
  bar_.SetPosition(0);
  percentage_.SetText("");
  cancel_.Show(false);
  // Enables again the button that SetCancelling may have disabled during an earlier run.
  cancel_.SetEnabled(true);
}

void WorkProgress::SetWatched() {
  bar_.SetMarquee(false);
  bar_.SetPosition(percent_);
  percentage_.SetText(PercentText(percent_));
  cancel_.Show(true);
}

void WorkProgress::SetPercent(int percent) {
  percent_ = percent;
  // While the bar is still running, the value is only kept, so that SetWatched can show it at
  // once.
  if (bar_.Marquee()) return;
  bar_.SetPosition(percent);
  percentage_.SetText(PercentText(percent));
}

void WorkProgress::SetCancelling() { cancel_.SetEnabled(false); }

LRESULT WorkProgress::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) LayOut();
  return Panel::WndProc(msg, wp, lp);
}

void WorkProgress::LayOut() {
  const int dpi = widgets::DpiOf(hwnd());
  const auto S = [dpi](int design) { return widgets::ScaleToDpi(design, dpi); };
  const int width = ClientWidth(), height = ClientHeight();
  // The bar takes whatever width the label, the button and two gaps leave, each scaled to the
  // window's dpi.
  const int barWidth = width - S(kPercentageWidth) - S(kButtonWidth) - 2 * S(kGap);
  bar_.SetBounds({0, S(3), barWidth, height - S(6)});
  percentage_.SetBounds({barWidth, (height - S(14)) / 2, S(kPercentageWidth), S(14)});
  cancel_.SetBounds({width - S(kButtonWidth), 0, S(kButtonWidth), height});
}

}  // namespace kwz::app
