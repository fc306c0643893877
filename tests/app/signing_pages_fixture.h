#pragma once
// The window of the signing and verification pages as their tests open it:
// one certificate in the list, a fixed environment, the real component
// (aeatfact.dll registered in the run's prefix) or a fake one, a work folder
// with a document, and clicks whose dialogs are answered.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "app/shell_open.h"
#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "signing/com_component_factory.h"
#include "signing/component_error.h"
#include "tests/app/fixed_environment.h"
#include "tests/taxagency/aeatfact_library.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"

namespace kwz::app::window_test {

using kwz::testing::Answer;
using kwz::testing::DialogAnswerer;
using kwz::testing::PumpMessages;
using kwz::testing::SeenDialog;
using kwz::testing::TextOf;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(210, 255, 210);
constexpr COLORREF kRed = RGB(255, 191, 191);
constexpr char kCannotCreate[] =
    "No se ha podido crear el objeto AEAT, compruebe que tiene registrado el fichero \"aeatfact.dll\"";

// The demo company of the run's prefix: its certificate, with its key, is
// in the user's "My" store.
constexpr char kCompany[] = "EMPRESA DEMO SL - CIF B12345674";
constexpr char kCompanyCif[] = "B12345674";

class OneCertificateStorage : public certs::CertificateStorage {
 public:
  int GetCount() override { return 1; }
  certs::ListedCertificate GetCertificate(int) override { return {kCompany, 45356, 46086}; }
};

// What a fake component was asked, and how it answers. The fake reports no
// progress and cannot be cancelled, as another maker's component.
struct FakeLog {
  std::string answer = "00fake";
  bool callFails = false;
  HANDLE release = nullptr;  // when given, each call waits for this event
  int created = 0;
  int released = 0;
  std::vector<Lines> calls;  // the arguments of each call, method name first
  Lines linesAtCreation;     // the result box as the component is created
  COLORREF backgroundAtCreation = 0;
  widgets::ResultBox* watched = nullptr;
};

class FakeComponent : public signing::TaxAgencyComponent {
 public:
  explicit FakeComponent(FakeLog& log) : log_(log) {}
  ~FakeComponent() override { ++log_.released; }
  signing::ComponentResult Firma(std::string_view source, std::string_view cifNif,
                                 std::string_view destination) override {
    return Answer({"FIRMA", std::string(source), std::string(cifNif), std::string(destination)});
  }
  signing::ComponentResult Verifica(std::string_view signedFile, std::string_view destination) override {
    return Answer({"VERIFICA", std::string(signedFile), std::string(destination)});
  }

 private:
  signing::ComponentResult Answer(Lines call) {
    log_.calls.push_back(std::move(call));
    if (log_.release) WaitForSingleObject(log_.release, 60000);
    if (log_.callFails) throw signing::EComponentCallError("Invoke of \"FIRMA\" failed", -2147352567);
    return signing::ComponentResult::FromText(log_.answer);
  }
  FakeLog& log_;
};

class FakeFactory : public signing::TaxAgencyComponentFactory {
 public:
  explicit FakeFactory(FakeLog& log) : log_(log) {}
  std::unique_ptr<signing::TaxAgencyComponent> Create() override {
    ++log_.created;
    if (log_.watched) {
      log_.linesAtCreation = log_.watched->Lines();
      log_.backgroundAtCreation = log_.watched->Background();
    }
    return std::make_unique<FakeComponent>(log_);
  }

 private:
  FakeLog& log_;
};

inline std::string Utf8(const fs::path& path) { return WideToUtf8(path.wstring()); }

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the file holds exactly `bytes`. A failure names the sizes and the
// first byte that differs, never the contents: a file of these tests may be
// hundreds of megabytes.
inline ::testing::AssertionResult FileHolds(const fs::path& path, std::string_view bytes) {
  const std::string held = ReadFile(path);
  if (held == bytes) return ::testing::AssertionSuccess();
  const auto differ = std::mismatch(held.begin(), held.end(), bytes.begin(), bytes.end());
  return ::testing::AssertionFailure() << Utf8(path) << " holds " << held.size() << " bytes instead of "
                                       << bytes.size() << ", the first different one at offset "
                                       << (differ.first - held.begin());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class SigningPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widgets::SetApplicationTitle(texts::kApplicationTitle);
    widgets::SetErrorHandler([this](const std::exception& e) { errors_.push_back(e.what()); });
    ASSERT_TRUE(com_.succeeded());
    ASSERT_TRUE(library_.Loaded());
    ASSERT_EQ(library_.Unregister(), S_OK);
    folder_ = fs::temp_directory_path() / L"kwz-ventana firmar ñ";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    document_ = folder_ / L"factura ñ 2024.fp3";
    WriteFile(document_, kDocumentBytes);
  }
  void TearDown() override {
    window_.reset();
    widgets::SetErrorHandler({});
    EXPECT_EQ(library_.Unregister(), S_OK);
    fs::remove_all(folder_);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }

  // The window as the program builds it, with the real component (null
  // fake) or a fake one.
  MainWindow& Open(FakeLog* fake = nullptr) {
    MainWindowServices services;
    services.openCertificateStorage = [] { return std::make_unique<OneCertificateStorage>(); };
    window_test::UseFixedEnvironment(services);
    services.shellOpen = [this](const std::string& target) {
      opened_.push_back(target);
      return shellResult_;
    };
    if (realShell_) services.shellOpen = ShellOpen;
    services.progressDelayMs = progressDelayMs_;
    if (fake) {
      services.componentFactory = std::make_shared<FakeFactory>(*fake);
    } else {
      services.componentFactory = std::make_shared<signing::ComComponentFactory>();
    }
    window_ = std::make_unique<MainWindow>(std::move(services));
    window_->Create();
    window_->ShowFirstTime();
    PumpMessages(100);
    return *window_;
  }

  void Register() { ASSERT_EQ(library_.Register(), S_OK); }

  // Clicks a button as the user does and answers the dialogs its handler
  // opens with the answers given, in order (one not foreseen gets its first
  // button). Returns the dialogs seen; the handler has run, and so has the
  // call of the component it started, whose end has been written.
  std::vector<SeenDialog> Click(widgets::Button* button, const std::vector<Answer>& answers = {}) {
    DialogAnswerer answerer;
    for (const Answer& answer : answers) answerer.Queue(answer);
    SendMessageW(button->hwnd(), BM_CLICK, 0, 0);
    EXPECT_TRUE(kwz::testing::PumpUntil([this] { return !window_->Working(); }, 60000));
    return answerer.Seen();
  }

  static std::string Edit(widgets::FileField* field) { return TextOf(field->edit().hwnd()); }

  static std::string OverwriteQuestion(const std::string& destination) {
    return "Ya existe el fichero destino \"" + destination + "\"\r¿Quieres sobreescrir el mismo?";
  }

  // A plain message box with exactly this text.
  static void ExpectMessage(const std::vector<SeenDialog>& seen, const std::string& text) {
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, texts::kApplicationTitle);
    EXPECT_EQ(seen[0].text, text);
    EXPECT_EQ(seen[0].buttons, Lines{"OK"});
  }

  static void ExpectQuestion(const std::vector<SeenDialog>& seen, const std::string& destination) {
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Confirmación");
    EXPECT_EQ(seen[0].text, OverwriteQuestion(destination));
    EXPECT_EQ(seen[0].buttons, (Lines{"&Si", "&No"}));
  }

  static constexpr char kDocumentBytes[] = "Factura n\xC3\xBAmero 2024-001\r\n1.210,00 EUR";

  ScopedComInit com_;
  kwz::testing::AeatfactLibrary library_;
  fs::path folder_;
  fs::path document_;
  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> errors_;
  std::vector<std::string> opened_;
  intptr_t shellResult_ = 42;
  bool realShell_ = false;  // the system's shell instead of the record in opened_
  UINT progressDelayMs_ = kProgressDelayMs;
};

}  // namespace kwz::app::window_test
