#pragma once
// What one caller keeps between its operations, so that a batch pays the
// fixed costs once: trust (chain engine, chains, CRLs), the signing
// certificates with their keys open, the provider signatures are checked
// with, and the folders already cleared of temporary files of earlier runs. Lives as long as the component
// instance that owns it; used by one operation at a time.

#include <set>
#include <string>

#include "runtime/scoped_win.h"
#include "taxagency/engine/signer_cache.h"
#include "taxagency/engine/trust.h"
#include "taxagency/engine/trust_cache.h"

namespace kwz::taxagency {

class OperationSession {
 public:
  TrustCache& trust() noexcept { return trust_; }
  SignerCache& signers() noexcept { return signers_; }
  // Folders (full paths) whose stale temporary files have been removed.
  std::set<std::wstring>& clearedFolders() noexcept { return clearedFolders_; }
  // For VerifyRsaSha256: acquired on first use (a dozen registry reads
  // under Wine each time otherwise). Throws EngineError.
  HCRYPTPROV verificationProvider() {
    if (!verificationProvider_) verificationProvider_ = AcquireVerificationProvider();
    return verificationProvider_.get();
  }

 private:
  TrustCache trust_;
  SignerCache signers_;
  std::set<std::wstring> clearedFolders_;
  ScopedCryptProv verificationProvider_;
};

}  // namespace kwz::taxagency
