#pragma once
// CryptoApiSystemStores: the system's certificate stores through crypt32.

#include "certs/system_store_api.h"

namespace kwz::certs {

class CryptoApiSystemStores : public SystemStoreApi {
 public:
  // CertOpenStore with the system-store, physical-store or memory provider;
  // the read-only flag is added when asked for, no other flag.
  Store OpenStore(StoreProvider provider, std::uint32_t location, bool readOnly,
                  const std::u16string& name) override;
  // CertEnumCertificatesInStore.
  Record NextRecord(Store store, Record previous) override;
  std::span<const std::uint8_t> EncodedCertificate(Record record) override;
  // CertDuplicateCertificateContext / CertFreeCertificateContext.
  Record DuplicateRecord(Record record) override;
  void FreeRecord(Record record) noexcept override;
  // CertCloseStore without flags.
  void CloseStore(Store store) noexcept override;
};

// The process-wide one; it holds no state.
CryptoApiSystemStores& WindowsSystemStores();

}  // namespace kwz::certs
