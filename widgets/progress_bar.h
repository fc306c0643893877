#pragma once
// The system's progress bar, from 0 to 100: a position, or a block that
// runs along it while the end of the work cannot be told (marquee).

#include "widgets/window.h"

namespace kwz::widgets {

class ProgressBar : public Window {
 public:
  explicit ProgressBar(Window& parent);
  // Clamped to 0..100.
  void SetPosition(int percent);
  int Position() const;
  // True: the running block instead of a position.
  void SetMarquee(bool marquee);
  bool Marquee() const;
};

}  // namespace kwz::widgets
