#pragma once
// What the caller of one AEATFACT.AeatFactCtl object has set through
// IAeatFactProgress, turned into the engine's context for the calls that
// follow: progress posted to the caller's window, and the caller's cancel
// flag read between pieces of work.

#include <windows.h>

#include "taxagency/engine/operations.h"

namespace kwz::taxagency {

class ProgressSettings {
 public:
  // A null window: no progress messages.
  void SetWindow(HWND window, UINT message) noexcept;
  // A null flag: no cancelling.
  void SetCancelFlag(const volatile LONG* flag) noexcept;

  // The context of one call; refers to the caller's flag, not to this object.
  OperationContext Context() const;

 private:
  HWND window_ = nullptr;
  UINT message_ = 0;
  const volatile LONG* cancelFlag_ = nullptr;
};

}  // namespace kwz::taxagency
