#include "taxagency/format/time_stamp.h"

#include <algorithm>

#include "taxagency/format/status.h"

namespace kwz::taxagency {
namespace der {
const Bytes kOidTstInfo = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x04};
const Bytes kOidSignatureTimeStampToken = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x02, 0x0E};
}  // namespace der

namespace {

constexpr uint8_t kBoolean = 0x01;
constexpr uint8_t kTrue = 0xFF;
constexpr size_t kMaxCertificates = 16;

[[noreturn]] void Malformed(const wchar_t* where) { throw EngineError(Status::kNotSignedDocument, where); }

Bytes Copy(ByteView view) { return Bytes(view.begin(), view.end()); }

bool Equal(ByteView a, const Bytes& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// A small non-negative INTEGER (a version, a status).
int SmallInteger(ByteView contents, const wchar_t* where) {
  if (contents.empty() || contents.size() > 2 || (contents[0] & 0x80)) Malformed(where);
  int value = 0;
  for (uint8_t octet : contents) value = value * 256 + octet;
  return value;
}

// GeneralizedTime "YYYYMMDDhhmmss[.f...]Z": DER's form, the fraction (at
// most nine digits) without trailing zeros.
void ParseGenTime(ByteView text, UtcTime* time, uint32_t* nanoseconds) {
  constexpr const wchar_t* kWhere = L"genTime";
  if (text.size() < 15 || text.back() != 'Z') Malformed(kWhere);
  auto digit = [&](size_t at) {
    if (text[at] < '0' || text[at] > '9') Malformed(kWhere);
    return text[at] - '0';
  };
  auto number = [&](size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) value = value * 10 + digit(i);
    return value;
  };
  *time = UtcTime{number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2)};
  if (!time->Valid()) Malformed(kWhere);
  *nanoseconds = 0;
  if (text.size() == 15) return;
  const size_t digits = text.size() - 16;  // between '.' and 'Z'
  if (text[14] != '.' || digits == 0 || digits > 9 || text[text.size() - 2] == '0') Malformed(kWhere);
  uint32_t fraction = 0;
  for (size_t i = 0; i < 9; ++i) fraction = fraction * 10 + (i < digits ? digit(15 + i) : 0);
  *nanoseconds = fraction;
}

Bytes AlgorithmIdentifier(const Bytes& oid) {
  return der::Tlv(der::kSequence, {der::Tlv(der::kOid, oid), der::Tlv(der::kNull, ByteView{})});
}

}  // namespace

Bytes EncodeTimeStampRequest(const Sha256Digest& imprint, ByteView nonce) {
  // TimeStampReq ::= SEQUENCE { version INTEGER { v1(1) }, messageImprint MessageImprint,
  //   reqPolicy OPTIONAL, nonce INTEGER OPTIONAL, certReq BOOLEAN DEFAULT FALSE, extensions [0] OPTIONAL }
  // MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, hashedMessage OCTET STRING }
  const Bytes messageImprint =
      der::Tlv(der::kSequence, {AlgorithmIdentifier(der::kOidSha256), der::Tlv(der::kOctetString, imprint)});
  return der::Tlv(der::kSequence, {der::Tlv(der::kInteger, Bytes{1}), messageImprint, der::Tlv(der::kInteger, nonce),
                                   der::Tlv(kBoolean, Bytes{kTrue})});
}

TimeStampResponse ParseTimeStampResponse(ByteView der) {
  TimeStampResponse response;
  // TimeStampResp ::= SEQUENCE { status PKIStatusInfo, timeStampToken TimeStampToken OPTIONAL }
  DerReader whole(der);
  DerReader fields = whole.Read(der::kSequence);
  whole.ExpectEmpty();
  // PKIStatusInfo ::= SEQUENCE { status PKIStatus, statusString PKIFreeText OPTIONAL,
  //                              failInfo PKIFailureInfo OPTIONAL }
  DerReader statusInfo = fields.Read(der::kSequence);
  const int status = SmallInteger(statusInfo.ReadContents(der::kInteger), L"PKIStatus");
  response.status = status <= 3 ? static_cast<TimeStampStatus>(status) : TimeStampStatus::kOther;
  if (!fields.Empty()) response.token = Copy(fields.ReadElement(der::kSequence));
  fields.ExpectEmpty();
  return response;
}

TimeStampTokenParts ParseTimeStampToken(ByteView der) {
  TimeStampTokenParts parts;
  // ContentInfo ::= SEQUENCE { contentType id-signedData, content [0] EXPLICIT SignedData }
  DerReader whole(der);
  DerReader contentInfo = whole.Read(der::kSequence);
  whole.ExpectEmpty();
  if (!Equal(contentInfo.ReadContents(der::kOid), der::kOidSignedData)) Malformed(L"sello: contentType");
  DerReader explicitContent = contentInfo.Read(der::kContext0);
  contentInfo.ExpectEmpty();

  // SignedData ::= SEQUENCE { version, digestAlgorithms SET, encapContentInfo,
  //                           [0] certificates OPTIONAL, [1] crls OPTIONAL, signerInfos SET }
  DerReader signedData = explicitContent.Read(der::kSequence);
  explicitContent.ExpectEmpty();
  signedData.ReadContents(der::kInteger);
  signedData.ReadContents(der::kSet);
  // EncapsulatedContentInfo ::= SEQUENCE { eContentType id-ct-TSTInfo, eContent [0] EXPLICIT OCTET STRING }
  DerReader encap = signedData.Read(der::kSequence);
  if (!Equal(encap.ReadContents(der::kOid), der::kOidTstInfo)) Malformed(L"sello: eContentType");
  DerReader explicitOctets = encap.Read(der::kContext0);
  encap.ExpectEmpty();
  parts.tstInfo = explicitOctets.ReadContents(der::kOctetString);
  explicitOctets.ExpectEmpty();

  if (signedData.NextIs(der::kContext0)) {
    DerReader certificates = signedData.Read(der::kContext0);
    while (!certificates.Empty()) {
      // Only X.509 certificates are kept; other kinds of CertificateChoices
      // ([0] to [3]) are passed over.
      const bool certificate = certificates.NextIs(der::kSequence);
      const ByteView element = certificates.ReadAnyElement();
      if (!certificate) continue;
      if (parts.certificates.size() >= kMaxCertificates) Malformed(L"sello: certificados");
      parts.certificates.push_back(element);
    }
  }
  if (signedData.NextIs(der::kContext1)) signedData.ReadContents(der::kContext1);  // CRLs: not used
  DerReader signerInfos = signedData.Read(der::kSet);
  signedData.ExpectEmpty();
  parts.signerInfo = signerInfos.ReadElement(der::kSequence);
  if (!signerInfos.Empty()) Malformed(L"sello: más de un firmante");
  return parts;
}

TstInfo ParseTstInfo(ByteView der) {
  TstInfo info;
  // TSTInfo ::= SEQUENCE { version INTEGER { v1(1) }, policy TSAPolicyId, messageImprint MessageImprint,
  //   serialNumber INTEGER, genTime GeneralizedTime, accuracy Accuracy OPTIONAL,
  //   ordering BOOLEAN DEFAULT FALSE, nonce INTEGER OPTIONAL, tsa [0] GeneralName OPTIONAL,
  //   extensions [1] IMPLICIT Extensions OPTIONAL }
  DerReader whole(der);
  DerReader fields = whole.Read(der::kSequence);
  whole.ExpectEmpty();
  if (SmallInteger(fields.ReadContents(der::kInteger), L"TSTInfo") != 1) Malformed(L"TSTInfo: versión");
  info.policy = Copy(fields.ReadContents(der::kOid));
  DerReader imprint = fields.Read(der::kSequence);
  DerReader algorithm = imprint.Read(der::kSequence);
  info.imprintAlgorithm = Copy(algorithm.ReadContents(der::kOid));
  if (algorithm.NextIs(der::kNull)) algorithm.ReadContents(der::kNull);
  algorithm.ExpectEmpty();
  info.imprint = Copy(imprint.ReadContents(der::kOctetString));
  imprint.ExpectEmpty();
  info.serialNumber = Copy(fields.ReadContents(der::kInteger));
  ParseGenTime(fields.ReadContents(der::kGeneralizedTime), &info.genTime, &info.genTimeNanoseconds);
  if (fields.NextIs(der::kSequence)) fields.ReadContents(der::kSequence);  // accuracy
  if (fields.NextIs(kBoolean)) fields.ReadContents(kBoolean);              // ordering
  if (fields.NextIs(der::kInteger)) info.nonce = Copy(fields.ReadContents(der::kInteger));
  if (fields.NextIs(der::kContext0)) {
    DerReader tsa = fields.Read(der::kContext0);
    info.tsaName = Copy(tsa.ReadAnyElement());
    tsa.ExpectEmpty();
  }
  if (fields.NextIs(der::kContext1)) fields.ReadContents(der::kContext1);
  fields.ExpectEmpty();
  return info;
}

Bytes SignatureTimeStampAttribute(ByteView token) {
  // Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues SET OF AttributeValue }
  return der::Tlv(der::kSequence,
                  {der::Tlv(der::kOid, der::kOidSignatureTimeStampToken), der::Tlv(der::kSet, token)});
}

std::optional<ByteView> FindSignatureTimeStamp(ByteView unsignedAttributes) {
  std::optional<ByteView> token;
  DerReader attributes(unsignedAttributes);
  while (!attributes.Empty()) {
    DerReader attribute = attributes.Read(der::kSequence);
    const ByteView type = attribute.ReadContents(der::kOid);
    DerReader values = attribute.Read(der::kSet);
    attribute.ExpectEmpty();
    if (!Equal(type, der::kOidSignatureTimeStampToken)) continue;
    if (token) Malformed(L"sello: repetido");
    token = values.ReadElement(der::kSequence);
    if (!values.Empty()) Malformed(L"sello: repetido");
  }
  return token;
}

}  // namespace kwz::taxagency
