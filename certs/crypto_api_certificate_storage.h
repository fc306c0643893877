#pragma once
// TEMPORARY: lists the current user's certificates through CryptoAPI. It
// stands in for the system store reader (TElWinCertStorage) and the X.509
// decoder until they exist; it is then replaced by a thin adapter over them.

#include <string_view>
#include <vector>

#include "certs/certificate_storage.h"
#include "runtime/scoped_win.h"

namespace kwz::certs {

class CryptoApiCertificateStorage : public CertificateStorage {
 public:
  // Opens the current user's system store of that name (creating it when
  // missing) and lists its certificates. Raises kwz::Exception when the
  // store cannot be opened.
  explicit CryptoApiCertificateStorage(std::string_view storeName);

  int GetCount() override;
  ListedCertificate GetCertificate(int index) override;

 private:
  ScopedCertStore store_;
  std::vector<ScopedCertContext> certificates_;
};

// A FILETIME value (100-nanosecond ticks since 1601-01-01) as a TDateTime.
double FileTimeToDateTime(const FILETIME& time);

}  // namespace kwz::certs
