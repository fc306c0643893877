#include "taxagency/progress_settings.h"

namespace kwz::taxagency {

void ProgressSettings::SetWindow(HWND window, UINT message) noexcept {
  window_ = window;
  message_ = message;
}

void ProgressSettings::SetCancelFlag(const volatile LONG* flag) noexcept { cancelFlag_ = flag; }

OperationContext ProgressSettings::Context() const {
  OperationContext context;
  if (window_) {
    context.progress = [window = window_, message = message_](int percent) {
      // A window that is gone, or a full queue, loses the message; the
      // operation goes on.
      PostMessageW(window, message, static_cast<WPARAM>(percent), 0);
    };
  }
  if (cancelFlag_) {
    // Another thread sets the flag: every read must go to memory.
    context.cancel = [flag = cancelFlag_] { return *flag != 0; };
  }
  return context;
}

}  // namespace kwz::taxagency
