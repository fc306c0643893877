/*
 * Lists the certificates of one of the current user's named system stores. The constructor opens
 * the store and keeps a duplicated context for each certificate. Later calls use an index to read
 * a certificate's common name and validity dates from those contexts.
 */
#include "certs/crypto_api_certificate_storage.h"

#include <string>

#include "runtime/exception.h"
#include "runtime/win_text.h"

namespace kwz::certs {

CryptoApiCertificateStorage::CryptoApiCertificateStorage(std::string_view storeName) {
  const std::wstring name = Utf8ToWide(storeName);
  store_.reset(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, name.c_str()));
  if (!store_) {
    throw Exception("Cannot open the certificate store \"" + std::string(storeName) + "\" (error code is " +
                    std::to_string(GetLastError()) + ")");
  }
  // CertEnumCertificatesInStore frees the context it is passed, so each one is duplicated to stay
  // valid after the walk ends.
  for (PCCERT_CONTEXT context = CertEnumCertificatesInStore(store_.get(), nullptr); context;
       context = CertEnumCertificatesInStore(store_.get(), context)) {
    certificates_.emplace_back(CertDuplicateCertificateContext(context));
  }
}

int CryptoApiCertificateStorage::GetCount() { return static_cast<int>(certificates_.size()); }

ListedCertificate CryptoApiCertificateStorage::GetCertificate(int index) {
  if (index < 0 || index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  PCCERT_CONTEXT context = certificates_[static_cast<size_t>(index)].get();
  ListedCertificate listed;
  wchar_t name[1024];
  const DWORD length = CertGetNameStringW(context, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), name,
                                          static_cast<DWORD>(std::size(name)));
  // The returned length counts the terminating null, so 1 means there is no common name and the
  // field stays empty.
  if (length > 1) listed.commonName = WideToUtf8(std::wstring_view(name, length - 1));
  listed.notBefore = FileTimeToDateTime(context->pCertInfo->NotBefore);
  listed.notAfter = FileTimeToDateTime(context->pCertInfo->NotAfter);
  return listed;
}

double FileTimeToDateTime(const FILETIME& time) {
  constexpr double kTicksPerDay = 864000000000.0;
  constexpr double kDaysFrom1601To1899 = 109205;  // 1601-01-01 to 1899-12-30
  // Joins the two halves into 100-ns ticks; dividing by the ticks in a day gives days since 1601,
  // so 109205 days yields 0, the TDateTime origin.
  const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return static_cast<double>(ticks) / kTicksPerDay - kDaysFrom1601To1899;
}

}  // namespace kwz::certs
