/*
 * Gets an RFC 3161 time-stamp token for a signature value. It hashes the value, encodes a request
 * with a fresh nonce, POSTs it and parses the answer. The token is returned only after
 * CheckTimeStampToken accepts it against the same nonce. Every failure becomes
 * EngineError(kTimeStampFailed), its text starting with the URL.
 */
#include "taxagency/engine/time_stamp_authority.h"

#include <bcrypt.h>

#include "taxagency/engine/http_post.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/status.h"
#include "taxagency/format/time_stamp.h"

namespace kwz::taxagency {
namespace {

// The longest wait for the authority; the operation's deadline may cut it
// shorter.
constexpr std::chrono::milliseconds kAuthorityTimeout{15000};
constexpr size_t kNonceSize = 8;

// Random octets whose first makes a positive, minimally encoded INTEGER.
Bytes FreshNonce() {
  Bytes nonce(kNonceSize);
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, nonce.data(), static_cast<ULONG>(nonce.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    throw EngineError(Status::kInternalError, L"BCryptGenRandom");
  }
  // Clearing the top bit keeps the INTEGER positive, and setting the low bit keeps the first octet
  // non-zero, so no leading zero octet is needed: 0x80 becomes 0x01 and 0xFE becomes 0x7F.
  nonce[0] = static_cast<uint8_t>((nonce[0] & 0x7F) | 0x01);
  return nonce;
}

}  // namespace

ObtainedTimeStamp RequestTimeStamp(const std::wstring& url, ByteView signatureValue, HCERTCHAINENGINE engine,
                                   const NetworkDeadline& deadline, TrustCache* cache) {
  // The same nonce goes into the request and, at the end, into the check, which rejects a token
  // that does not carry it.
  const Bytes nonce = FreshNonce();
  const Bytes request = EncodeTimeStampRequest(Sha256::Of(signatureValue), nonce);
  const HttpAnswer answer =
      PostOverHttp(url, L"application/timestamp-query", request, kMaxTimeStampSize, deadline, kAuthorityTimeout);
  if (!answer.answered) throw EngineError(Status::kTimeStampFailed, url + L": " + answer.failure);

  TimeStampResponse response;
  try {
    response = ParseTimeStampResponse(answer.body);
  } catch (const EngineError&) {
    throw EngineError(Status::kTimeStampFailed, url + L": la respuesta no es un sello de tiempo");
  }
  if (response.status != TimeStampStatus::kGranted && response.status != TimeStampStatus::kGrantedWithMods) {
    throw EngineError(Status::kTimeStampFailed, url + L": la autoridad ha denegado el sello");
  }
  if (response.token.empty()) throw EngineError(Status::kTimeStampFailed, url + L": la respuesta no trae el sello");
  ObtainedTimeStamp obtained;
  obtained.checked =
      CheckTimeStampToken(response.token, signatureValue, &nonce, engine, deadline, cache, Status::kTimeStampFailed);
  // Moved only after the check, because the check reads response.token.
  obtained.token = std::move(response.token);
  return obtained;
}

}  // namespace kwz::taxagency
