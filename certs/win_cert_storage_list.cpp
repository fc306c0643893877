/*
 * Builds the list over the current user's "My" store and turns each listed certificate into its
 * subject common name and validity dates.
 */
#include "certs/win_cert_storage_list.h"

#include <string>
#include <utility>

#include "runtime/exception.h"

namespace kwz::certs {

std::unique_ptr<WinCertStorageList> WinCertStorageList::ForUsersMyStore(SystemStoreApi& systemStores) {
  auto storage = std::make_unique<TElWinCertStorage>(systemStores);
  storage->SetOptions({csoStrictChainBuilding});
  storage->SystemStores().Add("My");
  storage->SetReadOnly(false);
  return std::make_unique<WinCertStorageList>(std::move(storage));
}

ListedCertificate WinCertStorageList::GetCertificate(int index) {
  const x509::TElX509Certificate* certificate = storage_->GetCertificate(index);
  // The storage returns null for an index at or past its count, and that becomes the same list
  // error a negative index raises.
  if (certificate == nullptr) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return ListedCertificate{certificate->SubjectRecord().commonName, certificate->NotBefore(), certificate->NotAfter()};
}

}  // namespace kwz::certs
