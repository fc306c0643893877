#pragma once
// The application object of the widget runtime: its title, the guard that
// every event handler runs in, and the message loop.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/exception.h"

namespace kwz::widgets {

// Ends an event handler silently: the guard shows nothing for it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  const char* ClassName() const noexcept override { return "EAbort"; }
};

// Raises EAbort.
[[noreturn]] void Abort();

// Raises kwz::Exception with "<what> failed: <the system's text for
// GetLastError()>".
[[noreturn]] void ThrowSystemError(std::string_view what);

void SetApplicationTitle(std::string title);
// The caption of plain message boxes and of the general error box.
const std::string& ApplicationTitle();

// Runs handler; an error that escapes it goes to the error handler (the
// general error box unless replaced), EAbort is dropped. Never throws.
void RunGuarded(const std::function<void()>& handler) noexcept;

// Replaces what RunGuarded does with an escaped error (tests record them).
// An empty function restores the general error box.
using ErrorHandler = std::function<void(const std::exception&)>;
void SetErrorHandler(ErrorHandler handler);

// Runs the message loop until WM_QUIT; returns its exit code. Each message
// goes through ProcessMessage.
using MessageFilter = std::function<bool(MSG&)>;
int RunMessageLoop(HWND mainWindow, const MessageFilter& preTranslate = {});

// Handles one message as the loop does: first preTranslate (when set;
// returning true consumes it); a keyboard message then goes to the key
// preview of its top-level window (Window::onKeyPreview); then the dialog
// keyboard handling of mainWindow (Tab, arrows, mnemonics), except for an
// arrow with Alt down, which goes straight to the control; then it is
// translated and dispatched.
void ProcessMessage(HWND mainWindow, MSG& msg, const MessageFilter& preTranslate = {});

}  // namespace kwz::widgets
