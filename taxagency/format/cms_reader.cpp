/*
 * Parses a Base64 CMS SignedData in one streaming pass, then decodes the small DER parts it kept.
 * ReadSignedData walks the BerStream frame by frame in the order the structure fixes, sends the
 * attached document's octets to contentSink, and copies certificates and signer infos whole.
 * ParseSignerInfo and ParseSignedAttributes read those copies with DerReader and return views into
 * them, so the bytes passed in must outlive the results. Malformed input throws EngineError with
 * kNotSignedDocument and a label naming where it failed.
 */
#include "taxagency/format/cms_reader.h"

#include <algorithm>

#include "taxagency/format/ber_stream.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace {

// 256 << 10 is 262144 octets, the most one certificate or signer info may take in memory.
constexpr size_t kMaxSmallElement = 256 << 10;  // a certificate or a signer info
constexpr size_t kMaxCertificates = 32;

[[noreturn]] void Malformed(const wchar_t* where) { throw EngineError(Status::kNotSignedDocument, where); }

// Both length and every octet must match; an empty view equals only an empty vector.
bool Equal(ByteView a, const Bytes& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Reads the items of a SET OF (certificates or signer infos), each whole.
void ReadSetItems(BerStream& ber, const BerHeader& header, BerStream::Frame& parent, std::vector<Bytes>& items) {
  BerStream::Frame set = ber.Enter(header, parent);
  while (std::optional<BerHeader> item = ber.Next(set)) {
    // Checked before each push, so a 33rd item in the same vector throws; repeated certificate
    // sets add to one count.
    if (items.size() >= kMaxCertificates) Malformed(L"SET");
    items.push_back(ber.ReadElement(*item, kMaxSmallElement));
  }
}

// "YYMMDDhhmmssZ" or "YYYYMMDDhhmmssZ".
UtcTime ParseTime(uint8_t tag, ByteView text) {
  // Two year digits for UTCTime, four for GeneralizedTime; with 10 more for month to second and
  // the Z, the lengths are 13 and 15.
  const size_t yearDigits = tag == der::kUtcTime ? 2 : 4;
  if (text.size() != yearDigits + 11 || text.back() != 'Z') Malformed(L"signingTime");
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') Malformed(L"signingTime");
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  UtcTime t;
  t.year = number(0, yearDigits);
  // Two-digit years 00 to 49 become 2000 to 2049 and 50 to 99 become 1950 to 1999, e.g. 49 gives
  // 2049 and 50 gives 1950.
  if (yearDigits == 2) t.year += t.year < 50 ? 2000 : 1900;
  t.month = number(yearDigits, 2);
  t.day = number(yearDigits + 2, 2);
  t.hour = number(yearDigits + 4, 2);
  t.minute = number(yearDigits + 6, 2);
  t.second = number(yearDigits + 8, 2);
  if (!t.Valid()) Malformed(L"signingTime");
  return t;
}

}  // namespace

SignedDataParts ReadSignedData(ByteSource& text, const std::function<void(ByteView)>& contentSink,
                               std::function<void(ByteView)> beforeOverwrite, size_t textChunk) {
  Base64Source source(text, std::move(beforeOverwrite), textChunk);
  BerStream ber(source);
  SignedDataParts parts;
  BerStream::Frame root = ber.Root();

  // ContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER, content [0] EXPLICIT ANY }
  std::optional<BerHeader> first = ber.Next(root);
  if (!first || first->tag != der::kSequence) Malformed(L"ContentInfo");
  BerStream::Frame contentInfo = ber.Enter(*first, root);
  // The OID contents, capped at 64 octets, must equal the signed-data identifier.
  if (!Equal(ber.ReadContents(ber.Expect(contentInfo, der::kOid), 64), der::kOidSignedData)) Malformed(L"contentType");
  BerStream::Frame explicitContent = ber.Enter(ber.Expect(contentInfo, der::kContext0), contentInfo);

  // SignedData ::= SEQUENCE { version, digestAlgorithms SET, encapContentInfo,
  //                           [0] certificates OPTIONAL, [1] crls OPTIONAL, signerInfos SET }
  BerStream::Frame signedData = ber.Enter(ber.Expect(explicitContent, der::kSequence), explicitContent);
  // Only checks that the version is an INTEGER of at most 8 octets; its value is not looked at.
  ber.ReadContents(ber.Expect(signedData, der::kInteger), 8);
  BerHeader digestAlgorithms = ber.Expect(signedData, der::kSet);
  // The digest algorithm set is stepped over; each SignerInfo carries its own digest algorithm.
  ber.Skip(digestAlgorithms, signedData);

  // EncapsulatedContentInfo ::= SEQUENCE { eContentType, eContent [0] EXPLICIT OCTET STRING OPTIONAL }
  BerStream::Frame encap = ber.Enter(ber.Expect(signedData, der::kSequence), signedData);
  parts.contentType = ber.ReadContents(ber.Expect(encap, der::kOid), 64);
  // Without eContent this is a detached signature, or no signature at all
  // when no signer follows (a certificates-only structure): which one is
  // known only at the end.
  std::optional<BerHeader> eContent = ber.Next(encap);
  // The content must be a [0] holding exactly one OCTET STRING, primitive or chunked, and the
  // encapsulated sequence must end after it.
  if (eContent) {
    if (eContent->tag != der::kContext0) Malformed(L"eContent");
    BerStream::Frame explicitOctets = ber.Enter(*eContent, encap);
    std::optional<BerHeader> octets = ber.Next(explicitOctets);
    if (!octets) Malformed(L"eContent");
    ber.StreamOctets(*octets, explicitOctets, contentSink);
    ber.ExpectEnd(explicitOctets);
    ber.ExpectEnd(encap);
  }

  bool haveSignerInfos = false;
  // Certificates and CRLs may come in any order and number before the signer info set, but nothing
  // may follow that set.
  while (std::optional<BerHeader> field = ber.Next(signedData)) {
    if (haveSignerInfos) Malformed(L"SignedData");
    if (field->tag == der::kContext0) {
      ReadSetItems(ber, *field, signedData, parts.certificates);
    } else if (field->tag == der::kContext1) {
      ber.Skip(*field, signedData);  // CRLs carried along are not used
    } else if (field->tag == der::kSet) {
      ReadSetItems(ber, *field, signedData, parts.signerInfos);
      haveSignerInfos = true;
    } else {
      Malformed(L"SignedData");
    }
  }
  if (!haveSignerInfos) Malformed(L"signerInfos");
  // Closing the outer frames innermost first reads their end-of-contents or checks their definite
  // end.
  ber.ExpectEnd(explicitContent);
  ber.ExpectEnd(contentInfo);
  if (!ber.AtEnd()) Malformed(L"datos sobrantes");
  // This order makes a certificates-only file kNotSignedDocument before a missing document could
  // be reported as kContentMissing.
  if (parts.signerInfos.empty()) Malformed(L"no contiene ninguna firma, solo certificados");
  if (!eContent) throw EngineError(Status::kContentMissing);
  return parts;
}

// Read with DerReader, so the copy must be strict DER; every view returned points into der.
SignerInfo ParseSignerInfo(ByteView der) {
  SignerInfo info;
  DerReader outer(der);
  DerReader fields = outer.Read(der::kSequence);
  outer.ExpectEmpty();
  fields.ReadContents(der::kInteger);  // version: 1 or 3, by the kind of sid
  // A SEQUENCE here is IssuerAndSerialNumber; anything else must be the primitive [0] key
  // identifier, or ReadContents throws.
  if (fields.NextIs(der::kSequence)) {
    // IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber INTEGER }
    DerReader sid = fields.Read(der::kSequence);
    info.issuer = sid.ReadElement(der::kSequence);
    info.serialNumber = sid.ReadContents(der::kInteger);
    sid.ExpectEmpty();
  } else {
    info.subjectKeyIdentifier = fields.ReadContents(der::kContext0Primitive);
  }
  DerReader digestAlgorithm = fields.Read(der::kSequence);
  info.digestAlgorithm = digestAlgorithm.ReadContents(der::kOid);
  if (fields.NextIs(der::kContext0)) {
    info.hasSignedAttributes = true;
    // Only the contents of [0] are kept, without its tag and length.
    info.signedAttributes = fields.ReadContents(der::kContext0);
  }
  DerReader signatureAlgorithm = fields.Read(der::kSequence);
  info.signatureAlgorithm = signatureAlgorithm.ReadContents(der::kOid);
  info.signature = fields.ReadContents(der::kOctetString);
  if (fields.NextIs(der::kContext1)) {
    info.hasUnsignedAttributes = true;
    info.unsignedAttributes = fields.ReadContents(der::kContext1);
  }
  fields.ExpectEmpty();
  return info;
}

SignedAttributeValues ParseSignedAttributes(ByteView contents) {
  SignedAttributeValues values;
  DerReader attributes(contents);
  // Reads attributes until the contents run out; unknown types are parsed and ignored, and each
  // known type may appear once.
  while (!attributes.Empty()) {
    // Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues SET OF AttributeValue }
    DerReader attribute = attributes.Read(der::kSequence);
    ByteView type = attribute.ReadContents(der::kOid);
    DerReader attributeValues = attribute.Read(der::kSet);
    attribute.ExpectEmpty();
    if (Equal(type, der::kOidContentType)) {
      if (values.hasContentType) Malformed(L"contentType");
      values.hasContentType = true;
      values.contentType = attributeValues.ReadContents(der::kOid);
      attributeValues.ExpectEmpty();
    } else if (Equal(type, der::kOidMessageDigest)) {
      if (values.hasMessageDigest) Malformed(L"messageDigest");
      values.hasMessageDigest = true;
      values.messageDigest = attributeValues.ReadContents(der::kOctetString);
      attributeValues.ExpectEmpty();
    } else if (Equal(type, der::kOidSigningTime)) {
      if (values.hasSigningTime) Malformed(L"signingTime");
      values.hasSigningTime = true;
      // Any tag other than UTCTime is read as GeneralizedTime, so a third kind fails in
      // ReadContents.
      const uint8_t tag = attributeValues.NextIs(der::kUtcTime) ? der::kUtcTime : der::kGeneralizedTime;
      values.signingTime = ParseTime(tag, attributeValues.ReadContents(tag));
      attributeValues.ExpectEmpty();
    }
  }
  return values;
}

}  // namespace kwz::taxagency
