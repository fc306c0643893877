#include "taxagency/engine/certificates.h"

#include <algorithm>
#include <cwctype>

#include "taxagency/engine/status.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr char kOidSerialNumber[] = "2.5.4.5";
constexpr char kOidOrganizationIdentifier[] = "2.5.4.97";

std::wstring SubjectAttribute(PCCERT_CONTEXT cert, const char* oid) {
  wchar_t value[512];
  const DWORD length = CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(oid), value, 512);
  return length > 1 ? std::wstring(value, length - 1) : std::wstring();
}

std::wstring IssuerCommonName(PCCERT_CONTEXT cert) {
  wchar_t value[512];
  const DWORD length = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, CERT_NAME_ISSUER_FLAG, nullptr, value, 512);
  return length > 1 ? std::wstring(value, length - 1) : std::wstring();
}

std::wstring Trim(std::wstring text) {
  const auto space = [](wchar_t c) { return std::iswspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), space).base(), text.end());
  return text;
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

std::wstring LastNine(const std::wstring& text) { return text.size() > 9 ? text.substr(text.size() - 9) : text; }

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return !tail.empty() && text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::wstring AfterLastDash(const std::wstring& text) {
  const size_t dash = text.find_last_of(L'-');
  return dash == std::wstring::npos ? text : text.substr(dash + 1);
}

bool ValidNow(PCCERT_CONTEXT cert) { return CertVerifyTimeValidity(nullptr, cert->pCertInfo) == 0; }

std::wstring Hex(const CRYPT_INTEGER_BLOB& littleEndian) {
  std::wstring text;
  for (DWORD i = littleEndian.cbData; i > 0; --i) {
    wchar_t pair[3];
    swprintf(pair, 3, L"%02X", littleEndian.pbData[i - 1]);
    text += pair;
  }
  return text;
}

}  // namespace

std::wstring NormaliseCifNif(std::wstring_view typed) {
  std::wstring normalised;
  for (wchar_t c : typed) {
    if (std::iswspace(c) || c == L'-' || c == L'.' || c == L'/') continue;
    normalised += static_cast<wchar_t>(std::towupper(c));
  }
  return normalised;
}

bool MatchesCifNif(PCCERT_CONTEXT cert, const std::wstring& cifNif) {
  return EndsWith(Upper(LastNine(Trim(SubjectAttribute(cert, szOID_COMMON_NAME)))), cifNif) ||
         EndsWith(Upper(SubjectAttribute(cert, kOidSerialNumber)), cifNif) ||
         EndsWith(Upper(SubjectAttribute(cert, kOidOrganizationIdentifier)), cifNif);
}

std::wstring CifNifOf(PCCERT_CONTEXT cert) {
  std::wstring id = SubjectAttribute(cert, kOidOrganizationIdentifier);
  if (id.empty()) id = SubjectAttribute(cert, kOidSerialNumber);
  if (!id.empty()) return AfterLastDash(id);
  return LastNine(Trim(SubjectAttribute(cert, szOID_COMMON_NAME)));
}

SigningCertificate FindSigningCertificate(const std::wstring& cifNif) {
  ScopedCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                      CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"My"));
  if (!store) throw EngineError(Status::kNoCertificate, cifNif);
  std::vector<ScopedCertContext> matches;
  for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(store.get(), c)) != nullptr;) {
    if (MatchesCifNif(c, cifNif)) matches.emplace_back(CertDuplicateCertificateContext(c));
  }
  if (matches.empty()) throw EngineError(Status::kNoCertificate, cifNif);
  std::stable_sort(matches.begin(), matches.end(), [](const ScopedCertContext& a, const ScopedCertContext& b) {
    const bool aValid = ValidNow(a.get()), bValid = ValidNow(b.get());
    if (aValid != bValid) return aValid;
    return CompareFileTime(&a.get()->pCertInfo->NotAfter, &b.get()->pCertInfo->NotAfter) > 0;
  });
  for (ScopedCertContext& candidate : matches) {
    std::unique_ptr<SigningKey> key = SigningKey::Open(candidate.get());
    if (!key) continue;
    if (!ValidNow(candidate.get())) {
      throw EngineError(Status::kSigningCertificateExpired,
                        cifNif + L", válido del " + FormatDate(candidate.get()->pCertInfo->NotBefore, false) +
                            L" al " + FormatDate(candidate.get()->pCertInfo->NotAfter, false));
    }
    return SigningCertificate{std::move(candidate), std::move(key)};
  }
  throw EngineError(Status::kNoPrivateKey, cifNif);
}

std::vector<Bytes> IssuerCertificates(PCCERT_CONTEXT cert) {
  // Intermediate authorities live in "CA" (sometimes in "My"). The chain
  // engine is not used here: it would read every trusted root first, which
  // under Wine takes longer than signing a small file.
  constexpr int kMaxDepth = 8;
  std::vector<Bytes> issuers;
  ScopedCertStore stores(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  for (const wchar_t* name : {L"CA", L"My"}) {
    ScopedCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                        CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, name));
    if (store && stores) CertAddStoreToCollection(stores.get(), store.get(), 0, 0);
  }
  if (!stores) return issuers;
  PCCERT_CONTEXT subject = cert;
  ScopedCertContext issuer;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    if (CertCompareCertificateName(kEncoding, &subject->pCertInfo->Subject, &subject->pCertInfo->Issuer)) break;
    DWORD flags = CERT_STORE_SIGNATURE_FLAG;
    ScopedCertContext next(CertGetIssuerCertificateFromStore(stores.get(), subject, nullptr, &flags));
    if (!next || (flags & CERT_STORE_SIGNATURE_FLAG)) break;
    PCCERT_CONTEXT found = next.get();
    if (CertCompareCertificateName(kEncoding, &found->pCertInfo->Subject, &found->pCertInfo->Issuer)) break;
    issuers.emplace_back(found->pbCertEncoded, found->pbCertEncoded + found->cbCertEncoded);
    issuer = std::move(next);
    subject = issuer.get();
  }
  return issuers;
}

std::wstring FormatDate(const FILETIME& time, bool withTime) {
  SYSTEMTIME t{};
  FileTimeToSystemTime(&time, &t);
  wchar_t text[64];
  if (withTime) {
    swprintf(text, 64, L"%02u/%02u/%04u %02u:%02u:%02u UTC", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
  } else {
    swprintf(text, 64, L"%02u/%02u/%04u", t.wDay, t.wMonth, t.wYear);
  }
  return text;
}

std::wstring DescribeCertificate(PCCERT_CONTEXT cert) {
  return L"Titular: " + Trim(SubjectAttribute(cert, szOID_COMMON_NAME)) + L"; CIF/NIF: " + CifNifOf(cert) +
         L"; Emisor: " + IssuerCommonName(cert) + L"; Válido hasta: " + FormatDate(cert->pCertInfo->NotAfter, false) +
         L"; Número de serie: " + Hex(cert->pCertInfo->SerialNumber);
}

}  // namespace kwz::taxagency
