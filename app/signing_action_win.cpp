// MainWindow: "Firmar" on the signing page. Checks the source, the
// destination and the CIF/NIF, asks before overwriting, and has the tax
// agency's component sign on a worker while the window goes on, reporting
// in mResultFirm when it ends.

#include <string>

#include "app/action_checks.h"
#include "app/main_window.h"

namespace kwz::app {
namespace {

constexpr char kNoSource[] = "Falta el fichero a firmar!!";
constexpr char kSourceMissing[] = "El fichero a firmar no existe!!";
constexpr char kNoDestination[] = "Falta el fichero destino de la firma!!";
constexpr char kNoCifNif[] = "Falta el CIF/NIF a utilizar!!";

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

  StartComponentRun(signing::Operation::kSigning,
                    {mResultFirm, pnProgresoFirm, {fDocOrigen, rgOpcDoc, fDocDestino, cbCertificados, eCIF}},
                    [source, cifNif, destination](signing::TaxAgencyComponent& component) {
                      return component.Firma(source, cifNif, destination);
                    });
}

}  // namespace kwz::app
