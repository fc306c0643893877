#pragma once
// What the certificate list reads from the window's certificate storage: how
// many certificates it holds and, by zero-based index, each one's subject
// common name and validity. The store reader plugs in behind it.

#include <string>

namespace kwz::certs {

struct ListedCertificate {
  std::string commonName;  // the subject's common name, UTF-8, not trimmed
  double notBefore = 0;    // TDateTime
  double notAfter = 0;     // TDateTime
};

class CertificateStorage {
 public:
  virtual ~CertificateStorage() = default;
  virtual int GetCount() = 0;
  // Raises kwz::Exception when the certificate at index cannot be decoded.
  virtual ListedCertificate GetCertificate(int index) = 0;
};

}  // namespace kwz::certs
