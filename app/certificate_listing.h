#pragma once
// The certificate list's contents, read apart from the window: the storage
// opened, and one entry per certificate in the storage's order, up to the
// first certificate that cannot be decoded. The window reads it on a thread
// of its own while it builds its controls, since with hundreds of
// certificates opening the store takes longer than building the window.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "certs/certificate_storage.h"
#include "certs/short_date_format.h"

namespace kwz::app {

struct CertificateListing {
  std::unique_ptr<certs::CertificateStorage> storage;
  std::vector<std::string> entries;
  // What the certificate after the last entry raised when it was decoded;
  // null when every certificate has its entry.
  std::exception_ptr stoppedBy;
};

// Opens the storage (what opening raises reaches the caller) and reads the
// entries, "<common name> (<from> <-> <to>)" with dates in dateFormat.
CertificateListing ReadCertificateListing(
    const std::function<std::unique_ptr<certs::CertificateStorage>()>& openStorage,
    const certs::ShortDateFormat& dateFormat);

}  // namespace kwz::app
