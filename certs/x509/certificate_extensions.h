#pragma once
// TElCertificateExtensions: the extensions of one certificate.

namespace kwz::x509 {

class TElCertificateExtensions {
 public:
  void Clear() {}
};

}  // namespace kwz::x509
