#pragma once
// What the window tests fix about the machine, so that their results do not
// depend on it: the short date format, the program's own path, and a
// certificate store that may be empty.

#include <string>

#include "app/main_window.h"

namespace kwz::app::window_test {

inline constexpr const char* kModule = "C:\\Prog\\kwz.exe";

// Sets services' short date format to dd/MM/yyyy, the module path to
// kModule and the command line to commandLine (the bare program by default).
inline void UseFixedEnvironment(MainWindowServices& services, std::string commandLine = kModule) {
  services.readShortDateFormat = [] {
    certs::ShortDateFormat format;
    format.pattern = "dd/MM/yyyy";
    return format;
  };
  services.commandLine = [commandLine = std::move(commandLine)] { return commandLine; };
  services.modulePath = [] { return std::string(kModule); };
}

// A "My" store with no certificate at all.
class NoCertificates : public certs::CertificateStorage {
 public:
  int GetCount() override { return 0; }
  certs::ListedCertificate GetCertificate(int) override { return {}; }
};

}  // namespace kwz::app::window_test
