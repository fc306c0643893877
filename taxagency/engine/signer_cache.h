#pragma once
// The signing certificates of one component instance, kept between
// signings so that a batch finds the certificate, opens its key (which may
// ask for a card's PIN) and gathers its issuers once per CIF/NIF.
//
// A kept signer is used only while its certificate is within its dates and
// for a limited time, so that a certificate installed or removed meanwhile
// is seen; one whose key failed to sign is dropped and opened afresh next
// time. Failures to find one are not kept.

#include <chrono>
#include <map>
#include <string>

#include "taxagency/engine/certificates.h"
#include "taxagency/format/cms_writer.h"

namespace kwz::taxagency {

// The certificate that signs for a CIF/NIF, its key open, and what the
// signed file says of it.
struct PreparedSigner {
  SigningCertificate signing;
  SignerIdentity identity;
};

// FindSigningCertificate for `cifNif` (normalised), and the identity of
// the certificate found. Throws EngineError.
PreparedSigner PrepareSigner(const std::wstring& cifNif);

class SignerCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kLifetime{10};
  static constexpr size_t kMaxSigners = 16;

  // The signer of `cifNif` (normalised), kept or prepared now. The
  // reference stays valid until the next call. Throws EngineError.
  PreparedSigner& Find(const std::wstring& cifNif);
  // Drops the signer of `cifNif`, so that the next Find prepares it afresh.
  void Forget(const std::wstring& cifNif);

 private:
  struct Kept {
    PreparedSigner signer;
    Clock::time_point prepared;
  };
  std::map<std::wstring, Kept> signers_;
};

}  // namespace kwz::taxagency
