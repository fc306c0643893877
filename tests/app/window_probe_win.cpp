// The program's window as the program starts it (the real command line,
// module path and certificate store), for tests that start it as a process
// of its own with a command line of their choosing. Once the window has been
// shown and has routed its command line, the probe writes what the window
// shows to the file that KWZ_PROBE_REPORT names, one "key=value" line each
// (UTF-8), and ends:
//   page=<index of the page shown>
//   fDocOrigen=..., fDocDestino=..., fInfFirmado=..., fInfDestino=...
//   error=<message> for each error that reached the general error box

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "widgets/application.h"

namespace {

constexpr UINT kReportMessage = WM_APP + 50;

std::wstring ReportPath() {
  const DWORD size = GetEnvironmentVariableW(L"KWZ_PROBE_REPORT", nullptr, 0);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"KWZ_PROBE_REPORT", path.data(), size));
  return path;
}

std::string Report(kwz::app::MainWindow& w, const std::string& errors) {
  std::string report = "page=" + std::to_string(w.pcUso->ActivePageIndex()) + "\n";
  report += "fDocOrigen=" + w.fDocOrigen->Text() + "\n";
  report += "fDocDestino=" + w.fDocDestino->Text() + "\n";
  report += "fInfFirmado=" + w.fInfFirmado->Text() + "\n";
  report += "fInfDestino=" + w.fInfDestino->Text() + "\n";
  return report + errors;
}

bool WriteReport(const std::wstring& path, const std::string& report) {
  kwz::ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace kwz;
  const std::wstring reportPath = ReportPath();
  if (reportPath.empty()) return 2;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  ScopedComInit com;
  widgets::SetApplicationTitle(app::texts::kApplicationTitle);
  std::string errors;
  widgets::SetErrorHandler([&](const std::exception& e) { errors += std::string("error=") + e.what() + "\n"; });

  auto window = std::make_unique<app::MainWindow>(app::MainWindowServices::ForThisProcess());
  window->Create();
  window->SetQuitOnDestroy(true);
  window->ShowFirstTime();
  // Posted after the window's own first-show step, so it comes after it.
  PostThreadMessageW(GetCurrentThreadId(), kReportMessage, 0, 0);
  bool written = false;
  widgets::RunMessageLoop(window->hwnd(), [&](MSG& msg) {
    if (msg.message != kReportMessage) return false;
    written = WriteReport(reportPath, Report(*window, errors));
    DestroyWindow(window->hwnd());
    return true;
  });
  return written ? 0 : 1;
}
