// Reading signed files: what the reader hands on, what it refuses and with
// which code, whatever the size of the pieces the text arrives in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taxagency/format/ber_stream.h"
#include "taxagency/format/cms_reader.h"
#include "taxagency/format/status.h"
#include "tests/taxagency/format/signed_data_builder.h"

namespace kwz::taxagency {
namespace {

using testing::Base64Text;
using testing::EncodeSignedData;
using testing::FakeSignerInfo;
using testing::NestedIndefinite;
using testing::SignedDataLayout;

// The parsed parts and the document's bytes, joined in the order the reader handed them on.
struct Read {
  SignedDataParts parts;
  Bytes content;
};

// Sizes of the pieces in which the text is read: the smallest, odd ones
// that cut Base64 groups and lines, and the file's.
constexpr size_t kTextChunks[] = {4, 7, 61, kIoChunk};

// Reads the Base64 text from memory in pieces of textChunk characters and appends each content
// piece the callback receives.
Read ReadText(const std::string& text, size_t textChunk) {
  MemorySource source({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  Read read;
  read.parts = ReadSignedData(
      source, [&](ByteView piece) { read.content.insert(read.content.end(), piece.begin(), piece.end()); }, nullptr,
      textChunk);
  return read;
}

// The status the reader fails with, or kOk.
Status StatusOf(const std::string& text, size_t textChunk, std::wstring* detail = nullptr) {
  try {
    ReadText(text, textChunk);
    return Status::kOk;
  } catch (const EngineError& e) {
    if (detail) *detail = e.detail();
    return e.status();
  }
}

// Each signer is built with i + 1, which ParseSignerInfo gives back as the serial number, so the
// signers differ. The one certificate is a SEQUENCE around INTEGER 7 (02 01 07).
SignedDataLayout WithSigners(size_t count) {
  SignedDataLayout layout;
  for (size_t i = 0; i < count; ++i) layout.signerInfos.push_back(FakeSignerInfo({}, static_cast<uint8_t>(i + 1)));
  layout.certificates = {der::Tlv(der::kSequence, Bytes{0x02, 0x01, 0x07})};
  return layout;
}

// Every layout is read in pieces of 4, 7, 61 and kIoChunk characters and must give the same
// content, type, signers in order and certificates.
TEST(CmsReader, HandsOnTheDocumentCertificatesAndEverySigner) {
  Bytes large(70000);
  // i * 31 plus i >> 8, so a misplaced or repeated piece changes the bytes.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  struct Case {
    const char* name;
    SignedDataLayout layout;
    size_t signers;
  };
  std::vector<Case> cases = {{"DER, one signer", WithSigners(1), 1},
                             {"DER, three signers", WithSigners(3), 3},
                             {"indefinite lengths, chunks of 1000", WithSigners(2), 2},
                             {"empty document", WithSigners(1), 1}};
  cases[0].layout.content = large;
  cases[2].layout.content = large;
  cases[2].layout.chunk = 1000;
  // Present but empty, unlike a reset content, which is absent.
  cases[3].layout.content = Bytes{};
  for (const Case& c : cases) {
    const std::string text = Base64Text(EncodeSignedData(c.layout));
    for (size_t chunk : kTextChunks) {
      SCOPED_TRACE(std::string(c.name) + ", text in pieces of " + std::to_string(chunk));
      const Read read = ReadText(text, chunk);
      EXPECT_EQ(read.content, *c.layout.content);
      EXPECT_EQ(read.parts.contentType, der::kOidData);
      ASSERT_EQ(read.parts.signerInfos.size(), c.signers);
      for (size_t i = 0; i < c.signers; ++i) EXPECT_EQ(read.parts.signerInfos[i], c.layout.signerInfos[i]);
      EXPECT_EQ(read.parts.certificates, c.layout.certificates);
    }
  }
}

// Each damaged structure, read in pieces of 7 and kIoChunk, must fail with its status, and its
// detail must contain the given text where there is one.
TEST(CmsReader, RefusesWithTheRightCode) {
  struct Case {
    const char* name;
    SignedDataLayout layout;
    std::string suffix;  // octets after the SignedData
    Status status;
    const wchar_t* detail;  // part of the detail, if any
  };
  std::vector<Case> cases;
  {
    SignedDataLayout certificatesOnly;  // what a certificate export looks like
    certificatesOnly.content.reset();
    certificatesOnly.certificates = {der::Tlv(der::kSequence, Bytes{0x02, 0x01, 0x07})};
    cases.push_back({"certificates only: not a signed document", certificatesOnly, "", Status::kNotSignedDocument,
                     L"solo certificados"});
  }
  {
    SignedDataLayout detached = WithSigners(1);
    detached.content.reset();
    // Signers but no document give kContentMissing, not kNotSignedDocument.
    cases.push_back({"signers without the document: detached", detached, "", Status::kContentMissing, nullptr});
  }
  {
    SignedDataLayout deep = WithSigners(1);
    // Far past BerStream::kMaxNesting, so it must be refused rather than followed.
    deep.digestAlgorithms = NestedIndefinite(der::kSet, 15000);
    cases.push_back({"15,000 levels in digestAlgorithms", deep, "", Status::kNotSignedDocument, nullptr});
  }
  {
    SignedDataLayout deep = WithSigners(1);
    deep.crls = NestedIndefinite(der::kContext1, 15000);
    cases.push_back({"15,000 levels in crls", deep, "", Status::kNotSignedDocument, nullptr});
  }
  {
    SignedDataLayout unclosed = WithSigners(1);
    // One end-of-contents short.
    unclosed.crls = NestedIndefinite(der::kContext1, 50, Bytes{der::kNull, 0x00});
    unclosed.crls->erase(unclosed.crls->begin() + 102, unclosed.crls->begin() + 104);
    cases.push_back({"nested crls with an end missing", unclosed, "", Status::kNotSignedDocument, nullptr});
  }
  {
    SignedDataLayout huge = WithSigners(1);
    // A certificate that declares 200,000 octets and brings three.
    huge.certificates = {Bytes{0x30, 0x83, 0x03, 0x0D, 0x40, 0x02, 0x01, 0x07}};
    cases.push_back({"certificate longer than the file", huge, "", Status::kNotSignedDocument, nullptr});
  }
  // A NULL element (05 00) after the SignedData; the length 2 is needed because the string holds a
  // zero byte.
  cases.push_back({"data after the end", WithSigners(1), std::string("\x05\x00", 2), Status::kNotSignedDocument,
                   L"sobrantes"});
  for (const Case& c : cases) {
    Bytes der = EncodeSignedData(c.layout);
    der.insert(der.end(), c.suffix.begin(), c.suffix.end());
    const std::string text = Base64Text(der);
    for (size_t chunk : {size_t{7}, kIoChunk}) {
      SCOPED_TRACE(std::string(c.name) + ", text in pieces of " + std::to_string(chunk));
      std::wstring detail;
      EXPECT_EQ(StatusOf(text, chunk, &detail), c.status);
      if (c.detail) {
        EXPECT_NE(detail.find(c.detail), std::wstring::npos);
      }
    }
  }
}

// Exactly kMaxNesting levels are accepted and one more is refused, in digestAlgorithms and in the
// optional crls.
TEST(CmsReader, SkipsNestingUpToTheLimit) {
  for (const uint8_t tag : {der::kSet, der::kContext1}) {
    SignedDataLayout layout = WithSigners(1);
    const Bytes nested = NestedIndefinite(tag, BerStream::kMaxNesting);
    (tag == der::kSet ? layout.digestAlgorithms : layout.crls.emplace()) = nested;
    SCOPED_TRACE(tag == der::kSet ? "digestAlgorithms" : "crls");
    EXPECT_EQ(StatusOf(Base64Text(EncodeSignedData(layout)), kIoChunk), Status::kOk);
    (tag == der::kSet ? layout.digestAlgorithms : *layout.crls) = NestedIndefinite(tag, BerStream::kMaxNesting + 1);
    EXPECT_EQ(StatusOf(Base64Text(EncodeSignedData(layout)), kIoChunk), Status::kNotSignedDocument);
  }
}

Bytes SigningTimeAttribute(uint8_t tag, const std::string& time) {
  using der::Tlv;
  return Tlv(der::kSequence,
             {Tlv(der::kOid, der::kOidSigningTime),
              Tlv(der::kSet, Tlv(tag, ByteView(reinterpret_cast<const uint8_t*>(time.data()), time.size())))});
}

// Valid: 29 February 2024, a leap year; two-digit year 50 as 1950; a 2050 GeneralizedTime.
// Refused: 29 February 2023, month 13, hour 24, minute 60, no seconds, GeneralizedTime without Z.
TEST(CmsReader, SigningTimeMustBeARealMoment) {
  struct Case {
    uint8_t tag;
    const char* text;
    bool valid;
    const wchar_t* formatted;
  };
  const Case cases[] = {
      {der::kUtcTime, "240229235959Z", true, L"29/02/2024 23:59:59 UTC"},
      {der::kUtcTime, "500101000000Z", true, L"01/01/1950 00:00:00 UTC"},
      {der::kGeneralizedTime, "20500101120000Z", true, L"01/01/2050 12:00:00 UTC"},
      {der::kUtcTime, "230229120000Z", false, nullptr},
      {der::kUtcTime, "241301120000Z", false, nullptr},
      {der::kUtcTime, "240101240000Z", false, nullptr},
      {der::kUtcTime, "240101126000Z", false, nullptr},
      {der::kUtcTime, "2401011200Z", false, nullptr},
      {der::kGeneralizedTime, "20240101120000", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Bytes attributes = SigningTimeAttribute(c.tag, c.text);
    try {
      // Success must belong to a valid case and give its formatted time; a throw must belong to an
      // invalid one, as kNotSignedDocument.
      const SignedAttributeValues values = ParseSignedAttributes(attributes);
      EXPECT_TRUE(c.valid);
      ASSERT_TRUE(values.hasSigningTime);
      EXPECT_EQ(FormatUtcTime(values.signingTime, true), c.formatted);
    } catch (const EngineError& e) {
      EXPECT_FALSE(c.valid);
      EXPECT_EQ(e.status(), Status::kNotSignedDocument);
    }
  }
}

// The fields are ranges into the element, copied to Bytes to compare: serial 9, SHA-256,
// rsaEncryption, the attributes as built, a 256-octet signature.
TEST(CmsReader, SignerInfoFieldsAreViewsOfTheElement) {
  const Bytes attributes = SigningTimeAttribute(der::kUtcTime, "240101120000Z");
  const Bytes der = FakeSignerInfo(attributes, 9);
  const SignerInfo info = ParseSignerInfo(der);
  EXPECT_EQ(Bytes(info.serialNumber.begin(), info.serialNumber.end()), Bytes{9});
  EXPECT_EQ(Bytes(info.digestAlgorithm.begin(), info.digestAlgorithm.end()), der::kOidSha256);
  EXPECT_EQ(Bytes(info.signatureAlgorithm.begin(), info.signatureAlgorithm.end()), der::kOidRsaEncryption);
  ASSERT_TRUE(info.hasSignedAttributes);
  EXPECT_EQ(Bytes(info.signedAttributes.begin(), info.signedAttributes.end()), attributes);
  EXPECT_EQ(info.signature.size(), 256u);
  // One octet after the element must make the parse throw.
  Bytes trailing = der;
  trailing.push_back(0);
  EXPECT_THROW(ParseSignerInfo(trailing), EngineError);
}

}  // namespace
}  // namespace kwz::taxagency
