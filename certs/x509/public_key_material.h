#pragma once
// TElPublicKeyMaterial: the key object of a certificate, built from its
// subject public key and the key's parameters. It only holds them (this
// program does no cryptography with it); a system store may attach its record
// of the certificate, through which the private key would be reached.

#include <memory>

#include "certs/x509/crypto_provider.h"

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

}  // namespace kwz::x509
