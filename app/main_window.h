#pragma once
// The program's one window: four pages (logo, signing, verification,
// configuration), routing of files from the command line and from drops,
// destination names, the certificate list and the information addresses.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/certificate_listing.h"
#include "app/component_run.h"
#include "app/work_progress.h"
#include "certs/certificate_storage.h"
#include "certs/short_date_format.h"
#include "desktop/desktop_services.h"
#include "formaids/keys_on_form.h"
#include "formaids/pfocus_helper.h"
#include "runtime/scoped_win.h"
#include "signing/tax_agency_component.h"
#include "widgets/button.h"
#include "widgets/combo_box.h"
#include "widgets/edit.h"
#include "widgets/file_field.h"
#include "widgets/group_header.h"
#include "widgets/header_band.h"
#include "widgets/label.h"
#include "widgets/page_control.h"
#include "widgets/panel.h"
#include "widgets/picture.h"
#include "widgets/radio_group.h"
#include "widgets/result_box.h"
#include "widgets/tool_tip.h"
#include "widgets/window.h"

namespace kwz::app {

// What the window takes from the system; the program uses the real ones,
// tests put their own in.
struct MainWindowServices {
  // Opens the certificate storage ("My", current user). Raises
  // kwz::Exception when the store cannot be opened.
  std::function<std::unique_ptr<certs::CertificateStorage>()> openCertificateStorage;
  std::function<certs::ShortDateFormat()> readShortDateFormat;
  std::function<std::string()> commandLine;  // the raw command line
  std::function<std::string()> modulePath;   // the program's full path
  // Opens a document or address with the shell's "open" action; 32 or less
  // is a failure.
  std::function<intptr_t(const std::string& target)> shellOpen;
  // Creates the tax agency's component for "Firmar" and "Verificar", a fresh
  // object per operation, on the operation's worker thread.
  std::shared_ptr<signing::TaxAgencyComponentFactory> componentFactory;
  // How long such an operation runs before its progress row and "Cancelar"
  // show (short work shows none).
  UINT progressDelayMs = kProgressDelayMs;
  // The registry, shell and folders the configuration page works on.
  desktop::DesktopServices desktop;

  static MainWindowServices ForThisProcess();
};

class MainWindow : public widgets::Window {
 public:
  explicit MainWindow(MainWindowServices services);
  ~MainWindow() override;

  // Builds the window and its controls while the certificate storage is
  // opened and read on a thread of its own (raising what opening it
  // raises), then runs Loaded and FormCreate. The window stays hidden.
  void Create();
  // Shows the window, centred; FormShow follows once it is on screen.
  void ShowFirstTime();
  // Ends the message loop when the window is destroyed.
  void SetQuitOnDestroy(bool quit) { quitOnDestroy_ = quit; }
  // Keys the window handles before the focused control.
  bool PreTranslateMessage(MSG& msg);

  // Start-up steps.
  void Loaded();
  void AdjustToSystemMetrics();
  void FormCreate();
  void FormShow();

  // Files that arrive by the command line or by drops.
  void WMDropFiles(HDROP drop);
  void RouteFileByExtension(const std::string& fileName);

  // Destination names.
  void fDocOrigenChange();
  void fInfFirmadoChange();

  // Certificate list.
  // The entries read at start-up go into the list; the first is selected
  // unless a certificate could not be decoded, which is raised after them.
  void FillCertificateList();
  void cbCertificadosChange();
  void eCIFKeyPress(char32_t& key);

  // Information addresses and closing.
  void iLogoClick();
  void imLogoZentravaClick();
  void lEmailClick();
  void TabSheet1ContextPopup();
  void Label1Click(widgets::Label& sender);
  void btCloseClick();

  // Signing, verification and configuration actions.
  void btFirmarClick();
  void btVerificarClick();
  void btVisInfVerClick();
  void btCancelarClick();
  // While the component works: the window is asked to close; true lets it
  // close now.
  bool FormCloseQuery();
  // True from the start of a call of the component to the end shown.
  bool Working() const { return run_ != nullptr; }
  void btAsigExtClick();
  void btDelExtClick();
  void btRegDllClick();
  void btDesrDllClick();
  void btCLinkSendToClick();
  void btDLinkSendToClick();
  void btCLinkDekstopClick();
  void btBLinkDekstopClick();
  // Stores the time-stamping authority's address typed in eSello (none
  // when empty) for the signatures that follow.
  void btGuardarSelloClick();

  // The controls, named as in the window's design. The window owns them.
  widgets::PageControl* pcUso = nullptr;
  widgets::Panel* TabSheet1 = nullptr;
  widgets::Panel* tsFirmar = nullptr;
  widgets::Panel* TabSheet3 = nullptr;
  widgets::Panel* TabSheet2 = nullptr;
  widgets::Button* btClose = nullptr;
  // Logo page.
  widgets::Panel* Panel1 = nullptr;
  widgets::Picture* iLogo = nullptr;
  widgets::Picture* imLogoZentrava = nullptr;
  widgets::LinkLabel* Label34 = nullptr;
  widgets::LinkLabel* lEmail = nullptr;
  // Signing page.
  widgets::HeaderBand* JvGradientHeaderPanel3 = nullptr;
  widgets::GroupHeader* JvGroupHeader4 = nullptr;
  widgets::FileField* fDocOrigen = nullptr;
  widgets::GroupHeader* JvGroupHeader5 = nullptr;
  widgets::RadioGroup* rgOpcDoc = nullptr;
  widgets::FileField* fDocDestino = nullptr;
  widgets::GroupHeader* JvGroupHeader7 = nullptr;
  widgets::ComboBox* cbCertificados = nullptr;
  widgets::Label* Label3 = nullptr;
  widgets::Edit* eCIF = nullptr;
  widgets::Button* btFirmar = nullptr;
  widgets::ResultBox* mResultFirm = nullptr;
  WorkProgress* pnProgresoFirm = nullptr;
  widgets::LinkLabel* Label2 = nullptr;
  // Verification page.
  widgets::HeaderBand* JvGradientHeaderPanel4 = nullptr;
  widgets::GroupHeader* JvGroupHeader1 = nullptr;
  widgets::FileField* fInfFirmado = nullptr;
  widgets::GroupHeader* JvGroupHeader2 = nullptr;
  widgets::RadioGroup* rgDestino = nullptr;
  widgets::FileField* fInfDestino = nullptr;
  widgets::GroupHeader* JvGroupHeader3 = nullptr;
  widgets::Button* btVerificar = nullptr;
  widgets::Button* btVisInfVer = nullptr;
  widgets::ResultBox* mResultVer = nullptr;
  WorkProgress* pnProgresoVer = nullptr;
  widgets::LinkLabel* Label1 = nullptr;
  // Configuration page.
  widgets::HeaderBand* JvGradientHeaderPanel1 = nullptr;
  widgets::Button* btAsigExt = nullptr;
  widgets::Button* btDelExt = nullptr;
  widgets::HeaderBand* JvGradientHeaderPanel2 = nullptr;
  widgets::Button* btRegDll = nullptr;
  widgets::Button* btDesrDll = nullptr;
  widgets::HeaderBand* JvGradientHeaderPanel6 = nullptr;
  widgets::Button* btCLinkSendTo = nullptr;
  widgets::Button* btDLinkSendTo = nullptr;
  widgets::Button* btCLinkDekstop = nullptr;
  widgets::Button* btBLinkDekstop = nullptr;
  widgets::HeaderBand* JvGradientHeaderPanel5 = nullptr;
  widgets::HeaderBand* hdSello = nullptr;
  widgets::Label* lbSello = nullptr;
  widgets::Edit* eSello = nullptr;  // the authority's address, as stored for the user
  widgets::Button* btGuardarSello = nullptr;

  // The form aids: Enter as Tab and the Alt+arrow moves; the focus glow.
  std::unique_ptr<formaids::TKeysOnForm> KeysOnForm1;
  std::unique_ptr<formaids::TPFocusHelper> PFocusHelper1;

  // The certificate storage the list reads; owned by the window.
  certs::CertificateStorage& WinCertStorage() { return *storage_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  template <typename T, typename... Args>
  T* Add(Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    T* borrowed = control.get();
    controls_.push_back(std::move(control));
    return borrowed;
  }

  // A design size (pixels at 96 DPI) at the window's DPI.
  int S(int designPixels) const;
  // The window went to a monitor of another DPI (WM_DPICHANGED): fonts,
  // pictures and places at the new DPI, the frame at the suggested place.
  void DpiChanged(int dpi, const RECT& suggested);
  void CreateFonts();
  // The glow's ring, blur and corners: the defaults at 96 DPI, scaled.
  void ScaleGlow();
  void BuildPages();
  void BuildLogoPage();
  void BuildSigningPage();
  void BuildVerificationPage();
  void BuildConfigurationPage();
  void CreateFormAids();
  void LayOut();
  void LayOutLogoPage(int width, int height);
  void LayOutSigningPage(int width, int height);
  void LayOutVerificationPage(int width, int height);
  void LayOutConfigurationPage(int width, int height);
  void OpenAddress(const std::string& address, const std::string& failureMessage);
  // A call of the component for a page: the page's controls and both
  // operation buttons are disabled until it ends.
  void StartComponentRun(signing::Operation operation, RunPage page, signing::ComponentCall call);
  void EndComponentRun();

  MainWindowServices services_;
  std::unique_ptr<certs::CertificateStorage> storage_;
  std::vector<std::string> pendingEntries_;  // read at start-up, not yet listed
  std::exception_ptr pendingFailure_;        // what stopped that reading
  certs::ShortDateFormat dateFormat_;
  ScopedGdiObject formFont_, controlFont_, boldFont_, cifFont_;
  std::vector<std::unique_ptr<widgets::Window>> controls_;
  std::unique_ptr<widgets::ToolTip> hints_;
  int dpi_ = 96;  // the window's DPI; the design is at 96
  bool quitOnDestroy_ = false;
  bool shown_ = false;
  HWND lastFocus_ = nullptr;  // the focused control when the window was left
  std::unique_ptr<ComponentRun> run_;  // the call under way, if any
  HWND focusBeforeRun_ = nullptr;      // the focused control when it started
  bool closeAfterRun_ = false;         // closing waits for the call's end
};

}  // namespace kwz::app
