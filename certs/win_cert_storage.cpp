#include "certs/win_cert_storage.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "certs/cert_storage_error.h"
#include "certs/win32_crypto_provider.h"
#include "runtime/exception.h"
#include "runtime/utf.h"

namespace kwz::certs {
namespace {

// The decoder takes a 16-bit length. A record of 65,536 octets or more is
// handed over as its first 65,535: far beyond what the decoder accepts
// (32,768), so it is refused as too long rather than cut down to the low 16
// bits of its length, which could read as a different, shorter certificate.
constexpr std::size_t kLargestLengthHandedOver = 0xFFFF;

std::uint16_t LengthForDecoder(std::size_t size) {
  return static_cast<std::uint16_t>(std::min(size, kLargestLengthHandedOver));
}

}  // namespace

std::uint32_t StoreLocationFlags(TElStorageAccessType access) noexcept {
  switch (access) {
    case atCurrentService: return store_location::kCurrentService;
    case atCurrentUser: return store_location::kCurrentUser;
    case atCurrentUserGroupPolicy: return store_location::kCurrentUserGroupPolicy;
    case atLocalMachine: return store_location::kLocalMachine;
    case atLocalMachineEnterprise: return store_location::kLocalMachineEnterprise;
    case atLocalMachineGroupPolicy: return store_location::kLocalMachineGroupPolicy;
    case atServices: return store_location::kServices;
    case atUsers: return store_location::kUsers;
  }
  return store_location::kCurrentUser;
}

TElWinCertStorage::TElWinCertStorage(SystemStoreApi& systemStores, TComponent* owner)
    : TElCustomCertStorage(owner), api_(systemStores) {
  systemStores_.OnChange = [this] { Reload(); };
  physicalStores_.OnChange = [this] { Reload(); };
}

TElWinCertStorage::~TElWinCertStorage() { Clear(); }

void TElWinCertStorage::SetStorageType(TElStorageType type) {
  if (type == storageType_) return;
  storageType_ = type;
  if (!systemStores_.Empty()) Reload();
}

void TElWinCertStorage::SetAccessType(TElStorageAccessType access) {
  if (access == accessType_) return;
  accessType_ = access;
  if (!systemStores_.Empty()) Reload();
}

int TElWinCertStorage::GetCount() const { return static_cast<int>(entries_.size()); }

x509::TElX509Certificate* TElWinCertStorage::GetCertificate(int index) {
  {
    SharedHold hold(Guard());
    if (index >= GetCount()) return nullptr;
    if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    if (x509::TElX509Certificate* kept = entries_[static_cast<size_t>(index)].certificate.get()) return kept;
  }
  // Filling a slot changes the storage, so it is done on the exclusive side:
  // two threads asking for the same index must not both fill it. The list may
  // have been reloaded in between, hence the second look.
  ExclusiveHold hold(Guard());
  if (index >= GetCount()) return nullptr;
  Entry& entry = entries_[static_cast<size_t>(index)];
  if (entry.certificate) return entry.certificate.get();

  auto certificate = std::make_unique<x509::TElX509Certificate>();
  certificate->CryptoProvider = cryptoProvider_ ? cryptoProvider_ : &DefaultWin32CryptoProvider();
  certificate->Storage = this;
  certificate->StoreName = StoreNameOf(entry.storeIndex);
  const std::span<const std::uint8_t> encoded = api_.EncodedCertificate(entry.record.get());
  certificate->LoadEncoded(encoded.data(), LengthForDecoder(encoded.size()));
  // The key object keeps a reference of its own to the record, the way to
  // the private key in the system's key store; made when there is a key
  // object, which the certificate builds on first request (a list that
  // shows names and dates never asks). The record outlives the certificate:
  // both belong to the entry.
  SystemStoreApi* api = &api_;
  const SystemStoreApi::Record record = entry.record.get();
  certificate->AttachStoreRecordToKey([api, record] {
    return std::shared_ptr<const void>(api->DuplicateRecord(record), [api](const void* duplicate) {
      if (duplicate) api->FreeRecord(duplicate);
    });
  });
  certificate->StoreKeyAttached = 1;
  entry.certificate = std::move(certificate);
  return entry.certificate.get();
}

void TElWinCertStorage::Reload() {
  Clear();
  if (systemStores_.Empty()) return;
  bool nothingOpened = true;
  {
    ExclusiveHold hold(Guard());
    const std::vector<std::string>& systemNames = systemStores_.Items();
    const std::vector<std::string>& physicalNames = physicalStores_.Items();
    if (storageType_ == stSystem && physicalNames.empty()) {
      storeHandles_.resize(systemNames.size());
      for (size_t i = 0; i < systemNames.size(); ++i) {
        if (OpenAndList(StoreProvider::kSystem, systemNames[i], static_cast<int>(i))) nothingOpened = false;
      }
    } else if (storageType_ == stSystem) {
      storeHandles_.resize(systemNames.size() * physicalNames.size());
      int combination = 0;
      for (const std::string& system : systemNames) {
        for (const std::string& physical : physicalNames) {
          if (OpenAndList(StoreProvider::kPhysical, system + "\\" + physical, combination)) nothingOpened = false;
          ++combination;
        }
      }
    } else if (storageType_ == stMemory) {
      storeHandles_.resize(1);
      if (OpenAndList(StoreProvider::kMemory, std::string(), 0)) nothingOpened = false;
    }
    // stRegistry and stLDAP: no such stores can be opened here.
  }
  if (nothingOpened) throw EElCertStorageError(kMsgFailedToOpenStorage);
}

bool TElWinCertStorage::OpenAndList(StoreProvider provider, const std::string& name, int storeIndex) {
  ScopedSystemStore& store = storeHandles_[static_cast<size_t>(storeIndex)];
  try {
    store = ScopedSystemStore(api_, api_.OpenStore(provider, StoreLocationFlags(accessType_), readOnly_,
                                                   Utf8ToUtf16(name)));
  } catch (const std::exception&) {
    return false;  // an error while converting or opening is a store that does not open
  }
  if (!store) return false;
  // Each step of the walk drops the record it moves away from; the storage
  // keeps a duplicate of every record.
  ScopedSystemRecord cursor(api_, api_.NextRecord(store.get(), nullptr));
  while (cursor.get()) {
    entries_.push_back(Entry{ScopedSystemRecord(api_, api_.DuplicateRecord(cursor.get())), storeIndex, nullptr});
    cursor = ScopedSystemRecord(api_, api_.NextRecord(store.get(), cursor.release()));
  }
  return true;
}

void TElWinCertStorage::Clear() {
  ExclusiveHold hold(Guard());
  entries_.clear();  // each certificate is freed, then the record reference dropped
  storeHandles_.clear();
}

std::string TElWinCertStorage::StoreNameOf(int storeIndex) const {
  const int systemCount = systemStores_.Count();
  const int physicalCount = physicalStores_.Count();
  if (physicalCount == 0) {
    return storeIndex >= 0 && storeIndex < systemCount ? systemStores_[storeIndex] : std::string();
  }
  if (storeIndex < 0 || storeIndex >= systemCount * physicalCount) return std::string();
  return systemStores_[storeIndex / physicalCount] + "\\" + physicalStores_[storeIndex % physicalCount];
}

}  // namespace kwz::certs
