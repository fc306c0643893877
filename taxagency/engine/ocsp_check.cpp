/*
 * Asks a certificate's OCSP responders for its status and judges each answer. AskOcspResponder
 * collects up to four http responder addresses from the authority information access extension. It
 * builds the CertID from hashes of the issuer's name and key and the serial number, and encodes
 * one request that every responder is sent by GET within the deadline. Judge accepts an answer
 * only if it parses, names this CertID, is signed by an acceptable signer with RSA-SHA256 and is
 * current. The first good or revoked verdict ends the search; the optional TrustCache remembers
 * responders that could not be reached.
 */
#include "taxagency/engine/ocsp_check.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/engine/certificates.h"
#include "taxagency/engine/trust.h"
#include "taxagency/engine/trust_cache.h"
#include "taxagency/format/ocsp.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// The longest wait for one responder; the operation's deadline may cut it shorter.
constexpr std::chrono::milliseconds kResponderTimeout{10000};
// Clocks differ: an answer made this much "in the future" is still taken.
constexpr int64_t kClockSkew = 5LL * 60 * 10000000;  // 5 minutes in FILETIME units
// Responders named by one certificate that are asked, at most.
constexpr size_t kMaxResponders = 4;

// Deleter so that the object CryptRetrieveObjectByUrlW allocates is released through unique_ptr
// with CryptMemFree.
struct CryptFree {
  void operator()(void* p) const { CryptMemFree(p); }
};

// Compares character by character after towlower; a text shorter than the prefix is false.
bool StartsWithNoCase(const std::wstring& text, std::wstring_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

// The http addresses of the certificate's OCSP responders.
std::vector<std::wstring> ResponderUrls(PCCERT_CONTEXT cert) {
  std::vector<std::wstring> urls;
  PCERT_EXTENSION extension = CertFindExtension(szOID_AUTHORITY_INFO_ACCESS, cert->pCertInfo->cExtension,
                                                cert->pCertInfo->rgExtension);
  // Without the extension there is nothing to ask, and the caller gets no answer.
  if (!extension) return urls;
  CERT_AUTHORITY_INFO_ACCESS* access = nullptr;
  DWORD size = 0;
  // CRYPT_DECODE_ALLOC_FLAG has the API allocate the structure, which is why it is released with
  // LocalFree below.
  if (!CryptDecodeObjectEx(kEncoding, X509_AUTHORITY_INFO_ACCESS, extension->Value.pbData, extension->Value.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &access, &size)) {
    return urls;
  }
  // The cap counts addresses kept, not entries examined: ldap or non-OCSP entries skipped along
  // the way do not use it up.
  for (DWORD i = 0; i < access->cAccDescr && urls.size() < kMaxResponders; ++i) {
    const CERT_ACCESS_DESCRIPTION& description = access->rgAccDescr[i];
    if (std::string_view(description.pszAccessMethod) != szOID_PKIX_OCSP) continue;
    if (description.AccessLocation.dwAltNameChoice != CERT_ALT_NAME_URL) continue;
    const std::wstring url = description.AccessLocation.pwszURL;
    // Only plain http is kept; https and ldap locations are dropped.
    if (StartsWithNoCase(url, L"http://")) urls.push_back(url);
  }
  LocalFree(access);
  return urls;
}

// Returns empty bytes on failure; AskOcspResponder checks for that before building a request.
Bytes Sha1(const uint8_t* data, DWORD size) {
  Bytes hash(20);
  DWORD length = static_cast<DWORD>(hash.size());
  if (!CryptHashCertificate(0, CALG_SHA1, 0, data, size, hash.data(), &length)) return {};
  hash.resize(length);
  return hash;
}

Bytes KeyHash(PCCERT_CONTEXT cert) {
  // Only the key's bit string is hashed, not the whole SubjectPublicKeyInfo.
  const CRYPT_BIT_BLOB& key = cert->pCertInfo->SubjectPublicKeyInfo.PublicKey;
  return Sha1(key.pbData, key.cbData);
}

OcspCertId CertIdOf(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer) {
  OcspCertId id;
  id.issuerNameHash = Sha1(issuer->pCertInfo->Subject.pbData, issuer->pCertInfo->Subject.cbData);
  id.issuerKeyHash = KeyHash(issuer);
  const CRYPT_INTEGER_BLOB& serial = cert->pCertInfo->SerialNumber;  // little-endian
  // Reversed into big-endian order: a serial stored as 02 01 becomes 01 02.
  id.serialNumber.assign(std::reverse_iterator(serial.pbData + serial.cbData), std::reverse_iterator(serial.pbData));
  return id;
}

// The responder's answer, fetched afresh within the time left.
std::optional<Bytes> Fetch(const std::wstring& url, const Bytes& request, const NetworkDeadline& deadline) {
  // RemainingMs caps the wait at kResponderTimeout, so the operation's deadline can shorten it but
  // never lengthen it.
  const DWORD timeout = deadline.RemainingMs(kResponderTimeout);
  if (timeout == 0) return std::nullopt;  // 0 would mean no time limit at all
  const std::string segment = OcspGetSegment(request);
  std::wstring address = url;
  // The base64 request segment follows one slash, whether or not the address already ends in one.
  if (address.back() != L'/') address += L'/';
  address.append(segment.begin(), segment.end());
  void* object = nullptr;
  // Wire-only retrieval without caching means every call goes to the responder for a fresh answer.
  if (!CryptRetrieveObjectByUrlW(address.c_str(), nullptr, CRYPT_WIRE_ONLY_RETRIEVAL | CRYPT_DONT_CACHE_RESULT,
                                 timeout, &object, nullptr, nullptr, nullptr, nullptr)) {
    return std::nullopt;
  }
  const std::unique_ptr<void, CryptFree> owned(object);
  const auto* blobs = static_cast<const CRYPT_BLOB_ARRAY*>(object);
  if (blobs->cBlob < 1) return std::nullopt;
  return Bytes(blobs->rgBlob[0].pbData, blobs->rgBlob[0].pbData + blobs->rgBlob[0].cbData);
}

// True when `cert` is the responder the response names, by its key or its name.
bool NamesResponder(const OcspBasicResponse& response, PCCERT_CONTEXT cert) {
  // By key, the id is the SHA-1 of the key bits; by name, the DER subject bytes compared verbatim.
  if (response.responderByKey) return response.responderId == KeyHash(cert);
  const CERT_NAME_BLOB& name = cert->pCertInfo->Subject;
  return response.responderId == Bytes(name.pbData, name.pbData + name.cbData);
}

// The certificate whose key signed the response: the issuer itself, or a
// responder that came with the response, is the responder it names, was
// issued by the issuer for signing OCSP answers and is within its dates.
ScopedCertContext ResponseSigner(const OcspBasicResponse& response, PCCERT_CONTEXT issuer) {
  // Duplicated so that releasing the returned context does not release the caller's issuer.
  if (NamesResponder(response, issuer)) return ScopedCertContext(CertDuplicateCertificateContext(issuer));
  for (const Bytes& der : response.certificates) {
    ScopedCertContext candidate(CertCreateCertificateContext(kEncoding, der.data(), static_cast<DWORD>(der.size())));
    if (!candidate) continue;
    PCCERT_CONTEXT c = candidate.get();
    if (!NamesResponder(response, c)) continue;
    // A delegated responder must be issued by the issuer's name, carry the issuer's signature,
    // allow OCSP signing and be within its dates now.
    const bool delegated =
        CertCompareCertificateName(kEncoding, &c->pCertInfo->Issuer, &issuer->pCertInfo->Subject) &&
        CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                          const_cast<CERT_CONTEXT*>(c), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                          const_cast<CERT_CONTEXT*>(issuer), 0, nullptr) &&
        HasExtendedKeyUsage(c, szOID_PKIX_KP_OCSP_SIGNING) && CertVerifyTimeValidity(nullptr, c->pCertInfo) == 0;
    if (delegated) return candidate;
  }
  return {};
}

int64_t Ticks(const FILETIME& time) {
  // Joins the halves into one count of 100 ns ticks, so times compare as integers.
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

OcspOutcome Judge(const Bytes& answer, const OcspCertId& id, PCCERT_CONTEXT issuer) {
  std::optional<OcspBasicResponse> response;
  try {
    // A parse that throws and one that yields nothing both mean no answer.
    response = ParseOcspResponse(answer);
  } catch (const EngineError&) {
    return {};
  }
  if (!response || response->signatureAlgorithm != der::kOidSha256WithRsa) return {};
  // Only the first single response for this CertID is used; any others in the response are
  // ignored.
  const auto single = std::find_if(response->responses.begin(), response->responses.end(),
                                   [&](const OcspSingleResponse& s) { return s.certId == id; });
  if (single == response->responses.end()) return {};
  const ScopedCertContext signer = ResponseSigner(*response, issuer);
  if (!signer) return {};
  ScopedBCryptKey key;
  try {
    key = ImportRsaPublicKey(signer.get());
  } catch (const EngineError&) {
    return {};
  }
  if (!VerifyRsaSha256(key.get(), Sha256::Of(response->signedData), response->signature)) return {};

  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const std::optional<FILETIME> thisUpdate = ToFileTime(single->thisUpdate);
  // With a five-minute skew, an answer made at 12:04 when the clock reads 12:00 is taken, and one
  // made at 12:06 is not.
  if (!thisUpdate || Ticks(*thisUpdate) > Ticks(now) + kClockSkew) return {};
  std::optional<FILETIME> nextUpdate;
  if (single->nextUpdate) {
    nextUpdate = ToFileTime(*single->nextUpdate);
    // No skew is allowed here: a nextUpdate even slightly past makes the answer stale.
    if (!nextUpdate || Ticks(*nextUpdate) < Ticks(now)) return {};  // out of date
  }
  switch (single->status) {
    case OcspCertStatus::kGood:
      // goodUntil stays empty when the responder gave no nextUpdate.
      return {OcspOutcome::Verdict::kGood, nextUpdate};
    case OcspCertStatus::kRevoked: {
      OcspOutcome revoked{OcspOutcome::Verdict::kRevoked, std::nullopt};
      // An unreadable date counts as revoked from the first day.
      revoked.revokedAt = ToFileTime(single->revocationTime).value_or(FILETIME{});
      revoked.reason = single->revocationReason;
      return revoked;
    }
    // Unknown falls through to no answer, so the caller turns to the CRLs.
    case OcspCertStatus::kUnknown:
      break;
  }
  return {};
}

}  // namespace

OcspOutcome AskOcspResponder(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, const NetworkDeadline& deadline,
                             TrustCache* cache) {
  const std::vector<std::wstring> urls = ResponderUrls(cert);
  if (urls.empty()) return {};
  const OcspCertId id = CertIdOf(cert, issuer);
  // An empty hash means SHA-1 failed, and a CertID without it could match nothing.
  if (id.issuerNameHash.empty() || id.issuerKeyHash.empty()) return {};
  const Bytes request = EncodeOcspRequest(id);
  for (const std::wstring& url : urls) {
    if (cache && cache->OcspUnreachable(url)) continue;
    // When no time is left, the remaining responders are not tried at all.
    if (deadline.RemainingMs(kResponderTimeout) == 0) break;
    const std::optional<Bytes> answer = Fetch(url, request, deadline);
    if (!answer) {
      // Only a failed fetch marks a responder unreachable; an answer Judge rejects does not.
      if (cache) cache->NoteOcspUnreachable(url);
      continue;
    }
    const OcspOutcome outcome = Judge(*answer, id, issuer);
    // A rejected answer moves on to the next responder rather than ending the search.
    if (outcome.verdict != OcspOutcome::Verdict::kNoAnswer) return outcome;
  }
  return {};
}

}  // namespace kwz::taxagency
