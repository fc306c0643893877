/*
 * Keeps one PreparedSigner per CIF/NIF in a map: Find reuses an entry while it is young and its
 * certificate within its dates, and otherwise prepares one afresh through FindSigningCertificate
 * and IdentityOf.
 */
#include "taxagency/engine/signer_cache.h"

#include <algorithm>

#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

SignerIdentity IdentityOf(PCCERT_CONTEXT cert) {
  SignerIdentity identity;
  identity.certificate.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
  identity.chain = IssuerCertificates(cert);
  const CERT_NAME_BLOB& issuer = cert->pCertInfo->Issuer;
  identity.issuer.assign(issuer.pbData, issuer.pbData + issuer.cbData);
  const CRYPT_INTEGER_BLOB& serial = cert->pCertInfo->SerialNumber;  // little-endian
  identity.serialNumber.assign(serial.pbData, serial.pbData + serial.cbData);
  // CryptoAPI holds the serial least significant byte first; reversing gives most significant
  // first.
  std::reverse(identity.serialNumber.begin(), identity.serialNumber.end());
  const DWORD bits = CertGetPublicKeyLength(X509_ASN_ENCODING, &cert->pCertInfo->SubjectPublicKeyInfo);
  if (bits == 0) throw EngineError(Status::kSigningFailed, L"clave pública ilegible");
  // Bits rounded up to whole bytes: 2048 bits give 256, 521 give 66.
  identity.signatureSize = (bits + 7) / 8;
  return identity;
}

}  // namespace

PreparedSigner PrepareSigner(const std::wstring& cifNif) {
  PreparedSigner prepared;
  prepared.signing = FindSigningCertificate(cifNif);
  prepared.identity = IdentityOf(prepared.signing.certificate.get());
  return prepared;
}

PreparedSigner& SignerCache::Find(const std::wstring& cifNif) {
  const auto found = signers_.find(cifNif);
  if (found != signers_.end()) {
    PCCERT_CONTEXT cert = found->second.signer.signing.certificate.get();
    // CertVerifyTimeValidity answers 0 only when the present time lies within the certificate's
    // dates.
    if (Clock::now() - found->second.prepared < kLifetime && CertVerifyTimeValidity(nullptr, cert->pCertInfo) == 0) {
      return found->second.signer;
    }
    signers_.erase(found);
  }
  // Should PrepareSigner throw, nothing is kept and the map is unchanged.
  Kept kept{PrepareSigner(cifNif), Clock::now()};
  // Drops the smallest key in the map's order, not the oldest entry.
  if (signers_.size() >= kMaxSigners) signers_.erase(signers_.begin());
  return signers_.insert_or_assign(cifNif, std::move(kept)).first->second.signer;
}

void SignerCache::Forget(const std::wstring& cifNif) { signers_.erase(cifNif); }

}  // namespace kwz::taxagency
