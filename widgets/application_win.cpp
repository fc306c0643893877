#include "widgets/application.h"

#include "runtime/win_text.h"
#include "widgets/dialogs.h"
#include "widgets/window.h"

namespace kwz::widgets {
namespace {

std::string& Title() {
  static std::string title;
  return title;
}

ErrorHandler& Handler() {
  static ErrorHandler handler;
  return handler;
}

}  // namespace

void Abort() { throw EAbort(); }

void ThrowSystemError(std::string_view what) {
  throw Exception(std::string(what) + " failed: " + SystemErrorText(GetLastError()));
}

void SetApplicationTitle(std::string title) { Title() = std::move(title); }
const std::string& ApplicationTitle() { return Title(); }

void SetErrorHandler(ErrorHandler handler) { Handler() = std::move(handler); }

void RunGuarded(const std::function<void()>& handler) noexcept {
  try {
    try {
      handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      if (Handler()) {
        Handler()(e);
      } else {
        ShowErrorBox(e.what());
      }
    }
  } catch (...) {
    // An error handler that fails, or an error that is no exception
    // object: nothing better to do than to go on.
  }
}

namespace {

bool IsKeyboardMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// The key preview of msg's top-level window; true when it consumed msg.
bool PreviewKey(MSG& msg) {
  if (!IsKeyboardMessage(msg.message) || !msg.hwnd) return false;
  Window* form = Window::FromHwnd(GetAncestor(msg.hwnd, GA_ROOT));
  if (!form || !form->onKeyPreview) return false;
  bool consumed = false;
  RunGuarded([&] { consumed = form->onKeyPreview(msg); });
  return consumed;
}

// An arrow key pressed with Alt down. With Ctrl down as well the system
// sends it as a plain key-down, which the dialog keyboard handling would
// take for a move to the next control of the group; Alt+arrows belong to
// the window's key preview, so no such chord moves the focus by itself.
bool IsAltArrow(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const bool arrow = msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT || msg.wParam == VK_UP || msg.wParam == VK_DOWN;
  return arrow && GetKeyState(VK_MENU) < 0;
}

}  // namespace

void ProcessMessage(HWND mainWindow, MSG& msg, const MessageFilter& preTranslate) {
  if (preTranslate && preTranslate(msg)) return;
  if (PreviewKey(msg)) return;
  if (mainWindow && IsWindow(mainWindow) && !IsAltArrow(msg) && IsDialogMessageW(mainWindow, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int RunMessageLoop(HWND mainWindow, const MessageFilter& preTranslate) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) ProcessMessage(mainWindow, msg, preTranslate);
  return static_cast<int>(msg.wParam);
}

}  // namespace kwz::widgets
