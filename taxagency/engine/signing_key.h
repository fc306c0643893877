#pragma once
// The private key of a certificate, wherever the system keeps it: a
// CryptoAPI provider's container or a CNG key storage provider (smart cards,
// modern software keys).

#include <windows.h>
#include <wincrypt.h>

#include <memory>

#include "taxagency/format/der.h"
#include "taxagency/format/sha256.h"

namespace kwz::taxagency {

class SigningKey {
 public:
  virtual ~SigningKey() = default;

  // The key recorded on `cert`, opened without signing anything; nullptr
  // when the certificate has no key record or the key cannot be opened.
  static std::unique_ptr<SigningKey> Open(PCCERT_CONTEXT cert);

  // RSA PKCS#1 v1.5 signature of a SHA-256 digest, big-endian. Throws
  // EngineError(kSigningFailed).
  virtual Bytes SignSha256(const Sha256Digest& digest) = 0;
};

}  // namespace kwz::taxagency
