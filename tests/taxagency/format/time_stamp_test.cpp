// Time-stamps: the request as authorities expect it, and what the readers
// take from an answer, a token and its TSTInfo, skip, or refuse; a file
// written with a token carries it where a reader finds it again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taxagency/format/base64.h"
#include "taxagency/format/byte_source.h"
#include "taxagency/format/cms_reader.h"
#include "taxagency/format/cms_writer.h"
#include "taxagency/format/status.h"
#include "taxagency/format/time_stamp.h"

namespace kwz::taxagency {
namespace {

using der::Tlv;

// Text gives the ASCII octets for times and string elements.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A function, not a constant: the OID is another file's constant.
Bytes Sha256Algorithm() { return Tlv(der::kSequence, {Tlv(der::kOid, der::kOidSha256), Tlv(der::kNull, ByteView{})}); }
// Every accepted TSTInfo must report this policy unchanged.
const Bytes kPolicy = {0x2A, 0x03, 0x04};  // 1.2.3.4

// A TSTInfo: version 1, policy, the imprint, serial 7, `genTime`, then `rest`.
Bytes TstInfoDer(const std::string& genTime, const Bytes& rest = {}, const Bytes& version = {1}) {
  // The imprint is the SHA-256 AlgorithmIdentifier with NULL parameters and 32 octets of 0xAB.
  // ParseTstInfo reports the OID and the hash apart.
  const Bytes imprint = Tlv(der::kSequence, {Sha256Algorithm(), Tlv(der::kOctetString, Bytes(32, 0xAB))});
  // `version` is passed as INTEGER contents so that a case can write 2. `rest` goes after genTime,
  // so a case sets the order of the optional fields itself.
  return Tlv(der::kSequence, {Tlv(der::kInteger, version), Tlv(der::kOid, kPolicy), imprint,
                              Tlv(der::kInteger, Bytes{7}), Tlv(der::kGeneralizedTime, Text(genTime)), rest});
}

// A token: SignedData of `tstInfo` with the given certificates and signers.
Bytes TokenDer(const Bytes& tstInfo, size_t signers = 1, const Bytes& contentType = der::kOidTstInfo) {
  // The SignerInfo is only 30 03 02 01 01. The token reader hands back these five octets without
  // parsing them.
  const Bytes signerInfo = Tlv(der::kSequence, Tlv(der::kInteger, Bytes{1}));
  Bytes signerInfos;
  // The copies are laid one after another, so 0 or 2 give the refused cases "no signer" and "two
  // signers".
  for (size_t i = 0; i < signers; ++i) signerInfos.insert(signerInfos.end(), signerInfo.begin(), signerInfo.end());
  const Bytes certificate = Tlv(der::kSequence, Tlv(der::kInteger, Bytes{9}));
  const Bytes attributeCertificate = Tlv(0xA1, Bytes{0x05, 0x00});  // another CertificateChoices: passed over
  // The SignedData holds version 3, the digest algorithms, the encapsulated TSTInfo under
  // `contentType`, the certificates in [0] and the signers, with no CRLs.
  const Bytes signedData = Tlv(
      der::kSequence,
      {Tlv(der::kInteger, Bytes{3}), Tlv(der::kSet, Sha256Algorithm()),
       Tlv(der::kSequence,
           {Tlv(der::kOid, contentType), Tlv(der::kContext0, Tlv(der::kOctetString, tstInfo))}),
       Tlv(der::kContext0, {certificate, attributeCertificate}), Tlv(der::kSet, signerInfos)});
  return Tlv(der::kSequence, {Tlv(der::kOid, der::kOidSignedData), Tlv(der::kContext0, signedData)});
}

// How reading fails: kOk when it does not.
template <typename Read>
Status StatusOf(Read read) {
  // Only EngineError becomes a status. Any other exception leaves the lambda and fails the test.
  try {
    read();
    return Status::kOk;
  } catch (const EngineError& e) {
    return e.status();
  }
}

TEST(TimeStampTest, TheRequestAsksForTheImprintWithNonceAndCertificate) {
  Sha256Digest imprint{};
  imprint.fill(0x5A);
  const Bytes nonce{0x12, 0x34, 0x56, 0x78};
  // The request is version 1, the imprint, the nonce as INTEGER contents as given, and certReq
  // TRUE as 01 01 FF, with no policy or extensions.
  const Bytes expected = Tlv(
      der::kSequence,
      {Tlv(der::kInteger, Bytes{1}), Tlv(der::kSequence, {Sha256Algorithm(), Tlv(der::kOctetString, imprint)}),
       Tlv(der::kInteger, nonce), Bytes{0x01, 0x01, 0xFF}});
  EXPECT_EQ(EncodeTimeStampRequest(imprint, nonce), expected);
  // 3 octets for the version, 51 for the imprint, 6 for the nonce and 3 for certReq give 63, or
  // 0x3F.
  EXPECT_EQ(expected.size(), 2 + 0x3Fu);  // 30 3F ...: openssl ts -query -sha256 -cert's layout, a shorter nonce
}

TEST(TimeStampTest, TheAnswerGivesItsStatusAndToken) {
  const Bytes token = TokenDer(TstInfoDer("20261213100000Z"));
  // `rest` follows the PKIStatusInfo. An empty one gives an answer without a token.
  auto answer = [](const Bytes& status, const Bytes& rest) {
    return Tlv(der::kSequence, {Tlv(der::kSequence, status), rest});
  };
  const Bytes freeText = Tlv(der::kSequence, Tlv(0x0C, Text("rechazado")));
  // A rejection may carry status text and failInfo, and the reader still accepts the answer.
  // Status 9 becomes kOther, but a negative status is refused.
  const Bytes failInfo = Tlv(0x03, Bytes{0x07, 0x80});
  struct Case {
    const char* name;
    Bytes der;
    Status failure;
    TimeStampStatus status;
    bool hasToken;
  } cases[] = {
      {"granted with its token", answer(Tlv(der::kInteger, Bytes{0}), token), Status::kOk, TimeStampStatus::kGranted,
       true},
      {"granted with modifications", answer(Tlv(der::kInteger, Bytes{1}), token), Status::kOk,
       TimeStampStatus::kGrantedWithMods, true},
      {"rejection with text and failInfo", answer(der::Join({Tlv(der::kInteger, Bytes{2}), freeText, failInfo}), {}),
       Status::kOk, TimeStampStatus::kRejection, false},
      {"a status no version knows", answer(Tlv(der::kInteger, Bytes{9}), {}), Status::kOk, TimeStampStatus::kOther,
       false},
      {"a negative status", answer(Tlv(der::kInteger, Bytes{0xFF}), {}), Status::kNotSignedDocument, {}, false},
      {"something after the token", answer(Tlv(der::kInteger, Bytes{0}), der::Join({token, token})),
       Status::kNotSignedDocument, {}, false},
      {"no status", Tlv(der::kSequence, token), Status::kNotSignedDocument, {}, false},
      {"an OCSP answer instead", Tlv(der::kSequence, Tlv(0x0A, Bytes{0})), Status::kNotSignedDocument, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimeStampResponse response;
    // ASSERT stops at the first case whose outcome differs, so the field checks never run on a
    // response that was not read.
    ASSERT_EQ(StatusOf([&] { response = ParseTimeStampResponse(c.der); }), c.failure);
    if (c.failure != Status::kOk) continue;
    EXPECT_EQ(response.status, c.status);
    // An empty token stands for no token. When there is one, it must be exactly the octets that
    // were sent.
    EXPECT_EQ(!response.token.empty(), c.hasToken);
    if (c.hasToken) {
      EXPECT_EQ(response.token, token);
    }
  }
}

TEST(TimeStampTest, TheTokenGivesItsTstInfoCertificatesAndOneSigner) {
  const Bytes tstInfo = TstInfoDer("20261213100000Z");
  const Bytes token = TokenDer(tstInfo);
  const TimeStampTokenParts parts = ParseTimeStampToken(token);
  // tstInfo is a view into `token`, copied here only to compare it.
  EXPECT_EQ(Bytes(parts.tstInfo.begin(), parts.tstInfo.end()), tstInfo);
  ASSERT_EQ(parts.certificates.size(), 1u);  // the attribute certificate passed over
  EXPECT_EQ(parts.signerInfo.size(), 5u);

  // A token is refused unless it has exactly one signer, content of the TSTInfo type and nothing
  // after it.
  struct Case {
    const char* name;
    Bytes der;
  } refused[] = {
      {"two signers", TokenDer(tstInfo, 2)},
      {"no signer", TokenDer(tstInfo, 0)},
      {"the content is plain data", TokenDer(tstInfo, 1, der::kOidData)},
      {"trailing octets", der::Join({token, Bytes{0x00}})},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusOf([&] { ParseTimeStampToken(c.der); }), Status::kNotSignedDocument);
  }
  // Cut anywhere, or with any octet changed, it is refused or read without
  // reading out of bounds (the sanitizers watch).
  for (size_t size = 0; size < token.size(); ++size) {
    // Every proper prefix is refused, the empty one included.
    EXPECT_EQ(StatusOf([&] { ParseTimeStampToken(ByteView(token).first(size)); }), Status::kNotSignedDocument);
  }
  for (size_t at = 0; at < token.size(); ++at) {
    Bytes damaged = token;
    // XOR with 0x81 changes both a high and a low bit of each octet in turn. The result is
    // ignored, and only an exception other than EngineError fails here.
    damaged[at] ^= 0x81;
    StatusOf([&] { ParseTstInfo(ParseTimeStampToken(damaged).tstInfo); });
  }
}

TEST(TimeStampTest, TheTstInfoGivesTimeNonceAndAuthority) {
  // The optional fields are accuracy, ordering (FALSE), nonce, tsa and extensions, in the order
  // the reader requires. The extensions with a nonce after them are refused.
  const Bytes accuracy = Tlv(der::kSequence, Tlv(der::kInteger, Bytes{1}));
  const Bytes ordering = Tlv(0x01, Bytes{0x00});
  const Bytes nonce = Tlv(der::kInteger, Bytes{0x12, 0x34});
  // The tsa is an explicit [0] around a [4] holding an empty SEQUENCE, so the reader reports a
  // name that is not empty.
  const Bytes tsa = Tlv(der::kContext0, Tlv(0xA4, Tlv(der::kSequence, Bytes{})));
  const Bytes extensions = Tlv(der::kContext1, Tlv(der::kSequence, Bytes{}));
  struct Case {
    const char* name;
    Bytes der;
    Status failure;
    UtcTime time;
    uint32_t nanoseconds;
    bool hasNonce;
  } cases[] = {
      {"the least", TstInfoDer("20261213100509Z"), Status::kOk, {2026, 12, 13, 10, 5, 9}, 0, false},
      {"every optional field", TstInfoDer("20261213100509Z", der::Join({accuracy, ordering, nonce, tsa, extensions})),
       Status::kOk, {2026, 12, 13, 10, 5, 9}, 0, true},
      {"tenths", TstInfoDer("20261213100509.5Z"), Status::kOk, {2026, 12, 13, 10, 5, 9}, 500000000, false},
      {"nanoseconds", TstInfoDer("20240229235959.123456789Z"), Status::kOk, {2024, 2, 29, 23, 59, 59}, 123456789,
       false},
      {"a fraction with a trailing zero (not DER)", TstInfoDer("20261213100509.50Z"), Status::kNotSignedDocument, {}, 0, false},
      {"ten fraction digits", TstInfoDer("20261213100509.1234567891Z"), Status::kNotSignedDocument, {}, 0, false},
      {"a comma for the point", TstInfoDer("20261213100509,5Z"), Status::kNotSignedDocument, {}, 0, false},
      {"an empty fraction", TstInfoDer("20261213100509.Z"), Status::kNotSignedDocument, {}, 0, false},
      {"local time", TstInfoDer("20261213100509"), Status::kNotSignedDocument, {}, 0, false},
      {"no seconds", TstInfoDer("202612131005Z"), Status::kNotSignedDocument, {}, 0, false},
      {"29 February of a common year", TstInfoDer("20260229100509Z"), Status::kNotSignedDocument, {}, 0, false},
      {"version 2", TstInfoDer("20261213100509Z", {}, {2}), Status::kNotSignedDocument, {}, 0, false},
      {"a field after the extensions", TstInfoDer("20261213100509Z", der::Join({extensions, nonce})),
       Status::kNotSignedDocument, {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TstInfo info;
    // ASSERT stops at the first case whose outcome differs, so the field checks never run on a
    // TstInfo that was not read.
    ASSERT_EQ(StatusOf([&] { info = ParseTstInfo(c.der); }), c.failure);
    if (c.failure != Status::kOk) continue;
    EXPECT_EQ(info.policy, kPolicy);
    EXPECT_EQ(info.imprintAlgorithm, der::kOidSha256);
    EXPECT_EQ(info.imprint, Bytes(32, 0xAB));
    EXPECT_EQ(info.serialNumber, Bytes{7});
    // The times are compared as ISO text, so the date and every part of the time must agree.
    EXPECT_EQ(FormatIsoDateTime(info.genTime), FormatIsoDateTime(c.time));
    // The fraction is scaled to nanoseconds: ".5" gives 500000000, and nine digits are the most. A
    // trailing zero, ten digits or an empty fraction is refused.
    EXPECT_EQ(info.genTimeNanoseconds, c.nanoseconds);
    EXPECT_EQ(info.nonce.has_value(), c.hasNonce);
    if (c.hasNonce) {
      EXPECT_EQ(*info.nonce, (Bytes{0x12, 0x34}));
    }
    // Only "every optional field" has a nonce, so hasNonce also tells whether a tsa name was
    // given.
    EXPECT_EQ(info.tsaName.empty(), !c.hasNonce);
  }
}

TEST(TimeStampTest, TheUnsignedAttributesCarryAtMostOneToken) {
  const Bytes token = TokenDer(TstInfoDer("20261213100000Z"));
  const Bytes attribute = SignatureTimeStampAttribute(token);
  // This attribute is of the signing-time type with a NULL in its set and is not a real time. The
  // search skips it by its type alone.
  const Bytes other = Tlv(der::kSequence, {Tlv(der::kOid, der::kOidSigningTime), Tlv(der::kSet, Bytes{0x05, 0x00})});
  EXPECT_FALSE(FindSignatureTimeStamp({}).has_value());
  EXPECT_FALSE(FindSignatureTimeStamp(other).has_value());
  const Bytes attributes = der::Join({other, attribute});
  // The result is a view of the token's own octets inside the attribute.
  const std::optional<ByteView> found = FindSignatureTimeStamp(attributes);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Bytes(found->begin(), found->end()), token);
  // Two time-stamp attributes are refused, not read as the first one.
  EXPECT_EQ(StatusOf([&] { FindSignatureTimeStamp(der::Join({attribute, attribute})); }), Status::kNotSignedDocument);
}

// A file written with a token in one pass: the lengths written before the
// document agree with what follows, and the reader finds the token in the
// signer's unsigned attributes.
TEST(TimeStampTest, TheWriterCarriesTheTokenAsAnUnsignedAttribute) {
  const Bytes name = Tlv(der::kSequence, Bytes{});
  // The last field, 256, agrees with the 256-octet signature passed to Tail.
  SignerIdentity signer{Tlv(der::kSequence, Bytes{0x02, 0x01, 0x07}), {}, name, {0x07}, 256};
  const Bytes token = TokenDer(TstInfoDer("20261213100000Z"));
  const Bytes document(300, 'x');
  // The document size is given up front so that Prefix can write every length before the document
  // is seen.
  const CmsSignedDataWriter writer(signer, document.size(), UtcTime{2026, 12, 13, 10, 0, 0},
                                   SignatureTimeStampAttribute(token));
  // The digest and signature are placeholders, and nothing here checks them.
  const Bytes file = der::Join({writer.Prefix(), document, writer.Tail(Sha256Digest{}, Bytes(256, 0x01))});
  // The sizes written before the document must add up to the octets that really follow.
  EXPECT_EQ(file.size(), writer.TotalSize());

  // The reader takes the file as Base64 text, so the file is encoded first.
  Base64LineEncoder encoder;
  std::string text;
  encoder.Encode(file, text);
  encoder.Finish(text);
  MemorySource source({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // The document's octets go to a callback that ignores them. Only the signer infos are checked.
  const SignedDataParts parts = ReadSignedData(source, [](ByteView) {}, nullptr);
  ASSERT_EQ(parts.signerInfos.size(), 1u);
  const SignerInfo info = ParseSignerInfo(parts.signerInfos[0]);
  // The attribute the writer added must come back among the signer's unsigned attributes, and hold
  // exactly the token.
  ASSERT_TRUE(info.hasUnsignedAttributes);
  const std::optional<ByteView> found = FindSignatureTimeStamp(info.unsignedAttributes);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(Bytes(found->begin(), found->end()), token);
}

}  // namespace
}  // namespace kwz::taxagency
