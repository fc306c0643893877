/*
 * Checks a time-stamp token step by step and throws EngineError with the caller's status at the
 * first step that fails. The steps are parsing, the imprint and nonce, the algorithms, the signed
 * attributes and the RSA signature made with the authority certificate the token carries. Then
 * come that certificate's time-stamping usage, its dates at genTime and its trust. Only when every
 * step passes does it return genTime and the authority's name, which DescribeTimeStamp turns into
 * a line of text.
 */
#include "taxagency/engine/time_stamp_check.h"

#include <algorithm>
#include <cwchar>

#include "runtime/scoped_win.h"
#include "taxagency/engine/certificates.h"
#include "taxagency/engine/trust.h"
#include "taxagency/format/cms_reader.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/time_stamp.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// The four-iterator form also compares lengths, so views of different sizes are never equal.
bool Equal(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// What the authority's certificate failed, in a few words.
std::wstring TrustFailure(Status status) {
  // Any other status, kUntrustedIssuer among them, gets the untrusted-issuer wording.
  switch (status) {
    case Status::kCertificateExpired: return L"el certificado de la autoridad de sellado está caducado";
    case Status::kCertificateRevoked: return L"el certificado de la autoridad de sellado está revocado";
    case Status::kRevocationNotChecked:
      return L"no se ha podido comprobar si el certificado de la autoridad de sellado está revocado";
    default: return L"el certificado de la autoridad de sellado no procede de una autoridad de confianza";
  }
}

}  // namespace

CheckedTimeStamp CheckTimeStampToken(ByteView token, ByteView signatureValue, const Bytes* nonce,
                                     HCERTCHAINENGINE engine, const NetworkDeadline& deadline, TrustCache* cache,
                                     Status failure) {
  // Always throws, so nothing after a call to fail runs on that path.
  auto fail = [failure](std::wstring why) { throw EngineError(failure, std::move(why)); };
  TimeStampTokenParts parts;
  TstInfo info;
  SignerInfo signer;
  SignedAttributeValues attributes;
  try {
    parts = ParseTimeStampToken(token);
    info = ParseTstInfo(parts.tstInfo);
    signer = ParseSignerInfo(parts.signerInfo);
    // Signed attributes are parsed only when present; a token without them is rejected further
    // down.
    if (signer.hasSignedAttributes) attributes = ParseSignedAttributes(signer.signedAttributes);
  } catch (const EngineError&) {
    fail(L"el sello de tiempo está dañado");
  }
  if (!Equal(info.imprintAlgorithm, der::kOidSha256) || !Equal(info.imprint, Sha256::Of(signatureValue))) {
    fail(L"el sello de tiempo es de otra firma");
  }
  // Without a nonce argument the token need carry none. With one, a token that lacks a nonce fails
  // just as one with a different nonce does.
  if (nonce && (!info.nonce || *info.nonce != *nonce)) fail(L"el sello de tiempo no responde a esta petición");

  // The token's own signature: SHA-256 and RSA over its signed attributes,
  // which must name the TSTInfo and carry its digest.
  if (!Equal(signer.digestAlgorithm, der::kOidSha256) ||
      (!Equal(signer.signatureAlgorithm, der::kOidRsaEncryption) &&
       !Equal(signer.signatureAlgorithm, der::kOidSha256WithRsa))) {
    fail(L"el sello de tiempo usa un algoritmo no admitido");
  }
  if (!signer.hasSignedAttributes || !attributes.hasContentType || !attributes.hasMessageDigest ||
      !Equal(attributes.contentType, der::kOidTstInfo) ||
      !Equal(attributes.messageDigest, Sha256::Of(parts.tstInfo))) {
    fail(L"el contenido del sello de tiempo no corresponde a su firma");
  }
  ScopedCertStore carried(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!carried) throw EngineError(Status::kInternalError, L"CertOpenStore");
  // The carried certificates go into a temporary in-memory store. It is used both to find the
  // signer's certificate and as extra issuers when its chain is built.
  for (ByteView der : parts.certificates) {
    CertAddEncodedCertificateToStore(carried.get(), kEncoding, der.data(), static_cast<DWORD>(der.size()),
                                     CERT_STORE_ADD_ALWAYS, nullptr);
  }
  const ScopedCertContext authority = FindCarriedCertificate(carried.get(), signer);
  if (!authority) fail(L"el sello de tiempo no contiene el certificado de su autoridad");
  // A key that is not RSA throws and fails here. ImportRsaPublicKey may also return an empty key
  // for a malformed one, which VerifyRsaSha256 then rejects as an invalid signature.
  ScopedBCryptKey key;
  try {
    key = ImportRsaPublicKey(authority.get());
  } catch (const EngineError&) {
    fail(L"el sello de tiempo usa un algoritmo no admitido");
  }
  // The digest covers the signed attributes re-encoded under the SET tag, as CMS requires, not
  // under the implicit tag they carry inside the SignerInfo.
  if (!VerifyRsaSha256(key.get(), Sha256::Of(der::Tlv(der::kSet, signer.signedAttributes)), signer.signature)) {
    fail(L"la firma del sello de tiempo no es válida");
  }

  // Its signer: a certificate for time-stamping, valid when it stamped and
  // trusted now.
  if (!HasExtendedKeyUsage(authority.get(), szOID_PKIX_KP_TIMESTAMP_SIGNING)) {
    fail(L"el certificado que firma el sello no es de sellado de tiempo");
  }
  CheckedTimeStamp checked;
  checked.time = info.genTime;
  const std::optional<FILETIME> time = ToFileTime(info.genTime);
  if (!time) fail(L"fecha del sello de tiempo no válida");
  checked.fileTime = *time;
  // Non-zero means genTime falls before notBefore or after notAfter of the authority's
  // certificate.
  if (CertVerifyTimeValidity(&checked.fileTime, authority.get()->pCertInfo) != 0) {
    fail(L"el sello de tiempo está fechado fuera de la validez del certificado de su autoridad");
  }
  try {
    CheckCertificateTrust(authority.get(), carried.get(), engine, deadline, cache);
  } catch (const EngineError& e) {
    fail(TrustFailure(e.status()));
  }
  checked.authority = DetailsOf(authority.get()).name;
  return checked;
}

std::wstring DescribeTimeStamp(const CheckedTimeStamp& stamp) {
  const UtcTime& t = stamp.time;
  wchar_t text[64];
  std::swprintf(text, 64, L"Sellada el %02d/%02d/%04d %02d:%02d UTC por ", t.day, t.month, t.year, t.hour, t.minute);
  // The time is shown to the minute; the seconds in stamp.time are dropped.
  return text + (stamp.authority.empty() ? std::wstring(L"una autoridad sin nombre") : stamp.authority);
}

}  // namespace kwz::taxagency
