#pragma once
// Algorithm identifiers of elliptic-curve keys and of ECDSA signatures.

#include "certs/x509/algorithm_identifier.h"

namespace kwz::x509 {

// id-ecPublicKey with its required ECParameters: a named curve (OID), an
// explicit curve (SEQUENCE), or NULL (the curve is implicit).
class TElECAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElECAlgorithmIdentifier(Bytes oid, std::int32_t algorithm) : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElECAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

  // The curve as TElECParameters keeps it (form, OID or explicit values).
  TElECParameters Curve;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

// ECDSA signatures. With the hash in the parameters (ecdsa-with-Specified)
// they must name it: an OID, or a SEQUENCE holding one OID; all others allow
// NULL or nothing.
class TElECDSAAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElECDSAAlgorithmIdentifier(Bytes oid, std::int32_t algorithm)
      : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElECDSAAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

  // The specified hash's code; 0 for the other ECDSA identifiers.
  std::int32_t HashAlgorithm = 0;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

}  // namespace kwz::x509
