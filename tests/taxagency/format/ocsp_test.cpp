// OCSP messages: the request as responders expect it (the layout openssl
// writes for one certificate without a nonce), and what the reader takes
// from a basic response, skips, or refuses.

#include <gtest/gtest.h>

#include <string>

#include "taxagency/format/ocsp.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

using der::Tlv;

// Repeat gives filler octets with a recognisable value for hashes and keys, and Text gives the
// ASCII octets that a GeneralizedTime or a string element carries.
Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// These are only the contents of the OIDs, without tag and length, and the helpers wrap them in
// der::kOid. The request and the answers the reader keeps use the SHA-1 one. The SHA-256 one marks
// a CertID the reader passes over.
const Bytes kSha1Oid{0x2B, 0x0E, 0x03, 0x02, 0x1A};
const Bytes kSha256Oid{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
const Bytes kBasicOid{0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x01};
const Bytes kSha256WithRsaOid{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};

// The name and key hashes are 20 octets each, the SHA-1 size, and the serial is four octets. The
// request test expects exactly this CertID inside the request.
const OcspCertId kId{Repeat(0x11, 20), Repeat(0x22, 20), {0x7A, 0x0C, 0x50, 0x01}};

// The CertID is a SEQUENCE of the hash AlgorithmIdentifier (OID and NULL parameters), the issuer
// name hash, the issuer key hash and the serial as an INTEGER. The same id under another hash OID
// is a different CertID for the reader.
Bytes CertId(const Bytes& hashOid, const OcspCertId& id) {
  return Tlv(der::kSequence, {Tlv(der::kSequence, {Tlv(der::kOid, hashOid), Tlv(der::kNull, ByteView())}),
                              Tlv(der::kOctetString, id.issuerNameHash), Tlv(der::kOctetString, id.issuerKeyHash),
                              Tlv(der::kInteger, id.serialNumber)});
}

// Every time here is in the 15-character form ending in Z, so a test can read a field such as the
// hour straight from its string.
Bytes Time(const std::string& text) { return Tlv(der::kGeneralizedTime, Text(text)); }

// A SingleResponse holds the CertID, the status element, thisUpdate fixed at 10:00:00 and then
// `extra`. The revoked answers pass none, and the reader reports no nextUpdate for them.
Bytes Single(const Bytes& certId, const Bytes& status, const Bytes& extra = {}) {
  return Tlv(der::kSequence, {certId, status, Time("20261213100000Z"), extra});
}

// An OCSPResponse "successful" around a basic response with `singles`.
Bytes Response(const Bytes& singles, const Bytes& certs = {}) {
  // The responder is named by a key hash inside [2]. That is why the reader reports responderByKey
  // and a responderId of twenty 0x33 octets.
  const Bytes responder = Tlv(0xA2, Tlv(der::kOctetString, Repeat(0x33, 20)));
  const Bytes data = Tlv(der::kSequence, {responder, Time("20261213100000Z"), Tlv(der::kSequence, singles)});
  // The first content octet of the signature, 0x00, is the count of unused bits. The reader drops
  // it and reports only AB CD.
  const Bytes signature = Tlv(0x03, Bytes{0x00, 0xAB, 0xCD});
  // `certs` is appended as given, so a caller passes it already wrapped in [0]. An empty one
  // leaves the response without certificates.
  const Bytes basic = Tlv(der::kSequence, {data, Tlv(der::kSequence, {Tlv(der::kOid, kSha256WithRsaOid)}),
                                           signature, certs});
  // The response status is 0, the successful case, and the [0] holds the basic-response OID with
  // the basic response as an OCTET STRING.
  return Tlv(der::kSequence, {Tlv(0x0A, Bytes{0x00}),
                              Tlv(der::kContext0, Tlv(der::kSequence, {Tlv(der::kOid, kBasicOid),
                                                                       Tlv(der::kOctetString, basic)}))});
}

// Four SEQUENCEs are nested around the CertID, with no version, requestor name, extensions or
// signature, so the result is 0x47 octets.
TEST(OcspTest, TheRequestIsOpensslsForOneCertificateWithoutNonce) {
  const Bytes expected = Tlv(
      der::kSequence,
      Tlv(der::kSequence, Tlv(der::kSequence, Tlv(der::kSequence, CertId(kSha1Oid, kId)))));
  EXPECT_EQ(EncodeOcspRequest(kId), expected);
  EXPECT_EQ(expected.size(), 0x47u);  // 30 45 ...: as openssl -reqout writes it
  // Base64 with the characters that mean something in an address escaped.
  EXPECT_EQ(OcspGetSegment(Bytes{0xFB, 0xFF}), "%2B%2F8%3D");
}

// Five answers go in. The reader keeps the four under SHA-1, including those about another
// certificate, in their order, and drops the SHA-256 one.
TEST(OcspTest, ReadsEveryStatusAndSkipsAnswersAboutOtherHashes) {
  const OcspCertId other{Repeat(0x44, 20), Repeat(0x55, 20), {0x01}};
  const Bytes next = Tlv(der::kContext0, Time("20261213110000Z"));
  const Bytes revokedInfo = Tlv(der::kContext1, Time("20261201000000Z"));
  // The revocation reason sits in an explicit [0] as value 1. Without it, as in the answer before,
  // the reader gives -1.
  const Bytes compromised = Tlv(der::kContext1, {Time("20261202030405Z"), Tlv(der::kContext0, Tlv(0x0A, Bytes{1}))});
  // The status element tells the cases apart: an empty 0x80 is good, a [1] with a revocation time
  // is revoked, and an empty 0x82 is unknown.
  const Bytes singles = der::Join({Single(CertId(kSha1Oid, kId), Tlv(0x80, ByteView()), next),
                                   Single(CertId(kSha1Oid, other), revokedInfo),
                                   Single(CertId(kSha1Oid, other), compromised),
                                   Single(CertId(kSha256Oid, kId), Tlv(0x80, ByteView())),
                                   Single(CertId(kSha1Oid, other), Tlv(0x82, ByteView()))});
  // The certificate is a SEQUENCE whose contents are not DER. The reader keeps each certificate as
  // the whole element without looking inside it.
  const Bytes certificate = Tlv(der::kSequence, Text("certificado"));
  const std::optional<OcspBasicResponse> response =
      ParseOcspResponse(Response(singles, Tlv(der::kContext0, Tlv(der::kSequence, certificate))));
  ASSERT_TRUE(response.has_value());
  EXPECT_TRUE(response->responderByKey);
  EXPECT_EQ(response->responderId, Repeat(0x33, 20));
  EXPECT_EQ(response->signatureAlgorithm, kSha256WithRsaOid);
  EXPECT_EQ(response->signature, (Bytes{0xAB, 0xCD}));
  EXPECT_EQ(response->certificates, std::vector<Bytes>{certificate});
  ASSERT_EQ(response->responses.size(), 4u) << "the SHA-256 CertID is none of ours";
  EXPECT_EQ(response->responses[0].certId, kId);
  EXPECT_EQ(response->responses[0].status, OcspCertStatus::kGood);
  ASSERT_TRUE(response->responses[0].nextUpdate.has_value());
  // The hour comes from `next`, 11:00, and not from thisUpdate, 10:00.
  EXPECT_EQ(response->responses[0].nextUpdate->hour, 11);
  EXPECT_EQ(response->responses[1].status, OcspCertStatus::kRevoked);
  EXPECT_FALSE(response->responses[1].nextUpdate.has_value());
  EXPECT_EQ(FormatIsoDateTime(response->responses[1].revocationTime), L"2026-12-01T00:00:00Z");
  EXPECT_EQ(response->responses[1].revocationReason, -1);
  EXPECT_EQ(FormatIsoDateTime(response->responses[2].revocationTime), L"2026-12-02T03:04:05Z");
  EXPECT_EQ(response->responses[2].revocationReason, 1) << "keyCompromise";
  EXPECT_EQ(response->responses[3].status, OcspCertStatus::kUnknown);
}

// A response with a non-successful status gives nullopt, while damaged octets throw EngineError
// with kNotSignedDocument.
TEST(OcspTest, RefusalsAndDamage) {
  // A responder's refusal (tryLater) carries no response at all.
  EXPECT_FALSE(ParseOcspResponse(Tlv(der::kSequence, Tlv(0x0A, Bytes{0x03}))).has_value());
  const Bytes good = Response(Single(CertId(kSha1Oid, kId), Tlv(0x80, ByteView())));
  ASSERT_TRUE(ParseOcspResponse(good).has_value());
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes trailing = good;
  trailing.push_back(0);
  // Only one character of a time changes, so every length stays right and only the time's own
  // parsing can refuse it.
  Bytes badTime = good;
  for (size_t i = 0; i + 1 < badTime.size(); ++i) {
    if (badTime[i] == '2' && badTime[i + 1] == '0') {  // the first GeneralizedTime's century
      badTime[i] = 'x';
      break;
    }
  }
  const Case cases[] = {{"empty", {}}, {"truncated", truncated}, {"trailing octet", trailing},
                        {"a time that is no time", badTime}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must throw. Returning, even with nullopt, is reported as accepted.
    try {
      ParseOcspResponse(c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.status(), Status::kNotSignedDocument);
    }
  }
}

}  // namespace
}  // namespace kwz::taxagency
