// The main window, driven under Wine: start-up, command line, drops,
// destination names, the certificate list, addresses, keyboard order.
// Screenshots of the pages go to <build>/test-artifacts/.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/system_metrics.h"
#include "runtime/exception.h"
#include "runtime/win_text.h"
#include "tests/app/fixed_environment.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"

namespace kwz::app {
namespace {

// Drives the main window under Wine through a fixture that builds it from a Scenario, with an
// in-memory certificate store and a shell-open recorder in place of the real services. Each test
// opens the window, acts on it with Win32 messages or direct calls, and checks the edit texts, the
// active page, the list entries and the messages collected in errors_. Extension routing,
// destination proposals, CIF/NIF proposals, store failures, information addresses, tab order and
// accelerators are each covered by their own test. Some tests clear the collecting handler so that
// the real error box appears, and DialogAnswerer then records it. This constant is evaluated
// during static initialization, before any test runs.
const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using kwz::testing::Answer;
using kwz::testing::DialogAnswerer;
using kwz::testing::PumpMessages;
using kwz::testing::PumpUntil;
using kwz::testing::TextOf;

using window_test::kModule;
// Certificate validity bounds; the list test expects these to appear as 05/03/2024 and 05/03/2026.
constexpr double k2024_03_05 = 45356;
constexpr double k2026_03_05 = 46086;

// Serves the scenario's certificates from memory; the window reads GetCount and then
// GetCertificate for each index.
class FakeStorage : public certs::CertificateStorage {
 public:
  std::vector<certs::ListedCertificate> certificates;
  // When set, GetCertificate throws at that index, checked before the bounds-checked at(), so the
  // window's fill loop meets a decoding error at that position.
  std::optional<int> failingIndex;

  // Counts the failing certificate as well, so the fill loop always reaches failingIndex when it
  // lies inside the list.
  int GetCount() override { return static_cast<int>(certificates.size()); }
  certs::ListedCertificate GetCertificate(int index) override {
    if (failingIndex && index == *failingIndex) throw Exception("Invalid certificate data (error code is 8196)");
    return certificates.at(static_cast<size_t>(index));
  }
};

// Four entries that the list test checks: an upper-case company with its CIF, a lower-case name
// whose NIF comes out upper-cased, a name with trailing spaces that stay in its entry, and an
// empty name that proposes no CIF. The second entry's fractional bounds still show as 05/03/2024
// and 05/03/2025.
std::vector<certs::ListedCertificate> DemoCertificates() {
  return {{"EMPRESA DEMO SL B12345678", k2024_03_05, k2026_03_05},
          {"garcia lopez juan 12345678z", k2024_03_05 + 0.2, k2024_03_05 + 365.9},
          {"PERSONA CADUCADA X1234567L   ", 44000, 44365},
          {"", k2024_03_05, k2026_03_05}};
}

// The defaults give a window with the demo store, no file on the command line and a shell open
// that reports success.
struct Scenario {
  // Only the module path, so nothing is routed at start-up and the window stays on the logo page.
  std::string commandLine = kModule;
  std::vector<certs::ListedCertificate> certificates = DemoCertificates();
  std::optional<int> failingIndex;
  // Makes openCertificateStorage throw; CertificateListFailures shows that this escapes from Open
  // rather than reaching the error handler.
  bool storeFails = false;
  // Returned by every shellOpen call; 42 leaves no error box, while 31 makes each click in
  // InformationAddresses show one.
  intptr_t shellResult = 42;
};

class MainWindowTest : public ::testing::Test {
 protected:
  // Messages reported through the application's error path are collected in errors_, so tests can
  // assert on them instead of meeting a modal box.
  void SetUp() override {
    widgets::SetApplicationTitle(texts::kApplicationTitle);
    widgets::SetErrorHandler([this](const std::exception& e) { errors_.push_back(e.what()); });
  }
  void TearDown() override {
    // The window is destroyed first, so anything it reports while closing still reaches errors_;
    // the handler, which captures this, is removed afterwards.
    window_.reset();
    widgets::SetErrorHandler({});
  }

  // Builds and shows the window as the program does, FormShow included.
  MainWindow& Open(const Scenario& scenario = {}) {
    MainWindowServices services;
    // The scenario is captured by value, so the factory stays valid after Open returns and each
    // call builds a new store from it.
    services.openCertificateStorage = [scenario]() -> std::unique_ptr<certs::CertificateStorage> {
      if (scenario.storeFails) throw Exception("Cannot open the certificate store \"My\"");
      auto storage = std::make_unique<FakeStorage>();
      storage->certificates = scenario.certificates;
      storage->failingIndex = scenario.failingIndex;
      return storage;
    };
    window_test::UseFixedEnvironment(services, scenario.commandLine);
    // Set after UseFixedEnvironment, so this recorder is what the window gets, whatever that call
    // fills in.
    services.shellOpen = [this, result = scenario.shellResult](const std::string& target) {
      opened_.push_back(target);
      return result;
    };
    // When a test calls Open again, the new window is built before this assignment destroys the
    // previous one.
    window_ = std::make_unique<MainWindow>(std::move(services));
    window_->Create();
    window_->ShowFirstTime();
    // Lets the messages posted during creation and the first show be handled before the test
    // inspects the window.
    PumpMessages(100);
    return *window_;
  }

  // Reads the edit control's window text, so tests check what is on screen rather than the field's
  // own state.
  static std::string Edit(widgets::FileField* field) { return TextOf(field->edit().hwnd()); }
  // Clears the edit and then sends each byte as WM_CHAR, so the change handling runs once per
  // keystroke as when typing. The unsigned char cast keeps bytes above 127 from becoming negative
  // values; the tests type ASCII only. Type with an empty string only clears.
  static void Type(HWND edit, const std::string& text) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    for (char c : text) SendMessageW(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
  }
  // GetTempPathW returns the length without the terminator, so the resize trims the buffer to the
  // path, which ends in a backslash; a failing call gives an empty string, which one test asserts
  // against.
  static std::string TempDir() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    buffer.resize(GetTempPathW(MAX_PATH + 1, buffer.data()));
    return WideToUtf8(buffer);
  }

  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> errors_;
  // Every target passed to shellOpen, in call order.
  std::vector<std::string> opened_;
};

// With the default scenario no file is routed, so page 0 is shown, every file field is empty and
// both radio groups are on their first option.
TEST_F(MainWindowTest, StartsOnTheLogoPageWithEmptyFields) {
  MainWindow& w = Open();
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  EXPECT_EQ(TextOf(w.hwnd()), "Zentrava Kwz: Firmador y verificador según AEAT (1.2.3.0)");
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 0);
  EXPECT_TRUE(w.TabSheet1->IsVisible());
  EXPECT_FALSE(w.tsFirmar->IsVisible());
  for (widgets::FileField* field : {w.fDocOrigen, w.fDocDestino, w.fInfFirmado, w.fInfDestino}) {
    EXPECT_EQ(Edit(field), "");
  }
  EXPECT_EQ(w.rgOpcDoc->ItemIndex(), 0);
  EXPECT_EQ(w.rgDestino->ItemIndex(), 0);
  EXPECT_EQ(w.mResultFirm->Lines(),
            (std::vector<std::string>{
                "La firma genera un segundo fichero que contiene el documento firmado mas la parte pública del "
                "certificado de usuario. ",
                "Es necesario que esté instalado el certificado de usuario a utilizar (se busca por CIF/NIF).",
                "Para firmar no es necesaria conexión a Internet.",
                "Si quiere ampliar esta información o firmar externamente el documento puede hacerlo en "
                "https://sede.example.org/facturai.html"}));
  EXPECT_EQ(w.mResultVer->Lines(),
            (std::vector<std::string>{
                "La verificación asegura que el documento recibido está emitido con firma correcta, validando así "
                "la autenticidad e ",
                "integridad del documento. Se comprueba la idoneidad del certificado verificando que es de una "
                "Autoridad de ",
                "Certificación admitida por la  AEAT , y su fecha de posible revocación, suspensión o caducidad.",
                "Para realizar este proceso es necesario conectarse a internet.",
                "Si quiere ampliar esta información o verificar externamente el documento puede hacerlo en ",
                "https://sede.example.org/facturai.html"}));
  EXPECT_EQ(w.mResultFirm->Background(), RGB(255, 255, 255));
  EXPECT_EQ(w.Label1->Text(), "https://sede.example.org/facturai.html");
  EXPECT_EQ(w.Label2->Text(), "https://sede.example.org/facturai.html");
  EXPECT_TRUE(errors_.empty());
  // Written under the build's test-artifacts folder.
  kwz::testing::SaveScreenshot(w.hwnd(), "page0-logo");
}

TEST_F(MainWindowTest, SizeFollowsTheSystemMetricsAndIsCentred) {
  MainWindow& w = Open();
  const SystemMetrics metrics{GetSystemMetrics(SM_CYCAPTION), GetSystemMetrics(SM_CYMENU), GetSystemMetrics(SM_CXFRAME)};
  // The design size 616 by 477, adjusted with the running system's caption, menu and frame
  // metrics.
  const WindowSize expected = AdjustToSystemMetrics({616, 477}, metrics, false);
  const widgets::Rect bounds = w.Bounds();
  EXPECT_EQ(bounds.width, expected.width);
  EXPECT_EQ(bounds.height, expected.height);
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Integer halving of odd sizes is allowed for by the tolerance of one pixel.
  EXPECT_NEAR(bounds.x + bounds.width / 2, (area.left + area.right) / 2, 1);
  EXPECT_NEAR(bounds.y + bounds.height / 2, (area.top + area.bottom) / 2, 1);
  // The window keeps a resizable frame.
  EXPECT_TRUE(GetWindowLongW(w.hwnd(), GWL_STYLE) & WS_THICKFRAME);
}

TEST_F(MainWindowTest, CommandLineRoutesTheFile) {
  const std::string temp = TempDir();
  const struct {
    const char* commandLine;
    int page;
    const char* source;       // in fDocOrigen (page 1) or fInfFirmado (page 2)
    const char* destination;  // the proposal
  } cases[] = {
      {"C:\\Prog\\kwz.exe C:\\Docs\\mi factura.pdf", 1, "C:\\Docs\\mi factura.pdf", "C:\\Docs\\mi factura.pdf.kwz"},
      {"\"C:\\Prog\\kwz.exe\" \"C:\\Docs\\mi informe.fp3\"", 1, "C:\\Docs\\mi informe.fp3", "C:\\Docs\\mi informe.fp3kwz"},
      {"\"C:\\Prog\\kwz.exe\" C:\\Docs\\INFORME.KWZ", 2, "C:\\Docs\\INFORME.KWZ", "C:\\Docs\\INFORME"},
      {"C:\\Prog\\kwz.exe \"C:\\Docs\\firmado.fp3kwz\"", 2, "C:\\Docs\\firmado.fp3kwz", "C:\\Docs\\firmado.fp3"},
      {"\"C:\\Prog\\kwz.exe\" C:\\Docs\\informe.Kwz otro", 2, "C:\\Docs\\informe.Kwz", "C:\\Docs\\informe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Scenario scenario;
    scenario.commandLine = c.commandLine;
    MainWindow& w = Open(scenario);
    EXPECT_EQ(w.pcUso->ActivePageIndex(), c.page);
    widgets::FileField* source = c.page == 1 ? w.fDocOrigen : w.fInfFirmado;
    widgets::FileField* destination = c.page == 1 ? w.fDocDestino : w.fInfDestino;
    widgets::FileField* other = c.page == 1 ? w.fInfFirmado : w.fDocOrigen;
    EXPECT_EQ(Edit(source), c.source);
    EXPECT_EQ(Edit(destination), c.destination);
    // The other page's source field stays empty.
    EXPECT_EQ(Edit(other), "");
    EXPECT_TRUE(errors_.empty());
  }
}

TEST_F(MainWindowTest, RefusedCommandLineNameIsReportedAndTheWindowStaysUsable) {
  // The collecting handler is removed, so the refusal goes through the application's own error
  // box, which DialogAnswerer records.
  widgets::SetErrorHandler({});  // the real general error box
  DialogAnswerer answerer;
  Scenario scenario;
  scenario.commandLine = "kwz \"C:\\Docs\\mi factura.pdf\"";  // not the module path: all of it is taken
  MainWindow& w = Open(scenario);
  // The box is waited for instead of being assumed shown by the time Open returns.
  ASSERT_TRUE(PumpUntil([&] { return !answerer.Seen().empty(); }));
  PumpMessages(200);
  const auto seen = answerer.Seen();
  EXPECT_EQ(seen[0].caption, texts::kApplicationTitle);
  EXPECT_NE(seen[0].text.find("Invalid file name - kwz \"C:\\Docs\\mi factura.pdf\""), std::string::npos)
      << seen[0].text;
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 0);
  EXPECT_EQ(Edit(w.fDocOrigen), "");
  // The window still routes files after the refused start-up name.
  w.RouteFileByExtension("C:\\Docs\\a.pdf");
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 1);
}

// Both names of one drop are routed in order, so each page gets its file and the last one decides
// the active page.
TEST_F(MainWindowTest, DroppedFilesAreRoutedOneByOne) {
  MainWindow& w = Open();
  SendMessageW(w.hwnd(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(kwz::testing::MakeDropFiles({"C:\\Docs\\a.fp3", "C:\\Docs\\b.kwz"})), 0);
  EXPECT_EQ(Edit(w.fDocOrigen), "C:\\Docs\\a.fp3");
  EXPECT_EQ(Edit(w.fDocDestino), "C:\\Docs\\a.fp3kwz");
  EXPECT_EQ(Edit(w.fInfFirmado), "C:\\Docs\\b.kwz");
  EXPECT_EQ(Edit(w.fInfDestino), "C:\\Docs\\b");
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 2);

  // A name of 300 characters and more, in three scripts, arrives whole: each
  // name is read into a buffer of its own length.
  const std::string longName = "C:\\Łódź Ωμέγα 📄\\" + std::string(150, 'x') + "\\" + std::string(150, 'y') + ".fp3";
  SendMessageW(w.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(kwz::testing::MakeDropFiles({longName})), 0);
  EXPECT_EQ(Edit(w.fDocOrigen), longName);
  EXPECT_EQ(Edit(w.fDocDestino), longName + "kwz");
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 1);

  // A refused name reaches the error box and does not switch the page.
  SendMessageW(w.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(kwz::testing::MakeDropFiles({"C:\\a?.kwz"})), 0);
  // Exactly one message, built from the refused proposal.
  EXPECT_EQ(errors_, std::vector<std::string>{"Invalid file name - C:\\a?.kwz"});
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 1);
  // The earlier verification source is left as it was.
  EXPECT_EQ(Edit(w.fInfFirmado), "C:\\Docs\\b.kwz");
}

// The user's temporary folder named in any script: "Directorio temporal de
// usuario" proposes names in it. Given in the extended-length form, it is
// proposed in its plain form. One that the file field refuses stops a
// routed file: the error is shown, the page is not switched and the rest of
// the drop is not routed.
TEST_F(MainWindowTest, TemporaryFolderInAnyScript) {
  // Saves TMP and puts it back at scope exit; a variable that was missing, or empty, is deleted
  // instead. 32767 characters is the largest size Windows allows for an environment variable.
  struct RestoreTmp {
    std::wstring saved = std::wstring(32767, L'\0');
    RestoreTmp() { saved.resize(GetEnvironmentVariableW(L"TMP", saved.data(), 32767)); }
    ~RestoreTmp() { SetEnvironmentVariableW(L"TMP", saved.empty() ? nullptr : saved.c_str()); }
  } restore;
  MainWindow& w = Open();
  // Option 1 on both groups proposes the destination in the temporary folder, as the expectations
  // below show.
  SendMessageW(w.rgOpcDoc->ItemHwnd(1), BM_CLICK, 0, 0);
  SendMessageW(w.rgDestino->ItemHwnd(1), BM_CLICK, 0, 0);
  const struct {
    const wchar_t* tmp;
    const char* folder;
  } cases[] = {
      {L"C:\\Users\\Łukasz Ωμέγα 📄\\AppData\\Local\\Temp", "C:\\Users\\Łukasz Ωμέγα 📄\\AppData\\Local\\Temp\\"},
      {L"\\\\?\\C:\\Temporal ñ", "C:\\Temporal ñ\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The proposal reads TMP each time a file is routed, so the change takes effect without
    // reopening the window.
    SetEnvironmentVariableW(L"TMP", c.tmp);
    w.RouteFileByExtension("C:\\Docs\\Τιμολόγιο.pdf");
    EXPECT_EQ(Edit(w.fDocDestino), std::string(c.folder) + "Τιμολόγιο.pdf.kwz");
    w.RouteFileByExtension("C:\\Docs\\informe 📄.fp3kwz");
    EXPECT_EQ(Edit(w.fInfDestino), std::string(c.folder) + "informe 📄.fp3");
    // Clearing both sources keeps the next case from routing the same name again, which would keep
    // the previous folder's proposal.
    w.fDocOrigen->SetFileName("");
    w.fInfFirmado->SetFileName("");
  }
  EXPECT_TRUE(errors_.empty());

  // '|' is refused in a file name, so the proposal for the first dropped file fails.
  SetEnvironmentVariableW(L"TMP", L"C:\\temporal|x");
  // Starting on page 0 makes it visible that the refused file does not switch pages.
  w.pcUso->SetActivePageIndex(0);
  SendMessageW(w.hwnd(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(kwz::testing::MakeDropFiles({"C:\\Docs\\a.fp3", "C:\\Docs\\b.kwz"})), 0);
  // Only the first file's error: b.kwz is never routed, so fInfFirmado stays empty.
  EXPECT_EQ(errors_, std::vector<std::string>{"Invalid file name - C:\\temporal|x\\a.fp3kwz"});
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 0);
  EXPECT_EQ(Edit(w.fDocDestino), "");
  EXPECT_EQ(Edit(w.fInfFirmado), "");
}

// A destination edited by hand survives the same source being routed again, while the page is
// still switched to signing.
TEST_F(MainWindowTest, RoutingTheSameNameAgainKeepsAnEditedDestination) {
  MainWindow& w = Open();
  w.RouteFileByExtension("C:\\Docs\\factura.pdf");
  w.fDocDestino->SetFileName("C:\\Otro\\mio.kwz");
  w.pcUso->SetActivePageIndex(0);
  w.RouteFileByExtension("C:\\Docs\\factura.pdf");
  EXPECT_EQ(Edit(w.fDocDestino), "C:\\Otro\\mio.kwz");
  EXPECT_EQ(w.pcUso->ActivePageIndex(), 1);
}

// The cases run in order on one window and build on each other's state: "sign back beside" types
// the same source again and only returns the option to 0. Upper-case ".FP3" gets ".kwz" with the
// dot, unlike ".fp3". A dot in a folder name is not taken as an extension, and a verification
// source without one proposes the same name.
TEST_F(MainWindowTest, TypingAndSwitchingTheOptionReproposeTheDestination) {
  MainWindow& w = Open();
  const std::string temp = TempDir();
  ASSERT_FALSE(temp.empty());
  ASSERT_EQ(temp.back(), '\\');
  const struct {
    const char* name;
    bool signing;
    const char* source;
    int option;
    std::string expected;
  } cases[] = {
      {"sign beside", true, "C:\\Docs\\informe.fp3", 0, "C:\\Docs\\informe.fp3kwz"},
      {"sign upper case", true, "C:\\Docs\\INFORME.FP3", 0, "C:\\Docs\\INFORME.FP3.kwz"},
      {"sign dotted folder", true, "C:\\datos.2024\\leeme", 0, "C:\\datos.2024\\leeme.kwz"},
      {"sign temp", true, "C:\\Docs\\factura.pdf", 1, temp + "factura.pdf.kwz"},
      {"sign back beside", true, "C:\\Docs\\factura.pdf", 0, "C:\\Docs\\factura.pdf.kwz"},
      {"verify beside", false, "C:\\Docs\\informe.fp3kwz", 0, "C:\\Docs\\informe.fp3"},
      {"verify no extension", false, "C:\\Docs\\firmado", 0, "C:\\Docs\\firmado"},
      {"verify temp", false, "C:\\Docs\\factura.pdf.kwz", 1, temp + "factura.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    widgets::FileField* source = c.signing ? w.fDocOrigen : w.fInfFirmado;
    widgets::FileField* destination = c.signing ? w.fDocDestino : w.fInfDestino;
    widgets::RadioGroup* option = c.signing ? w.rgOpcDoc : w.rgDestino;
    Type(source->edit().hwnd(), c.source);
    // Clicked only when it differs, so when the option is already right the proposal comes from
    // typing alone.
    if (option->ItemIndex() != c.option) SendMessageW(option->ItemHwnd(c.option), BM_CLICK, 0, 0);
    EXPECT_EQ(option->ItemIndex(), c.option);
    EXPECT_EQ(Edit(destination), c.expected);
  }

  // A typed destination is discarded by the next change of the option.
  w.fDocDestino->SetFileName("C:\\a mano.kwz");
  SendMessageW(w.rgOpcDoc->ItemHwnd(1), BM_CLICK, 0, 0);
  EXPECT_EQ(Edit(w.fDocDestino), temp + "factura.pdf.kwz");

  // Emptying the source clears the destination; switching then changes nothing.
  Type(w.fDocOrigen->edit().hwnd(), "");
  EXPECT_EQ(Edit(w.fDocDestino), "");
  SendMessageW(w.rgOpcDoc->ItemHwnd(0), BM_CLICK, 0, 0);
  EXPECT_EQ(Edit(w.fDocDestino), "");

  // A refused character in the source: each change reports the proposal,
  // the destination keeps its text.
  Type(w.fDocOrigen->edit().hwnd(), "C:\\a");
  ASSERT_EQ(Edit(w.fDocDestino), "C:\\a.kwz");
  // A single '?' appended to "C:\a"; the error quotes the proposal built from it.
  SendMessageW(w.fDocOrigen->edit().hwnd(), WM_CHAR, '?', 0);
  EXPECT_EQ(errors_, std::vector<std::string>{"Invalid file name - C:\\a?.kwz"});
  EXPECT_EQ(Edit(w.fDocDestino), "C:\\a.kwz");
  // The source keeps the refused character as typed.
  EXPECT_EQ(Edit(w.fDocOrigen), "C:\\a?");

  // One screenshot per page, with the state left by the cases above.
  w.pcUso->SetActivePageIndex(1);
  kwz::testing::SaveScreenshot(w.hwnd(), "page1-signing");
  w.pcUso->SetActivePageIndex(2);
  kwz::testing::SaveScreenshot(w.hwnd(), "page2-verification");
  w.pcUso->SetActivePageIndex(3);
  kwz::testing::SaveScreenshot(w.hwnd(), "page3-configuration");
}

// Each entry is the certificate name followed by its validity dates, in store order; the first is
// selected and its CIF/NIF proposed. The proposal is taken from the name and upper-cased, so
// "12345678z" gives 12345678Z, and the empty name gives an empty field.
TEST_F(MainWindowTest, CertificateListShowsTheStoreAndFillsTheCifNif) {
  MainWindow& w = Open();
  std::vector<std::string> entries;
  for (int i = 0; i < w.cbCertificados->Count(); ++i) entries.push_back(w.cbCertificados->ItemText(i));
  EXPECT_EQ(entries, (std::vector<std::string>{"EMPRESA DEMO SL B12345678 (05/03/2024 <-> 05/03/2026)",
                                               "garcia lopez juan 12345678z (05/03/2024 <-> 05/03/2025)",
                                               "PERSONA CADUCADA X1234567L    (18/06/2020 <-> 18/06/2021)",
                                               " (05/03/2024 <-> 05/03/2026)"}));
  EXPECT_EQ(w.cbCertificados->ItemIndex(), 0);
  EXPECT_EQ(TextOf(w.eCIF->hwnd()), "B12345678");
  // A drop-down list, so the entries cannot be edited.
  EXPECT_TRUE(GetWindowLongW(w.cbCertificados->hwnd(), GWL_STYLE) & CBS_DROPDOWNLIST);

  const struct {
    int index;
    const char* cif;
  } picks[] = {{1, "12345678Z"}, {2, "X1234567L"}, {3, ""}, {0, "B12345678"}};
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.index);
    // As the user picks: the list selects, then tells its parent.
    SendMessageW(w.cbCertificados->hwnd(), CB_SETCURSEL, static_cast<WPARAM>(pick.index), 0);
    SendMessageW(GetParent(w.cbCertificados->hwnd()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(w.cbCertificados->hwnd()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(w.cbCertificados->hwnd()));
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), pick.cif);
  }

  // Typing: space, "-", "." and "/" are dropped, letters shown in upper case.
  SendMessageW(w.eCIF->hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  // "b-12.345/67 8" gives B12345678: b is shown upper-cased and the separators and the space are
  // dropped.
  for (char c : std::string("b-12.345/67 8")) SendMessageW(w.eCIF->hwnd(), WM_CHAR, static_cast<WPARAM>(c), 0);
  EXPECT_EQ(TextOf(w.eCIF->hwnd()), "B12345678");
  EXPECT_TRUE(errors_.empty());

  w.pcUso->SetActivePageIndex(1);
  // Selection set without notifying the parent, only for the screenshot.
  SendMessageW(w.cbCertificados->hwnd(), CB_SETCURSEL, 0, 0);
  kwz::testing::SaveScreenshot(w.hwnd(), "page1-signing-certificates");
}

// A store of 1,001 certificates: every entry in store order, the first one
// selected and its CIF/NIF proposed; one that cannot be decoded far down the
// store still leaves every entry before it.
TEST_F(MainWindowTest, CertificateListOfAThousandCertificates) {
  constexpr int kCount = 1001;
  Scenario scenario;
  scenario.certificates.clear();
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) {
    char name[64];
    // Numbers in the names count down while the NIF digits count up, so any reordering by name
    // would reverse the list. Index 0 is "PERSONA 1001 - NIF 00000000Z" and index 1000 is "PERSONA
    // 0001 - NIF 00001000Z", whose NIFs the CIF field must show.
    std::snprintf(name, sizeof name, "PERSONA %04d - NIF %08dZ", kCount - i, i);
    scenario.certificates.push_back({name, k2024_03_05, k2026_03_05});
    expected.push_back(std::string(name) + " (05/03/2024 <-> 05/03/2026)");
  }
  {
    MainWindow& w = Open(scenario);
    std::vector<std::string> entries;
    for (int i = 0; i < w.cbCertificados->Count(); ++i) entries.push_back(w.cbCertificados->ItemText(i));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(w.cbCertificados->ItemIndex(), 0);
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), "00000000Z");
    SendMessageW(w.cbCertificados->hwnd(), CB_SETCURSEL, kCount - 1, 0);
    SendMessageW(GetParent(w.cbCertificados->hwnd()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(w.cbCertificados->hwnd()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(w.cbCertificados->hwnd()));
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), "00001000Z");
    EXPECT_TRUE(errors_.empty());
  }
  {
    SCOPED_TRACE("certificate 700 cannot be decoded");
    // Reopening replaces the first window; errors_ is still empty here because the block above
    // asserts it.
    scenario.failingIndex = 700;
    MainWindow& w = Open(scenario);
    ASSERT_EQ(w.cbCertificados->Count(), 700);
    EXPECT_EQ(w.cbCertificados->ItemText(0), expected[0]);
    EXPECT_EQ(w.cbCertificados->ItemText(699), expected[699]);
    // After a decoding failure nothing is selected and no CIF is proposed, though the 700 earlier
    // entries stay.
    EXPECT_EQ(w.cbCertificados->ItemIndex(), -1);
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), "");
    // The failure is reported once, not once per remaining certificate.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("Invalid certificate data (error code is 8196)"), std::string::npos);
  }
}

TEST_F(MainWindowTest, CertificateListFailures) {
  {
    SCOPED_TRACE("empty store");
    Scenario scenario;
    scenario.certificates.clear();
    // An empty store leaves no selection and an empty CIF field, with no error.
    MainWindow& w = Open(scenario);
    EXPECT_EQ(w.cbCertificados->Count(), 0);
    EXPECT_EQ(w.cbCertificados->ItemIndex(), -1);
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), "");
  }
  {
    SCOPED_TRACE("a certificate that cannot be decoded");
    widgets::SetErrorHandler({});  // the real general error box
    DialogAnswerer answerer;
    Scenario scenario;
    scenario.failingIndex = 2;
    MainWindow& w = Open(scenario);
    // Entries 0 and 1 are kept, and the error goes through the real box.
    EXPECT_EQ(w.cbCertificados->Count(), 2);
    EXPECT_EQ(w.cbCertificados->ItemIndex(), -1);
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), "");
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].text.find("Invalid certificate data (error code is 8196)"), std::string::npos);
    // The entries before it work as usual.
    SendMessageW(w.cbCertificados->hwnd(), CB_SETCURSEL, 1, 0);
    SendMessageW(GetParent(w.cbCertificados->hwnd()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(w.cbCertificados->hwnd()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(w.cbCertificados->hwnd()));
    EXPECT_EQ(TextOf(w.eCIF->hwnd()), "12345678Z");
  }
  {
    SCOPED_TRACE("a store that cannot be opened");
    Scenario scenario;
    scenario.storeFails = true;
    // A store that cannot be opened is not handled by the window: the exception leaves Open.
    try {
      Open(scenario);
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot open the certificate store \"My\"");
    }
  }
}

// Six actions, six targets in order. The logo image and the keyboard-invoked context menu, sent
// with (-1, -1), open the same address, as do the second logo and Label34. Label2 is clicked with
// a mouse press and release rather than through onClick.
TEST_F(MainWindowTest, InformationAddresses) {
  {
    SCOPED_TRACE("opened");
    MainWindow& w = Open();
    w.iLogo->onClick();
    w.imLogoZentrava->onClick();
    w.Label34->onClick();
    w.lEmail->onClick();
    SendMessageW(w.TabSheet1->hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.Panel1->hwnd()), MAKELPARAM(-1, -1));
    SendMessageW(w.Label2->hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    SendMessageW(w.Label2->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(opened_, (std::vector<std::string>{
                           "http://www.example.com/zentravacyp.php?s=kwz", "http://www.example.com/?s=kwz",
                           "http://www.example.com/?s=kwz", "mailto:kwz@example.com",
                           "http://www.example.com/zentravacyp.php?s=kwz", "https://sede.example.org/facturai.html"}));
  }
  {
    SCOPED_TRACE("failing");
    opened_.clear();
    Scenario scenario;
    // 31 makes each shellOpen call fail, so each click shows its own box with the application
    // title and a single OK button.
    scenario.shellResult = 31;
    MainWindow& w = Open(scenario);
    DialogAnswerer answerer;
    w.Label1->onClick();
    w.lEmail->onClick();
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, texts::kApplicationTitle);
    EXPECT_EQ(seen[0].text, "Error al mostrar: \"https://sede.example.org/facturai.html\"");
    EXPECT_EQ(seen[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(seen[1].text, "Error al enviar email a: \"mailto:kwz@example.com\"");
  }
}

TEST_F(MainWindowTest, KeyboardOrderOfTheSigningPage) {
  MainWindow& w = Open();
  w.pcUso->SetActivePageIndex(1);
  // Tab order of the signing page, starting from the page control.
  const std::vector<HWND> expected{w.pcUso->hwnd(),
                                   w.fDocOrigen->edit().hwnd(),
                                   w.rgOpcDoc->ItemHwnd(0),
                                   w.fDocDestino->edit().hwnd(),
                                   w.cbCertificados->hwnd(),
                                   w.eCIF->hwnd(),
                                   w.btFirmar->hwnd(),
                                   w.mResultFirm->hwnd(),
                                   w.btClose->hwnd()};
  HWND at = expected.front();
  // One step more than the number of controls before the wrap, so the last step checks that Tab
  // from the close button goes back to the page control.
  for (size_t i = 1; i <= expected.size(); ++i) {
    SCOPED_TRACE(i);
    at = GetNextDlgTabItem(w.hwnd(), at, FALSE);
    EXPECT_EQ(at, expected[i % expected.size()]);
  }
}

TEST_F(MainWindowTest, TabAcceleratorsSelectPagesAndEscapeKeepsTheWindow) {
  MainWindow& w = Open();
  const struct {
    wchar_t key;
    int page;
  } cases[] = {{L'f', 1}, {L'V', 2}, {L'c', 3}, {L'x', 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    // WM_SYSCHAR is Alt with a key, sent to the CIF field so the accelerators are seen to work
    // from inside a child control.
    MSG msg{w.eCIF->hwnd(), WM_SYSCHAR, c.key, 0, 0, {0, 0}};
    // f, V and c select pages 1 to 3 whatever their case, and PreTranslateMessage reports them
    // handled; x is not handled and leaves page 3 active.
    EXPECT_EQ(w.PreTranslateMessage(msg), c.key != L'x');
    EXPECT_EQ(w.pcUso->ActivePageIndex(), c.page);
  }
  // Escape does not close the window.
  SendMessageW(w.hwnd(), WM_COMMAND, IDCANCEL, 0);  // what Escape sends
  EXPECT_TRUE(IsWindow(w.hwnd()));
}

TEST_F(MainWindowTest, SalirClosesTheWindow) {
  MainWindow& w = Open();
  // Closing destroys the window, so hwnd() becomes null.
  SendMessageW(w.btClose->hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(w.hwnd(), nullptr);
}

}  // namespace
}  // namespace kwz::app
