/*
 * Keeps, for one instance, a chain engine shared across the process, good signer chains keyed by
 * the signer's DER, CRLs keyed by URL and issuer DER, and good OCSP answers keyed by certificate
 * and issuer DER. PrepareEngine comes before Engine, and replacing the engine clears the chains it
 * built. Every lookup checks again the dates, the nextUpdate or the unreachable window, and erases
 * an entry that fails. CRL entries carry an insertion order and a byte count, and KeepCrl and
 * NoteUnreachable drop the lowest order until the limits hold.
 */
#include "taxagency/engine/trust_cache.h"

#include <algorithm>
#include <mutex>

namespace kwz::taxagency {
namespace {

std::string Der(PCCERT_CONTEXT cert) {
  return std::string(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
}

// The URL's wide characters as raw bytes, two zero bytes, then the issuer's DER, so that one key
// serves for each (url, issuer) pair.
std::string CrlKey(const std::wstring& url, PCCERT_CONTEXT issuer) {
  std::string key(reinterpret_cast<const char*>(url.data()), url.size() * sizeof(wchar_t));
  key.append(2, '\0');  // a URL never holds a NUL character
  return key + Der(issuer);
}

// With a null time, CertVerifyTimeValidity compares against the current system time and returns 0
// only between NotBefore and NotAfter.
bool WithinDates(PCCERT_CONTEXT cert) { return CertVerifyTimeValidity(nullptr, cert->pCertInfo) == 0; }

// Between thisUpdate and a nextUpdate it has.
bool Current(PCCRL_CONTEXT crl) {
  // An all-zero NextUpdate means the CRL has none, so such a CRL is never current: KeepCrl refuses
  // it and FindCrl drops it.
  const FILETIME& next = crl->pCrlInfo->NextUpdate;
  return (next.dwLowDateTime != 0 || next.dwHighDateTime != 0) &&
         CertVerifyCRLTimeValidity(nullptr, crl->pCrlInfo) == 0;
}

// The chain engine the caches of this process share, made at `made`: a new
// one once the last is older than `lifetime`.
std::shared_ptr<const ChainEnginePreparation> SharedEngine(TrustCache::Clock::time_point now,
                                                           std::chrono::minutes lifetime,
                                                           TrustCache::Clock::time_point* made) {
  // The weak pointer keeps an engine alive only while some cache holds it. Once none does, the
  // next call makes a new one even within the lifetime.
  static std::mutex mutex;
  static std::weak_ptr<const ChainEnginePreparation> shared;
  static TrustCache::Clock::time_point sharedMade;
  const std::lock_guard lock(mutex);
  std::shared_ptr<const ChainEnginePreparation> engine = shared.lock();
  if (!engine || now - sharedMade >= lifetime) {
    engine = std::make_shared<const ChainEnginePreparation>();
    shared = engine;
    sharedMade = now;
  }
  *made = sharedMade;
  return engine;
}

}  // namespace

TrustCache::TrustCache() = default;

TrustCache::~TrustCache() = default;

void TrustCache::PrepareEngine() {
  const Clock::time_point now = Clock::now();
  if (engine_ && now - engineMade_ < kEngineLifetime) return;
  chains_.clear();  // built by the engine being replaced
  engine_ = SharedEngine(now, kEngineLifetime, &engineMade_);
}

// Get waits for the preparation thread; nullptr also when PrepareEngine has not run.
HCERTCHAINENGINE TrustCache::Engine() {
  return engine_ ? engine_->Get() : nullptr;
}

TrustCache::Chain TrustCache::GoodChain(PCCERT_CONTEXT cert) {
  Chain copy;
  const auto found = chains_.find(Der(cert));
  if (found == chains_.end()) return copy;
  // One certificate out of its dates drops the whole chain, so the next verification builds it
  // afresh.
  if (!std::all_of(found->second.begin(), found->second.end(),
                   [](const ScopedCertContext& c) { return WithinDates(c.get()); })) {
    chains_.erase(found);
    return copy;
  }
  // Duplicated contexts, so the caller's chain stays valid after the entry is erased or replaced.
  for (const ScopedCertContext& c : found->second) copy.emplace_back(CertDuplicateCertificateContext(c.get()));
  return copy;
}

void TrustCache::KeepGoodChain(const Chain& chain) {
  if (chain.empty()) return;
  // At the limit the first entry in DER byte order is dropped, not the oldest.
  if (chains_.size() >= kMaxChains) chains_.erase(chains_.begin());
  Chain kept;
  for (const ScopedCertContext& c : chain) kept.emplace_back(CertDuplicateCertificateContext(c.get()));
  chains_[Der(chain.front().get())] = std::move(kept);
}

// Three outcomes: a current CRL (duplicated); an unreachable note younger than 30 seconds;
// otherwise the entry is erased and the lookup comes back empty, so the caller fetches. A note
// taken at t answers unreachable at t+20s and is erased at t+31s.
TrustCache::CrlLookup TrustCache::FindCrl(const std::wstring& url, PCCERT_CONTEXT issuer) {
  CrlLookup lookup;
  const auto found = crls_.find(CrlKey(url, issuer));
  if (found == crls_.end()) return lookup;
  KeptCrl& kept = found->second;
  if (kept.crl && Current(kept.crl.get())) {
    lookup.crl.reset(CertDuplicateCRLContext(kept.crl.get()));
    return lookup;
  }
  if (!kept.crl && Clock::now() - kept.noted < kUnreachableFor) {
    lookup.unreachable = true;
    return lookup;
  }
  // Keeps crlBytes_ equal to the sum of the kept CRLs' encoded sizes.
  if (kept.crl) crlBytes_ -= kept.crl.get()->cbCrlEncoded;
  crls_.erase(found);
  return lookup;
}

void TrustCache::KeepCrl(const std::wstring& url, PCCERT_CONTEXT issuer, PCCRL_CONTEXT crl) {
  // Refused when it has no nextUpdate, is past it, or alone exceeds the 64 MiB byte limit.
  if (!Current(crl) || crl->cbCrlEncoded > kMaxCrlBytes) return;
  // Creates the entry or reuses it, replacing an unreachable note or an older CRL for the same
  // key.
  KeptCrl& kept = crls_[CrlKey(url, issuer)];
  if (kept.crl) crlBytes_ -= kept.crl.get()->cbCrlEncoded;
  kept.crl.reset(CertDuplicateCRLContext(crl));
  kept.noted = Clock::now();
  kept.order = nextOrder_++;
  // The new entry has the highest order, so the loop below drops older entries, notes included,
  // first, until at most 64 remain within 64 MiB.
  crlBytes_ += crl->cbCrlEncoded;
  while (crls_.size() > kMaxCrls || crlBytes_ > kMaxCrlBytes) DropOldestCrl();
}

// Only the count limit is checked below: replacing a CRL with an empty note can only lower the
// byte total.
void TrustCache::NoteUnreachable(const std::wstring& url, PCCERT_CONTEXT issuer) {
  KeptCrl& kept = crls_[CrlKey(url, issuer)];
  if (kept.crl) crlBytes_ -= kept.crl.get()->cbCrlEncoded;
  kept.crl.reset();
  kept.noted = Clock::now();
  kept.order = nextOrder_++;
  while (crls_.size() > kMaxCrls) DropOldestCrl();
}

// The kept time is a FILETIME from the answer, compared with the system clock rather than the
// steady Clock. True only while now is strictly before it; otherwise the entry is erased.
bool TrustCache::OcspGood(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer) {
  const auto found = ocspGood_.find(Der(cert) + Der(issuer));
  if (found == ocspGood_.end()) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  if (CompareFileTime(&now, &found->second) < 0) return true;
  ocspGood_.erase(found);
  return false;
}

void TrustCache::KeepOcspGood(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, const FILETIME& until) {
  // As with chains, the first key in byte order is dropped at the limit.
  if (ocspGood_.size() >= kMaxOcspAnswers) ocspGood_.erase(ocspGood_.begin());
  ocspGood_[Der(cert) + Der(issuer)] = until;
}

bool TrustCache::OcspUnreachable(const std::wstring& url) {
  const auto found = ocspUnreachable_.find(url);
  if (found == ocspUnreachable_.end()) return false;
  // Measured on the steady clock: a note within the last 30 seconds answers true; an older one is
  // erased.
  if (Clock::now() - found->second < kUnreachableFor) return true;
  ocspUnreachable_.erase(found);
  return false;
}

void TrustCache::NoteOcspUnreachable(const std::wstring& url) {
  // Bounded by the CRL count (64); the first URL in order is dropped.
  if (ocspUnreachable_.size() >= kMaxCrls) ocspUnreachable_.erase(ocspUnreachable_.begin());
  ocspUnreachable_[url] = Clock::now();
}

void TrustCache::DropOldestCrl() {
  // A linear scan for the lowest order; an empty map leaves nothing to drop.
  const auto oldest = std::min_element(crls_.begin(), crls_.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
  if (oldest == crls_.end()) return;
  if (oldest->second.crl) crlBytes_ -= oldest->second.crl.get()->cbCrlEncoded;
  crls_.erase(oldest);
}

}  // namespace kwz::taxagency
