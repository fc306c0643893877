/*
 * Builds OCSP requests and reads OCSP responses using the DER helpers. EncodeOcspRequest nests one
 * SHA-1 CertID inside the smallest request structure, and OcspGetSegment turns those bytes into a
 * percent-escaped Base64 path segment. ParseOcspResponse removes the OCSPResponse and
 * BasicOCSPResponse wrappers and keeps the signed tbsResponseData bytes, the signature and the
 * certificates. It then parses those bytes again to get the responder and each SingleResponse,
 * through ReadSingleResponse and ReadCertId. Structural errors throw through Malformed or
 * DerReader, while an answer that is not successful or not basic yields nothing.
 */
#include "taxagency/format/ocsp.h"

#include <algorithm>

#include "taxagency/format/base64.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

// 1.3.14.3.2.26 (SHA-1), 1.3.6.1.5.5.7.48.1.1 (id-pkix-ocsp-basic).
const Bytes kOidSha1{0x2B, 0x0E, 0x03, 0x02, 0x1A};
const Bytes kOidOcspBasic{0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x01};

// These are tags the DER header does not define: ENUMERATED, BIT STRING, and [2] in constructed
// and primitive form.
constexpr uint8_t kEnumerated = 0x0A;
constexpr uint8_t kBitString = 0x03;
constexpr uint8_t kContext2 = 0xA2;
constexpr uint8_t kContext2Primitive = 0x82;

// Every parse failure here ends the operation as kNotSignedDocument, with a detail naming the OCSP
// response.
[[noreturn]] void Malformed() { throw EngineError(Status::kNotSignedDocument, L"respuesta OCSP"); }

Bytes Copy(ByteView view) { return Bytes(view.begin(), view.end()); }

// Lengths are compared as well as bytes, so a prefix never counts as a match.
bool Equal(ByteView a, ByteView b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// YYYYMMDDHHMMSSZ, the only GeneralizedTime form a responder may send.
UtcTime ParseGeneralizedTime(ByteView text) {
  // The text must be fifteen characters: four for the year, two each for month, day, hour, minute
  // and second, then the Z. Fractions and offsets are refused.
  if (text.size() != 15 || text.back() != 'Z') Malformed();
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
      // Any non-digit throws, so a sign or a space cannot slip into a field.
      if (text[i] < '0' || text[i] > '9') Malformed();
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const UtcTime t{number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2)};
  if (!t.Valid()) Malformed();
  return t;
}

// CertID ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, issuerNameHash
// OCTET STRING, issuerKeyHash OCTET STRING, serialNumber INTEGER }; nothing
// for another hash than SHA-1 (never asked for, so never ours).
std::optional<OcspCertId> ReadCertId(DerReader& outer) {
  // All four fields are read before the hash is checked, so an unwanted CertID still leaves the
  // reader past it. The algorithm's parameters are never read, so both absent and NULL parameters
  // are accepted.
  DerReader fields = outer.Read(der::kSequence);
  DerReader algorithm = fields.Read(der::kSequence);
  const ByteView hash = algorithm.ReadContents(der::kOid);
  OcspCertId id;
  id.issuerNameHash = Copy(fields.ReadContents(der::kOctetString));
  id.issuerKeyHash = Copy(fields.ReadContents(der::kOctetString));
  id.serialNumber = Copy(fields.ReadContents(der::kInteger));
  fields.ExpectEmpty();
  if (!Equal(hash, kOidSha1)) return std::nullopt;
  return id;
}

OcspSingleResponse ReadSingleResponse(DerReader& list, bool* ours) {
  DerReader fields = list.Read(der::kSequence);
  const std::optional<OcspCertId> id = ReadCertId(fields);
  OcspSingleResponse single;
  // certStatus is a choice with implicit tags: [0] good and [2] unknown are primitive, while [1]
  // revoked is constructed and holds the RevokedInfo fields.
  if (fields.NextIs(der::kContext0Primitive)) {
    fields.ReadContents(der::kContext0Primitive);
    single.status = OcspCertStatus::kGood;
  } else if (fields.NextIs(der::kContext1)) {
    // RevokedInfo ::= SEQUENCE { revocationTime GeneralizedTime, revocationReason [0] EXPLICIT CRLReason OPTIONAL }
    DerReader revoked = fields.Read(der::kContext1);
    single.status = OcspCertStatus::kRevoked;
    single.revocationTime = ParseGeneralizedTime(revoked.ReadContents(der::kGeneralizedTime));
    if (revoked.NextIs(der::kContext0)) {
      DerReader reason = revoked.Read(der::kContext0);
      const ByteView code = reason.ReadContents(kEnumerated);
      reason.ExpectEmpty();
      // A reason must be one octet with the top bit clear, so 0..127; longer or negative encodings
      // throw.
      if (code.size() != 1 || (code[0] & 0x80)) Malformed();
      single.revocationReason = code[0];
    }
    revoked.ExpectEmpty();
  } else {
    // Any tag other than the three alternatives throws here, because ReadContents requires the tag
    // to match.
    fields.ReadContents(kContext2Primitive);
    single.status = OcspCertStatus::kUnknown;
  }
  single.thisUpdate = ParseGeneralizedTime(fields.ReadContents(der::kGeneralizedTime));
  if (fields.NextIs(der::kContext0)) {
    DerReader next = fields.Read(der::kContext0);
    single.nextUpdate = ParseGeneralizedTime(next.ReadContents(der::kGeneralizedTime));
    next.ExpectEmpty();
  }
  // Extensions are skipped unread; ExpectEmpty then rejects any trailing data.
  if (fields.NextIs(der::kContext1)) fields.ReadContents(der::kContext1);  // singleExtensions
  fields.ExpectEmpty();
  *ours = id.has_value();
  // The element is parsed in full even when it is not ours, so the caller can move on to the next
  // one; *ours tells the caller whether to keep this one.
  if (id) single.certId = *id;
  return single;
}

}  // namespace

Bytes EncodeOcspRequest(const OcspCertId& id) {
  // SHA-1 is written with explicit NULL parameters, a form ReadCertId also accepts when reading.
  const Bytes certId = der::Tlv(der::kSequence, {der::Tlv(der::kSequence, {der::Tlv(der::kOid, kOidSha1),
                                                                           der::Tlv(der::kNull, ByteView())}),
                                                 der::Tlv(der::kOctetString, id.issuerNameHash),
                                                 der::Tlv(der::kOctetString, id.issuerKeyHash),
                                                 der::Tlv(der::kInteger, id.serialNumber)});
  // Request, requestList, TBSRequest and OCSPRequest each add one SEQUENCE. Version, requestor,
  // extensions and signature are all left out.
  const Bytes request = der::Tlv(der::kSequence, certId);
  const Bytes requestList = der::Tlv(der::kSequence, request);
  const Bytes tbsRequest = der::Tlv(der::kSequence, requestList);
  return der::Tlv(der::kSequence, tbsRequest);
}

std::string OcspGetSegment(const Bytes& request) {
  Base64LineEncoder encoder;
  std::string lines;
  encoder.Encode(request, lines);
  encoder.Finish(lines);
  std::string segment;
  // Line breaks from the encoder are dropped, and the three Base64 characters that have a meaning
  // in a path are percent-escaped: "ab+/=" becomes "ab%2B%2F%3D".
  for (char c : lines) {
    switch (c) {
      case '\r': case '\n': break;
      case '+': segment += "%2B"; break;
      case '/': segment += "%2F"; break;
      case '=': segment += "%3D"; break;
      default: segment += c;
    }
  }
  return segment;
}

std::optional<OcspBasicResponse> ParseOcspResponse(ByteView der) {
  DerReader whole(der);
  DerReader response = whole.Read(der::kSequence);
  whole.ExpectEmpty();
  const ByteView status = response.ReadContents(kEnumerated);
  // A responseStatus other than the single octet 0 (successful), or a response with no
  // responseBytes, gives nothing rather than an exception.
  if (status.size() != 1 || status[0] != 0 || !response.NextIs(der::kContext0)) return std::nullopt;
  DerReader explicitBytes = response.Read(der::kContext0);
  response.ExpectEmpty();
  DerReader responseBytes = explicitBytes.Read(der::kSequence);
  explicitBytes.ExpectEmpty();
  // Only the basic response type is read; any other type gives nothing.
  if (!Equal(responseBytes.ReadContents(der::kOid), kOidOcspBasic)) return std::nullopt;
  DerReader basicOctets(responseBytes.ReadContents(der::kOctetString));
  responseBytes.ExpectEmpty();

  OcspBasicResponse basic;
  DerReader fields = basicOctets.Read(der::kSequence);
  basicOctets.ExpectEmpty();
  // This element is kept whole, header included, because the signature covers the DER of
  // tbsResponseData; it is parsed again below.
  const ByteView signedData = fields.ReadElement(der::kSequence);
  basic.signedData = Copy(signedData);
  DerReader algorithm = fields.Read(der::kSequence);
  basic.signatureAlgorithm = Copy(algorithm.ReadContents(der::kOid));
  const ByteView signature = fields.ReadContents(kBitString);
  // The first BIT STRING octet counts unused bits. A signature must have none, and that octet is
  // dropped from the stored value.
  if (signature.empty() || signature[0] != 0) Malformed();
  basic.signature = Copy(signature.subspan(1));
  // certs is [0] EXPLICIT SEQUENCE OF Certificate; each certificate is kept as its full DER.
  if (fields.NextIs(der::kContext0)) {
    DerReader explicitCerts = fields.Read(der::kContext0);
    DerReader certs = explicitCerts.Read(der::kSequence);
    explicitCerts.ExpectEmpty();
    while (!certs.Empty()) basic.certificates.push_back(Copy(certs.ReadElement(der::kSequence)));
  }
  fields.ExpectEmpty();

  // ResponseData ::= SEQUENCE { version [0] EXPLICIT DEFAULT v1, responderID,
  // producedAt, responses SEQUENCE OF SingleResponse, responseExtensions [1] }
  DerReader outer(signedData);
  DerReader data = outer.Read(der::kSequence);
  // An explicit version, when present, is skipped.
  if (data.NextIs(der::kContext0)) data.ReadContents(der::kContext0);
  // The responder is either [1] a Name, kept as DER, or [2] a key hash inside an OCTET STRING.
  if (data.NextIs(der::kContext1)) {
    DerReader byName = data.Read(der::kContext1);
    basic.responderId = Copy(byName.ReadElement(der::kSequence));
    byName.ExpectEmpty();
  } else {
    DerReader byKey = data.Read(kContext2);
    basic.responderByKey = true;
    basic.responderId = Copy(byKey.ReadContents(der::kOctetString));
    byKey.ExpectEmpty();
  }
  // producedAt is only checked for its form; it is not stored.
  ParseGeneralizedTime(data.ReadContents(der::kGeneralizedTime));  // producedAt
  DerReader responses = data.Read(der::kSequence);
  while (!responses.Empty()) {
    bool ours = false;
    OcspSingleResponse single = ReadSingleResponse(responses, &ours);
    // SingleResponses whose CertIDs use another hash are parsed and then dropped.
    if (ours) basic.responses.push_back(std::move(single));
  }
  if (data.NextIs(der::kContext1)) data.ReadContents(der::kContext1);
  data.ExpectEmpty();
  return basic;
}

}  // namespace kwz::taxagency
