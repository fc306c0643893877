#pragma once
// TElEncryptionParameters and its classes: what an algorithm identifier's
// parameters say (hash, mask generation, domain parameters, curve), built
// from the identifier, and for a subject key also the key's public values.
// They only hold values; no cryptography happens here.

#include <cstdint>
#include <memory>

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"

namespace kwz::x509 {

using asn1::Bytes;

// Key kind codes (TElX509Certificate::PublicKeyAlgorithm).
inline constexpr std::int32_t kKindRSA = 0;
inline constexpr std::int32_t kKindDSA = 4;
inline constexpr std::int32_t kKindDH = 6;
inline constexpr std::int32_t kKindRSAPSS = 11;
inline constexpr std::int32_t kKindRSAOAEP = 12;
inline constexpr std::int32_t kKindEC = 21;
inline constexpr std::int32_t kKindOther = 0xFFFF;

class TElEncryptionParameters {
 public:
  TElEncryptionParameters() = default;
  TElEncryptionParameters(const TElEncryptionParameters&) = default;
  TElEncryptionParameters& operator=(const TElEncryptionParameters&) = default;
  virtual ~TElEncryptionParameters() = default;

  virtual const char* ClassName() const noexcept { return "TElEncryptionParameters"; }
  virtual std::int32_t KindCode() const noexcept { return kKindOther; }
  // Reads the public key from the subjectPublicKey's node tree. Returns
  // false when the tree does not hold the key as this kind expects.
  virtual bool ReadPublicKey(const asn1::TElASN1ConstrainedTag& /*tree*/) { return true; }

  // The algorithm code of the identifier the parameters were built from.
  std::int32_t Algorithm = 0;
};

class TElRSAEncryptionParameters : public TElEncryptionParameters {
 public:
  const char* ClassName() const noexcept override { return "TElRSAEncryptionParameters"; }
  std::int32_t KindCode() const noexcept override { return kKindRSA; }
  // RSAPublicKey: one SEQUENCE of exactly two INTEGERs.
  bool ReadPublicKey(const asn1::TElASN1ConstrainedTag& tree) override;

  Bytes Modulus;
  Bytes PublicExponent;
};

class TElRSAPSSSignParameters : public TElRSAEncryptionParameters {
 public:
  const char* ClassName() const noexcept override { return "TElRSAPSSSignParameters"; }
  std::int32_t KindCode() const noexcept override { return kKindRSAPSS; }

  std::int32_t HashAlgorithm;     // default SHA-1
  std::int32_t MGFHashAlgorithm;  // hash of MGF1, default SHA-1
  std::int32_t SaltLength = 20;
  std::int32_t TrailerField = 1;

  TElRSAPSSSignParameters();
};

class TElRSAOAEPEncryptionParameters : public TElRSAEncryptionParameters {
 public:
  const char* ClassName() const noexcept override { return "TElRSAOAEPEncryptionParameters"; }
  std::int32_t KindCode() const noexcept override { return kKindRSAOAEP; }

  std::int32_t HashAlgorithm;     // default SHA-1
  std::int32_t MGFHashAlgorithm;  // hash of MGF1, default SHA-1
  Bytes Label;                    // default empty

  TElRSAOAEPEncryptionParameters();
};

// DSA domain parameters and public value (each an INTEGER's content octets).
class TElDSAEncryptionParameters : public TElEncryptionParameters {
 public:
  const char* ClassName() const noexcept override { return "TElDSAEncryptionParameters"; }
  std::int32_t KindCode() const noexcept override { return kKindDSA; }
  // The public value y, an INTEGER.
  bool ReadPublicKey(const asn1::TElASN1ConstrainedTag& tree) override;

  Bytes P, Q, G, Y;
};

// Diffie-Hellman domain parameters and public value.
class TElDHEncryptionParameters : public TElEncryptionParameters {
 public:
  const char* ClassName() const noexcept override { return "TElDHEncryptionParameters"; }
  std::int32_t KindCode() const noexcept override { return kKindDH; }
  // The public value y, an INTEGER.
  bool ReadPublicKey(const asn1::TElASN1ConstrainedTag& tree) override;

  Bytes P, G, Q, Y;
};

// An elliptic curve as a key's parameters name it, and for ECDSA with a
// specified hash, that hash.
class TElECParameters : public TElEncryptionParameters {
 public:
  enum class CurveForm { None, Named, Explicit, Implicit };

  const char* ClassName() const noexcept override { return "TElECParameters"; }
  std::int32_t KindCode() const noexcept override { return kKindEC; }

  CurveForm Form = CurveForm::None;
  Bytes CurveOID;  // a named curve: the OID content octets
  // Explicit curve parameters (X9.62 SpecifiedECDomain).
  std::int32_t CurveVersion = 0;
  Bytes FieldTypeOID;
  Bytes FieldParameters;  // the field's parameters element, encoded
  Bytes A, B, Seed;
  Bytes BasePoint;
  Bytes Order;
  Bytes Cofactor;
  // ECDSA with a hash named in the parameters: that hash's code (0 none).
  std::int32_t HashAlgorithm = 0;
};

}  // namespace kwz::x509
