#pragma once
// TElWinCertStorage: the certificates of one or more system certificate
// stores as one indexed list. Setting the store names opens the stores and
// lists their records at once; a record is decoded into a TElX509Certificate
// only when its index is first requested, and the decoded object is kept.
//
// Any change of SystemStores or PhysicalStores, and a change of StorageType
// or AccessType while SystemStores is not empty, reloads: every certificate
// handed out before is freed and the stores are opened again. A reload that
// opens no store raises EElCertStorageError "Failed to open storage"; a store
// that fails while another opens is skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certs/custom_cert_storage.h"
#include "certs/string_list.h"
#include "certs/system_store_api.h"
#include "certs/x509/crypto_provider.h"
#include "certs/x509/x509_certificate.h"

namespace kwz::certs {

enum TElStorageType : std::uint8_t {
  stSystem = 0,    // system stores (physical stores inside them when named)
  stRegistry = 1,  // stores kept in the registry: not available here
  stLDAP = 2,      // stores kept in a directory: not available here
  stMemory = 3,    // one empty store in memory
};

// The system store location.
enum TElStorageAccessType : std::uint8_t {
  atCurrentService = 0,
  atCurrentUser = 1,
  atCurrentUserGroupPolicy = 2,
  atLocalMachine = 3,
  atLocalMachineEnterprise = 4,
  atLocalMachineGroupPolicy = 5,
  atServices = 6,
  atUsers = 7,
};

// The location flags the store-opening call takes for an access type.
std::uint32_t StoreLocationFlags(TElStorageAccessType access) noexcept;

class TElWinCertStorage : public TElCustomCertStorage {
 public:
  // The stores are reached through systemStores, which must outlive the
  // storage and every certificate it hands out. No store is opened yet.
  explicit TElWinCertStorage(SystemStoreApi& systemStores, TComponent* owner = nullptr);
  // Frees every certificate, drops the records and closes the stores.
  ~TElWinCertStorage() override;

  const char* ClassName() const noexcept override { return "TElWinCertStorage"; }

  // Names of the system stores to open, in order (UTF-8).
  StringList& SystemStores() noexcept { return systemStores_; }
  const StringList& SystemStores() const noexcept { return systemStores_; }
  // Names of physical stores: when there are any, every system name is
  // combined with every physical name ("My\.Default"), system names outer.
  StringList& PhysicalStores() noexcept { return physicalStores_; }
  const StringList& PhysicalStores() const noexcept { return physicalStores_; }

  TElStorageType StorageType() const noexcept { return storageType_; }
  void SetStorageType(TElStorageType type);
  TElStorageAccessType AccessType() const noexcept { return accessType_; }
  void SetAccessType(TElStorageAccessType access);
  // Open the stores read-only from the next reload on.
  bool ReadOnly() const noexcept { return readOnly_; }
  void SetReadOnly(bool readOnly) noexcept { readOnly_ = readOnly; }
  // Handed to each certificate created; borrowed, may be null (then the
  // process-wide Windows provider is used).
  x509::TElCustomCryptoProvider* CryptoProvider() const noexcept { return cryptoProvider_; }
  void SetCryptoProvider(x509::TElCustomCryptoProvider* provider) noexcept { cryptoProvider_ = provider; }

  // The number of certificates listed. Takes no guard.
  int GetCount() const override;
  // The certificate at a zero-based index, decoded on first request and owned
  // by the storage until the next reload or its destruction. None at or
  // beyond GetCount(); kwz::EListError "List index out of bounds (%d)" below
  // zero. What decoding raises reaches the caller and the slot stays empty,
  // so a later request decodes again.
  x509::TElX509Certificate* GetCertificate(int index) override;

 private:
  struct Entry {
    ScopedSystemRecord record;  // the storage's own reference
    int storeIndex = 0;         // the store the record came from
    std::unique_ptr<x509::TElX509Certificate> certificate;  // once requested
  };

  void Reload();
  void Clear();
  // Opens one store into slot storeIndex and lists its records; false when
  // it does not open.
  bool OpenAndList(StoreProvider provider, const std::string& name, int storeIndex);
  std::string StoreNameOf(int storeIndex) const;

  SystemStoreApi& api_;
  StringList systemStores_;
  StringList physicalStores_;
  TElStorageType storageType_ = stSystem;
  TElStorageAccessType accessType_ = atCurrentUser;
  bool readOnly_ = false;
  std::vector<Entry> entries_;
  std::vector<ScopedSystemStore> storeHandles_;  // one per store, empty where opening failed
  x509::TElCustomCryptoProvider* cryptoProvider_ = nullptr;
};

}  // namespace kwz::certs
