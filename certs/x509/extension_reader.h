#pragma once
// TElExtensionReader: files the extensions of one certificate, as they are
// read, into its TElCertificateExtensions.

#include <cstdint>

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/x509/certificate_extensions.h"

namespace kwz::x509 {

class TElExtensionReader {
 public:
  // strict: a critical mark on an extension that must not carry one fails
  // the certificate.
  TElExtensionReader(TElCertificateExtensions& extensions, bool strict) : extensions_(extensions), strict_(strict) {}

  // Files one extension (OID content octets, critical flag, extnValue
  // octets): a recognised type sets its Included bit and decodes into its
  // object (a recurring type overwrites); another type is appended to
  // OtherExtensions. Raises EElCertificateError "Non-critical extension is
  // marked as critical" (strict reader, critical authority or subject key
  // identifier, policy mappings or authority information access) and
  // "Unrecognized critical certificate extension" (critical recognised
  // extension whose value does not decode).
  void ReadExtension(asn1::ByteView oid, bool critical, asn1::ByteView value);

 private:
  TElCertificateExtensions& extensions_;
  bool strict_;
  // Holds the parsed values of the extensions read so far.
  asn1::TElASN1ConstrainedTag scratch_;
};

}  // namespace kwz::x509
