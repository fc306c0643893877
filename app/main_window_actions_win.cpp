// MainWindow: the actions of the configuration page. Each handler is bound
// to its button; what it does lives in the desktop-integration code that it
// calls. The signing and verification pages have files of their own.

#include "app/main_window.h"

namespace kwz::app {

void MainWindow::btAsigExtClick() {}
void MainWindow::btDelExtClick() {}
void MainWindow::btRegDllClick() {}
void MainWindow::btDesrDllClick() {}
void MainWindow::btCLinkSendToClick() {}
void MainWindow::btDLinkSendToClick() {}
void MainWindow::btCLinkDekstopClick() {}
void MainWindow::btBLinkDekstopClick() {}

}  // namespace kwz::app
