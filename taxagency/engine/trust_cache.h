#pragma once
// What one component instance keeps between verifications, so that a batch
// pays the fixed cost of trust once: the chain engine (the trusted roots
// read), the chains found good per signer certificate, and the revocation
// lists fetched.
//
// Nothing kept here can make a certificate pass that would fail afresh:
// a chain is reused only while every certificate in it is within its dates,
// a CRL or a good OCSP answer only until its nextUpdate (one without is
// never kept), and
// revocation is looked up in the CRL for every verification. A list that
// could not be had is not asked for again for a short while, which can only
// make verifications fail (27) sooner. The chain engine and the chains are
// renewed after a while, so that a long-lived instance sees changes of the
// trusted roots. Memory is bounded: past a number of chains, or of CRLs and
// their bytes, entries are dropped (the oldest CRLs first). One verification
// uses it at a time: the component's calls come one by one from its
// apartment (the chain engine, shared between caches, is safe to use from
// several threads).

#include <windows.h>
#include <wincrypt.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/scoped_win.h"
#include "taxagency/engine/trust.h"

namespace kwz::taxagency {

class TrustCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Chain = std::vector<ScopedCertContext>;  // the certificate, then its issuers up to the root

  // Longest use of one chain engine and of the chains it built.
  static constexpr std::chrono::minutes kEngineLifetime{10};
  // How long a list that could not be had is not asked for again.
  static constexpr std::chrono::seconds kUnreachableFor{30};
  static constexpr size_t kMaxChains = 256;
  static constexpr size_t kMaxCrls = 64;
  static constexpr size_t kMaxCrlBytes = 64u << 20;
  static constexpr size_t kMaxOcspAnswers = 1024;

  TrustCache();
  ~TrustCache();
  TrustCache(const TrustCache&) = delete;
  TrustCache& operator=(const TrustCache&) = delete;

  // Starts preparing the chain engine unless one is ready and young enough;
  // call it at the start of a verification, so that the roots are read
  // while the signed file is. The caches of a process share one engine
  // while it is young enough (each new one reads the trusted roots afresh,
  // which takes a while under Wine).
  void PrepareEngine();
  // The engine PrepareEngine started, once ready; nullptr when it could not
  // be made (the system's default engine is then used).
  HCERTCHAINENGINE Engine();

  // The chain kept for exactly this certificate when every certificate in
  // it is within its dates now; empty otherwise (an outdated one is dropped).
  Chain GoodChain(PCCERT_CONTEXT cert);
  // Keeps `chain`, found good for `cert` (chain[0]).
  void KeepGoodChain(const Chain& chain);

  struct CrlLookup {
    ScopedCrlContext crl;      // a current CRL kept for (url, issuer)
    bool unreachable = false;  // none could be had there moments ago
  };
  // The CRL kept for `url` and checked against `issuer`, while before its
  // nextUpdate.
  CrlLookup FindCrl(const std::wstring& url, PCCERT_CONTEXT issuer);
  // Keeps `crl`, fetched from `url` and found to be `issuer`'s and current.
  void KeepCrl(const std::wstring& url, PCCERT_CONTEXT issuer, PCCRL_CONTEXT crl);
  // Notes that no usable CRL could be had from `url` for `issuer`.
  void NoteUnreachable(const std::wstring& url, PCCERT_CONTEXT issuer);

  // True while a good OCSP answer kept for `cert` of `issuer` is before
  // its nextUpdate (an answer without one is never kept).
  bool OcspGood(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer);
  void KeepOcspGood(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, const FILETIME& until);
  // A responder that did not answer moments ago is not asked again for a
  // while, as with CRLs.
  bool OcspUnreachable(const std::wstring& url);
  void NoteOcspUnreachable(const std::wstring& url);

 private:
  using Key = std::string;  // a certificate's DER, after a URL for CRLs
  struct KeptCrl {
    ScopedCrlContext crl;       // empty: unreachable
    Clock::time_point noted;
    uint64_t order = 0;
  };

  void DropOldestCrl();

  std::shared_ptr<const ChainEnginePreparation> engine_;
  Clock::time_point engineMade_;
  std::map<Key, Chain> chains_;
  std::map<Key, KeptCrl> crls_;
  std::map<Key, FILETIME> ocspGood_;  // by certificate and issuer
  std::map<std::wstring, Clock::time_point> ocspUnreachable_;
  size_t crlBytes_ = 0;
  uint64_t nextOrder_ = 0;
};

}  // namespace kwz::taxagency
