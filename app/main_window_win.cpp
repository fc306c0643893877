// MainWindow: start-up, routing of incoming files, destination names, the
// certificate list and the information addresses.

#include "app/main_window.h"

#include <cwchar>
#include <future>
#include <utility>

#include "app/command_line.h"
#include "app/file_routing.h"
#include "app/main_window_texts.h"
#include "app/resource_ids.h"
#include "app/shell_open.h"
#include "app/system_metrics.h"
#include "app/user_temp_dir.h"
#include "certs/certificate_list_rules.h"
#include "certs/crypto_api_system_stores.h"
#include "certs/win_cert_storage.h"
#include "certs/win_cert_storage_list.h"
#include "runtime/quoted.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "signing/com_component_factory.h"
#include "signing/destination_naming.h"
#include "widgets/application.h"
#include "widgets/dialogs.h"
#include "widgets/dpi.h"
#include "widgets/fonts.h"

namespace kwz::app {
namespace {

constexpr UINT kFormShowMessage = WM_APP + 1;
constexpr WindowSize kDesignedSize{616, 477};
constexpr WindowSize kDesignedClient{608, 443};

// WinCertStorage as the window is designed; raises EElCertStorageError
// "Failed to open storage" when "My" does not open.
std::unique_ptr<certs::CertificateStorage> OpenWinCertStorage() {
  return certs::WinCertStorageList::ForUsersMyStore(certs::WindowsSystemStores());
}

// Item `index` of a drop, whole: the buffer is sized from the length the
// system reports, and the name read is never taken past that buffer.
std::wstring DroppedFileName(HDROP drop, UINT index) {
  const UINT length = DragQueryFileW(drop, index, nullptr, 0);
  std::wstring name(static_cast<size_t>(length) + 1, L'\0');
  DragQueryFileW(drop, index, name.data(), length + 1);
  name.resize(std::wcslen(name.c_str()));
  return name;
}

}  // namespace

MainWindowServices MainWindowServices::ForThisProcess() {
  MainWindowServices services;
  services.openCertificateStorage = OpenWinCertStorage;
  services.readShortDateFormat = [] { return certs::ReadUserShortDateFormat(); };
  services.commandLine = [] { return WideToUtf8(GetCommandLineW()); };
  services.modulePath = [] { return WideToUtf8(ModuleFileNameW()); };
  services.shellOpen = ShellOpen;
  services.componentFactory = std::make_shared<signing::ComComponentFactory>();
  services.desktop = desktop::DesktopServices::ForThisProcess();
  return services;
}

MainWindow::MainWindow(MainWindowServices services) : services_(std::move(services)) {}

MainWindow::~MainWindow() {
  run_.reset();  // a call under way is cancelled and waited for first
  // Children go with their parent window; their objects are freed after.
  if (hwnd()) DestroyWindow(hwnd());
}

void MainWindow::Create() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(KWZ_ICON_MAIN));
  CreateCustom(L"KwzMainWindow", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, nullptr,
               texts::kWindowCaption, icon);
  dpi_ = widgets::DpiOf(hwnd());
  widgets::SetLayoutDpi(hwnd(), dpi_);
  SetWindowPos(hwnd(), nullptr, 0, 0, S(kDesignedSize.width), S(kDesignedSize.height), SWP_NOZORDER | SWP_NOMOVE);
  dateFormat_ = services_.readShortDateFormat();
  // With hundreds of certificates "My" takes longer to open than the window
  // to build, so it is opened and read meanwhile, on a thread of its own
  // (or, should no thread be had, here when the listing is taken).
  std::future<CertificateListing> reading = std::async(std::launch::async | std::launch::deferred,
                                                       ReadCertificateListing, services_.openCertificateStorage,
                                                       dateFormat_);
  CreateFonts();
  SetFont(widgets::AsFont(formFont_));
  BuildPages();
  CertificateListing listing = reading.get();
  storage_ = std::move(listing.storage);
  pendingEntries_ = std::move(listing.entries);
  pendingFailure_ = listing.stoppedBy;
  Loaded();
  FormCreate();
}

void MainWindow::Loaded() { AdjustToSystemMetrics(); }

void MainWindow::AdjustToSystemMetrics() {
  if (dpi_ != widgets::kDesignDpi) {
    // The frame's metrics are the system's at its own DPI; the client area
    // is the design's, scaled.
    RECT frame{0, 0, S(kDesignedClient.width), S(kDesignedClient.height)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd(), GWL_EXSTYLE)));
    SetWindowPos(hwnd(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    return;
  }
  const SystemMetrics metrics{GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CYMENU),
                              GetSystemMetrics(SM_CXFRAME)};
  const widgets::Rect now = Bounds();
  const WindowSize size = app::AdjustToSystemMetrics({now.width, now.height}, metrics, GetMenu(hwnd()) != nullptr);
  SetWindowPos(hwnd(), nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void MainWindow::FormCreate() {
  DragAcceptFiles(hwnd(), TRUE);
  // A certificate that cannot be read stops the list there; the error is
  // shown and the window opens all the same.
  widgets::RunGuarded([this] { FillCertificateList(); });
}

void MainWindow::ShowFirstTime() {
  const widgets::Rect size = Bounds();
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(hwnd(), nullptr, area.left + (area.right - area.left - size.width) / 2,
               area.top + (area.bottom - area.top - size.height) / 2, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  ShowWindow(hwnd(), SW_SHOW);
  UpdateWindow(hwnd());
}

void MainWindow::FormShow() {
  const auto fileName = FileNameFromCommandLine(services_.commandLine(), services_.modulePath());
  if (fileName) RouteFileByExtension(*fileName);
}

bool MainWindow::PreTranslateMessage(MSG& msg) {
  if (msg.message == WM_SYSCHAR && hwnd() && GetAncestor(msg.hwnd, GA_ROOT) == hwnd()) {
    return pcUso->SelectByAccelerator(static_cast<wchar_t>(msg.wParam));
  }
  return false;
}

LRESULT MainWindow::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (pcUso) LayOut();
      return 0;
    case WM_SHOWWINDOW:
      if (wp && !shown_) {
        shown_ = true;
        PostMessageW(hwnd(), kFormShowMessage, 0, 0);
      }
      break;
    case kFormShowMessage:
      FormShow();
      return 0;
    case WM_DPICHANGED:
      DpiChanged(LOWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_DROPFILES:
      WMDropFiles(reinterpret_cast<HDROP>(wp));
      return 0;
    case kWorkStartedMessage:
      if (run_) run_->Started(wp != 0);
      return 0;
    case kWorkProgressMessage:
      if (run_) run_->Progress(static_cast<int>(wp));
      return 0;
    case kWorkFinishedMessage:
      if (run_) EndComponentRun();
      return 0;
    case WM_TIMER:
      if (wp != kProgressTimer) break;
      if (run_) run_->Tick();
      return 0;
    case WM_CLOSE:
      if (!FormCloseQuery()) return 0;
      break;
    case WM_ACTIVATE:
      // The keyboard focus goes back to the control that had it when the
      // window was left (for a message box, say), not to the window itself.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd(), focus)) lastFocus_ = focus;
      } else if (lastFocus_ && IsChild(hwnd(), lastFocus_) && !HIWORD(wp)) {
        SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_DESTROY:
      widgets::ClearLayoutDpi(hwnd());
      run_.reset();  // destroyed by other means than closing: cancel and wait
      if (quitOnDestroy_) PostQuitMessage(0);
      break;
  }
  return Window::WndProc(msg, wp, lp);
}

int MainWindow::S(int designPixels) const { return widgets::ScaleToDpi(designPixels, dpi_); }

void MainWindow::DpiChanged(int dpi, const RECT& suggested) {
  if (dpi <= 0) return;
  dpi_ = dpi;
  widgets::SetLayoutDpi(hwnd(), dpi);
  // Every control that holds one of the window's fonts takes its
  // counterpart at the new DPI; the old fonts go after that.
  const HFONT before[] = {widgets::AsFont(formFont_), widgets::AsFont(controlFont_), widgets::AsFont(boldFont_),
                          widgets::AsFont(cifFont_)};
  ScopedGdiObject oldFonts[] = {std::move(formFont_), std::move(controlFont_), std::move(boldFont_),
                                std::move(cifFont_)};
  CreateFonts();
  struct Swap {
    const HFONT* before;
    HFONT after[4];
  } swap{before, {widgets::AsFont(formFont_), widgets::AsFont(controlFont_), widgets::AsFont(boldFont_),
                  widgets::AsFont(cifFont_)}};
  const auto replace = [](HWND control, LPARAM data) -> BOOL {
    const auto* s = reinterpret_cast<const Swap*>(data);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    for (int i = 0; i < 4; ++i) {
      if (font && font == s->before[i]) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(s->after[i]), TRUE);
    }
    return TRUE;
  };
  replace(hwnd(), reinterpret_cast<LPARAM>(&swap));
  EnumChildWindows(hwnd(), replace, reinterpret_cast<LPARAM>(&swap));
  for (const auto& control : controls_) {
    if (auto* button = dynamic_cast<widgets::Button*>(control.get())) button->SetDpi(dpi);
    if (auto* picture = dynamic_cast<widgets::Picture*>(control.get())) picture->SetDpi(dpi);
  }
  pcUso->SetDpi(dpi);
  SetWindowPos(hwnd(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayOut();
  ScaleGlow();
  if (PFocusHelper1->Active()) {  // the glow is drawn again at the new size
    PFocusHelper1->SetActive(false);
    PFocusHelper1->SetActive(true);
  }
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void MainWindow::WMDropFiles(HDROP drop) {
  const ScopedDrop finish(drop);
  if (Working()) return;  // a drop that came before the window stopped taking them
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const std::wstring name = DroppedFileName(drop, i);
    if (!name.empty()) RouteFileByExtension(WideToUtf8(name));  // an item the system could not read
  }
}

void MainWindow::RouteFileByExtension(const std::string& fileName) {
  if (PageForIncomingFile(fileName) == Page::kVerification) {
    fInfFirmado->SetFileName(fileName);
    pcUso->SetActivePageIndex(static_cast<int>(Page::kVerification));
  } else {
    fDocOrigen->SetFileName(fileName);
    pcUso->SetActivePageIndex(static_cast<int>(Page::kSigning));
  }
}

void MainWindow::fDocOrigenChange() {
  const std::string source = fDocOrigen->Text();
  if (source.empty()) {
    if (!fDocDestino->Text().empty()) fDocDestino->SetFileName("");
    return;
  }
  const std::string temp = GetUserTempDir();
  fDocDestino->SetFileName(
      signing::ProposeSignedFileName(source, signing::DestinationOptionFromIndex(rgOpcDoc->ItemIndex()), temp));
}

void MainWindow::fInfFirmadoChange() {
  const std::string source = fInfFirmado->Text();
  if (source.empty()) {
    if (!fInfDestino->Text().empty()) fInfDestino->SetFileName("");
    return;
  }
  const std::string temp = GetUserTempDir();
  fInfDestino->SetFileName(
      signing::ProposeExtractedFileName(source, signing::DestinationOptionFromIndex(rgDestino->ItemIndex()), temp));
}

void MainWindow::FillCertificateList() {
  const std::vector<std::string> entries = std::exchange(pendingEntries_, {});
  cbCertificados->AddItems(entries);
  if (pendingFailure_) std::rethrow_exception(std::exchange(pendingFailure_, nullptr));
  if (entries.empty()) return;
  cbCertificados->SetItemIndex(0);
  cbCertificadosChange();
}

void MainWindow::cbCertificadosChange() {
  if (storage_->GetCount() <= 0) return;
  const certs::ListedCertificate certificate = storage_->GetCertificate(cbCertificados->ItemIndex());
  eCIF->SetText(certs::ProposeCifNif(certificate.commonName));
}

void MainWindow::eCIFKeyPress(char32_t& key) {
  if (certs::IsDroppedCifNifKey(key)) key = 0;
}

void MainWindow::OpenAddress(const std::string& address, const std::string& failureMessage) {
  if (services_.shellOpen(address) <= 32) widgets::ShowMessage(failureMessage);
}

void MainWindow::iLogoClick() {
  OpenAddress(kProductPageAddress, texts::kShowFailed + Quoted(kProductPageAddress));
}

void MainWindow::TabSheet1ContextPopup() { iLogoClick(); }

void MainWindow::imLogoZentravaClick() {
  OpenAddress(kHomePageAddress, texts::kShowFailed + Quoted(kHomePageAddress));
}

void MainWindow::lEmailClick() { OpenAddress(kContactMailto, texts::kEmailFailed + Quoted(kContactMailto)); }

void MainWindow::Label1Click(widgets::Label& sender) {
  const std::string address = sender.Text();
  OpenAddress(address, texts::kShowFailed + Quoted(address));
}

void MainWindow::btCloseClick() { SendMessageW(hwnd(), WM_CLOSE, 0, 0); }

}  // namespace kwz::app
