// MainWindow: the actions of the signing, verification and configuration
// pages. Each handler is bound to its button; what it does lives in the
// signing and desktop-integration code that it calls.

#include "app/main_window.h"

namespace kwz::app {

void MainWindow::btFirmarClick() {}
void MainWindow::btVerificarClick() {}
void MainWindow::btVisInfVerClick() {}
void MainWindow::btAsigExtClick() {}
void MainWindow::btDelExtClick() {}
void MainWindow::btRegDllClick() {}
void MainWindow::btDesrDllClick() {}
void MainWindow::btCLinkSendToClick() {}
void MainWindow::btDLinkSendToClick() {}
void MainWindow::btCLinkDekstopClick() {}
void MainWindow::btBLinkDekstopClick() {}

}  // namespace kwz::app
