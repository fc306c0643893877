// MainWindow: the actions of the configuration page. Each handler is bound
// to its button; what it does lives in the desktop-integration code that it
// calls, and the handler reports the outcome in a plain message box. The
// signing and verification pages have files of their own.

#include <exception>
#include <string>

#include "app/main_window.h"
#include "app/time_stamp_setting.h"
#include "desktop/program_shortcut.h"
#include "desktop/signed_file_type.h"
#include "desktop/tax_agency_library.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "widgets/dialogs.h"

namespace kwz::app {
namespace {

// File-type association.
constexpr char kExtensionRegistered[] = "Extensión registrada";
// Shown only after UnregisterSignedFileType returns without throwing.
constexpr char kExtensionUnregistered[] = "Extensión des-registrada";
constexpr char kRegisterExtensionFailed[] = "Error al registrar la extensión!!";
constexpr char kUnregisterExtensionFailed[] = "Error al des-registrar la extensión!!";
// Second line of both file-type failures, and also appended to the message for a time-stamp
// address that could not be saved.
constexpr char kCheckRegistryRights[] = "Comprueba que tienes permisos de escritura en el registro";

// The tax agency's library.
constexpr char kLibraryNotCreated[] = "Error al crear la librería \"aeatfact.dll\"!!";
// Second line of a failed library deploy; the library's path is built from the folder of the
// running program.
constexpr char kCheckFolderRights[] =
    "Comprueba que tienes permisos de escritura en el directorio desde donde se ha ejecutado esta aplicación";
constexpr char kLibraryRegistered[] = "Librería \"aeatfact.dll\" registrada sin problemas";
// Asked only when the copy on disk compares as different; a yes lets the deploy overwrite it.
constexpr char kReplaceLibrary[] =
    "La librería \"aeatfact.dll\" de la carpeta del programa no es la que trae esta versión del programa "
    "(es otra versión o está dañada).\r¿Quieres sustituirla?";
// Picked from the bool that the library's register entry returns, not from an exception.
constexpr char kLibraryNotRegistered[] = "No se ha podido registrar la librería \"aeatfact.dll\"";
constexpr char kLibraryUnregistered[] = "Librería \"aeatfact.dll\" des-registrada sin problemas";
// Likewise picked from the bool returned by the unregister entry.
constexpr char kLibraryNotUnregistered[] = "No se ha podido des-registrar la librería \"aeatfact.dll\"";

// The time-stamping authority.
constexpr char kTimeStampSaved[] =
    "Dirección de la autoridad de sellado guardada: las firmas llevarán sello de tiempo";
constexpr char kTimeStampRemoved[] = "Sin autoridad de sellado: las firmas no llevarán sello de tiempo";
// Shown, with the focus back in the field, when a non-empty address fails IsTimeStampAddress; an
// empty field skips this check.
constexpr char kTimeStampNotAnAddress[] = "La dirección de la autoridad de sellado debe empezar por http:// o https://";
constexpr char kTimeStampNotSaved[] = "Error al guardar la dirección de la autoridad de sellado!!";

// Shortcuts: what each folder's buttons say.
struct ShortcutTexts {
  // One text for each shortcut outcome except kFailed; ShortcutMessage maps an outcome to its
  // field.
  const char* alreadyThere;
  const char* created;
  const char* nothingToRemove;
  const char* removed;
  // Used by both the create and the remove button of a folder when that folder is not found.
  const char* noFolder;
};

// Shared by both Send To handlers, so a create and a remove on that folder report the same place.
constexpr ShortcutTexts kSendToTexts{
    "Ya existe un enlace con el nombre Zentrava_Kwz en \"Enviar a\"!!",
    "Enlace en \"Enviar a\" creado",
    "No existe enlace que borrar en \"Enviar a\"!!",
    "Enlace en \"Enviar a\" borrado",
    "No se ha encontrado la carpeta \"Enviar a\"!!",
};

constexpr ShortcutTexts kDesktopTexts{
    "Ya existe un enlace con el nombre Zentrava_Kwz en el \"Escritorio\"!!",
    "Enlace en \"Escritorio\" creado",
    "No existe enlace que borrar en \"Escritorio\"!!",
    "Enlace en \"Escritorio\" borrado",
    "No se ha encontrado la carpeta \"Escritorio\"!!",
};

// The three lines of a failure: what failed, what to check, the error.
std::string FailureLines(const char* failed, const char* check, const std::exception& error) {
  // Example: with e.what() == "x", FailureLines(kRegisterExtensionFailed, kCheckRegistryRights, e)
  // gives the failure line, the rights line and "Error: x", split by '\n'.
  return std::string(failed) + "\n" + check + "\nError: " + error.what();
}

// The text that reports the outcome; none for a shortcut that could not be
// saved or deleted.
const char* ShortcutMessage(desktop::ShortcutOutcome outcome, const ShortcutTexts& texts) {
  switch (outcome) {
    case desktop::ShortcutOutcome::kCreated:
      return texts.created;
    case desktop::ShortcutOutcome::kRemoved:
      return texts.removed;
    case desktop::ShortcutOutcome::kAlreadyThere:
      return texts.alreadyThere;
    case desktop::ShortcutOutcome::kNothingToRemove:
      return texts.nothingToRemove;
    case desktop::ShortcutOutcome::kNoFolder:
      return texts.noFolder;
    // kFailed breaks out to the nullptr return, so no text is chosen for it.
    case desktop::ShortcutOutcome::kFailed:
      break;
  }
  // Also reached by any value outside the listed cases.
  return nullptr;
}

void ReportShortcut(desktop::ShortcutOutcome outcome, const ShortcutTexts& texts) {
  // A null text shows nothing, so a kFailed outcome ends the click without a message.
  if (const char* message = ShortcutMessage(outcome, texts)) widgets::ShowMessage(message);
}

}  // namespace

// Registers the signed-file type against the running program's path; any std::exception from it
// becomes a three-line failure message, and the return skips the success text.
void MainWindow::btAsigExtClick() {
  try {
    desktop::RegisterSignedFileType(*services_.desktop.registry, services_.modulePath());
  } catch (const std::exception& e) {
    widgets::ShowMessage(FailureLines(kRegisterExtensionFailed, kCheckRegistryRights, e));
    return;
  }
  widgets::ShowMessage(kExtensionRegistered);
}

// Same pattern as btAsigExtClick; removal needs only the registry, not the program's path.
void MainWindow::btDelExtClick() {
  try {
    desktop::UnregisterSignedFileType(*services_.desktop.registry);
  } catch (const std::exception& e) {
    widgets::ShowMessage(FailureLines(kUnregisterExtensionFailed, kCheckRegistryRights, e));
    return;
  }
  widgets::ShowMessage(kExtensionUnregistered);
}

void MainWindow::btRegDllClick() {
  // Computed outside the try: the path comes from the folder of the running program in wide text,
  // so deploy and register act on the same file beside the executable.
  const std::wstring library = desktop::TaxAgencyLibraryPath(FolderOf(Utf8ToWide(services_.modulePath())));
  try {
    // The running program is what the copy on disk is compared with and what is passed to the
    // deploy.
    const HMODULE program = GetModuleHandleW(nullptr);
    // A library that is not the one built into the program is replaced
    // only after asking; it is not trusted blindly either.
    bool replace = false;
    // Only kDifferent leads to the question; any other result leaves replace false.
    if (desktop::CompareTaxAgencyLibrary(library, program) == desktop::LibraryOnDisk::kDifferent) {
      replace = widgets::AskConfirmation(kReplaceLibrary);
      if (replace) CoFreeUnusedLibrariesEx(0, 0);  // the old one, should an earlier operation have loaded it
    }
    // Failure here throws into the catch below, which returns before anything is registered.
    desktop::DeployTaxAgencyLibrary(library, program, replace);
  } catch (const std::exception& e) {
    widgets::ShowMessage(FailureLines(kLibraryNotCreated, kCheckFolderRights, e));
    return;  // no registration without the file
  }
  // Reached only when the deploy returned normally.
  const bool registered = desktop::CallLibraryEntry(library, desktop::LibraryEntry::kRegister);
  widgets::ShowMessage(registered ? kLibraryRegistered : kLibraryNotRegistered);
}

// Unregisters without comparing or deploying, and the file stays on disk.
void MainWindow::btDesrDllClick() {
  const std::wstring library = desktop::TaxAgencyLibraryPath(FolderOf(Utf8ToWide(services_.modulePath())));
  const bool unregistered = desktop::CallLibraryEntry(library, desktop::LibraryEntry::kUnregister);
  widgets::ShowMessage(unregistered ? kLibraryUnregistered : kLibraryNotUnregistered);
}

void MainWindow::btCLinkSendToClick() {
  // The shortcut is made to the running program's path, converted to wide text.
  ReportShortcut(desktop::CreateProgramShortcut(services_.desktop.sendToFolder(), Utf8ToWide(services_.modulePath())),
                 kSendToTexts);
}

void MainWindow::btDLinkSendToClick() {
  // Removal needs only the folder; the outcome picks its text from the same Send To set.
  ReportShortcut(desktop::RemoveProgramShortcut(services_.desktop.sendToFolder()), kSendToTexts);
}

void MainWindow::btCLinkDekstopClick() {
  // Same as the Send To pair, with the desktop folder and its texts.
  ReportShortcut(desktop::CreateProgramShortcut(services_.desktop.desktopFolder(), Utf8ToWide(services_.modulePath())),
                 kDesktopTexts);
}

void MainWindow::btBLinkDekstopClick() {
  ReportShortcut(desktop::RemoveProgramShortcut(services_.desktop.desktopFolder()), kDesktopTexts);
}

// Trims the address, checks it, saves it, and only then writes the trimmed text back to the field.
void MainWindow::btGuardarSelloClick() {
  std::string url = eSello->Text();
  // Drops leading spaces and tabs; for an all-blank text find_first_not_of gives npos and erase(0,
  // npos) empties the string.
  url.erase(0, url.find_first_not_of(" \t"));
  url.erase(url.find_last_not_of(" \t") + 1);
  // An empty address passes through unchecked: saving it removes the authority.
  if (!url.empty() && !IsTimeStampAddress(url)) {
    widgets::ShowMessage(kTimeStampNotAnAddress);
    eSello->Focus();
    return;
  }
  // On failure the field keeps the untrimmed text the user typed.
  if (!SaveTimeStampAuthority(url)) {
    widgets::ShowMessage(std::string(kTimeStampNotSaved) + "\n" + kCheckRegistryRights);
    return;
  }
  eSello->SetText(url);
  // The same save reports removal or storage, depending on whether the trimmed address is empty.
  widgets::ShowMessage(url.empty() ? kTimeStampRemoved : kTimeStampSaved);
}

}  // namespace kwz::app
