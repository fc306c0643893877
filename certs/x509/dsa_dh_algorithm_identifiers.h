#pragma once
// Algorithm identifiers of DSA (keys and DSA-with-SHA-1 signatures) and of
// Diffie-Hellman keys, with their domain parameters.

#include "certs/x509/algorithm_identifier.h"

namespace kwz::x509 {

// A DSA key's parameters, when present: SEQUENCE { p, q, g INTEGER }. A
// DSA-with-SHA-1 signature's, when present: NULL.
class TElDSAAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElDSAAlgorithmIdentifier(Bytes oid, std::int32_t algorithm) : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElDSAAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

  Bytes P, Q, G;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

// DomainParameters ::= SEQUENCE { p, g, q INTEGER, ... }, required.
class TElDHAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElDHAlgorithmIdentifier(Bytes oid, std::int32_t algorithm) : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElDHAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

  Bytes P, G, Q;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

}  // namespace kwz::x509
