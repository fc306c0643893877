#pragma once
// WinCertStorageList: the certificate list's view of a TElWinCertStorage:
// count, and per index the decoded certificate's subject common name and
// validity. It owns the storage, and the storage its certificates.

#include <memory>

#include "certs/certificate_storage.h"
#include "certs/system_store_api.h"
#include "certs/win_cert_storage.h"

namespace kwz::certs {

class WinCertStorageList : public CertificateStorage {
 public:
  explicit WinCertStorageList(std::unique_ptr<TElWinCertStorage> storage) : storage_(std::move(storage)) {}

  // The window's storage: strict chain building, the current user's "My"
  // store, not read-only, set in that order. Only naming the store opens and
  // lists it, once; raises EElCertStorageError "Failed to open storage" when
  // it does not open.
  static std::unique_ptr<WinCertStorageList> ForUsersMyStore(SystemStoreApi& systemStores);

  int GetCount() override { return storage_->GetCount(); }
  // What decoding raises reaches the caller. Raises kwz::EListError
  // "List index out of bounds (%d)" for an index without a certificate.
  ListedCertificate GetCertificate(int index) override;

  TElWinCertStorage& Storage() noexcept { return *storage_; }

 private:
  std::unique_ptr<TElWinCertStorage> storage_;
};

}  // namespace kwz::certs
