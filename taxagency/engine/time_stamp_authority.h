#pragma once
// Asking a time-stamping authority (RFC 3161 over HTTP) for a token over a
// signature, and taking it only once it checks out.

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "taxagency/engine/network_deadline.h"
#include "taxagency/engine/time_stamp_check.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

class TrustCache;

struct ObtainedTimeStamp {
  Bytes token;  // the TimeStampToken, DER
  CheckedTimeStamp checked;
};

// POSTs a request for `signatureValue` (SHA-256 imprint, a fresh random
// nonce, the authority's certificate asked for) to `url` and checks the
// answer: granted, the token about this request and as CheckTimeStampToken
// wants it. Throws EngineError(kTimeStampFailed) saying why.
ObtainedTimeStamp RequestTimeStamp(const std::wstring& url, ByteView signatureValue, HCERTCHAINENGINE engine,
                                   const NetworkDeadline& deadline, TrustCache* cache);

}  // namespace kwz::taxagency
