/*
 * Opens the storage, then turns each certificate, in index order, into a list entry until one
 * fails to decode.
 */
#include "app/certificate_listing.h"

#include "certs/certificate_list_rules.h"

namespace kwz::app {

CertificateListing ReadCertificateListing(
    const std::function<std::unique_ptr<certs::CertificateStorage>()>& openStorage,
    const certs::ShortDateFormat& dateFormat) {
  CertificateListing listing;
  listing.storage = openStorage();
  const int count = listing.storage->GetCount();
  // A count of zero or below gives no entries and no failure, with the storage still open.
  if (count <= 0) return listing;
  listing.entries.reserve(static_cast<size_t>(count));
  // A failure keeps the entries already read; the exception is stored, not raised, so the window
  // can list them first and raise it afterwards.
  try {
    for (int i = 0; i < count; ++i) {
      const certs::ListedCertificate certificate = listing.storage->GetCertificate(i);
      listing.entries.push_back(
          certs::CertificateListEntry(certificate.commonName, certificate.notBefore, certificate.notAfter, dateFormat));
    }
  } catch (...) {
    listing.stoppedBy = std::current_exception();
  }
  return listing;
}

}  // namespace kwz::app
