#pragma once
// TElPublicKeyMaterial: the key object of a certificate, built from its
// subject public key and the key's parameters. It only holds them (this
// program does no cryptography with it); a system store may attach its record
// of the certificate, through which the private key would be reached.

#include <cstdint>
#include <memory>

#include "certs/asn1/bytes.h"
#include "certs/x509/crypto_provider.h"
#include "certs/x509/encryption_parameters.h"

namespace kwz::x509 {

class TElPublicKeyMaterial {
 public:
  explicit TElPublicKeyMaterial(TElCustomCryptoProvider* cryptoProvider) : cryptoProvider_(cryptoProvider) {}
  TElPublicKeyMaterial(const TElPublicKeyMaterial&) = default;
  TElPublicKeyMaterial& operator=(const TElPublicKeyMaterial&) = delete;
  virtual ~TElPublicKeyMaterial() = default;

  virtual const char* ClassName() const noexcept = 0;
  // A copy of the key: public values, provider and the attached record.
  virtual std::unique_ptr<TElPublicKeyMaterial> Clone() const = 0;

  // Borrowed; may be null.
  TElCustomCryptoProvider* CryptoProvider() const noexcept { return cryptoProvider_; }

  // A system store's reference to its record of the certificate; the
  // reference is released (by the deleter it carries) when the last key
  // object holding it goes or drops its private part.
  void AttachStoreRecord(std::shared_ptr<const void> record) noexcept { storeRecord_ = std::move(record); }
  const void* StoreRecord() const noexcept { return storeRecord_.get(); }
  // Forgets every way to the private key: the key becomes public only.
  void DropPrivatePart() noexcept { storeRecord_.reset(); }

 private:
  TElCustomCryptoProvider* cryptoProvider_;
  std::shared_ptr<const void> storeRecord_;
};

// An RSA public key; for RSA-PSS and RSA-OAEP keys also the restrictions
// their parameters carry.
class TElRSAKeyMaterial : public TElPublicKeyMaterial {
 public:
  using TElPublicKeyMaterial::TElPublicKeyMaterial;
  const char* ClassName() const noexcept override { return "TElRSAKeyMaterial"; }
  std::unique_ptr<TElPublicKeyMaterial> Clone() const override { return std::make_unique<TElRSAKeyMaterial>(*this); }

  asn1::Bytes Modulus;
  asn1::Bytes PublicExponent;
  // RSA-PSS: salt size and hash; RSA-OAEP: hash and label. 0 and empty otherwise.
  std::int32_t SaltSize = 0;
  std::int32_t HashAlgorithm = 0;
  asn1::Bytes Label;
};

class TElDSAKeyMaterial : public TElPublicKeyMaterial {
 public:
  using TElPublicKeyMaterial::TElPublicKeyMaterial;
  const char* ClassName() const noexcept override { return "TElDSAKeyMaterial"; }
  std::unique_ptr<TElPublicKeyMaterial> Clone() const override { return std::make_unique<TElDSAKeyMaterial>(*this); }

  asn1::Bytes P, Q, G, Y;
};

class TElECKeyMaterial : public TElPublicKeyMaterial {
 public:
  using TElPublicKeyMaterial::TElPublicKeyMaterial;
  const char* ClassName() const noexcept override { return "TElECKeyMaterial"; }
  std::unique_ptr<TElPublicKeyMaterial> Clone() const override { return std::make_unique<TElECKeyMaterial>(*this); }

  // The curve as the key's parameters name it.
  TElECParameters Curve;
  // The public point, as encoded (usually 04 X Y).
  asn1::Bytes Point;
};

class TElDHKeyMaterial : public TElPublicKeyMaterial {
 public:
  using TElPublicKeyMaterial::TElPublicKeyMaterial;
  const char* ClassName() const noexcept override { return "TElDHKeyMaterial"; }
  std::unique_ptr<TElPublicKeyMaterial> Clone() const override { return std::make_unique<TElDHKeyMaterial>(*this); }

  asn1::Bytes P, G, Q, Y;
};

}  // namespace kwz::x509
