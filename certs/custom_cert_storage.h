#pragma once
// TElCustomCertStorage: an indexed list of certificates, guarded for readers
// and writers. This base holds no certificates; storages that do override
// GetCount and GetCertificate.

#include <cstdint>
#include <initializer_list>

#include "certs/base_cert_storage.h"
#include "certs/shared_resource.h"

namespace kwz::x509 {
class TElX509Certificate;
}

namespace kwz::certs {

enum TElCertStorageOption : std::uint8_t {
  // When a certificate is matched with its issuer, key identifiers must agree
  // as well as names.
  csoStrictChainBuilding = 0,
};

// A set of storage options in one byte: bit n stands for option n.
class TElCertStorageOptions {
 public:
  constexpr TElCertStorageOptions() noexcept = default;
  constexpr TElCertStorageOptions(std::initializer_list<TElCertStorageOption> options) noexcept {
    for (TElCertStorageOption option : options) bits_ |= static_cast<std::uint8_t>(1u << option);
  }
  constexpr bool Contains(TElCertStorageOption option) const noexcept { return (bits_ >> option) & 1u; }
  constexpr std::uint8_t Bits() const noexcept { return bits_; }
  friend constexpr bool operator==(TElCertStorageOptions, TElCertStorageOptions) noexcept = default;

 private:
  std::uint8_t bits_ = 0;
};

class TElCustomCertStorage : public TElBaseCertStorage {
 public:
  // Options start as [csoStrictChainBuilding].
  explicit TElCustomCertStorage(TComponent* owner = nullptr) : TElBaseCertStorage(owner) {}
  const char* ClassName() const noexcept override { return "TElCustomCertStorage"; }

  TElCertStorageOptions Options() const noexcept { return options_; }
  void SetOptions(TElCertStorageOptions options) noexcept { options_ = options; }

  // The number of certificates; none here.
  virtual int GetCount() const { return 0; }
  // The certificate at a zero-based index, owned by the storage; none here.
  virtual x509::TElX509Certificate* GetCertificate(int /*index*/) { return nullptr; }

 protected:
  TElSharedResource& Guard() noexcept { return guard_; }

 private:
  TElCertStorageOptions options_{csoStrictChainBuilding};
  TElSharedResource guard_;
};

}  // namespace kwz::certs
