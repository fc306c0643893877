#pragma once
// Time-stamps of a signature (RFC 3161): the request sent to a
// time-stamping authority, its answer, and the token it signs, read into
// their parts. Whether a token deserves trust (its signature, its signer's
// certificate, that it is about this signature) is decided by the caller.
// Portable; every read goes through DerReader, without recursion.

#include <cstdint>
#include <optional>
#include <vector>

#include "taxagency/format/der.h"
#include "taxagency/format/sha256.h"
#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {

namespace der {
extern const Bytes kOidTstInfo;                 // 1.2.840.113549.1.9.16.1.4 (id-ct-TSTInfo)
extern const Bytes kOidSignatureTimeStampToken;  // 1.2.840.113549.1.9.16.2.14 (id-aa-signatureTimeStampToken)
}  // namespace der

// The largest answer or token taken from an authority: a token carries its
// authority's certificates, a few kilobytes.
constexpr size_t kMaxTimeStampSize = 256 << 10;

// TimeStampReq for the SHA-256 `imprint` with `nonce` (big-endian, its first
// octet 0x01 to 0x7F so that it is a positive minimal INTEGER), asking for
// the authority's certificate (certReq TRUE).
Bytes EncodeTimeStampRequest(const Sha256Digest& imprint, ByteView nonce);

// PKIStatus values of an answer.
enum class TimeStampStatus { kGranted = 0, kGrantedWithMods = 1, kRejection = 2, kWaiting = 3, kOther };

struct TimeStampResponse {
  TimeStampStatus status = TimeStampStatus::kOther;
  Bytes token;  // the TimeStampToken (a ContentInfo), DER; empty when none came
};

// Throws EngineError(kNotSignedDocument) when `der` is not a well-formed
// TimeStampResp.
TimeStampResponse ParseTimeStampResponse(ByteView der);

// TimeStampToken ::= ContentInfo holding a SignedData whose content is a
// TSTInfo: the parts the caller checks. Views into the token.
struct TimeStampTokenParts {
  ByteView tstInfo;                    // eContent's octets: the DER TSTInfo
  std::vector<ByteView> certificates;  // DER, as carried
  ByteView signerInfo;                 // the one SignerInfo element
};

// Throws EngineError(kNotSignedDocument) when `der` is not a DER SignedData
// of a TSTInfo with exactly one signer.
TimeStampTokenParts ParseTimeStampToken(ByteView der);

struct TstInfo {
  Bytes policy;              // OID contents
  Bytes imprintAlgorithm;    // OID contents
  Bytes imprint;             // hashedMessage
  Bytes serialNumber;        // INTEGER contents
  UtcTime genTime;           // to the second
  uint32_t genTimeNanoseconds = 0;  // the fraction of the second it gave, if any
  std::optional<Bytes> nonce;       // INTEGER contents
  Bytes tsaName;             // the [0] GeneralName element, when given (DER)
};

// Throws EngineError(kNotSignedDocument) when `der` is not a well-formed
// TSTInfo of version 1.
TstInfo ParseTstInfo(ByteView der);

// The unsigned attribute that carries `token` in a SignerInfo: an
// Attribute { id-aa-signatureTimeStampToken, SET { token } }.
Bytes SignatureTimeStampAttribute(ByteView token);

// The token among the unsigned attributes (contents of [1]) of a SignerInfo;
// nothing when none. Throws EngineError(kNotSignedDocument) for a malformed
// list or more than one token.
std::optional<ByteView> FindSignatureTimeStamp(ByteView unsignedAttributes);

}  // namespace kwz::taxagency
