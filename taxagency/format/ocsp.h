#pragma once
// The online certificate status protocol's messages: the request for one
// certificate's status, and the responder's basic response read into its
// parts. Whether a response deserves trust (its signature, its signer, its
// times) is decided by the caller. Portable.

#include <optional>
#include <string>
#include <vector>

#include "taxagency/format/der.h"
#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {

// Which certificate a request or an answer is about: SHA-1 hashes of its
// issuer's name (DER) and of the issuer's public key (the BIT STRING's
// value), and its serial number (the INTEGER's contents).
struct OcspCertId {
  Bytes issuerNameHash;
  Bytes issuerKeyHash;
  Bytes serialNumber;
  bool operator==(const OcspCertId&) const = default;
};

enum class OcspCertStatus { kGood, kRevoked, kUnknown };

struct OcspSingleResponse {
  OcspCertId certId;  // only CertIDs hashed with SHA-1 are kept
  OcspCertStatus status = OcspCertStatus::kUnknown;
  UtcTime thisUpdate;
  std::optional<UtcTime> nextUpdate;
  // For a revoked certificate: when, and the CRLReason when given (-1: none).
  UtcTime revocationTime;
  int revocationReason = -1;
};

struct OcspBasicResponse {
  Bytes signedData;          // the tbsResponseData element, as signed
  Bytes signatureAlgorithm;  // the OID's contents
  Bytes signature;           // the BIT STRING's octets
  // The responder: the DER of its Name, or the SHA-1 of its public key.
  bool responderByKey = false;
  Bytes responderId;
  std::vector<Bytes> certificates;  // that came with the response (DER)
  std::vector<OcspSingleResponse> responses;
};

// The DER of an OCSPRequest for `id`, unsigned, without extensions.
Bytes EncodeOcspRequest(const OcspCertId& id);

// The request as the last segment of a GET address: Base64 with '+', '/'
// and '=' escaped.
std::string OcspGetSegment(const Bytes& request);

// The basic response inside an OCSPResponse; nothing when the responder
// did not answer "successful" or answered in another form. Throws
// EngineError(kNotSignedDocument) when `der` is not a well-formed response.
std::optional<OcspBasicResponse> ParseOcspResponse(ByteView der);

}  // namespace kwz::taxagency
