#pragma once
// Whether the signer's certificate deserves trust: its RSA signature, its
// chain to a root of the system's trusted "Root" store, its dates, and its
// revocation state, asked of its OCSP responder first and otherwise checked
// against the CRL of each distribution point.

#include <windows.h>
#include <wincrypt.h>

#include <future>

#include "runtime/scoped_win.h"
#include "taxagency/engine/network_deadline.h"
#include "taxagency/format/der.h"
#include "taxagency/format/sha256.h"

namespace kwz::taxagency {

class TrustCache;

// The RSA public key of `cert`, for VerifyRsaSha256; empty when it cannot
// be read or used (no signature by it can then be valid). Throws
// EngineError(kUnsupportedAlgorithm) when the key is not RSA.
ScopedBCryptKey ImportRsaPublicKey(PCCERT_CONTEXT cert);

// True when `signature` (big-endian) is an RSA PKCS#1 v1.5 signature of
// `digest` (SHA-256) by `key` (from ImportRsaPublicKey; false for none).
bool VerifyRsaSha256(BCRYPT_KEY_HANDLE key, const Sha256Digest& digest, ByteView signature);

// Throws EngineError: kUntrustedIssuer (no chain to a trusted root, or a
// broken one), kCertificateExpired (the certificate or an issuer's is out of
// its dates now), kCertificateRevoked, kRevocationNotChecked (a CRL could not
// be had in the time left, nor an OCSP answer). `carried` holds the certificates that came with
// the signature; the chain is built from them and the system's stores only,
// never from downloads. `engine` builds the chain (nullptr: the system's
// default engine). CRLs are downloaded within `deadline`. With `cache`, a
// chain found good before and current CRLs are taken from it, and what is
// found here is kept there.
// With `at` (a time-stamp's time), the certificate is judged as of that
// moment: the chain and every date then, and a revocation counts when it
// is dated no later, or whatever its date when a key was compromised. The
// revocation state is still asked now.
void CheckCertificateTrust(PCCERT_CONTEXT cert, HCERTSTORE carried, HCERTCHAINENGINE engine,
                           const NetworkDeadline& deadline, TrustCache* cache = nullptr,
                           const FILETIME* at = nullptr);

// A chain engine of its own for one verification, so the trusted roots are
// read from the system store as they are now. Reading them takes a while
// under Wine the first time in a process, so it starts at construction, on
// another thread, while the signed file is read. Get may be called from
// several threads at once.
class ChainEnginePreparation {
 public:
  ChainEnginePreparation();
  ChainEnginePreparation(const ChainEnginePreparation&) = delete;
  ChainEnginePreparation& operator=(const ChainEnginePreparation&) = delete;
  ~ChainEnginePreparation();
  // Waits for the engine; nullptr when it could not be made.
  HCERTCHAINENGINE Get() const;

 private:
  ScopedCertChainEngine engine_;  // made by the task below
  std::shared_future<HCERTCHAINENGINE> pending_;
};

}  // namespace kwz::taxagency
