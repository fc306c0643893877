#pragma once
// Whether a time-stamp token proves when a signature existed: it is about
// this signature's value, its signature over its TSTInfo checks out, and it
// was signed by a certificate for time-stamping that deserves trust now
// with the same policy as a signer's (chain, dates, revocation).

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "taxagency/engine/network_deadline.h"
#include "taxagency/format/der.h"
#include "taxagency/format/status.h"
#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {

class TrustCache;

struct CheckedTimeStamp {
  UtcTime time;           // genTime, to the second
  FILETIME fileTime{};    // the same, for the system's functions
  std::wstring authority; // the common name of the certificate that signed it
};

// Checks `token` (a TimeStampToken, DER) over `signatureValue` (the octets
// of a SignerInfo's signature). With `nonce`, the token must carry it.
// `engine`, `deadline` and `cache` as CheckCertificateTrust takes them.
// Throws EngineError(`failure`) saying why in the detail.
CheckedTimeStamp CheckTimeStampToken(ByteView token, ByteView signatureValue, const Bytes* nonce,
                                     HCERTCHAINENGINE engine, const NetworkDeadline& deadline, TrustCache* cache,
                                     Status failure);

// "Sellada el dd/mm/aaaa hh:mm UTC por <autoridad>" ("por una autoridad sin
// nombre" when its certificate names none).
std::wstring DescribeTimeStamp(const CheckedTimeStamp& stamp);

}  // namespace kwz::taxagency
