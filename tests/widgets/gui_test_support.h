#pragma once
// Helpers for tests that drive real windows under Wine: pumping messages,
// answering the dialogs a handler opens, dropping files, screenshots.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kwz::testing {

// Under Wine on a display without a window manager, hiding or destroying a
// managed top-level window waits two seconds for a manager that never
// answers. Call from a static initializer: asks Wine, for this program only,
// for unmanaged windows (which it frames itself); the first time, when the
// setting comes too late for this process, the program is run again in a
// child process and this one ends with the child's exit code.
bool PreferUnmanagedWindows();
// The same setting for the program file exeName ("probe.exe"), for programs
// a test starts; it holds for them from their start.
bool PreferUnmanagedWindowsFor(const std::wstring& exeName);

// Dispatches the thread's pending messages for about `ms` milliseconds.
void PumpMessages(int ms = 50);
// Pumps until done() holds or timeoutMs passes; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A dialog as the answerer found it.
struct SeenDialog {
  std::string caption;
  std::string text;                  // texts of its static controls, joined by "\n"
  std::vector<std::string> buttons;  // button captions in creation order
  std::vector<std::string> edits;    // texts of its edit boxes, nested ones included
};

// How to answer: press the button with this caption, or send a key
// (VK_RETURN, VK_ESCAPE) to the dialog.
struct Answer {
  std::string button;
  int key = 0;
};

// Watches the given thread for dialogs (class #32770) on a helper thread,
// records each and answers it with the next queued answer (the first
// button when none is queued).
class DialogAnswerer {
 public:
  explicit DialogAnswerer(DWORD uiThread = GetCurrentThreadId());
  ~DialogAnswerer();
  void Queue(Answer answer);
  std::vector<SeenDialog> Seen();

 private:
  void Watch();

  DWORD uiThread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Answer> answers_;
  std::vector<SeenDialog> seen_;
  std::thread thread_;
};

// A WM_DROPFILES handle for the names (UTF-8), in the wide form the shell
// builds.
HGLOBAL MakeDropFiles(const std::vector<std::string>& names);

// Window text as UTF-8.
std::string TextOf(HWND hwnd);

// The window's rectangle in screen coordinates.
RECT ScreenRect(HWND hwnd);

// Saves what the screen shows of hwnd's client area as a PNG file
// under <binary dir>/test-artifacts/<name>.png; returns the path written.
std::string SaveScreenshot(HWND hwnd, const std::string& name);

}  // namespace kwz::testing
