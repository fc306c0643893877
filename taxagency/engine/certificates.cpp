/*
 * Finds, describes and chains the certificates that signing and verifying work with, through
 * CryptoAPI. FindSigningCertificate matches the current user's "My" store against a CIF/NIF read
 * from the subject's serialNumber, organizationIdentifier or common name. It drops matches whose
 * key usage forbids signing, orders the rest with valid ones first and the latest expiry first,
 * and opens the first private key it can. IssuerCertificates walks issuers upward through the
 * user's "CA" and "My" stores, and FindCarriedCertificate locates a signer's certificate in a
 * store a signature carries.
 */
#include "taxagency/engine/certificates.h"

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <vector>

#include "taxagency/format/status.h"
#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr char kOidSerialNumber[] = "2.5.4.5";
constexpr char kOidOrganizationIdentifier[] = "2.5.4.97";

// The name string CertGetNameStringW gives for `type`, however long.
std::wstring NameString(PCCERT_CONTEXT cert, DWORD type, DWORD flags, void* parameter) {
  const DWORD size = CertGetNameStringW(cert, type, flags, parameter, nullptr, 0);
  // The length includes the terminating null, and an absent attribute reports 1, so both cases
  // give an empty string.
  if (size <= 1) return {};
  std::wstring value(size, L'\0');
  const DWORD length = CertGetNameStringW(cert, type, flags, parameter, value.data(), size);
  value.resize(length > 0 ? length - 1 : 0);
  return value;
}

std::wstring SubjectAttribute(PCCERT_CONTEXT cert, const char* oid) {
  return NameString(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(oid));
}

std::wstring IssuerCommonName(PCCERT_CONTEXT cert) {
  return NameString(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, CERT_NAME_ISSUER_FLAG, nullptr);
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

// Example: a common name ending "- 12345678Z" yields "12345678Z"; texts of nine characters or
// fewer come back whole.
std::wstring LastNine(const std::wstring& text) { return text.size() > 9 ? text.substr(text.size() - 9) : text; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool HasKeyRecord(PCCERT_CONTEXT cert) {
  DWORD size = 0;
  // Only the size is asked for, so the key container is not opened and no card prompt appears;
  // success means the property exists.
  return CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) != FALSE;
}

bool ValidNow(PCCERT_CONTEXT cert) { return CertVerifyTimeValidity(nullptr, cert->pCertInfo) == 0; }

std::wstring Hex(const CRYPT_INTEGER_BLOB& littleEndian) {
  std::wstring text;
  // The blob is little-endian, so bytes are read from last to first: {0x01, 0xA2} prints as
  // "A201".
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
    // Example: "b-12.345/678" becomes "B12345678".
    if (std::iswspace(c) || c == L'-' || c == L'.' || c == L'/') continue;
    normalised += static_cast<wchar_t>(std::towupper(c));
  }
  return normalised;
}

std::wstring WithoutIdentifierPrefix(std::wstring_view value) {
  // Needs five ASCII letters, a dash and at least one more character: "IDCES-12345678Z" gives
  // "12345678Z", while "ABCDE-" and "IDC-123" stay as they are.
  const bool prefixed = value.size() > 6 && std::all_of(value.begin(), value.begin() + 5, IsAsciiLetter) &&
                        value[5] == L'-';
  return std::wstring(prefixed ? value.substr(6) : value);
}

bool MatchesCifNif(PCCERT_CONTEXT cert, const std::wstring& cifNif) {
  // cifNif is compared as given, without normalising it here; an empty one matches nothing.
  if (cifNif.empty()) return false;
  const std::wstring serialNumber = SubjectAttribute(cert, kOidSerialNumber);
  const std::wstring organizationIdentifier = SubjectAttribute(cert, kOidOrganizationIdentifier);
  // The common name counts only when neither identifier attribute exists, and then only its last
  // nine characters, trimmed and upper-cased but not passed through NormaliseCifNif.
  if (serialNumber.empty() && organizationIdentifier.empty()) {
    return Upper(LastNine(Trim(SubjectAttribute(cert, szOID_COMMON_NAME)))) == cifNif;
  }
  return (!serialNumber.empty() && NormaliseCifNif(WithoutIdentifierPrefix(serialNumber)) == cifNif) ||
         (!organizationIdentifier.empty() && NormaliseCifNif(WithoutIdentifierPrefix(organizationIdentifier)) == cifNif);
}

bool HasExtendedKeyUsage(PCCERT_CONTEXT cert, std::string_view usage) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(cert, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &size) || size == 0) return false;
  std::vector<uint8_t> buffer(size);
  auto* found = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
  if (!CertGetEnhancedKeyUsage(cert, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, found, &size)) return false;
  for (DWORD i = 0; i < found->cUsageIdentifier; ++i) {
    if (std::string_view(found->rgpszUsageIdentifier[i]) == usage) return true;
  }
  return false;
}

bool AllowsDocumentSignatures(PCCERT_CONTEXT cert) {
  BYTE usage[2] = {};
  // A certificate without a key usage extension is kept; with one, the first byte must carry
  // digitalSignature or nonRepudiation.
  if (!CertGetIntendedKeyUsage(kEncoding, cert->pCertInfo, usage, sizeof usage)) return true;  // no extension
  return (usage[0] & (CERT_DIGITAL_SIGNATURE_KEY_USAGE | CERT_NON_REPUDIATION_KEY_USAGE)) != 0;
}

std::wstring CifNifOf(PCCERT_CONTEXT cert) {
  // organizationIdentifier wins over serialNumber, and the result keeps the separators and case
  // the certificate has.
  std::wstring id = SubjectAttribute(cert, kOidOrganizationIdentifier);
  if (id.empty()) id = SubjectAttribute(cert, kOidSerialNumber);
  if (!id.empty()) return WithoutIdentifierPrefix(id);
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
  // Errors narrow in order: no match gives kNoCertificate, matches that all forbid signing give
  // kKeyUsageNotForSigning, no openable key gives kNoPrivateKey, and an openable one outside its
  // validity gives kSigningCertificateExpired.
  std::erase_if(matches, [](const ScopedCertContext& c) { return !AllowsDocumentSignatures(c.get()); });
  if (matches.empty()) throw EngineError(Status::kKeyUsageNotForSigning, cifNif);
  // Example: A valid, B valid with a later NotAfter and C expired sort as B, A, C; stable_sort
  // keeps store order between equal ones.
  std::stable_sort(matches.begin(), matches.end(), [](const ScopedCertContext& a, const ScopedCertContext& b) {
    const bool aValid = ValidNow(a.get()), bValid = ValidNow(b.get());
    if (aValid != bValid) return aValid;
    return CompareFileTime(&a.get()->pCertInfo->NotAfter, &b.get()->pCertInfo->NotAfter) > 0;
  });
  // Valid ones first, so the first with a key is the one to use.
  SigningCertificate chosen;
  bool validWithoutKey = false;
  for (ScopedCertContext& candidate : matches) {
    // After a key is chosen, later candidates only add to usableMatches, which thus counts the
    // chosen certificate plus the others that have a key record.
    if (chosen.key) {
      // Counted by their key record only: opening a key may ask for a card.
      if (HasKeyRecord(candidate.get())) ++chosen.usableMatches;
      continue;
    }
    std::unique_ptr<SigningKey> key = SigningKey::Open(candidate.get());
    if (!key) {
      // Valid certificates sort first, so if the chosen one is not valid, every valid match came
      // earlier and failed to open, which this flag records.
      validWithoutKey = validWithoutKey || ValidNow(candidate.get());
      continue;
    }
    ++chosen.usableMatches;
    chosen.certificate = std::move(candidate);
    chosen.key = std::move(key);
  }
  if (!chosen.key) throw EngineError(Status::kNoPrivateKey, cifNif);
  if (!ValidNow(chosen.certificate.get())) {
    const CERT_INFO& info = *chosen.certificate.get()->pCertInfo;
    const std::wstring dates = L"válido del " + FormatDate(info.NotBefore, false) + L" al " + FormatDate(info.NotAfter, false);
    if (validWithoutKey) {
      // The valid certificate is the one to install with its key; the one
      // with a key cannot sign any more.
      throw EngineError(Status::kNoPrivateKey, cifNif + L": el certificado vigente no tiene clave privada, y el que "
                                                        L"la tiene está caducado o aún no es válido (" + dates + L")");
    }
    throw EngineError(Status::kSigningCertificateExpired, cifNif + L", " + dates);
  }
  return chosen;
}

ScopedCertContext FindCarriedCertificate(HCERTSTORE carried, const SignerInfo& signer) {
  // Looks first by subject key identifier, else by issuer and serial number; either way the
  // context is null when the carried store lacks the certificate.
  if (!signer.subjectKeyIdentifier.empty()) {
    CRYPT_HASH_BLOB id{static_cast<DWORD>(signer.subjectKeyIdentifier.size()),
                       const_cast<uint8_t*>(signer.subjectKeyIdentifier.data())};
    return ScopedCertContext(CertFindCertificateInStore(carried, kEncoding, 0, CERT_FIND_KEY_IDENTIFIER, &id, nullptr));
  }
  Bytes serial(signer.serialNumber.rbegin(), signer.serialNumber.rend());  // little-endian, as CryptoAPI keeps it
  CERT_INFO wanted{};
  wanted.Issuer = {static_cast<DWORD>(signer.issuer.size()), const_cast<uint8_t*>(signer.issuer.data())};
  wanted.SerialNumber = {static_cast<DWORD>(serial.size()), serial.data()};
  return ScopedCertContext(CertGetSubjectCertificateFromStore(carried, kEncoding, &wanted));
}

std::vector<Bytes> IssuerCertificates(PCCERT_CONTEXT cert) {
  // Intermediate authorities live in "CA" (sometimes in "My"). The chain
  // engine is not used here: it would read every trusted root first, which
  // under Wine takes longer than signing a small file.
  constexpr int kMaxDepth = 8;
  std::vector<Bytes> issuers;
  // The collection gathers "CA" and "My"; a store that fails to open is left out.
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
    // CERT_STORE_SIGNATURE_FLAG stays set when the found issuer's key did not verify the subject's
    // signature, which ends the walk as if no issuer were found.
    if (!next || (flags & CERT_STORE_SIGNATURE_FLAG)) break;
    PCCERT_CONTEXT found = next.get();
    // A self-signed issuer is not added, so the result holds at most eight intermediates, the
    // nearest issuer first.
    if (CertCompareCertificateName(kEncoding, &found->pCertInfo->Subject, &found->pCertInfo->Issuer)) break;
    issuers.emplace_back(found->pbCertEncoded, found->pbCertEncoded + found->cbCertEncoded);
    // `issuer` keeps the found context alive because `subject` points into it on the next round.
    issuer = std::move(next);
    subject = issuer.get();
  }
  return issuers;
}

UtcTime ToUtcTime(const FILETIME& time) {
  SYSTEMTIME t{};
  // Milliseconds and the day of week are dropped; a failed conversion leaves every field zero.
  FileTimeToSystemTime(&time, &t);
  return UtcTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

std::optional<FILETIME> ToFileTime(const UtcTime& time) {
  // The day of week is 0, and SystemTimeToFileTime ignores that field; out-of-range fields such as
  // month 13 make it fail, giving nullopt.
  const SYSTEMTIME system{static_cast<WORD>(time.year),   static_cast<WORD>(time.month),
                          0,
                          static_cast<WORD>(time.day),    static_cast<WORD>(time.hour),
                          static_cast<WORD>(time.minute), static_cast<WORD>(time.second),
                          0};
  FILETIME file{};
  if (!SystemTimeToFileTime(&system, &file)) return std::nullopt;
  return file;
}

std::wstring FormatDate(const FILETIME& time, bool withTime) { return FormatUtcTime(ToUtcTime(time), withTime); }

SignerDetails DetailsOf(PCCERT_CONTEXT cert) {
  // Only certificate fields are filled here; signing time, time-stamp and signed-attribute fields
  // are not set.
  SignerDetails details;
  details.name = Trim(SubjectAttribute(cert, szOID_COMMON_NAME));
  details.cifNif = CifNifOf(cert);
  details.issuer = IssuerCommonName(cert);
  details.serialNumber = Hex(cert->pCertInfo->SerialNumber);
  details.validUntil = ToUtcTime(cert->pCertInfo->NotAfter);
  return details;
}

std::wstring DescribeCertificate(PCCERT_CONTEXT cert) {
  const SignerDetails d = DetailsOf(cert);
  return L"Titular: " + d.name + L"; CIF/NIF: " + d.cifNif + L"; Emisor: " + d.issuer + L"; Válido hasta: " +
         FormatUtcTime(d.validUntil, false) + L"; Número de serie: " + d.serialNumber;
}

}  // namespace kwz::taxagency
