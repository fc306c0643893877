#pragma once
// Where a component that reports progress posts it, and the flag with which
// its caller asks it to stop (the component's side is
// taxagency/aeat_fact_progress.h).

#include <windows.h>

namespace kwz::signing {

struct ProgressWatch {
  HWND window = nullptr;  // gets `message` with wParam the percentage done
  UINT message = 0;
  const volatile LONG* cancelFlag = nullptr;  // non-zero: stop; outlives the call
};

}  // namespace kwz::signing
