#pragma once
// TElAlgorithmIdentifier: an AlgorithmIdentifier SEQUENCE read by the rule of
// its algorithm's class. Read() picks the class from the OID, checks and
// keeps the parameters, and raises EElAlgorithmIdentifierError for a
// malformed identifier, an unknown OID or parameters against the rule.

#include <cstdint>
#include <memory>

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/x509/encryption_parameters.h"

namespace kwz::x509 {

using asn1::Bytes;

// Algorithm codes. Their values are this program's own; only "none"
// (0x7FFF) is fixed.
enum TAlgorithmCode : std::int32_t {
  kAlgUnknown = 0,
  // Public keys.
  kAlgRsaEncryption = 1,
  kAlgRsaPss,
  kAlgRsaOaep,
  kAlgDsa,
  kAlgDh,
  kAlgEcPublicKey,
  // Signatures.
  kAlgMd2WithRsa = 0x20,
  kAlgMd5WithRsa,
  kAlgSha1WithRsa,
  kAlgSha224WithRsa,
  kAlgSha256WithRsa,
  kAlgSha384WithRsa,
  kAlgSha512WithRsa,
  kAlgRipemd160WithRsa,
  kAlgX500Rsa,
  kAlgDsaWithSha1,
  kAlgEcdsaWithSha1,
  kAlgEcdsaRecommended,
  kAlgEcdsaSpecified,
  kAlgEcdsaWithSha224,
  kAlgEcdsaWithSha256,
  kAlgEcdsaWithSha384,
  kAlgEcdsaWithSha512,
  // Hashes and mask generation, as parameters name them.
  kAlgMd2 = 0x40,
  kAlgMd5,
  kAlgSha1,
  kAlgSha224,
  kAlgSha256,
  kAlgSha384,
  kAlgSha512,
  kAlgRipemd160,
  kAlgUnknownHash,
  kAlgMgf1,
  kAlgNone = 0x7FFF,
};

// The hash code of a hash OID (content octets); kAlgUnknownHash otherwise.
std::int32_t HashAlgorithmByOid(asn1::ByteView oid);

class TElAlgorithmIdentifier {
 public:
  TElAlgorithmIdentifier(const TElAlgorithmIdentifier&) = delete;
  TElAlgorithmIdentifier& operator=(const TElAlgorithmIdentifier&) = delete;
  virtual ~TElAlgorithmIdentifier() = default;

  // Reads an AlgorithmIdentifier SEQUENCE. Raises
  // EElAlgorithmIdentifierError: "Invalid algorithm identifier" without an
  // OID first or with more than two children, "Unknown algorithm
  // identifier" for an OID of no class, "Invalid algorithm identifier
  // parameters" (or "Unsupported algorithm parameters") when the parameters
  // break the class's rule.
  static std::unique_ptr<TElAlgorithmIdentifier> Read(const asn1::TElASN1ConstrainedTag& sequence);
  // Raises what Read raises for the sequence, keeping nothing (and taking
  // nothing from the heap for the common algorithms).
  // Returns the KindCode of the parameters that BuildParameters would make.
  static std::int32_t Check(const asn1::TElASN1ConstrainedTag& sequence);

  virtual const char* ClassName() const noexcept { return "TElAlgorithmIdentifier"; }
  // A new parameters object carrying the algorithm code and the parameters.
  virtual std::unique_ptr<TElEncryptionParameters> BuildParameters() const;

  // The OID's content octets.
  const Bytes& AlgorithmOID() const noexcept { return oid_; }
  std::int32_t Algorithm() const noexcept { return algorithm_; }

 protected:
  TElAlgorithmIdentifier(Bytes oid, std::int32_t algorithm) : oid_(std::move(oid)), algorithm_(algorithm) {}

  // Checks and keeps the parameters; sequence has one or two children, the
  // first the OID. The base rule: exactly two, the second NULL.
  virtual void ReadParameters(const asn1::TElASN1ConstrainedTag& sequence);

 private:
  Bytes oid_;
  std::int32_t algorithm_;
};

}  // namespace kwz::x509
