#pragma once
// A certificate's status asked of its authority's OCSP responder (named in
// its authority information access), within the operation's network time.
// An answer counts only when it is about this certificate, current, and
// signed by the issuer or by a responder the issuer has certified for it;
// anything else is no answer, and the caller turns to the CRLs.

#include <windows.h>
#include <wincrypt.h>

#include <optional>

#include "taxagency/engine/network_deadline.h"

namespace kwz::taxagency {

struct OcspOutcome {
  enum class Verdict { kGood, kRevoked, kNoAnswer } verdict = Verdict::kNoAnswer;
  // For a good answer with a nextUpdate: until when it may be kept.
  std::optional<FILETIME> goodUntil;
  // For a revoked one: when, and why (a CRLReason, -1 when not given).
  FILETIME revokedAt{};
  int reason = -1;
};

class TrustCache;

// With `cache`, a responder that did not answer moments ago is skipped, and
// one that does not answer now is noted.
OcspOutcome AskOcspResponder(PCCERT_CONTEXT cert, PCCERT_CONTEXT issuer, const NetworkDeadline& deadline,
                             TrustCache* cache);

}  // namespace kwz::taxagency
