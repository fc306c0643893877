#pragma once
// Which page of the main window an incoming file (command line or drop)
// belongs on: signed files go to verification, everything else to signing.

#include <string_view>

namespace kwz::app {

// Page indexes of the main window's page control.
enum class Page { kLogo = 0, kSigning = 1, kVerification = 2, kConfiguration = 3 };

// ".kwz" and ".fp3kwz" in any case of a-z go to verification; any other
// extension, or none, to signing. The file need not exist.
Page PageForIncomingFile(std::string_view fileName);

}  // namespace kwz::app
