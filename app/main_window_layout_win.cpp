// MainWindow: the controls of the four pages, their texts and fonts, the
// keyboard order (creation order) and their places.

#include <algorithm>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/resource_ids.h"
#include "app/time_stamp_setting.h"
#include "widgets/fonts.h"

namespace kwz::app {
namespace {

// Passed to every header band, group header, caption label, radio group and result box that the
// pages create.
constexpr COLORREF kCaptionColor = RGB(0, 64, 128);
// Passed to the logo panel, its pictures and links, and to each result box.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Places on a page.
constexpr int kMargin = 8;
// Like every size here, these are design pixels at 96 DPI, and each goes through S() before use;
// kMargin frames the headers and kIndent the controls under them.
constexpr int kIndent = 16;
constexpr int kHeaderHeight = 24;
constexpr int kGroupHeight = 16;
constexpr int kFieldHeight = 21;
constexpr int kButtonHeight = 30;
constexpr int kRadioHeight = 40;
// Width of the close button to the right of the tab row; LayOut stops the tab control short of it.
constexpr int kCloseWidth = 86;

// The height a result box gives up to the progress row under it while the
// row shows (its own WS_VISIBLE: the page may be hidden), at 96 DPI.
int RowHeight(const WorkProgress& row) {
  // Returns design pixels, which the callers scale with S(). Example: with the row shown the
  // result box gives up kHeight + kGap; with it hidden, 0.
  return (GetWindowLongW(row.hwnd(), GWL_STYLE) & WS_VISIBLE) ? WorkProgress::kHeight + WorkProgress::kGap : 0;
}

}  // namespace

// All sizes go through S(), so these fonts match the current DPI; DpiChanged calls this again to
// remake them and then swaps them into the controls.
void MainWindow::CreateFonts() {
  formFont_ = widgets::CreateFontOf(texts::kFontName, S(13));
  controlFont_ = widgets::CreateFontOf(texts::kFontName, S(11));
  boldFont_ = widgets::CreateFontOf(texts::kFontName, S(11), true);
  // A larger bold face, used only by the CIF/NIF field.
  cifFont_ = widgets::CreateFontOf(texts::kFontName, S(13), true);
}

// Order matters: the fonts exist before this runs, the pages before their content, hints_ before
// the logo page adds hints, and every control before LayOut places it and the form aids are
// created.
void MainWindow::BuildPages() {
  // The four tab pictures are listed in the same order as the pages added below, indexes 0 to 3.
  pcUso = Add<widgets::PageControl>(
      *this, widgets::PageControlArgs{22, {KWZ_PNG_TAB_LOGO, KWZ_PNG_TAB_SIGN, KWZ_PNG_TAB_VERIFY, KWZ_PNG_TAB_SETUP}});
  pcUso->SetFont(widgets::AsFont(controlFont_));
  TabSheet1 = Add<widgets::Panel>(*this);
  tsFirmar = Add<widgets::Panel>(*this);
  TabSheet3 = Add<widgets::Panel>(*this);
  TabSheet2 = Add<widgets::Panel>(*this);
  // The logo tab at index 0 has an empty caption and shows only its picture.
  pcUso->AddPage(*TabSheet1, "", 0);
  pcUso->AddPage(*tsFirmar, texts::kSigningTab, 1);
  pcUso->AddPage(*TabSheet3, texts::kVerificationTab, 2);
  pcUso->AddPage(*TabSheet2, texts::kConfigurationTab, 3);

  btClose = Add<widgets::Button>(*this, widgets::ButtonArgs{texts::kClose, KWZ_PNG_EXIT, true});
  btClose->SetFont(widgets::AsFont(controlFont_));
  // Close goes through WM_CLOSE, so FormCloseQuery can still keep the window open.
  btClose->onClick = [this] { btCloseClick(); };

  // Created before the page builders because BuildLogoPage adds its hints to it.
  hints_ = std::make_unique<widgets::ToolTip>(*this);
  BuildLogoPage();
  BuildSigningPage();
  BuildVerificationPage();
  BuildConfigurationPage();
  LayOut();
  CreateFormAids();
}

void MainWindow::BuildLogoPage() {
  // A white panel covering the whole logo page, which LayOutLogoPage sizes to the page.
  Panel1 = Add<widgets::Panel>(*TabSheet1, kWhite);
  iLogo = Add<widgets::Picture>(*Panel1, widgets::PictureArgs{KWZ_PNG_LOGO_PRODUCT, kWhite, true});
  imLogoZentrava = Add<widgets::Picture>(*Panel1, widgets::PictureArgs{KWZ_PNG_LOGO_MAKER, kWhite, true});
  Label34 = Add<widgets::LinkLabel>(*Panel1, widgets::LabelArgs{kHomePageShown, 0, widgets::Alignment::kCenter, kWhite});
  lEmail = Add<widgets::LinkLabel>(*Panel1, widgets::LabelArgs{kMakerEmail, 0, widgets::Alignment::kCenter, kWhite});
  // Both links take the bold font; the two casts give the initializer list a single element type.
  for (widgets::Window* link : {static_cast<widgets::Window*>(Label34), static_cast<widgets::Window*>(lEmail)}) {
    link->SetFont(widgets::AsFont(boldFont_));
  }
  hints_->AddHint(*iLogo, kProductPageShown);
  hints_->AddHint(*imLogoZentrava, kHomePageShown);
  // The maker picture and its link share one hint and one handler, so both open the same page.
  hints_->AddHint(*Label34, kHomePageShown);

  iLogo->onClick = [this] { iLogoClick(); };
  imLogoZentrava->onClick = [this] { imLogoZentravaClick(); };
  Label34->onClick = [this] { imLogoZentravaClick(); };
  lEmail->onClick = [this] { lEmailClick(); };
  // A right click anywhere on the page reaches the page itself.
  TabSheet1->onContextPopup = [this] { TabSheet1ContextPopup(); };
}

void MainWindow::BuildSigningPage() {
  // Controls are created in tab order, so the order of these Add calls is the keyboard order;
  // moving one changes where Tab goes.
  widgets::Window& page = *tsFirmar;
  const HFONT font = widgets::AsFont(controlFont_);
  JvGradientHeaderPanel3 = Add<widgets::HeaderBand>(page, widgets::HeaderBandArgs{texts::kSigningHeader, kCaptionColor});
  JvGradientHeaderPanel3->SetFont(widgets::AsFont(boldFont_));
  JvGroupHeader4 = Add<widgets::GroupHeader>(page, widgets::GroupHeaderArgs{texts::kSourceGroup, kCaptionColor});
  fDocOrigen = Add<widgets::FileField>(page, widgets::FileFieldArgs{texts::kAllFilesFilter, texts::kChooseSignedReport});
  JvGroupHeader5 = Add<widgets::GroupHeader>(page, widgets::GroupHeaderArgs{texts::kDestinationGroup, kCaptionColor});
  rgOpcDoc = Add<widgets::RadioGroup>(
      page, widgets::RadioGroupArgs{texts::kDestinationOptions,
                                    {texts::kBesideSourceDocument, texts::kUserTemporaryFolder}, 2, 0, kCaptionColor});
  // Filled by fDocOrigenChange from the source name and the chosen destination option.
  fDocDestino =
      Add<widgets::FileField>(page, widgets::FileFieldArgs{texts::kSignedFilesFilter, texts::kDecipheredReportDestination});
  JvGroupHeader7 = Add<widgets::GroupHeader>(page, widgets::GroupHeaderArgs{texts::kCertificateGroup, kCaptionColor});
  cbCertificados = Add<widgets::ComboBox>(page);
  Label3 = Add<widgets::Label>(page, widgets::LabelArgs{texts::kCifNifLabel, kCaptionColor});
  eCIF = Add<widgets::Edit>(page, widgets::EditArgs{true});
  btFirmar = Add<widgets::Button>(page, widgets::ButtonArgs{texts::kSignButton, KWZ_PNG_TAB_SIGN});
  mResultFirm = Add<widgets::ResultBox>(page, widgets::ResultBoxArgs{kCaptionColor, kWhite, true});
  // The progress row under the result box; its cancel goes to btCancelarClick, as on the
  // verification page.
  pnProgresoFirm = Add<WorkProgress>(page, font);
  Label2 = Add<widgets::LinkLabel>(page, widgets::LabelArgs{kTaxAgencyInfoAddress, 0, widgets::Alignment::kCenter});

  // Every listed control takes the normal font; eCIF and Label2 get theirs below, the header band
  // got bold above, and the progress row took the font when it was created.
  for (widgets::Window* control : std::initializer_list<widgets::Window*>{
           JvGroupHeader4, fDocOrigen, JvGroupHeader5, rgOpcDoc, fDocDestino, JvGroupHeader7, cbCertificados, Label3,
           btFirmar, mResultFirm}) {
    control->SetFont(font);
  }
  eCIF->SetFont(widgets::AsFont(cifFont_));
  Label2->SetFont(widgets::AsFont(boldFont_));
  // The fourth line gets the address appended, so the text and the link below name the same
  // address.
  mResultFirm->SetLines({texts::kSigningIntroduction[0], texts::kSigningIntroduction[1], texts::kSigningIntroduction[2],
                         std::string(texts::kSigningIntroduction[3]) + kTaxAgencyInfoAddress});

  fDocOrigen->onChange = [this] { fDocOrigenChange(); };
  // A change of destination option recomputes the proposed name, as a new source name does.
  rgOpcDoc->onClick = [this] { fDocOrigenChange(); };
  cbCertificados->onChange = [this] { cbCertificadosChange(); };
  // The key is passed by reference; eCIFKeyPress sets it to 0 to drop it.
  eCIF->onKeyPress = [this](char32_t& key) { eCIFKeyPress(key); };
  btFirmar->onClick = [this] { btFirmarClick(); };
  pnProgresoFirm->onCancel = [this] { btCancelarClick(); };
  // The label itself is passed, so the handler opens whatever address the label shows.
  Label2->onClick = [this] { Label1Click(*Label2); };
}

// Mirrors the signing page: source, destination option and name, then two action buttons in place
// of the certificate group.
void MainWindow::BuildVerificationPage() {
  widgets::Window& page = *TabSheet3;
  const HFONT font = widgets::AsFont(controlFont_);
  JvGradientHeaderPanel4 =
      Add<widgets::HeaderBand>(page, widgets::HeaderBandArgs{texts::kVerificationHeader, kCaptionColor});
  JvGradientHeaderPanel4->SetFont(widgets::AsFont(boldFont_));
  JvGroupHeader1 = Add<widgets::GroupHeader>(page, widgets::GroupHeaderArgs{texts::kSourceGroup, kCaptionColor});
  fInfFirmado =
      Add<widgets::FileField>(page, widgets::FileFieldArgs{texts::kSignedFilesFilter, texts::kChooseSignedReport});
  JvGroupHeader2 = Add<widgets::GroupHeader>(page, widgets::GroupHeaderArgs{texts::kDestinationGroup, kCaptionColor});
  rgDestino = Add<widgets::RadioGroup>(
      page, widgets::RadioGroupArgs{texts::kDestinationOptions,
                                    {texts::kBesideSignedDocument, texts::kUserTemporaryFolder}, 2, 0, kCaptionColor});
  fInfDestino =
      Add<widgets::FileField>(page, widgets::FileFieldArgs{texts::kAllFilesFilter, texts::kDecipheredReportDestination});
  JvGroupHeader3 = Add<widgets::GroupHeader>(page, widgets::GroupHeaderArgs{texts::kVerifyGroup, kCaptionColor});
  btVerificar = Add<widgets::Button>(page, widgets::ButtonArgs{texts::kVerifyButton, KWZ_PNG_TAB_VERIFY});
  btVisInfVer = Add<widgets::Button>(page, widgets::ButtonArgs{texts::kViewButton, KWZ_PNG_VIEW});
  mResultVer = Add<widgets::ResultBox>(page, widgets::ResultBoxArgs{kCaptionColor, kWhite, true});
  pnProgresoVer = Add<WorkProgress>(page, font);
  Label1 = Add<widgets::LinkLabel>(page, widgets::LabelArgs{kTaxAgencyInfoAddress, 0, widgets::Alignment::kCenter});

  for (widgets::Window* control : std::initializer_list<widgets::Window*>{
           JvGroupHeader1, fInfFirmado, JvGroupHeader2, rgDestino, fInfDestino, JvGroupHeader3, btVerificar,
           btVisInfVer, mResultVer}) {
    control->SetFont(font);
  }
  Label1->SetFont(widgets::AsFont(boldFont_));
  // Every element of the array becomes one line, the address included.
  mResultVer->SetLines(std::vector<std::string>(std::begin(texts::kVerificationIntroduction),
                                                std::end(texts::kVerificationIntroduction)));

  fInfFirmado->onChange = [this] { fInfFirmadoChange(); };
  // As on the signing page, the option change recomputes the extracted file's name.
  rgDestino->onClick = [this] { fInfFirmadoChange(); };
  btVerificar->onClick = [this] { btVerificarClick(); };
  btVisInfVer->onClick = [this] { btVisInfVerClick(); };
  pnProgresoVer->onCancel = [this] { btCancelarClick(); };
  Label1->onClick = [this] { Label1Click(*Label1); };
}

void MainWindow::BuildConfigurationPage() {
  widgets::Window& page = *TabSheet2;
  // Each band on this page takes the bold font; alignment defaults to the left.
  auto header = [&](const char* caption, widgets::Alignment alignment = widgets::Alignment::kLeft) {
    auto* band = Add<widgets::HeaderBand>(page, widgets::HeaderBandArgs{caption, kCaptionColor, alignment});
    band->SetFont(widgets::AsFont(boldFont_));
    return band;
  };
  // handler is a member-function pointer held by the click lambda and called on this; multiLine is
  // passed only for the long library caption.
  auto button = [&](const char* caption, int picture, void (MainWindow::*handler)(), bool multiLine = false) {
    auto* b = Add<widgets::Button>(page, widgets::ButtonArgs{caption, picture, false, true, multiLine});
    b->SetFont(widgets::AsFont(controlFont_));
    b->onClick = [this, handler] { (this->*handler)(); };
    return b;
  };
  JvGradientHeaderPanel1 = header(texts::kExtensionHeader);
  btAsigExt = button(texts::kAssociateExtension, KWZ_PNG_EXT_ADD, &MainWindow::btAsigExtClick);
  btDelExt = button(texts::kRemoveAssociation, KWZ_PNG_EXT_REMOVE, &MainWindow::btDelExtClick);
  JvGradientHeaderPanel2 = header(texts::kLibraryHeader);
  // Multi-line because its caption is long; LayOutConfigurationPage gives it S(40) instead of
  // kButtonHeight.
  btRegDll = button(texts::kRegisterLibrary, KWZ_PNG_DLL_REGISTER, &MainWindow::btRegDllClick, true);
  btDesrDll = button(texts::kUnregisterLibrary, KWZ_PNG_DLL_UNREGISTER, &MainWindow::btDesrDllClick);
  JvGradientHeaderPanel6 = header(texts::kLinksHeader);
  btCLinkSendTo = button(texts::kCreateSendToLink, KWZ_PNG_LINK_ADD, &MainWindow::btCLinkSendToClick);
  btDLinkSendTo = button(texts::kRemoveSendToLink, KWZ_PNG_LINK_REMOVE, &MainWindow::btDLinkSendToClick);
  btCLinkDekstop = button(texts::kCreateDesktopLink, KWZ_PNG_LINK_ADD, &MainWindow::btCLinkDekstopClick);
  btBLinkDekstop = button(texts::kRemoveDesktopLink, KWZ_PNG_LINK_REMOVE, &MainWindow::btBLinkDekstopClick);
  // A centred band with no control under it, only stating that files can be dropped on the window.
  JvGradientHeaderPanel5 = header(texts::kDragAndDropHeader, widgets::Alignment::kCenter);
  hdSello = header(texts::kTimeStampHeader);
  lbSello = Add<widgets::Label>(page, widgets::LabelArgs{texts::kTimeStampLabel, kCaptionColor});
  lbSello->SetFont(widgets::AsFont(controlFont_));
  eSello = Add<widgets::Edit>(page);
  eSello->SetFont(widgets::AsFont(controlFont_));
  // The field starts with the stored address; btGuardarSelloClick writes back the trimmed one
  // after saving.
  eSello->SetText(LoadTimeStampAuthority());
  btGuardarSello = button(texts::kSaveTimeStamp, KWZ_PNG_TAB_SETUP, &MainWindow::btGuardarSelloClick);
}

// The form aids with the window's settings: Enter moves on as Tab does and
// Alt+Left / Alt+Right move back and forth (Escape does not close the
// window); a lime glow at opacity 230 follows the focus over edit fields,
// lists, combo boxes and buttons, not over the multi-line boxes.
void MainWindow::CreateFormAids() {
  using namespace formaids;
  // Both helpers get the window as owner and are created after every control, since BuildPages
  // calls this last.
  KeysOnForm1 = std::make_unique<TKeysOnForm>(this);
  KeysOnForm1->SetCloseOnEscape(false);
  KeysOnForm1->SetEnterAsTab(true);
  KeysOnForm1->SetEnterAsTabInDBGrid(false);
  KeysOnForm1->SetPriorControlOnALTLeft(true);
  KeysOnForm1->SetNextControlOnALTRight(true);

  PFocusHelper1 = std::make_unique<TPFocusHelper>(this);
  PFocusHelper1->SetColor(RGB(0, 255, 0));
  // With an empty exclude list, the include list alone decides which controls glow.
  PFocusHelper1->SetExcludeControls({});
  PFocusHelper1->SetIncludeControls(
      {icEdit, icListBox, icComboBox, icDateTimePicker, icButton, icDBLookupComboBox, icRadioGroup});
  PFocusHelper1->SetOpacity(230);
  // Size, blur and rounding are left to ScaleGlow, so DpiChanged can set them again at a new DPI.
  ScaleGlow();
}

void MainWindow::ScaleGlow() {
  // Design pixels 4, 3 and 5, scaled like every other size.
  PFocusHelper1->SetSize(S(4));
  PFocusHelper1->SetBlur(S(3));
  PFocusHelper1->SetRounding(S(5));
}

void MainWindow::LayOut() {
  // Places the tab control and close button first, then reads the page size back from tsFirmar,
  // because all four pages share the tab control's page area.
  const int width = ClientWidth(), height = ClientHeight();
  // The third argument keeps the tab row clear of the close button: width less S(kCloseWidth) and
  // a gap of S(4).
  pcUso->LayOut(0, S(2), width - S(kCloseWidth) - S(4), width, height - S(2));
  // Example with S(n) == n and a 608-pixel client: x = 608 - 86 - 2 = 520, so the button ends S(2)
  // from the right edge.
  btClose->SetBounds({width - S(kCloseWidth) - S(2), S(2), S(kCloseWidth), pcUso->Bounds().height - S(2)});
  const widgets::Rect page = tsFirmar->Bounds();
  LayOutLogoPage(page.width, page.height);
  LayOutSigningPage(page.width, page.height);
  LayOutVerificationPage(page.width, page.height);
  LayOutConfigurationPage(page.width, page.height);
}

void MainWindow::LayOutLogoPage(int w, int h) {
  Panel1->SetBounds({0, 0, w, h});
  // Centres a block 300 high, but never closer than S(8) to the top. With S(n) == n: h = 400 gives
  // top 50; h = 200 gives (200 - 300) / 2 = -50, so top is 8.
  const int top = std::max(S(8), (h - S(300)) / 2);
  iLogo->SetBounds({(w - S(320)) / 2, top, S(320), S(140)});
  // Every logo item hangs from top, so the whole group moves together when it is centred.
  imLogoZentrava->SetBounds({(w - S(240)) / 2, top + S(160), S(240), S(64)});
  Label34->SetBounds({0, top + S(240), w, S(16)});
  lEmail->SetBounds({0, top + S(262), w, S(16)});
}

void MainWindow::LayOutSigningPage(int w, int h) {
  // Width between the two indents; with S(n) == n and w = 600 it is 600 - 32 = 568.
  const int inner = w - 2 * S(kIndent);
  JvGradientHeaderPanel3->SetBounds({S(kMargin), S(6), w - 2 * S(kMargin), S(kHeaderHeight)});
  JvGroupHeader4->SetBounds({S(kMargin), S(36), w - 2 * S(kMargin), S(kGroupHeight)});
  fDocOrigen->SetBounds({S(kIndent), S(55), inner, S(kFieldHeight)});
  JvGroupHeader5->SetBounds({S(kMargin), S(84), w - 2 * S(kMargin), S(kGroupHeight)});
  rgOpcDoc->SetBounds({S(kIndent), S(102), inner, S(kRadioHeight)});
  fDocDestino->SetBounds({S(kIndent), S(148), inner, S(kFieldHeight)});
  JvGroupHeader7->SetBounds({S(kMargin), S(177), w - 2 * S(kMargin), S(kGroupHeight)});
  cbCertificados->SetBounds({S(kIndent), S(196), inner, S(200)});
  Label3->SetBounds({S(kIndent), S(231), S(52), S(16)});
  // The field starts right of the label: 16 + 56 = 72 with S(n) == n, past the label's 52-pixel
  // width.
  eCIF->SetBounds({S(kIndent) + S(56), S(227), S(150), S(23)});
  // Right-aligned, ending S(kIndent) from the page's right edge.
  btFirmar->SetBounds({w - S(kIndent) - S(120), S(224), S(120), S(kButtonHeight)});
  // RowHeight gives design pixels, scaled here once.
  const int row = S(RowHeight(*pnProgresoFirm));
  // Fills from y 262 down to S(26) above the bottom, less the progress row while it shows. Example
  // with S(n) == n, h = 400 and the row hidden: 400 - 262 - 26 = 112.
  mResultFirm->SetBounds({S(kIndent), S(262), inner, h - S(262) - S(26) - row});
  // Placed whether it shows or not, in the strip that the result box gives up; its bottom sits
  // S(26) above the page's bottom.
  pnProgresoFirm->SetBounds({S(kIndent), h - S(26) - S(WorkProgress::kHeight), inner, S(WorkProgress::kHeight)});
  // The link runs along the bottom, 21 above the page's lower edge and 16 high.
  Label2->SetBounds({S(kMargin), h - S(21), w - 2 * S(kMargin), S(16)});
}

void MainWindow::LayOutVerificationPage(int w, int h) {
  const int inner = w - 2 * S(kIndent);
  JvGradientHeaderPanel4->SetBounds({S(kMargin), S(6), w - 2 * S(kMargin), S(kHeaderHeight)});
  JvGroupHeader1->SetBounds({S(kMargin), S(36), w - 2 * S(kMargin), S(kGroupHeight)});
  fInfFirmado->SetBounds({S(kIndent), S(55), inner, S(kFieldHeight)});
  JvGroupHeader2->SetBounds({S(kMargin), S(84), w - 2 * S(kMargin), S(kGroupHeight)});
  rgDestino->SetBounds({S(kIndent), S(102), inner, S(kRadioHeight)});
  fInfDestino->SetBounds({S(kIndent), S(148), inner, S(kFieldHeight)});
  JvGroupHeader3->SetBounds({S(kMargin), S(177), w - 2 * S(kMargin), S(kGroupHeight)});
  btVerificar->SetBounds({S(kIndent), S(196), S(120), S(kButtonHeight)});
  // Side by side with btVerificar: 128 - 120 leaves an 8-pixel gap.
  btVisInfVer->SetBounds({S(kIndent) + S(128), S(196), S(120), S(kButtonHeight)});
  const int row = S(RowHeight(*pnProgresoVer));
  // Same rule as the signing page, starting higher at 234 because there is no certificate group.
  mResultVer->SetBounds({S(kIndent), S(234), inner, h - S(234) - S(26) - row});
  pnProgresoVer->SetBounds({S(kIndent), h - S(26) - S(WorkProgress::kHeight), inner, S(WorkProgress::kHeight)});
  Label1->SetBounds({S(kMargin), h - S(21), w - 2 * S(kMargin), S(16)});
}

// The height is not used: this page is laid out from the top at fixed offsets.
void MainWindow::LayOutConfigurationPage(int w, int) {
  const int inner = w - 2 * S(kIndent);
  // Two buttons and an 8-pixel gap share the inner width. Example, inner 568: half = (568 - 8) / 2
  // = 280, and the right button starts at 16 + 280 + 8 = 304 and ends at 584.
  const int half = (inner - S(8)) / 2;
  JvGradientHeaderPanel1->SetBounds({S(kMargin), S(6), w - 2 * S(kMargin), S(kHeaderHeight)});
  btAsigExt->SetBounds({S(kIndent), S(38), half, S(kButtonHeight)});
  btDelExt->SetBounds({S(kIndent) + half + S(8), S(38), half, S(kButtonHeight)});
  JvGradientHeaderPanel2->SetBounds({S(kMargin), S(80), w - 2 * S(kMargin), S(kHeaderHeight)});
  // Taller than kButtonHeight to fit its multi-line caption.
  btRegDll->SetBounds({S(kIndent), S(112), inner, S(40)});
  btDesrDll->SetBounds({S(kIndent), S(158), inner, S(kButtonHeight)});
  JvGradientHeaderPanel6->SetBounds({S(kMargin), S(200), w - 2 * S(kMargin), S(kHeaderHeight)});
  btCLinkSendTo->SetBounds({S(kIndent), S(232), half, S(kButtonHeight)});
  btDLinkSendTo->SetBounds({S(kIndent) + half + S(8), S(232), half, S(kButtonHeight)});
  btCLinkDekstop->SetBounds({S(kIndent), S(268), half, S(kButtonHeight)});
  btBLinkDekstop->SetBounds({S(kIndent) + half + S(8), S(268), half, S(kButtonHeight)});
  JvGradientHeaderPanel5->SetBounds({S(kMargin), S(310), w - 2 * S(kMargin), S(kHeaderHeight)});
  hdSello->SetBounds({S(kMargin), S(346), w - 2 * S(kMargin), S(kHeaderHeight)});
  lbSello->SetBounds({S(kIndent), S(382), S(64), S(16)});
  const int saveWidth = S(160);
  // Fills what the label and the save button leave. Example, inner 568: the width is 568 - 68 -
  // 160 - 8 = 332, ending at 416, 8 before the button.
  eSello->SetBounds({S(kIndent) + S(68), S(378), inner - S(68) - saveWidth - S(8), S(23)});
  // Right-aligned to the inner edge: 16 + 568 - 160 = 424 in the same example.
  btGuardarSello->SetBounds({S(kIndent) + inner - saveWidth, S(376), saveWidth, S(kButtonHeight)});
}

}  // namespace kwz::app
