#include "taxagency/engine/trust.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/engine/crl_scope.h"
#include "taxagency/engine/ocsp_check.h"
#include "taxagency/engine/trust_cache.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// The longest wait for one CRL; the operation's deadline may cut it shorter.
constexpr std::chrono::milliseconds kCrlTimeout{10000};
// Issuers come from the signed file and the system's stores: a certificate
// may name download addresses, but anyone can make one that names a server
// that never answers.
constexpr DWORD kNoDownloads = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL | CERT_CHAIN_DISABLE_AIA;

// Chain errors the revocation step decides (CRLs are checked here, not by
// the chain engine) or that the dates check reports as expiry.
constexpr DWORD kRevocationErrors =
    CERT_TRUST_IS_REVOKED | CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
constexpr DWORD kTimeErrors = CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED;

enum class Revocation { kGood, kRevoked, kUnknown };

struct RevocationState {
  Revocation verdict = Revocation::kUnknown;
  RevocationDetails details;  // for kRevoked
};

constexpr int kKeyCompromise = 1;  // CRLReason keyCompromise
constexpr int kCaCompromise = 2;   // CRLReason cACompromise

// Whether a revocation makes the certificate fail when it is judged as of
// `at` (nullptr: now): one dated after that moment does not, unless a key
// was compromised (a signature made with a stolen key may carry any time).
bool RevokedAsOf(const RevocationDetails& details, const FILETIME* at) {
  if (!at || details.reason == kKeyCompromise || details.reason == kCaCompromise) return true;
  return CompareFileTime(&details.date, at) <= 0;
}

// The CRL at `url`, fetched afresh (no cache) within the time left, if it
// is the issuer's, signed by it and current.
ScopedCrlContext FetchCrl(const std::wstring& url, PCCERT_CONTEXT issuer, const NetworkDeadline& deadline) {
  ScopedCrlContext crl;
  const DWORD timeout = deadline.RemainingMs(kCrlTimeout);
  if (timeout == 0) return crl;  // 0 would mean no time limit at all
  void* object = nullptr;
  if (!CryptRetrieveObjectByUrlW(url.c_str(), CONTEXT_OID_CRL, CRYPT_WIRE_ONLY_RETRIEVAL | CRYPT_DONT_CACHE_RESULT,
                                 timeout, &object, nullptr, nullptr, nullptr, nullptr)) {
    return crl;
  }
  crl.reset(static_cast<PCCRL_CONTEXT>(object));
  const bool fromIssuer =
      CertCompareCertificateName(kEncoding, &crl.get()->pCrlInfo->Issuer, &issuer->pCertInfo->Subject) &&
      CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CRL,
                                        const_cast<CRL_CONTEXT*>(crl.get()), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                        const_cast<CERT_CONTEXT*>(issuer), 0, nullptr);
  if (!fromIssuer || CertVerifyCRLTimeValidity(nullptr, crl.get()->pCrlInfo) != 0) crl.reset();
  return crl;
}

// The CRL at `url` as FetchCrl gives it, or as `cache` kept it.
ScopedCrlContext CurrentCrl(const std::wstring& url, PCCERT_CONTEXT issuer, const NetworkDeadline& deadline,
                            TrustCache* cache) {
  if (!cache) return FetchCrl(url, issuer, deadline);
  TrustCache::CrlLookup kept = cache->FindCrl(url, issuer);
  if (kept.crl || kept.unreachable) return std::move(kept.crl);
  // A list not tried for want of time is not unreachable.
  if (deadline.RemainingMs(kCrlTimeout) == 0) return {};
  ScopedCrlContext crl = FetchCrl(url, issuer, deadline);
  if (crl) {
    cache->KeepCrl(url, issuer, crl.get());
  } else {
    cache->NoteUnreachable(url, issuer);
  }
  return crl;
}

// The certificate's OCSP responder first (a short answer about this one
// certificate), then its CRLs.
RevocationState CheckRevocation(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, const NetworkDeadline& deadline,
                                TrustCache* cache) {
  if (cache && cache->OcspGood(cert, issuer)) return {Revocation::kGood, {}};
  const OcspOutcome ocsp = AskOcspResponder(cert, issuer, deadline, cache);
  if (ocsp.verdict == OcspOutcome::Verdict::kRevoked) {
    return {Revocation::kRevoked, RevocationDetails{ocsp.revokedAt, ocsp.reason}};
  }
  if (ocsp.verdict == OcspOutcome::Verdict::kGood) {
    if (cache && ocsp.goodUntil) cache->KeepOcspGood(cert, issuer, *ocsp.goodUntil);
    return {Revocation::kGood, {}};
  }
  for (const std::wstring& url : CrlUrlsOf(cert)) {
    ScopedCrlContext crl = CurrentCrl(url, issuer, deadline, cache);
    // A list for another part of the authority's certificates says nothing
    // of this one.
    if (!crl || !CrlCovers(crl.get(), cert, url)) continue;
    RevocationDetails details;
    bool revoked = ListingOf(crl.get(), cert, &details) != CrlListing::kAbsent;
    // A base list that names delta lists is current only with one of them.
    const std::vector<std::wstring> deltaUrls = DeltaCrlUrlsOf(crl.get());
    if (!deltaUrls.empty()) {
      ScopedCrlContext delta;
      for (const std::wstring& deltaUrl : deltaUrls) {
        delta = CurrentCrl(deltaUrl, issuer, deadline, cache);
        if (delta && IsDeltaOf(delta.get(), crl.get())) break;
        delta.reset();
      }
      if (!delta) continue;
      switch (ListingOf(delta.get(), cert, &details)) {
        case CrlListing::kRevoked: revoked = true; break;
        case CrlListing::kRemoved: revoked = false; break;
        case CrlListing::kAbsent: break;
      }
    }
    if (revoked) return {Revocation::kRevoked, details};
    return {Revocation::kGood, {}};
  }
  return {Revocation::kUnknown, {}};
}

// The chain of `cert` up to a trusted root, each certificate within its
// dates at `at` (nullptr: now). Throws EngineError(kUntrustedIssuer,
// kCertificateExpired).
TrustCache::Chain BuildChain(PCCERT_CONTEXT cert, HCERTSTORE carried, HCERTCHAINENGINE engine, const FILETIME* at) {
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  ScopedCertChain chain;
  FILETIME time{};
  if (at) time = *at;
  if (!CertGetCertificateChain(engine, cert, at ? &time : nullptr, carried, &para, kNoDownloads, nullptr,
                               chain.put())) {
    throw EngineError(Status::kUntrustedIssuer);
  }
  // Any error of the chain is a reason not to trust it (an unknown root, a
  // name outside the issuer's constraints, an unsupported critical
  // extension, a weak signature...), except those the revocation step and
  // the dates decide; and the system's own policy check must agree.
  const DWORD errors = chain.get()->TrustStatus.dwErrorStatus;
  if (errors & ~(kRevocationErrors | kTimeErrors)) throw EngineError(Status::kUntrustedIssuer);
  if (errors & CERT_TRUST_IS_NOT_TIME_VALID) throw EngineError(Status::kCertificateExpired);
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS | CERT_CHAIN_POLICY_IGNORE_NOT_TIME_NESTED_FLAG;
  CERT_CHAIN_POLICY_STATUS verdict{};
  verdict.cbSize = sizeof verdict;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain.get(), &policy, &verdict) ||
      verdict.dwError != 0) {
    throw EngineError(Status::kUntrustedIssuer);
  }

  const CERT_SIMPLE_CHAIN& simple = *chain.get()->rgpChain[0];
  TrustCache::Chain elements;
  for (DWORD i = 0; i < simple.cElement; ++i) {
    elements.emplace_back(CertDuplicateCertificateContext(simple.rgpElement[i]->pCertContext));
  }
  return elements;
}

// The big-endian value of a DER INTEGER's contents without leading zero
// octets; empty unless it is greater than zero.
ByteView PositiveIntegerValue(ByteView contents) {
  if (contents.empty() || (contents[0] & 0x80)) return {};
  while (!contents.empty() && contents[0] == 0) contents = contents.subspan(1);
  return contents;
}

// The RSA algorithm of the system's primitives, opened once for the
// process: keys are imported into it from any thread, and it is never
// closed (closing it as the library unloads would call into another one
// from its unloading).
BCRYPT_ALG_HANDLE RsaAlgorithm() {
  static const BCRYPT_ALG_HANDLE algorithm = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_RSA_ALGORITHM, nullptr, 0))) opened = nullptr;
    return opened;
  }();
  if (!algorithm) throw EngineError(Status::kInternalError, L"BCryptOpenAlgorithmProvider");
  return algorithm;
}

}  // namespace

ScopedBCryptKey ImportRsaPublicKey(PCCERT_CONTEXT cert) {
  const CERT_PUBLIC_KEY_INFO& publicKey = cert->pCertInfo->SubjectPublicKeyInfo;
  if (!publicKey.Algorithm.pszObjId || std::string(publicKey.Algorithm.pszObjId) != szOID_RSA_RSA) {
    throw EngineError(Status::kUnsupportedAlgorithm, L"clave no RSA");
  }
  // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
  ByteView modulus;
  ByteView exponent;
  try {
    DerReader outer(ByteView(publicKey.PublicKey.pbData, publicKey.PublicKey.cbData));
    DerReader fields = outer.Read(der::kSequence);
    outer.ExpectEmpty();
    modulus = PositiveIntegerValue(fields.ReadContents(der::kInteger));
    exponent = PositiveIntegerValue(fields.ReadContents(der::kInteger));
    fields.ExpectEmpty();
  } catch (const EngineError&) {
    return {};
  }
  if (modulus.empty() || exponent.empty() || modulus.size() > 2048 || exponent.size() > 64) return {};
  BCRYPT_RSAKEY_BLOB header{};
  header.Magic = BCRYPT_RSAPUBLIC_MAGIC;
  header.BitLength = static_cast<ULONG>(modulus.size() * 8);
  for (uint8_t top = modulus[0]; top < 0x80; top <<= 1) --header.BitLength;
  header.cbPublicExp = static_cast<ULONG>(exponent.size());
  header.cbModulus = static_cast<ULONG>(modulus.size());
  Bytes blob(reinterpret_cast<const uint8_t*>(&header), reinterpret_cast<const uint8_t*>(&header) + sizeof header);
  blob.insert(blob.end(), exponent.begin(), exponent.end());
  blob.insert(blob.end(), modulus.begin(), modulus.end());
  ScopedBCryptKey key;
  if (!BCRYPT_SUCCESS(BCryptImportKeyPair(RsaAlgorithm(), nullptr, BCRYPT_RSAPUBLIC_BLOB, key.put(), blob.data(),
                                          static_cast<ULONG>(blob.size()), 0))) {
    key.reset();
  }
  return key;
}

bool VerifyRsaSha256(BCRYPT_KEY_HANDLE key, const Sha256Digest& digest, ByteView signature) {
  if (!key) return false;
  BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA256_ALGORITHM};
  return BCRYPT_SUCCESS(BCryptVerifySignature(key, &padding, const_cast<uint8_t*>(digest.data()),
                                              static_cast<ULONG>(digest.size()), const_cast<uint8_t*>(signature.data()),
                                              static_cast<ULONG>(signature.size()), BCRYPT_PAD_PKCS1));
}

ChainEnginePreparation::ChainEnginePreparation()
    : pending_(std::async(std::launch::async, [this] {
                 CERT_CHAIN_ENGINE_CONFIG config{};
                 config.cbSize = sizeof config;
                 config.dwFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
                 if (!CertCreateCertificateChainEngine(&config, engine_.put())) engine_.reset();
                 return engine_.get();
               }).share()) {}

ChainEnginePreparation::~ChainEnginePreparation() { pending_.wait(); }

HCERTCHAINENGINE ChainEnginePreparation::Get() const {
  const std::shared_future<HCERTCHAINENGINE> mine = pending_;  // each thread reads through a copy of its own
  return mine.get();
}

void CheckCertificateTrust(PCCERT_CONTEXT cert, HCERTSTORE carried, HCERTCHAINENGINE engine,
                           const NetworkDeadline& deadline, TrustCache* cache, const FILETIME* at) {
  FILETIME time{};
  if (at) time = *at;
  if (CertVerifyTimeValidity(at ? &time : nullptr, cert->pCertInfo) != 0) {
    throw EngineError(Status::kCertificateExpired);
  }

  // The cache keeps chains good now: one judged at another time is built
  // afresh.
  TrustCache::Chain chain;
  if (cache && !at) chain = cache->GoodChain(cert);
  if (chain.empty()) {
    chain = BuildChain(cert, carried, engine, at);
    if (cache && !at) cache->KeepGoodChain(chain);
  }
  bool unknown = false;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const RevocationState state = CheckRevocation(chain[i].get(), chain[i + 1].get(), deadline, cache);
    switch (state.verdict) {
      case Revocation::kRevoked:
        if (RevokedAsOf(state.details, at)) throw EngineError(Status::kCertificateRevoked);
        break;
      case Revocation::kUnknown:
        unknown = true;
        break;
      case Revocation::kGood:
        break;
    }
  }
  if (unknown) throw EngineError(Status::kRevocationNotChecked);
}

}  // namespace kwz::taxagency
