// MainWindow: "Firmar" on the signing page. Checks the source, the
// destination and the CIF/NIF, asks before overwriting, and has the tax
// agency's component sign on a worker while the window goes on, reporting
// in mResultFirm when it ends.

#include <string>

#include "app/action_checks.h"
#include "app/main_window.h"
#include "app/time_stamp_setting.h"

namespace kwz::app {
namespace {

constexpr char kNoSource[] = "Falta el fichero a firmar!!";
constexpr char kSourceMissing[] = "El fichero a firmar no existe!!";
constexpr char kNoDestination[] = "Falta el fichero destino de la firma!!";
constexpr char kNoCifNif[] = "Falta el CIF/NIF a utilizar!!";
// The answer when an authority is set and the installed component cannot
// ask one (another maker's): nothing is signed without the token.
constexpr char kCannotStamp[] =
    "14El componente AEAT instalado no admite sellos de tiempo. Quite la dirección de la autoridad de sellado en "
    "\"Configurar\" o registre la librería de esta versión.";

}  // namespace

void MainWindow::btFirmarClick() {
  if (Working()) return;  // one operation at a time
  const std::string source = fDocOrigen->FileName();
  const std::string destination = fDocDestino->FileName();
  const std::string cifNif = eCIF->Text();
  Require(!source.empty(), kNoSource, &fDocOrigen->edit());
  Require(IsExistingFile(source), kSourceMissing, &fDocOrigen->edit());
  Require(!destination.empty(), kNoDestination, &fDocDestino->edit());
  Require(!cifNif.empty(), kNoCifNif, eCIF);
  ConfirmOverwrite(destination);
  // The authority set on the configuration page, as it is now.
  const std::string timeStampUrl = LoadTimeStampAuthority();

  StartComponentRun(signing::Operation::kSigning,
                    {mResultFirm, pnProgresoFirm, {fDocOrigen, rgOpcDoc, fDocDestino, cbCertificados, eCIF}},
                    [source, cifNif, destination, timeStampUrl](signing::TaxAgencyComponent& component) {
                      if (!component.SetTimeStampAuthority(timeStampUrl)) {
                        return signing::ComponentResult::FromText(kCannotStamp);
                      }
                      return component.Firma(source, cifNif, destination);
                    });
}

}  // namespace kwz::app
