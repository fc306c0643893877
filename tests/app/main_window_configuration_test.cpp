// The configuration page's eight buttons on the real window under Wine, with
// the prefix's registry, shell folders and COM, the program's path in a
// folder outside the ANSI code page; and the roads from Explorer: opening a
// ".kwz" file through the association, and a file sent through the Send To
// shortcut, start the program (a copy of kwz.exe) on the right page.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "desktop/program_shortcut.h"
#include "desktop/shell_folders.h"
#include "desktop/signed_file_type.h"
#include "desktop/windows_classes_registry.h"
#include "runtime/scoped_win.h"
#include "runtime/win_text.h"
#include "signing/com_component_factory.h"
#include "signing/component_error.h"
#include "tests/app/fixed_environment.h"
#include "tests/desktop/classes_registry_doubles.h"
#include "tests/desktop/desktop_test_support.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"

namespace kwz::app {
namespace {

const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using desktop::testing::BesideTestProgram;
using desktop::testing::ReadFile;
using desktop::testing::ReadLink;
using desktop::testing::RegistryText;
using desktop::testing::TemporaryFolder;
using desktop::testing::WatchingRegistry;
using desktop::testing::WriteFile;
using kwz::testing::DialogAnswerer;
using kwz::testing::PumpMessages;
using kwz::testing::PumpUntil;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr char kCompanyCif[] = "B12345674";  // the demo company of the run's prefix

using window_test::NoCertificates;

// Registered as the program finds the class: in the system's classes or in
// the current user's own, where a library the user can replace is registered.
bool ProgIdRegistered() {
  CLSID clsid{};
  if (CLSIDFromProgID(L"AEATFACT.AeatFactCtl", &clsid) == S_OK) return true;
  wchar_t text[64];
  DWORD size = sizeof text;
  return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\AEATFACT.AeatFactCtl\\CLSID", nullptr, RRF_RT_REG_SZ,
                      nullptr, text, &size) == ERROR_SUCCESS;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64];
  const int length = GetClassNameW(hwnd, name, 64);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

// A control's text, also of a window of another process.
std::wstring ControlText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                      &copied);
  text.resize(copied);
  return text;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className) {
  struct Search {
    DWORD processId;
    std::wstring className;
    std::vector<HWND> found;
  } search{processId, className, {}};
  EnumWindows(
      [](HWND hwnd, LPARAM lp) {
        auto& s = *reinterpret_cast<Search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s.processId && IsWindowVisible(hwnd) && ClassOf(hwnd) == s.className) s.found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A copy of the program started from outside the test, as Explorer starts
// it; ended when the object goes.
class StartedProgram {
 public:
  explicit StartedProgram(HANDLE process) : process_(process) {}
  ~StartedProgram() {
    if (!process_) return;
    TerminateProcess(process_.get(), 0);
    WaitForSingleObject(process_.get(), 10000);
  }
  StartedProgram(StartedProgram&&) = default;

  bool Started() const { return static_cast<bool>(process_); }

  // The texts of the edit fields its main window shows (those of the page
  // on screen).
  std::set<std::wstring> VisibleFields() const {
    std::set<std::wstring> texts;
    for (HWND window : TopLevelWindowsOf(GetProcessId(process_.get()), L"KwzMainWindow")) {
      EnumChildWindows(
          window,
          [](HWND child, LPARAM lp) {
            if (ClassOf(child) == L"Edit" && IsWindowVisible(child)) {
              reinterpret_cast<std::set<std::wstring>*>(lp)->insert(ControlText(child));
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&texts));
    }
    return texts;
  }

  // The text of a message box it shows; empty when none.
  std::wstring MessageBoxText() const {
    for (HWND dialog : TopLevelWindowsOf(GetProcessId(process_.get()), L"#32770")) {
      for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == L"Static" && !ControlText(child).empty()) return ControlText(child);
      }
    }
    return {};
  }

  // Waits until the page on screen shows both texts, or a message box comes.
  bool WaitForFields(const std::wstring& first, const std::wstring& second) const {
    PumpUntil(
        [&] {
          const auto fields = VisibleFields();
          return (fields.count(first) && fields.count(second)) || !MessageBoxText().empty();
        },
        30000);
    const auto fields = VisibleFields();
    return fields.count(first) && fields.count(second);
  }

 private:
  ScopedHandle process_;
};

// Opens file with the shell's "open" action, as a double click in Explorer.
// Wine's shell now and then fails a start on a busy machine: a second try
// tells that apart from an association that does not work.
StartedProgram OpenWithShell(const std::wstring& file) {
  SHELLEXECUTEINFOW info{};
  for (int attempt = 0; attempt < 2 && !info.hProcess; ++attempt) {
    if (attempt > 0) PumpMessages(1000);
    info = SHELLEXECUTEINFOW{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) info.hProcess = nullptr;
  }
  return StartedProgram(info.hProcess);
}

// Starts program in folder with commandLine, as Explorer starts a shortcut.
StartedProgram Start(const std::wstring& program, const std::wstring& commandLine, const std::wstring& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine;
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    return StartedProgram(nullptr);
  }
  CloseHandle(process.hThread);
  return StartedProgram(process.hProcess);
}

// The program as a user has it: kwz.exe copied into folder.
std::wstring InstallProgram(const TemporaryFolder& folder) {
  const std::wstring program = folder / L"kwz.exe";
  fs::copy_file(BesideTestProgram(L"kwz.exe"), program);
  return program;
}

class ConfigurationPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widgets::SetApplicationTitle(texts::kApplicationTitle);
    widgets::SetErrorHandler([this](const std::exception& e) { errors_.push_back(e.what()); });
    ASSERT_TRUE(com_.succeeded());
    desktop::UnregisterSignedFileType(system_);
  }
  void TearDown() override {
    window_.reset();
    widgets::SetErrorHandler({});
    desktop::UnregisterSignedFileType(system_);
    desktop::RemoveProgramShortcut(desktop::GetSendToFolder());
    desktop::RemoveProgramShortcut(desktop::GetDesktopFolder());
    CoFreeUnusedLibraries();
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }

  // The window as the program builds it, for the program at programPath,
  // on the configuration page.
  MainWindow& Open(const std::wstring& programPath,
                   std::function<std::wstring()> sendToFolder = desktop::GetSendToFolder,
                   std::function<std::wstring()> desktopFolder = desktop::GetDesktopFolder) {
    window_.reset();
    MainWindowServices services;
    services.openCertificateStorage = [] { return std::make_unique<NoCertificates>(); };
    window_test::UseFixedEnvironment(services);
    services.modulePath = [path = WideToUtf8(programPath)] { return path; };
    services.shellOpen = [](const std::string&) { return intptr_t{42}; };
    services.componentFactory = std::make_shared<signing::ComComponentFactory>();
    services.desktop = {registry_, std::move(sendToFolder), std::move(desktopFolder)};
    window_ = std::make_unique<MainWindow>(std::move(services));
    window_->Create();
    window_->ShowFirstTime();
    PumpMessages(100);
    window_->pcUso->SetActivePageIndex(3);
    return *window_;
  }

  // Clicks the button as the user does; the text of the one plain message
  // box its handler shows, "(none)" when it shows none.
  static std::string Click(widgets::Button* button) {
    DialogAnswerer answerer;
    SendMessageW(button->hwnd(), BM_CLICK, 0, 0);
    const auto seen = answerer.Seen();
    if (seen.empty()) return "(none)";
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, texts::kApplicationTitle);
    EXPECT_EQ(seen[0].buttons, Lines{"OK"});
    return seen[0].text;
  }

  void OpenSignedFileThroughTheShell(const std::wstring& folderName);

  ScopedComInit com_;
  desktop::WindowsClassesRegistry system_;
  std::shared_ptr<WatchingRegistry> registry_ = std::make_shared<WatchingRegistry>(system_);
  TemporaryFolder program_{L"kwz-configurar programa \u0141ukasz \U0001F600"};
  const std::wstring programPath_ = program_ / L"kwz.exe";
  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> errors_;
};

TEST_F(ConfigurationPageTest, AssociationButtons) {
  MainWindow& w = Open(programPath_);
  EXPECT_EQ(Click(w.btAsigExt), "Extensión registrada");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, L"AEAT.DocFirmadoBase64\\shell\\open\\command"),
            L"\"" + programPath_ + L"\" \"%1\"");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, L"AEAT.DocFirmadoBase64\\DefaultIcon"), programPath_ + L",0");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, L".kwz"), L"AEAT.DocFirmadoBase64");
  EXPECT_EQ(registry_->notifications, 1);

  // Pressed again: nothing to write, the shell is not told, the same text.
  EXPECT_EQ(Click(w.btAsigExt), "Extensión registrada");
  EXPECT_EQ(registry_->writes.size(), 4u);
  EXPECT_EQ(registry_->notifications, 1);

  EXPECT_EQ(Click(w.btDelExt), "Extensión des-registrada");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, L"AEAT.DocFirmadoBase64"), L"(none)");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, L".kwz"), L"(none)");
  EXPECT_EQ(Click(w.btDelExt), "Extensión des-registrada");
  EXPECT_EQ(registry_->notifications, 3);

  // No rights in the classes root nor in the user's own classes.
  registry_->refusedViews = {desktop::ClassesView::kClassesRoot, desktop::ClassesView::kUserClasses};
  EXPECT_EQ(Click(w.btAsigExt),
            "Error al registrar la extensión!!\n"
            "Comprueba que tienes permisos de escritura en el registro\n"
            "Error: Failed to set data for ''");
}

TEST_F(ConfigurationPageTest, LibraryButtonsDeployRegisterAndUnregister) {
  const std::wstring library = program_ / L"aeatfact.dll";
  MainWindow& w = Open(programPath_);
  EXPECT_EQ(Click(w.btDesrDll), "No se ha podido des-registrar la librería \"aeatfact.dll\"");
  EXPECT_FALSE(fs::exists(library));

  EXPECT_EQ(Click(w.btRegDll), "Librería \"aeatfact.dll\" registrada sin problemas");
  EXPECT_TRUE(ReadFile(library) == ReadFile(BesideTestProgram(L"aeatfact.dll"))) << "not the built library";
  {
    SCOPED_TRACE("sign with the component registered from the program's folder");
    const std::wstring document = program_ / L"factura ñ.fp3";
    const std::wstring signedFile = program_ / L"factura ñ.fp3kwz";
    WriteFile(document, "Factura 2024-001");
    const auto component = signing::ComComponentFactory().Create();
    const signing::ComponentResult result = component->Firma(WideToUtf8(document), kCompanyCif, WideToUtf8(signedFile));
    EXPECT_TRUE(result.Succeeded()) << result.StatusCode << result.Detail;
    EXPECT_TRUE(fs::is_regular_file(signedFile));
  }

  EXPECT_EQ(Click(w.btDesrDll), "Librería \"aeatfact.dll\" des-registrada sin problemas");
  EXPECT_THROW(signing::ComComponentFactory().Create(), signing::EComponentCreateError);
  // left in place
  EXPECT_TRUE(ReadFile(library) == ReadFile(BesideTestProgram(L"aeatfact.dll"))) << "not the built library";
}

TEST_F(ConfigurationPageTest, LibraryThatCannotBeWrittenIsNotRegistered) {
  // A folder stands where the library should go: the file cannot be made.
  fs::create_directories(program_.path() / L"aeatfact.dll");
  MainWindow& w = Open(programPath_);
  EXPECT_EQ(Click(w.btRegDll),
            "Error al crear la librería \"aeatfact.dll\"!!\n"
            "Comprueba que tienes permisos de escritura en el directorio desde donde se ha ejecutado esta "
            "aplicación\n"
            "Error: Cannot create file \"" +
                WideToUtf8(program_ / L"aeatfact.dll") + "\". " + SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(ProgIdRegistered());
}

// A library in the program's folder that is not the one built into the
// program (an older version, a damaged copy) is replaced only after asking;
// the same library is kept without a question.
TEST_F(ConfigurationPageTest, ADifferentLibraryIsReplacedOnlyAfterAsking) {
  const std::wstring library = program_ / L"aeatfact.dll";
  const std::string built = ReadFile(BesideTestProgram(L"aeatfact.dll"));
  const std::string question =
      "La librería \"aeatfact.dll\" de la carpeta del programa no es la que trae esta versión del programa (es "
      "otra versión o está dañada).\r¿Quieres sustituirla?";
  MainWindow& w = Open(programPath_);
  const auto click = [&](const char* answer) {
    DialogAnswerer answerer;
    answerer.Queue({answer});
    SendMessageW(w.btRegDll->hwnd(), BM_CLICK, 0, 0);
    std::vector<std::string> texts;
    for (const auto& seen : answerer.Seen()) texts.push_back(seen.text);
    return texts;
  };
  WriteFile(library, "una versión antigua");
  EXPECT_EQ(click("&No"), (std::vector<std::string>{question, "No se ha podido registrar la librería \"aeatfact.dll\""}));
  EXPECT_EQ(ReadFile(library), "una versión antigua") << "kept when the answer is No";

  EXPECT_EQ(click("&Si"), (std::vector<std::string>{question, "Librería \"aeatfact.dll\" registrada sin problemas"}));
  EXPECT_TRUE(ReadFile(library) == built) << "not the built library";
  EXPECT_EQ(std::distance(fs::directory_iterator(program_.path()), {}), 1) << "nothing else left in the folder";

  EXPECT_EQ(click("OK"), (std::vector<std::string>{"Librería \"aeatfact.dll\" registrada sin problemas"}))
      << "the same library: no question";
  EXPECT_EQ(Click(w.btDesrDll), "Librería \"aeatfact.dll\" des-registrada sin problemas");
}

TEST_F(ConfigurationPageTest, ShortcutButtons) {
  WriteFile(programPath_, "MZ");
  MainWindow& w = Open(programPath_);
  const struct {
    const char* name;
    widgets::Button* create;
    widgets::Button* remove;
    std::wstring folder;
    const char* created;
    const char* alreadyThere;
    const char* removed;
    const char* nothingToRemove;
  } cases[] = {
      {"Send To", w.btCLinkSendTo, w.btDLinkSendTo, desktop::GetSendToFolder(), "Enlace en \"Enviar a\" creado",
       "Ya existe un enlace con el nombre Zentrava_Kwz en \"Enviar a\"!!", "Enlace en \"Enviar a\" borrado",
       "No existe enlace que borrar en \"Enviar a\"!!"},
      {"Desktop", w.btCLinkDekstop, w.btBLinkDekstop, desktop::GetDesktopFolder(), "Enlace en \"Escritorio\" creado",
       "Ya existe un enlace con el nombre Zentrava_Kwz en el \"Escritorio\"!!", "Enlace en \"Escritorio\" borrado",
       "No existe enlace que borrar en \"Escritorio\"!!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring link = c.folder + L"\\Zentrava_Kwz.lnk";
    ASSERT_FALSE(fs::exists(link));
    EXPECT_EQ(Click(c.create), c.created);
    EXPECT_EQ(ReadLink(link).target, programPath_);
    EXPECT_EQ(ReadLink(link).workingDirectory, program_.path().wstring());
    EXPECT_EQ(Click(c.create), c.alreadyThere);
    EXPECT_EQ(Click(c.remove), c.removed);
    EXPECT_FALSE(fs::exists(link));
    EXPECT_EQ(Click(c.remove), c.nothingToRemove);
  }

  // Folders that cannot be determined.
  auto unknown = [] { return std::wstring(); };
  MainWindow& lost = Open(programPath_, unknown, unknown);
  EXPECT_EQ(Click(lost.btCLinkSendTo), "No se ha encontrado la carpeta \"Enviar a\"!!");
  EXPECT_EQ(Click(lost.btBLinkDekstop), "No se ha encontrado la carpeta \"Escritorio\"!!");
}

// Double click on a signed file in Explorer: the shell follows the
// association the button wrote and starts the program, which shows the
// verification page with the file and the proposed destination.
void ConfigurationPageTest::OpenSignedFileThroughTheShell(const std::wstring& folderName) {
  TemporaryFolder folder(folderName);
  const std::wstring program = InstallProgram(folder);
  const std::wstring signedFile = folder / L"factura firmada.kwz";
  WriteFile(signedFile, "firmado");
  MainWindow& w = Open(program);
  ASSERT_EQ(Click(w.btAsigExt), "Extensión registrada");

  const StartedProgram started = OpenWithShell(signedFile);
  ASSERT_TRUE(started.Started());
  const bool shown = started.WaitForFields(signedFile, folder / L"factura firmada");
  EXPECT_TRUE(shown) << WideToUtf8(started.MessageBoxText());
}

TEST_F(ConfigurationPageTest, OpeningASignedFileStartsTheProgramFromAFolderWithSpaces) {
  OpenSignedFileThroughTheShell(L"kwz-asociación programa con espacios");
}

TEST_F(ConfigurationPageTest, OpeningASignedFileStartsTheProgramFromAFolderOutsideTheAnsiCodePage) {
  OpenSignedFileThroughTheShell(L"kwz-asociación \u0141ukasz \U0001F600");
}

// A file sent to the program through the Send To shortcut: Explorer starts
// the shortcut's target in its working directory with the file's name.
TEST_F(ConfigurationPageTest, FileSentThroughTheSendToShortcutArrivesOnTheSigningPage) {
  TemporaryFolder folder(L"kwz-enviar a programa ñ");
  const std::wstring program = InstallProgram(folder);
  const std::wstring document = folder / L"mi factura.fp3";
  WriteFile(document, "factura");
  MainWindow& w = Open(program);
  ASSERT_EQ(Click(w.btCLinkSendTo), "Enlace en \"Enviar a\" creado");
  const auto link = ReadLink(desktop::GetSendToFolder() + L"\\Zentrava_Kwz.lnk");
  ASSERT_EQ(link.target, program);
  EXPECT_EQ(link.arguments, L"");

  const StartedProgram started =
      Start(link.target, L"\"" + link.target + L"\" \"" + document + L"\"", link.workingDirectory);
  ASSERT_TRUE(started.Started());
  EXPECT_TRUE(started.WaitForFields(document, document + L"kwz")) << WideToUtf8(started.MessageBoxText());
}

}  // namespace
}  // namespace kwz::app
