#pragma once
// TElTBSCertificate: the fields of a certificate's to-be-signed part as
// decoded; TElSubjectPublicKeyInfo: its subject key.

#include <cstdint>
#include <memory>

#include "certs/asn1/bytes.h"
#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/encryption_parameters.h"

namespace kwz::x509 {

using asn1::Bytes;
using TDateTime = double;

class TElSubjectPublicKeyInfo {
 public:
  void Clear() {
    Parameters.reset();
    Algorithm.reset();
    PublicKeyAlgorithm = kKindOther;
    KeyOctets.clear();
  }

  // The parameters built from the key's algorithm identifier (may be null).
  std::unique_ptr<TElEncryptionParameters> Parameters;
  std::unique_ptr<TElAlgorithmIdentifier> Algorithm;
  // Key kind code of Parameters (0xFFFF when there is none).
  std::int32_t PublicKeyAlgorithm = kKindOther;
  // The subjectPublicKey contents including the unused-bits octet.
  Bytes KeyOctets;
};

class TElTBSCertificate {
 public:
  void Clear() {
    Version = 3;
    SerialNumber.clear();
    SignatureParameters.reset();
    TBSSignatureAlgorithm.reset();
    NotBefore = NotAfter = 0;
    SubjectPublicKeyInfo.Clear();
    IssuerUniqueID.clear();
    SubjectUniqueID.clear();
  }

  std::uint8_t Version = 3;
  // The INTEGER content octets, 00 put in front of a first octet of 0x80 or
  // more, 00 for an empty content.
  Bytes SerialNumber;
  std::unique_ptr<TElEncryptionParameters> SignatureParameters;
  std::unique_ptr<TElAlgorithmIdentifier> TBSSignatureAlgorithm;
  TDateTime NotBefore = 0;
  TDateTime NotAfter = 0;
  TElSubjectPublicKeyInfo SubjectPublicKeyInfo;
  Bytes IssuerUniqueID;
  Bytes SubjectUniqueID;
};

}  // namespace kwz::x509
