#pragma once
// What one caller keeps between its operations, so that a batch pays the
// fixed costs once: trust (chain engine, chains, CRLs), the signing
// certificates with their keys open, the signers' public keys, the folders
// already cleared of temporary files of earlier runs, and the names seen in
// the destinations' folders (a listing shared by every session of the
// process). Lives as long as the component instance that owns it; used by
// one operation at a time.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "runtime/scoped_win.h"
#include "taxagency/engine/replacing_output_file.h"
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
  // Shared with the other sessions of the process.
  DestinationListing& destinations() noexcept { return *destinations_; }
  // The public key of `cert` for VerifyRsaSha256 (nullptr when it cannot be
  // read), kept for the session by the key's bytes (a batch has few
  // signers). Throws EngineError.
  BCRYPT_KEY_HANDLE publicKey(PCCERT_CONTEXT cert) {
    const CERT_PUBLIC_KEY_INFO& info = cert->pCertInfo->SubjectPublicKeyInfo;
    std::string id = info.Algorithm.pszObjId ? info.Algorithm.pszObjId : "";
    id.push_back('\0');
    id.append(reinterpret_cast<const char*>(info.PublicKey.pbData), info.PublicKey.cbData);
    const auto found = publicKeys_.find(id);
    if (found != publicKeys_.end()) return found->second.get();
    ScopedBCryptKey key = ImportRsaPublicKey(cert);
    if (!key) return nullptr;
    if (publicKeys_.size() >= kMaxPublicKeys) publicKeys_.clear();
    return publicKeys_.emplace(std::move(id), std::move(key)).first->second.get();
  }

 private:
  static constexpr size_t kMaxPublicKeys = 64;

  TrustCache trust_;
  SignerCache signers_;
  std::set<std::wstring> clearedFolders_;
  std::shared_ptr<DestinationListing> destinations_ = DestinationListing::Shared();
  std::map<std::string, ScopedBCryptKey> publicKeys_;
};

}  // namespace kwz::taxagency
