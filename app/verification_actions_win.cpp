// MainWindow: "Verificar" and "Visualizar" on the verification page.
// "Verificar" checks the signed file and the destination, asks before
// overwriting, and has the tax agency's component verify and extract on a
// worker while the window goes on, reporting in mResultVer when it ends. "Visualizar" opens the extracted document with
// the application the system associates with its type, unless that type is
// one Windows would run: a program that arrived inside a signed file is
// never started from here.

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "app/action_checks.h"
#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "runtime/quoted.h"
#include "runtime/win_text.h"
#include "signing/runnable_file_types.h"
#include "widgets/dialogs.h"

namespace kwz::app {
namespace {

constexpr char kNoSignedFile[] = "Falta el fichero a verificar!!";
constexpr char kSignedFileMissing[] = "El fichero a verificar no existe!!";
constexpr char kNoDestination[] = "Falta el fichero destino de la verificación!!";

constexpr char kNothingToShow[] = "No está definido el nombre del fichero a mostrar";
constexpr char kShownFileMissing[] = "El fichero indicado no existe";
constexpr char kNotOpenedProgram[] =
    "El documento extraído es un programa o script y no se abre automáticamente: ";

// Programs, scripts, shortcuts and installers: the built-in list, and what
// the system itself counts as dangerous to open.
bool IsRunnable(const std::string& fileName) {
  if (signing::IsRunnableFileType(fileName)) return true;
  const std::string type = signing::FileTypeOf(fileName);
  return !type.empty() && AssocIsDangerous(Utf8ToWide(type).c_str());
}

}  // namespace

void MainWindow::btVerificarClick() {
  if (Working()) return;  // one operation at a time
  const std::string signedFile = fInfFirmado->FileName();
  const std::string destination = fInfDestino->FileName();
  Require(!signedFile.empty(), kNoSignedFile, &fInfFirmado->edit());
  Require(IsExistingFile(signedFile), kSignedFileMissing, &fInfFirmado->edit());
  Require(!destination.empty(), kNoDestination, &fInfDestino->edit());
  ConfirmOverwrite(destination);

  StartComponentRun(signing::Operation::kVerification,
                    {mResultVer, pnProgresoVer, {fInfFirmado, rgDestino, fInfDestino, btVisInfVer}},
                    [signedFile, destination](signing::TaxAgencyComponent& component) {
                      return component.Verifica(signedFile, destination);
                    });
}

void MainWindow::btVisInfVerClick() {
  const std::string document = fInfDestino->FileName();
  Require(!document.empty(), kNothingToShow);
  Require(IsExistingFile(document), kShownFileMissing, &fInfDestino->edit());
  Require(!IsRunnable(document), kNotOpenedProgram + Quoted(document));
  if (services_.shellOpen(document) <= 32) widgets::ShowMessage(texts::kShowFailed + Quoted(document));
}

}  // namespace kwz::app
