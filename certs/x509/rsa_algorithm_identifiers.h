#pragma once
// The RSA family of algorithm identifiers: RSA keys and RSA signatures,
// RSASSA-PSS and RSAES-OAEP.

#include "certs/x509/algorithm_identifier.h"

namespace kwz::x509 {

// rsaEncryption and the RSA signature algorithms: the parameters must be
// present, NULL or INTEGER.
class TElRSAAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElRSAAlgorithmIdentifier(Bytes oid, std::int32_t algorithm) : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElRSAAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

// RSASSA-PSS-params ::= SEQUENCE { hashAlgorithm [0], maskGenAlgorithm [1],
//   saltLength [2], trailerField [3] }, each optional, or NULL (defaults).
// Without parameters at all the defaults hold as well.
class TElRSAPSSAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElRSAPSSAlgorithmIdentifier(Bytes oid, std::int32_t algorithm)
      : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElRSAPSSAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

  std::int32_t HashAlgorithm = kAlgSha1;
  std::int32_t MGFHashAlgorithm = kAlgSha1;
  std::int32_t SaltLength = 20;
  std::int32_t TrailerField = 1;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

// RSAES-OAEP-params ::= SEQUENCE { hashAlgorithm [0], maskGenAlgorithm [1],
//   pSourceAlgorithm [2] }, each optional, or NULL (defaults). Without
// parameters at all the defaults hold as well.
class TElRSAOAEPAlgorithmIdentifier : public TElAlgorithmIdentifier {
 public:
  TElRSAOAEPAlgorithmIdentifier(Bytes oid, std::int32_t algorithm)
      : TElAlgorithmIdentifier(std::move(oid), algorithm) {}
  const char* ClassName() const noexcept override { return "TElRSAOAEPAlgorithmIdentifier"; }
  std::unique_ptr<TElEncryptionParameters> BuildParameters() const override;

  std::int32_t HashAlgorithm = kAlgSha1;
  std::int32_t MGFHashAlgorithm = kAlgSha1;
  Bytes Label;

 protected:
  void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) override;
};

}  // namespace kwz::x509
