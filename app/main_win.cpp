// The program entry: sets the application title, builds the main window,
// runs the message loop until the window closes.

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace kwz;
  // As in kwz-cli: never from the current folder or the PATH.
  RestrictLibrarySearch();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  ScopedComInit com;
  widgets::SetApplicationTitle(app::texts::kApplicationTitle);

  auto window = std::make_unique<app::MainWindow>(app::MainWindowServices::ForThisProcess());
  try {
    window->Create();
  } catch (const std::exception& e) {
    // Nothing of the window is usable yet (the certificate store could not
    // be opened, say): report and end without showing it.
    widgets::ShowErrorBox(e.what());
    return 1;
  }
  window->SetQuitOnDestroy(true);
  window->ShowFirstTime();
  return widgets::RunMessageLoop(window->hwnd(), [&](MSG& msg) { return window->PreTranslateMessage(msg); });
}
