#include "certs/win_cert_storage_list.h"

#include <string>

#include "runtime/exception.h"

namespace kwz::certs {

ListedCertificate WinCertStorageList::GetCertificate(int index) {
  const x509::TElX509Certificate* certificate = storage_->GetCertificate(index);
  if (certificate == nullptr) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return ListedCertificate{certificate->SubjectRecord().commonName, certificate->NotBefore(), certificate->NotAfter()};
}

}  // namespace kwz::certs
