/*
 * Builds a DER SignedData around a document whose size is known in advance. The constructor
 * computes every length inside out, using a sample tail of the final sizes (a default digest and a
 * signature of signatureSize octets), and writes all headers that precede the document into
 * prefix_. Tail and SignedAttributes later rebuild the same structures with the real digest and
 * signature. Since those have fixed sizes, the real tail is as long as the sample and the lengths
 * already written stay right.
 */
#include "taxagency/format/cms_writer.h"

#include <algorithm>
#include <cstdio>

namespace kwz::taxagency {
namespace {

using der::Join;
using der::Tlv;

// With nullParameters the identifier carries an explicit NULL after the OID; otherwise the
// parameters are absent.
Bytes AlgorithmIdentifier(const Bytes& oid, bool nullParameters) {
  if (nullParameters) return Tlv(der::kSequence, {Tlv(der::kOid, oid), Tlv(der::kNull, ByteView{})});
  return Tlv(der::kSequence, Tlv(der::kOid, oid));
}

// UTCTime for the years 1950 to 2049, GeneralizedTime otherwise (RFC 5652).
Bytes EncodeTime(const UtcTime& t) {
  char text[32];
  // A year in this range keeps only its last two digits; any other year is written with four, so
  // the text is 13 or 15 characters.
  if (t.year >= 1950 && t.year < 2050) {
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", t.year % 100, t.month, t.day, t.hour, t.minute,
                  t.second);
    return Tlv(der::kUtcTime, ByteView(reinterpret_cast<const uint8_t*>(text), 13));
  }
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return Tlv(der::kGeneralizedTime, ByteView(reinterpret_cast<const uint8_t*>(text), 15));
}

Bytes Attribute(const Bytes& oid, ByteView value) {
  return Tlv(der::kSequence, {Tlv(der::kOid, oid), Tlv(der::kSet, value)});
}

// DER orders the members of a SET OF by their encodings, compared octet by
// octet, a shorter one that is a prefix of a longer one first.
bool EncodedBefore(const Bytes& a, const Bytes& b) {
  // E.g. 01 02 sorts before 01 02 00, and 01 03 after both.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return a.size() < b.size();
}

}  // namespace

CmsSignedDataWriter::CmsSignedDataWriter(SignerIdentity signer, uint64_t contentSize, const UtcTime& signingTime,
                                         Bytes unsignedAttributes)
    : signer_(std::move(signer)), signingTime_(EncodeTime(signingTime)),
      unsignedAttributes_(std::move(unsignedAttributes)) {
  // Only the size of this sample matters: the real tail differs in digest and signature octets of
  // the same lengths.
  const Bytes sampleTail = Tail(Sha256Digest{}, Bytes(signer_.signatureSize));

  // ContentInfo ::= SEQUENCE { contentType, [0] EXPLICIT SignedData }
  // SignedData ::= SEQUENCE { version 1, digestAlgorithms, encapContentInfo, [0] certificates, signerInfos }
  // EncapsulatedContentInfo ::= SEQUENCE { id-data, [0] EXPLICIT OCTET STRING }
  const uint64_t octetString = der::HeaderSize(contentSize) + contentSize;
  const uint64_t explicitContent = der::HeaderSize(octetString) + octetString;
  const Bytes dataType = Tlv(der::kOid, der::kOidData);
  const uint64_t encapContents = dataType.size() + explicitContent;
  const uint64_t encap = der::HeaderSize(encapContents) + encapContents;
  const Bytes version = Tlv(der::kInteger, Bytes{1});
  const Bytes digestAlgorithms = Tlv(der::kSet, AlgorithmIdentifier(der::kOidSha256, false));
  // The sample tail, certificates and signer infos, closes the SignedData after the encapsulated
  // content.
  const uint64_t signedDataContents = version.size() + digestAlgorithms.size() + encap + sampleTail.size();
  const uint64_t signedData = der::HeaderSize(signedDataContents) + signedDataContents;
  const uint64_t explicitSignedData = der::HeaderSize(signedData) + signedData;
  const Bytes contentInfoType = Tlv(der::kOid, der::kOidSignedData);
  const uint64_t contentInfoContents = contentInfoType.size() + explicitSignedData;

  // Headers are appended outermost first, and the prefix stops at the OCTET STRING header so the
  // document's octets follow it directly.
  der::AppendHeader(prefix_, der::kSequence, contentInfoContents);
  prefix_.insert(prefix_.end(), contentInfoType.begin(), contentInfoType.end());
  der::AppendHeader(prefix_, der::kContext0, signedData);
  der::AppendHeader(prefix_, der::kSequence, signedDataContents);
  prefix_.insert(prefix_.end(), version.begin(), version.end());
  prefix_.insert(prefix_.end(), digestAlgorithms.begin(), digestAlgorithms.end());
  der::AppendHeader(prefix_, der::kSequence, encapContents);
  prefix_.insert(prefix_.end(), dataType.begin(), dataType.end());
  der::AppendHeader(prefix_, der::kContext0, octetString);
  der::AppendHeader(prefix_, der::kOctetString, contentSize);
  // Header plus contents of the ContentInfo, equal to prefix, document and tail together.
  totalSize_ = der::HeaderSize(contentInfoContents) + contentInfoContents;
}

Bytes CmsSignedDataWriter::AttributesContents(const Sha256Digest& contentDigest) const {
  std::vector<Bytes> attributes = {
      Attribute(der::kOidContentType, Tlv(der::kOid, der::kOidData)),
      Attribute(der::kOidSigningTime, signingTime_),
      Attribute(der::kOidMessageDigest, Tlv(der::kOctetString, contentDigest)),
  };
  // Sorted as DER requires for a SET OF, so SignedAttributes and the [0] in Tail hold the same
  // order.
  std::sort(attributes.begin(), attributes.end(), EncodedBefore);
  Bytes contents;
  for (const Bytes& a : attributes) contents.insert(contents.end(), a.begin(), a.end());
  return contents;
}

Bytes CmsSignedDataWriter::SignedAttributes(const Sha256Digest& contentDigest) const {
  // The same contents as the [0] in Tail, tagged as a SET.
  return Tlv(der::kSet, AttributesContents(contentDigest));
}

Bytes CmsSignedDataWriter::Tail(const Sha256Digest& contentDigest, ByteView signature) const {
  // SignerInfo ::= SEQUENCE { version 1, IssuerAndSerialNumber, digestAlgorithm,
  //                           [0] IMPLICIT signedAttrs, signatureAlgorithm, signature,
  //                           [1] IMPLICIT unsignedAttrs OPTIONAL }
  const Bytes unsignedAttributes =
      unsignedAttributes_.empty() ? Bytes{} : Tlv(der::kContext1, unsignedAttributes_);
  const Bytes signerInfo = Tlv(der::kSequence, {
      Tlv(der::kInteger, Bytes{1}),
      Tlv(der::kSequence, {signer_.issuer, Tlv(der::kInteger, signer_.serialNumber)}),
      AlgorithmIdentifier(der::kOidSha256, false),
      Tlv(der::kContext0, AttributesContents(contentDigest)),
      AlgorithmIdentifier(der::kOidRsaEncryption, true),
      Tlv(der::kOctetString, signature),
      unsignedAttributes,
  });
  // The signer's certificate comes first, then the chain in its given order, all inside one [0].
  Bytes certificates = signer_.certificate;
  for (const Bytes& c : signer_.chain) certificates.insert(certificates.end(), c.begin(), c.end());
  return Join({Tlv(der::kContext0, certificates), Tlv(der::kSet, signerInfo)});
}

}  // namespace kwz::taxagency
