/*
 * Judges what a CRL says about one certificate by decoding extensions with CryptDecodeObjectEx
 * into LocalAlloc'd structures that unique_ptrs with LocalFreeing release. Distribution point URLs
 * come from either a certificate's cRLDistributionPoints or a base CRL's freshestCRL. CrlCovers
 * reads the issuing distribution point, and IsDeltaOf compares CRL numbers once they are turned
 * into big-endian byte strings. ListingOf then scans a chosen list's entries for the certificate's
 * serial number.
 */
#include "taxagency/engine/crl_scope.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr int kRemoveFromCrl = 8;  // CRLReason removeFromCRL

const CERT_EXTENSION* CrlExtension(PCCRL_CONTEXT crl, const char* oid) {
  return CertFindExtension(oid, crl->pCrlInfo->cExtension, crl->pCrlInfo->rgExtension);
}

// The decoded value of `extension` as `type`, freed with LocalFree; nullptr
// when it cannot be decoded.
template <typename T>
T* Decoded(const CERT_EXTENSION* extension, const char* type) {
  T* value = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(kEncoding, type, extension->Value.pbData, extension->Value.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &value, &size)) {
    return nullptr;
  }
  return value;
}

struct LocalFreeing {
  void operator()(void* p) const { LocalFree(p); }
};

// Only a full name yields URLs; a name relative to the issuer, and non-URL entries such as
// directory names, give nothing.
std::vector<std::wstring> FullNameUrls(const CRL_DIST_POINT_NAME& name) {
  std::vector<std::wstring> urls;
  if (name.dwDistPointNameChoice != CRL_DIST_POINT_FULL_NAME) return urls;
  for (DWORD j = 0; j < name.FullName.cAltEntry; ++j) {
    const CERT_ALT_NAME_ENTRY& entry = name.FullName.rgAltEntry[j];
    if (entry.dwAltNameChoice == CERT_ALT_NAME_URL) urls.emplace_back(entry.pwszURL);
  }
  return urls;
}

// A certificate without basicConstraints, or whose extension cannot be decoded, counts as an end
// user's.
bool IsAuthority(PCCERT_CONTEXT cert) {
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_BASIC_CONSTRAINTS2, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension);
  if (!extension) return false;
  std::unique_ptr<CERT_BASIC_CONSTRAINTS2_INFO, LocalFreeing> constraints(
      Decoded<CERT_BASIC_CONSTRAINTS2_INFO>(extension, X509_BASIC_CONSTRAINTS2));
  return constraints && constraints->fCA;
}

// The CRL's number (an INTEGER extension value), compared as numbers.
bool NumberOf(const CERT_EXTENSION* extension, std::vector<BYTE>* bigEndian) {
  // The decoded INTEGER is little-endian, so its last octet is the most significant. A negative
  // number (top bit set) or an empty one is refused.
  std::unique_ptr<CRYPT_INTEGER_BLOB, LocalFreeing> number(Decoded<CRYPT_INTEGER_BLOB>(extension, X509_MULTI_BYTE_INTEGER));
  if (!number || number->cbData == 0 || (number->pbData[number->cbData - 1] & 0x80)) return false;
  // The octets are reversed to big-endian, and leading zero octets are dropped while keeping at
  // least one. For example, little-endian 05 01 00 becomes 00 01 05 and then 01 05, so NotAfter
  // can compare lengths first.
  bigEndian->assign(std::reverse_iterator(number->pbData + number->cbData), std::reverse_iterator(number->pbData));
  while (bigEndian->size() > 1 && bigEndian->front() == 0) bigEndian->erase(bigEndian->begin());
  return true;
}

bool NotAfter(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
  // With no leading zeros, a shorter number is smaller: 01 05 (261) against FF (255) differs in
  // size, so it returns false. Equal lengths compare octet by octet.
  if (a.size() != b.size()) return a.size() < b.size();
  return a <= b;
}

}  // namespace

std::vector<std::wstring> DistributionPointUrls(const CERT_EXTENSION* extension) {
  std::vector<std::wstring> urls;
  // A missing or undecodable extension gives no URLs. URLs keep the order of the points and of
  // their entries.
  if (!extension) return urls;
  std::unique_ptr<CRL_DIST_POINTS_INFO, LocalFreeing> points(
      Decoded<CRL_DIST_POINTS_INFO>(extension, X509_CRL_DIST_POINTS));
  if (!points) return urls;
  for (DWORD i = 0; i < points->cDistPoint; ++i) {
    for (std::wstring& url : FullNameUrls(points->rgDistPoint[i].DistPointName)) urls.push_back(std::move(url));
  }
  return urls;
}

std::vector<std::wstring> CrlUrlsOf(PCCERT_CONTEXT cert) {
  return DistributionPointUrls(
      CertFindExtension(szOID_CRL_DIST_POINTS, cert->pCertInfo->cExtension, cert->pCertInfo->rgExtension));
}

std::vector<std::wstring> DeltaCrlUrlsOf(PCCRL_CONTEXT base) {
  return DistributionPointUrls(CrlExtension(base, szOID_FRESHEST_CRL));
}

bool CrlCovers(PCCRL_CONTEXT crl, PCCERT_CONTEXT cert, const std::wstring& url) {
  // A delta list only adds to a base, so on its own it never covers a certificate.
  if (CrlExtension(crl, szOID_DELTA_CRL_INDICATOR)) return false;
  const CERT_EXTENSION* extension = CrlExtension(crl, szOID_ISSUING_DIST_POINT);
  // Without an issuing distribution point, the list speaks for every certificate of its issuer.
  if (!extension) return true;
  std::unique_ptr<CRL_ISSUING_DIST_POINT, LocalFreeing> point(
      Decoded<CRL_ISSUING_DIST_POINT>(extension, X509_ISSUING_DIST_POINT));
  if (!point || point->fIndirectCRL || point->OnlySomeReasonFlags.cbData != 0) return false;
  const bool authority = IsAuthority(cert);
  if ((point->fOnlyContainsUserCerts && authority) || (point->fOnlyContainsCACerts && !authority)) return false;
  if (point->DistPointName.dwDistPointNameChoice == CRL_DIST_POINT_NO_NAME) return true;
  const std::vector<std::wstring> names = FullNameUrls(point->DistPointName);
  // The URL must equal one of the named URLs as a string, exactly.
  return std::find(names.begin(), names.end(), url) != names.end();
}

bool IsDeltaOf(PCCRL_CONTEXT delta, PCCRL_CONTEXT base) {
  const CERT_EXTENSION* indicator = CrlExtension(delta, szOID_DELTA_CRL_INDICATOR);
  const CERT_EXTENSION* baseNumber = CrlExtension(base, szOID_CRL_NUMBER);
  std::vector<BYTE> buildsOn, number;
  // The delta's indicator holds the number of the base it builds on. That number may be lower than
  // or equal to this base's number, but never higher.
  return indicator && baseNumber && NumberOf(indicator, &buildsOn) && NumberOf(baseNumber, &number) &&
         NotAfter(buildsOn, number) &&
         CertCompareCertificateName(kEncoding, &delta->pCrlInfo->Issuer, &base->pCrlInfo->Issuer);
}

CrlListing ListingOf(PCCRL_CONTEXT crl, PCCERT_CONTEXT cert, RevocationDetails* details) {
  const CRL_INFO& info = *crl->pCrlInfo;
  // Only the first entry with the certificate's serial number decides the result.
  for (DWORD i = 0; i < info.cCRLEntry; ++i) {
    const CRL_ENTRY& entry = info.rgCRLEntry[i];
    if (!CertCompareIntegerBlob(const_cast<CRYPT_INTEGER_BLOB*>(&entry.SerialNumber),
                                &cert->pCertInfo->SerialNumber)) {
      continue;
    }
    const CERT_EXTENSION* reason = CertFindExtension(szOID_CRL_REASON_CODE, entry.cExtension, entry.rgExtension);
    int code = -1;
    if (reason) {
      std::unique_ptr<int, LocalFreeing> decoded(Decoded<int>(reason, X509_CRL_REASON_CODE));
      // An undecodable reason leaves the code at -1.
      if (decoded) code = *decoded;
      // A removeFromCRL entry leaves `details` unchanged.
      if (code == kRemoveFromCrl) return CrlListing::kRemoved;
    }
    if (details) *details = RevocationDetails{entry.RevocationDate, code};
    return CrlListing::kRevoked;
  }
  return CrlListing::kAbsent;
}

}  // namespace kwz::taxagency
