// "Firmar", "Verificar" and "Visualizar" driven on the real window under
// Wine: with aeatfact.dll registered in the run's prefix and its demo
// certificates, not registered at all, or replaced by a fake component for
// what the real one never does. Screenshots of the signing page before
// "Firmar" and of the green and the red result boxes go to
// <build>/test-artifacts/ (three of them are the README's pictures, see
// tools/docs-pictures.sh).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/shell_open.h"
#include "app/time_stamp_setting.h"
#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "tests/app/signing_pages_fixture.h"
#include "tests/app/table_of_names.h"
#include "tests/widgets/gui_test_support.h"

namespace kwz::app {
namespace {

const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using namespace window_test;

// The user's road: a document arrives, is signed with the certificate the
// list proposes, the signed file is verified on the other page and the
// document it holds is opened. Overwriting asks first, and "No" leaves both
// the file and the box as they were.
TEST_F(SigningPagesTest, SignVerifyAndViewWithTheRealComponent) {
  Register();
  MainWindow& w = Open();
  const std::string source = Utf8(document_);
  const fs::path signedFile = folder_ / L"factura ñ 2024.fp3kwz";
  w.RouteFileByExtension(source);
  ASSERT_EQ(w.pcUso->ActivePageIndex(), 1);
  ASSERT_EQ(Edit(w.fDocDestino), Utf8(signedFile));
  ASSERT_EQ(TextOf(w.eCIF->hwnd()), kCompanyCif);
  kwz::testing::SaveScreenshot(w.hwnd(), "signing-ready");

  EXPECT_TRUE(Click(w.btFirmar).empty());
  const Lines signedLines = w.mResultFirm->Lines();
  ASSERT_EQ(signedLines.size(), 4u) << signedLines.back();
  EXPECT_EQ(signedLines[0], "Firmado fichero, espere por favor...");
  EXPECT_EQ(signedLines[1], "El fichero se ha firmado de forma correcta.");
  EXPECT_EQ(signedLines[2].rfind("Datos del certificado: \"", 0), 0u) << signedLines[2];
  EXPECT_NE(signedLines[2].find(kCompanyCif), std::string::npos) << signedLines[2];
  EXPECT_EQ(signedLines[2].back(), '"');
  EXPECT_EQ(signedLines[3], "Fin del proceso de firma");
  EXPECT_EQ(w.mResultFirm->Background(), kGreen);
  ASSERT_TRUE(fs::is_regular_file(signedFile));
  PumpMessages(50);
  kwz::testing::SaveScreenshot(w.hwnd(), "signing-signed-green");

  {
    SCOPED_TRACE("overwrite the signed file: No (Escape)");
    const std::string before = ReadFile(signedFile);
    ExpectQuestion(Click(w.btFirmar, {{"", VK_ESCAPE}}), Utf8(signedFile));
    EXPECT_EQ(w.mResultFirm->Lines(), signedLines);
    EXPECT_EQ(w.mResultFirm->Background(), kGreen);
    EXPECT_EQ(ReadFile(signedFile), before);
  }
  {
    SCOPED_TRACE("overwrite the signed file: Si (Enter)");
    fs::last_write_time(signedFile, fs::last_write_time(signedFile) - std::chrono::hours(1));
    const auto before = fs::last_write_time(signedFile);
    w.mResultFirm->SetLines({"anterior"});
    ExpectQuestion(Click(w.btFirmar, {{"", VK_RETURN}}), Utf8(signedFile));
    const Lines again = w.mResultFirm->Lines();
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[1], "El fichero se ha firmado de forma correcta.");
    EXPECT_EQ(w.mResultFirm->Background(), kGreen);
    EXPECT_GT(fs::last_write_time(signedFile), before) << "signed again";
  }

  // The signed file goes to the verification page; the document comes out
  // in the user's temporary folder, as beside it would replace the original.
  w.RouteFileByExtension(Utf8(signedFile));
  ASSERT_EQ(w.pcUso->ActivePageIndex(), 2);
  ASSERT_EQ(Edit(w.fInfDestino), source);
  SendMessageW(w.rgDestino->ItemHwnd(1), BM_CLICK, 0, 0);
  const fs::path extracted = fs::temp_directory_path() / document_.filename();
  ASSERT_EQ(fs::path(Utf8ToWide(Edit(w.fInfDestino))), extracted);
  fs::remove(extracted);

  EXPECT_TRUE(Click(w.btVerificar).empty());
  const Lines verifiedLines = w.mResultVer->Lines();
  ASSERT_EQ(verifiedLines.size(), 4u) << verifiedLines.back();
  EXPECT_EQ(verifiedLines[0], "Verificando fichero, espere por favor...");
  EXPECT_EQ(verifiedLines[1], "La verificación del fichero es correcta");
  EXPECT_EQ(verifiedLines[2].rfind("Datos del firmante: \"", 0), 0u) << verifiedLines[2];
  EXPECT_NE(verifiedLines[2].find(kCompanyCif), std::string::npos) << verifiedLines[2];
  EXPECT_EQ(verifiedLines[2].back(), '"');
  EXPECT_EQ(verifiedLines[3], "Fin del proceso de verificación");
  EXPECT_EQ(w.mResultVer->Background(), kGreen);
  EXPECT_EQ(ReadFile(extracted), kDocumentBytes);
  PumpMessages(50);
  kwz::testing::SaveScreenshot(w.hwnd(), "verification-verified-green");

  {
    SCOPED_TRACE("overwrite the extracted document: No, then Si");
    WriteFile(extracted, "anterior");
    ExpectQuestion(Click(w.btVerificar, {{"&No"}}), Utf8(extracted));
    EXPECT_EQ(w.mResultVer->Lines(), verifiedLines);
    EXPECT_EQ(ReadFile(extracted), "anterior");
    ExpectQuestion(Click(w.btVerificar, {{"&Si"}}), Utf8(extracted));
    EXPECT_EQ(w.mResultVer->Lines(), verifiedLines);
    EXPECT_EQ(ReadFile(extracted), kDocumentBytes);
  }

  // "Visualizar" opens the extracted document with the shell.
  EXPECT_TRUE(Click(w.btVisInfVer).empty());
  EXPECT_EQ(opened_, Lines{Utf8(extracted)});
  fs::remove(extracted);
}

// The component refuses: an unknown CIF/NIF when signing, an altered signed
// file when verifying. Its code and message are shown on red, and the call
// is closed.
TEST_F(SigningPagesTest, ComponentAnswersAFailure) {
  Register();
  MainWindow& w = Open();
  const std::string source = Utf8(document_);
  w.RouteFileByExtension(source);
  w.eCIF->SetText("99999999R");
  Click(w.btFirmar);
  EXPECT_EQ(w.mResultFirm->Lines(),
            (Lines{"Firmado fichero, espere por favor...", "Error en firma código \"10\"",
                   "Error \"No hay ningún certificado instalado para ese CIF/NIF. Compruebe el CIF/NIF o instale el "
                   "certificado en el almacén personal de Windows. (99999999R)\"",
                   "Fin del proceso de firma"}));
  EXPECT_EQ(w.mResultFirm->Background(), kRed);
  EXPECT_FALSE(fs::exists(folder_ / L"factura ñ 2024.fp3kwz"));
  PumpMessages(50);
  kwz::testing::SaveScreenshot(w.hwnd(), "signing-failed-red");

  // Sign for real, then alter one character of the signed file.
  w.eCIF->SetText(kCompanyCif);
  Click(w.btFirmar);
  ASSERT_EQ(w.mResultFirm->Background(), kGreen);
  const fs::path signedFile = Utf8ToWide(source + "kwz");
  std::string altered = ReadFile(signedFile);
  const size_t middle = altered.size() / 2;
  altered[middle] = altered[middle] == 'A' ? 'B' : 'A';
  WriteFile(signedFile, altered);

  w.RouteFileByExtension(Utf8(signedFile));
  w.fInfDestino->SetFileName(Utf8(folder_ / L"extraído.fp3"));
  Click(w.btVerificar);
  const Lines lines = w.mResultVer->Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Verificando fichero, espere por favor...");
  // Which code depends on where the altered character falls.
  const std::string codeLine = "Error en verificación código \"";
  ASSERT_EQ(lines[1].size(), codeLine.size() + 3) << lines[1];
  EXPECT_EQ(lines[1].substr(0, codeLine.size()), codeLine);
  EXPECT_NE(lines[1].substr(codeLine.size(), 2), "00");
  EXPECT_EQ(lines[2].rfind("Error \"", 0), 0u) << lines[2];
  EXPECT_GT(lines[2].size(), std::string("Error \"\"").size());
  EXPECT_EQ(lines[3], "Fin del proceso de verificación");
  EXPECT_EQ(w.mResultVer->Background(), kRed);
  EXPECT_FALSE(fs::exists(folder_ / L"extraído.fp3"));
  PumpMessages(50);
  kwz::testing::SaveScreenshot(w.hwnd(), "verification-failed-red");
}

// The time-stamping authority typed on the configuration page is kept for
// the user and asked when signing: one that cannot be reached leaves the
// file unsigned (14); once it is removed, signing needs no network again.
TEST_F(SigningPagesTest, TheAuthorityOfTheConfigurationPageIsAskedWhenSigning) {
  struct Forget {
    ~Forget() { SaveTimeStampAuthority(""); }
  } forget;
  Register();
  MainWindow& w = Open();
  w.eSello->SetText("ftp://127.0.0.1/sello");
  ExpectMessage(Click(w.btGuardarSello), "La dirección de la autoridad de sellado debe empezar por http:// o https://");
  EXPECT_EQ(LoadTimeStampAuthority(), "");
  w.eSello->SetText(" http://127.0.0.1:1/sello ");  // nothing listens on port 1
  ExpectMessage(Click(w.btGuardarSello),
                "Dirección de la autoridad de sellado guardada: las firmas llevarán sello de tiempo");
  EXPECT_EQ(LoadTimeStampAuthority(), "http://127.0.0.1:1/sello");

  const std::string source = Utf8(document_);
  const fs::path signedFile = Utf8ToWide(source + "kwz");
  w.RouteFileByExtension(source);
  Click(w.btFirmar);
  const Lines lines = w.mResultFirm->Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Error en firma código \"14\"");
  EXPECT_NE(lines[2].find("autoridad de sellado de tiempo"), std::string::npos) << lines[2];
  EXPECT_EQ(w.mResultFirm->Background(), kRed);
  EXPECT_FALSE(fs::exists(signedFile));

  w.eSello->SetText("");
  ExpectMessage(Click(w.btGuardarSello), "Sin autoridad de sellado: las firmas no llevarán sello de tiempo");
  EXPECT_EQ(LoadTimeStampAuthority(), "");
  Click(w.btFirmar);
  EXPECT_EQ(w.mResultFirm->Background(), kGreen);
  EXPECT_TRUE(fs::is_regular_file(signedFile));
}

// Without aeatfact.dll registered the object cannot be created: the two
// error lines on red, and no closing line (no call was made).
TEST_F(SigningPagesTest, ComponentNotRegistered) {
  MainWindow& w = Open();
  const std::string source = Utf8(document_);
  w.RouteFileByExtension(source);
  Click(w.btFirmar);
  EXPECT_EQ(w.mResultFirm->Lines(),
            (Lines{"Firmado fichero, espere por favor...", "Error en el proceso de firma", kCannotCreate}));
  EXPECT_EQ(w.mResultFirm->Background(), kRed);

  w.fInfFirmado->SetFileName(source);  // any existing file will do
  w.fInfDestino->SetFileName(Utf8(folder_ / L"salida.fp3"));
  Click(w.btVerificar);
  EXPECT_EQ(w.mResultVer->Lines(),
            (Lines{"Verificando fichero, espere por favor...", "Error en el proceso de verificación", kCannotCreate}));
  EXPECT_EQ(w.mResultVer->Background(), kRed);
}

// A call that fails (the component raises an error, or answers something
// that is not text): the closing line comes first, then the two error
// lines; the component is released either way.
TEST_F(SigningPagesTest, CallItselfFails) {
  FakeLog fake;
  fake.callFails = true;
  MainWindow& w = Open(&fake);
  const std::string source = Utf8(document_);
  w.RouteFileByExtension(source);
  w.eCIF->SetText("B12345674");
  fake.watched = w.mResultFirm;
  w.mResultFirm->SetBackground(kGreen);
  Click(w.btFirmar);
  EXPECT_EQ(w.mResultFirm->Lines(), (Lines{"Firmado fichero, espere por favor...", "Fin del proceso de firma",
                                           "Error en el proceso de firma", kCannotCreate}));
  EXPECT_EQ(w.mResultFirm->Background(), kRed);
  // Cleared, white and waiting before the component is created; the
  // arguments in the component's order.
  EXPECT_EQ(fake.linesAtCreation, Lines{"Firmado fichero, espere por favor..."});
  EXPECT_EQ(fake.backgroundAtCreation, kWhite);
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0], (Lines{"FIRMA", source, "B12345674", source + "kwz"}));

  w.fInfFirmado->SetFileName(source);
  w.fInfDestino->SetFileName(Utf8(folder_ / L"salida.fp3"));
  fake.watched = w.mResultVer;
  Click(w.btVerificar);
  EXPECT_EQ(w.mResultVer->Lines(), (Lines{"Verificando fichero, espere por favor...", "Fin del proceso de verificación",
                                          "Error en el proceso de verificación", kCannotCreate}));
  EXPECT_EQ(w.mResultVer->Background(), kRed);
  EXPECT_EQ(fake.linesAtCreation, Lines{"Verificando fichero, espere por favor..."});
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[1], (Lines{"VERIFICA", source, Utf8(folder_ / L"salida.fp3")}));
  EXPECT_EQ(fake.created, 2);
  EXPECT_EQ(fake.released, 2);
}

TEST_F(SigningPagesTest, InputChecksOfFirmar) {
  FakeLog fake;
  MainWindow& w = Open(&fake);
  const std::string source = Utf8(document_);
  const struct {
    const char* name;
    std::string source;
    std::string destination;
    const char* cif;
    const char* message;
    HWND focus;
  } cases[] = {
      {"nothing given", "", "", "", "Falta el fichero a firmar!!", w.fDocOrigen->edit().hwnd()},
      {"source missing", Utf8(folder_ / L"no existe.fp3"), source + "kwz", "B12345674",
       "El fichero a firmar no existe!!", w.fDocOrigen->edit().hwnd()},
      {"source is a folder", Utf8(folder_), source + "kwz", "B12345674", "El fichero a firmar no existe!!",
       w.fDocOrigen->edit().hwnd()},
      {"no destination", source, "", "B12345674", "Falta el fichero destino de la firma!!",
       w.fDocDestino->edit().hwnd()},
      {"no CIF/NIF", source, source + "kwz", "", "Falta el CIF/NIF a utilizar!!", w.eCIF->hwnd()},
  };
  const Lines introduction = w.mResultFirm->Lines();
  w.pcUso->SetActivePageIndex(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.fDocOrigen->SetFileName(c.source);
    w.fDocDestino->SetFileName(c.destination);
    w.eCIF->SetText(c.cif);
    w.mResultFirm->Focus();
    ExpectMessage(Click(w.btFirmar), c.message);
    EXPECT_EQ(GetFocus(), c.focus);
    EXPECT_EQ(w.mResultFirm->Lines(), introduction);
    EXPECT_EQ(w.mResultFirm->Background(), kWhite);
  }
  EXPECT_EQ(fake.created, 0);
}

TEST_F(SigningPagesTest, InputChecksOfVerificar) {
  FakeLog fake;
  MainWindow& w = Open(&fake);
  const std::string signedFile = Utf8(document_);  // existence is all that is checked
  const struct {
    const char* name;
    std::string signedFile;
    std::string destination;
    const char* message;
    HWND focus;
  } cases[] = {
      {"nothing given", "", "", "Falta el fichero a verificar!!", w.fInfFirmado->edit().hwnd()},
      {"signed file missing", Utf8(folder_ / L"no existe.kwz"), "C:\\x.fp3", "El fichero a verificar no existe!!",
       w.fInfFirmado->edit().hwnd()},
      {"signed file is a folder", Utf8(folder_), "C:\\x.fp3", "El fichero a verificar no existe!!",
       w.fInfFirmado->edit().hwnd()},
      {"no destination", signedFile, "", "Falta el fichero destino de la verificación!!",
       w.fInfDestino->edit().hwnd()},
  };
  const Lines introduction = w.mResultVer->Lines();
  w.pcUso->SetActivePageIndex(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w.fInfFirmado->SetFileName(c.signedFile);
    w.fInfDestino->SetFileName(c.destination);
    w.mResultVer->Focus();
    ExpectMessage(Click(w.btVerificar), c.message);
    EXPECT_EQ(GetFocus(), c.focus);
    EXPECT_EQ(w.mResultVer->Lines(), introduction);
    EXPECT_EQ(w.mResultVer->Background(), kWhite);
  }
  EXPECT_EQ(fake.created, 0);
}

// "Visualizar" opens whatever existing file the destination names, except
// programs and scripts, and leaves the result box alone. The click puts the
// focus on the button, and only a missing file moves it from there.
TEST_F(SigningPagesTest, Visualizar) {
  FakeLog fake;
  MainWindow& w = Open(&fake);
  const fs::path program = folder_ / L"factura.pdf.exe";
  const fs::path script = folder_ / L"LEEME.BAT";
  WriteFile(program, "MZ");
  WriteFile(script, "@echo off");
  const std::string document = Utf8(document_);
  const struct {
    const char* name;
    std::string destination;
    intptr_t shellResult;
    std::string message;  // empty: none
    HWND focus;
    bool opened;
  } cases[] = {
      {"no name", "", 42, "No está definido el nombre del fichero a mostrar", w.btVisInfVer->hwnd(), false},
      {"missing", Utf8(folder_ / L"no existe.pdf"), 42, "El fichero indicado no existe", w.fInfDestino->edit().hwnd(),
       false},
      {"a folder", Utf8(folder_), 42, "El fichero indicado no existe", w.fInfDestino->edit().hwnd(), false},
      {"a document", document, 42, "", w.btVisInfVer->hwnd(), true},
      {"no application for it", document, 31, "Error al mostrar: \"" + document + "\"", w.btVisInfVer->hwnd(), true},
      {"a program", Utf8(program), 42,
       "El documento extraído es un programa o script y no se abre automáticamente: \"" + Utf8(program) + "\"",
       w.btVisInfVer->hwnd(), false},
      {"a script", Utf8(script), 42,
       "El documento extraído es un programa o script y no se abre automáticamente: \"" + Utf8(script) + "\"",
       w.btVisInfVer->hwnd(), false},
  };
  const Lines introduction = w.mResultVer->Lines();
  w.pcUso->SetActivePageIndex(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    shellResult_ = c.shellResult;
    w.fInfDestino->SetFileName(c.destination);
    w.mResultVer->Focus();
    const std::vector<SeenDialog> seen = Click(w.btVisInfVer);
    if (c.message.empty()) {
      EXPECT_TRUE(seen.empty());
    } else {
      ExpectMessage(seen, c.message);
    }
    EXPECT_EQ(opened_, c.opened ? Lines{c.destination} : Lines{});
    EXPECT_EQ(GetFocus(), c.focus);
    EXPECT_EQ(w.mResultVer->Lines(), introduction);
  }
  EXPECT_EQ(fake.created, 0);
}

// ".fp3" opens with kwz_open_recorder (next to the test program) while
// this object lives; it writes the name it was given to a record file.
class RecordingOpenHandler {
 public:
  explicit RecordingOpenHandler(std::wstring record) : record_(std::move(record)) {
    const std::wstring command =
        L"\"" + FolderOf(ModuleFileNameW()) + L"\\kwz_open_recorder.exe\" \"" + record_ + L"\" \"%1\"";
    ok_ = SetDefault(kExtension, kFileType) && SetDefault(std::wstring(kFileType) + L"\\shell\\open\\command", command);
  }
  ~RecordingOpenHandler() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kFileType);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kExtension);
  }
  bool Registered() const { return ok_; }

  // Forgets an earlier record.
  void Clear() { DeleteFileW(record_.c_str()); }
  // The name the handler was given; empty when it was not started within
  // the time.
  std::string WaitForRecord() {
    kwz::testing::PumpUntil([&] { return GetFileAttributesW(record_.c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000);
    return ReadFile(record_);
  }

 private:
  static constexpr wchar_t kExtension[] = L".fp3";
  static constexpr wchar_t kFileType[] = L"Kwz.PruebaVisualizar";

  static bool SetDefault(const std::wstring& key, const std::wstring& value) {
    ScopedRegKey handle;
    return RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, handle.put(),
                           nullptr) == 0 &&
           RegSetValueExW(handle.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == 0;
  }

  std::wstring record_;
  bool ok_ = false;
};

// The system's attachment services under their class ID, played by the
// test's stand-in (bin/fake_attachment_services.dll) while this object lives,
// with the policy given and the calls they get written to a log.
class AttachmentServicesStandIn {
 public:
  explicit AttachmentServicesStandIn(std::wstring log) : log_(std::move(log)) {
    const std::wstring library = FolderOf(ModuleFileNameW()) + L"\\fake_attachment_services.dll";
    ok_ = Set(L"InprocServer32", nullptr, library) && Set(L"InprocServer32", L"ThreadingModel", L"Both");
    SetEnvironmentVariableW(L"KWZ_FAKE_ATTACHMENT_LOG", log_.c_str());
  }
  ~AttachmentServicesStandIn() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    SetEnvironmentVariableW(L"KWZ_FAKE_ATTACHMENT_LOG", nullptr);
    SetEnvironmentVariableW(L"KWZ_FAKE_ATTACHMENT_POLICY", nullptr);
  }
  bool Registered() const { return ok_; }

  void SetPolicy(const wchar_t* policy) {
    SetEnvironmentVariableW(L"KWZ_FAKE_ATTACHMENT_POLICY", policy);
    DeleteFileW(log_.c_str());
  }
  Lines Calls() const {
    Lines lines;
    std::istringstream text(ReadFile(log_));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

 private:
  static constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{4125DD96-E03A-4103-8F70-E0597D803B9C}";

  static bool Set(const wchar_t* subkey, const wchar_t* name, const std::wstring& value) {
    const std::wstring key = std::wstring(kClassKey) + L"\\" + subkey;
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }

  std::wstring log_;
  bool ok_ = false;
};

// "Visualizar" opens an existing document through the system's attachment
// services where there are any, so that the user's policy for files that
// came from elsewhere decides: allowed, the services open it; refused,
// nothing opens and the failure is shown.
TEST_F(SigningPagesTest, VisualizarAsksTheAttachmentServices) {
  RecordingOpenHandler handler((folder_ / L"abierto.txt").wstring());
  ASSERT_TRUE(handler.Registered());
  AttachmentServicesStandIn services((folder_ / L"servicios.txt").wstring());
  ASSERT_TRUE(services.Registered());
  realShell_ = true;
  MainWindow& w = Open();
  w.pcUso->SetActivePageIndex(2);
  const std::string document = Utf8(document_);
  w.fInfDestino->SetFileName(document);
  const Lines asked{"client {6B1F3C2A-94D7-4E0B-8A51-2C7E9013D466}", "path " + document};
  {
    SCOPED_TRACE("the policy allows");
    services.SetPolicy(L"permitir");
    handler.Clear();
    EXPECT_TRUE(Click(w.btVisInfVer).empty());
    const std::wstring given = Utf8ToWide(handler.WaitForRecord());
    EXPECT_TRUE(SameFile(given, document_.wstring())) << WideToUtf8(given);
    Lines expected = asked;
    expected.insert(expected.end(), {"policy allows", "execute"});
    EXPECT_EQ(services.Calls(), expected);
  }
  {
    SCOPED_TRACE("the policy refuses");
    services.SetPolicy(L"bloquear");
    handler.Clear();
    ExpectMessage(Click(w.btVisInfVer), "Error al mostrar: \"" + document + "\"");
    Lines expected = asked;
    expected.push_back("policy refuses");
    EXPECT_EQ(services.Calls(), expected);
    PumpMessages(1000);
    EXPECT_FALSE(fs::exists(folder_ / L"abierto.txt")) << "opened against the policy";
  }
}

// Each name of the table through the window with the real component and the
// system's shell: the proposal, the overwrite question, signing, verifying
// back into the original's name, and "Visualizar".
class NamesThroughTheWindow : public SigningPagesTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void TearDown() override {
    window_test::RemoveTree(window_test::NamesFolder());
    SigningPagesTest::TearDown();
  }
};

TEST_P(NamesThroughTheWindow, SignVerifyAndView) {
  using namespace window_test;
  const NamedFile& named = TableOfNames()[GetParam()];
  const std::wstring document = FullName(named);
  const std::wstring signedFile = document + L"kwz";
  MakeFolders(FolderOf(document));
  const std::string bytes = std::string(kDocumentBytes) + "\r\n" + named.label;
  WriteBytes(document, bytes);
  RecordingOpenHandler handler(NamesFolder() + L"\\abierto.txt");
  ASSERT_TRUE(handler.Registered());
  Register();
  realShell_ = true;
  MainWindow& w = Open();

  w.RouteFileByExtension(WideToUtf8(document));
  ASSERT_EQ(w.pcUso->ActivePageIndex(), 1);
  ASSERT_EQ(Edit(w.fDocDestino), WideToUtf8(signedFile));
  {
    SCOPED_TRACE("a signed file from before: the question names it, No keeps it");
    WriteBytes(signedFile, "anterior");
    ExpectQuestion(Click(w.btFirmar, {{"&No"}}), WideToUtf8(signedFile));
    EXPECT_EQ(ReadBytes(signedFile), "anterior");
  }
  {
    SCOPED_TRACE("Si: signed");
    ExpectQuestion(Click(w.btFirmar, {{"&Si"}}), WideToUtf8(signedFile));
    const Lines lines = w.mResultFirm->Lines();
    ASSERT_EQ(lines.size(), 4u) << lines.back();
    EXPECT_EQ(lines[1], "El fichero se ha firmado de forma correcta.");
    EXPECT_EQ(w.mResultFirm->Background(), kGreen);
    EXPECT_NE(ReadBytes(signedFile), "anterior");
  }
  {
    SCOPED_TRACE("verified back into the original's name, which held other bytes");
    w.RouteFileByExtension(WideToUtf8(signedFile));
    ASSERT_EQ(w.pcUso->ActivePageIndex(), 2);
    ASSERT_EQ(Edit(w.fInfDestino), WideToUtf8(document));
    WriteBytes(document, "cambiado");
    ExpectQuestion(Click(w.btVerificar, {{"&Si"}}), WideToUtf8(document));
    const Lines lines = w.mResultVer->Lines();
    ASSERT_EQ(lines.size(), 4u) << lines.back();
    EXPECT_EQ(lines[1], "La verificación del fichero es correcta");
    EXPECT_EQ(w.mResultVer->Background(), kGreen);
    EXPECT_EQ(ReadBytes(document), bytes);
  }
  {
    SCOPED_TRACE("Visualizar");
    handler.Clear();
    EXPECT_TRUE(Click(w.btVisInfVer).empty());
    const std::wstring given = Utf8ToWide(handler.WaitForRecord());
    EXPECT_TRUE(SameFile(given, document)) << WideToUtf8(given);
    // A name the shell reaches as it is goes as it is.
    if (LongPathForm(document) == document) {
      EXPECT_EQ(given, document);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TableOfNames, NamesThroughTheWindow,
                         ::testing::Range<size_t>(0, window_test::TableOfNames().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(window_test::TableOfNames()[info.param].label);
                         });

}  // namespace
}  // namespace kwz::app
