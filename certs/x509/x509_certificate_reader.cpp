// Decoding of TElX509Certificate: the Certificate, its TBSCertificate field
// by field, the extension list, the subject public key and the key object.
// Each read goes through the node readers of node_reading.h; each place that
// can fail raises its own error.

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/certificate_time.h"
#include "certs/x509/encryption_parameters.h"
#include "certs/x509/extension_reader.h"
#include "certs/x509/name_record.h"
#include "certs/x509/node_reading.h"
#include "certs/x509/tbs_certificate.h"
#include "certs/x509/x509_certificate.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

[[noreturn]] void Fail() { throw EElCertificateError(kMsgInvalidCertificateData); }

template <typename Node>
const Node& Require(const Node* node) {
  if (node == nullptr) Fail();
  return *node;
}

// A UniqueIdentifier (an implicitly tagged BIT STRING): the content without
// its first octet when that octet is 00.
Bytes UniqueIdentifier(const asn1::TElASN1SimpleTag& node) {
  const asn1::ByteView content = der::ContentView(node);
  const std::size_t skip = !content.empty() && content[0] == 0x00 ? 1 : 0;
  return Bytes(content.begin() + static_cast<std::ptrdiff_t>(skip), content.end());
}

// A definite length at p, read as the DER reader reads one: the short form,
// or 81 to 88 and that many octets. False for anything else.
bool ReadDefiniteLength(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& length) {
  if (p == end) return false;
  const std::uint8_t first = *p++;
  if (first < 0x80) {
    length = first;
    return true;
  }
  const int count = first - 0x80;
  if (count == 0 || count > 8 || end - p < count) return false;
  length = 0;
  for (int i = 0; i < count; ++i) length = length << 8 | *p++;
  return true;
}

// Whether the octets are a SEQUENCE of two INTEGERs in definite lengths
// that fills them exactly: what the DER reader loads as one SEQUENCE with two
// INTEGER children, and what an RSA key reads from. Other forms (which the
// reader may still load) answer false.
bool IsPlainIntegerPair(asn1::ByteView octets) {
  const std::uint8_t* p = octets.data();
  const std::uint8_t* const end = p + octets.size();
  std::uint64_t length = 0;
  if (p == end || *p++ != der::kSequence || !ReadDefiniteLength(p, end, length) ||
      length != static_cast<std::uint64_t>(end - p)) {
    return false;
  }
  for (int i = 0; i < 2; ++i) {
    if (p == end || *p++ != der::kInteger || !ReadDefiniteLength(p, end, length) ||
        length > static_cast<std::uint64_t>(end - p)) {
      return false;
    }
    p += length;
  }
  return p == end;
}

}  // namespace

// Certificate ::= SEQUENCE { tbsCertificate TBSCertificate,
//   signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }
void TElX509Certificate::ParseCertificate() {
  TElASN1ConstrainedTag root;
  if (!root.ParseBytes(buffer_, encodedLength_)) Fail();
  // Elements after the Certificate are ignored.
  const TElASN1ConstrainedTag& certificate = Require(der::Constructed(root.ChildAt(0), der::kSequence));
  if (certificate.ChildCount() != 3) Fail();
  const TElASN1ConstrainedTag& tbs = Require(der::Constructed(certificate.ChildAt(0), der::kSequence));
  const TElASN1ConstrainedTag& algorithm = Require(der::Constructed(certificate.ChildAt(1), der::kSequence));
  const asn1::TElASN1SimpleTag& signature = Require(der::Primitive(certificate.ChildAt(2), der::kBitString));

  ParseTbsCertificate(tbs);

  // signatureAlgorithm AlgorithmIdentifier: checked here, built on request
  TElAlgorithmIdentifier::Check(algorithm);
  Defer(deferredSignatureAlgorithm_, algorithm);
  // signatureValue BIT STRING, without its unused-bits octet
  const asn1::ByteView bits = der::ContentView(signature);
  signature_.assign(bits.begin() + (bits.empty() ? 0 : 1), bits.end());

  // The key object comes from the subject key: it waits when that waits.
  if (deferredKeyInfo_.length != 0) {
    keyMaterialDeferred_ = true;
  } else {
    BuildKeyMaterial();
  }
}

void TElX509Certificate::ParseTbsCertificate(const TElASN1ConstrainedTag& tbs) {
  TElTBSCertificate& record = tbs_;
  record.Clear();
  tbsOffset_ = static_cast<std::int32_t>(tbs.StartOffset);
  tbsSize_ = static_cast<std::uint32_t>(tbs.ElementLength);
  der::ChildReader fields(tbs);

  // version [0] EXPLICIT Version DEFAULT v1. A malformed [0] is left in
  // place, for the serial number's read to refuse.
  record.Version = 1;
  if (const auto* version = der::Constructed(fields.Peek(), der::ContextConstructed(0))) {
    const auto* number = der::Primitive(version->ChildAt(0), der::kInteger);
    if (version->ChildCount() == 1 && number != nullptr) {
      const asn1::ByteView content = der::ContentView(*number);
      record.Version = static_cast<std::uint8_t>(content.empty() ? 1 : content[0] + 1);
      fields.Next();
    }
  }

  // serialNumber CertificateSerialNumber (INTEGER)
  const asn1::ByteView serial = der::ContentView(Require(der::Primitive(fields.Next(), der::kInteger)));
  record.SerialNumber.assign(serial.begin(), serial.end());  // into the room of the last load's
  serialNumberAdjusted_ = false;
  if (record.SerialNumber.empty()) record.SerialNumber.push_back(0x00);
  if (record.SerialNumber[0] >= 0x80) {
    record.SerialNumber.insert(record.SerialNumber.begin(), 0x00);
    serialNumberAdjusted_ = true;
  }

  // signature AlgorithmIdentifier: checked here, built on request
  const TElASN1ConstrainedTag& signatureAlgorithm = Require(der::Constructed(fields.Next(), der::kSequence));
  TElAlgorithmIdentifier::Check(signatureAlgorithm);
  Defer(deferredTbsSignatureAlgorithm_, signatureAlgorithm);

  // issuer Name: only checked here when it is well formed, filled on request
  const TElASN1ConstrainedTag& issuer = Require(der::Constructed(fields.Next(), der::kSequence));
  if (TElRelativeDistinguishedName::IsCertificateName(issuer)) {
    Defer(deferredIssuer_, issuer);
  } else {
    issuerRdn_.LoadCertificateName(issuer);  // raises the error, at this point
    FillNameRecord(issuerRdn_, issuerRecord_);
  }

  // validity Validity ::= SEQUENCE { notBefore Time, notAfter Time }
  const TElASN1ConstrainedTag& validity = Require(der::Constructed(fields.Next(), der::kSequence));
  if (validity.ChildCount() != 2) Fail();
  record.NotBefore = ReadCertificateTime(*validity.ChildAt(0));
  record.NotAfter = ReadCertificateTime(*validity.ChildAt(1));

  // subject Name
  subjectRdn_.LoadCertificateName(Require(der::Constructed(fields.Next(), der::kSequence)));
  FillNameRecord(subjectRdn_, subjectRecord_);

  // subjectPublicKeyInfo SubjectPublicKeyInfo: checked here, filled on request
  const TElASN1ConstrainedTag& keyInfo = Require(der::Constructed(fields.Next(), der::kSequence));
  if (SubjectPublicKeyInfoDecodes(keyInfo)) {
    Defer(deferredKeyInfo_, keyInfo);
  } else {
    ParseSubjectPublicKeyInfo(keyInfo);  // raises the error, with what came before it filled
  }

  if (fields.AtEnd()) return;
  if (record.Version < 2) Fail();
  // issuerUniqueID [1] IMPLICIT UniqueIdentifier OPTIONAL (v2, v3)
  if (const auto* issuerId = der::Primitive(fields.Peek(), der::ContextPrimitive(1))) {
    record.IssuerUniqueID = UniqueIdentifier(*issuerId);
    fields.Next();
    if (fields.AtEnd()) return;
  }
  // subjectUniqueID [2] IMPLICIT UniqueIdentifier OPTIONAL (v2, v3)
  if (const auto* subjectId = der::Primitive(fields.Peek(), der::ContextPrimitive(2))) {
    record.SubjectUniqueID = UniqueIdentifier(*subjectId);
    fields.Next();
  }
  if (fields.AtEnd()) return;
  if (record.Version <= 2) Fail();

  // extensions [3] EXPLICIT Extensions OPTIONAL (v3)
  const TElASN1ConstrainedTag& wrapper = Require(der::Constructed(fields.Next(), der::ContextConstructed(3)));
  if (wrapper.ChildCount() != 1) Fail();
  const TElASN1ConstrainedTag& extensions = Require(der::Constructed(wrapper.ChildAt(0), der::kSequence));
  if (ExtensionsDecode(extensions)) {
    Defer(deferredExtensions_, extensions);
  } else {
    extensions_.Clear();
    ParseExtensions(extensions);  // raises the error, with what came before it filed
  }
  if (!fields.AtEnd()) Fail();
}

void TElX509Certificate::Defer(DeferredElement& element, const TElASN1ConstrainedTag& node) {
  element.offset = static_cast<std::int32_t>(node.StartOffset);
  element.length = static_cast<std::int32_t>(node.ElementLength);
  deferredPending_.store(true, std::memory_order_relaxed);  // published by the load's caller
}

void TElX509Certificate::DecodeDeferredSlow() const {
  const std::lock_guard<std::mutex> lock(deferredMutex_);
  if (!deferredPending_.load(std::memory_order_relaxed)) return;
  // Each element read again from the stored encoding, exactly as a load
  // that fills everything at once would read it; it was checked then.
  const auto reread = [this](const DeferredElement& element, auto&& decode) {
    if (element.length == 0) return;
    TElASN1ConstrainedTag root;
    if (!root.ParseBytes(buffer_ + element.offset, element.length)) return;
    if (const auto* node = der::Constructed(root.ChildAt(0), der::kSequence)) decode(*node);
  };
  reread(deferredTbsSignatureAlgorithm_, [this](const TElASN1ConstrainedTag& algorithm) {
    tbs_.TBSSignatureAlgorithm = TElAlgorithmIdentifier::Read(algorithm);
    tbs_.SignatureParameters = tbs_.TBSSignatureAlgorithm->BuildParameters();
  });
  reread(deferredIssuer_, [this](const TElASN1ConstrainedTag& name) {
    issuerRdn_.LoadCertificateName(name);
    FillNameRecord(issuerRdn_, issuerRecord_);
  });
  reread(deferredKeyInfo_, [this](const TElASN1ConstrainedTag& keyInfo) { ParseSubjectPublicKeyInfo(keyInfo); });
  reread(deferredExtensions_, [this](const TElASN1ConstrainedTag& list) {
    extensions_.Clear();
    ParseExtensions(list);
  });
  reread(deferredSignatureAlgorithm_, [this](const TElASN1ConstrainedTag& algorithm) {
    signatureAlgorithm_ = TElAlgorithmIdentifier::Read(algorithm);
    signatureParameters_ = signatureAlgorithm_->BuildParameters();
  });
  if (keyMaterialDeferred_) {
    BuildKeyMaterial();
    if (publicKeyMaterial_ && keyStoreRecord_) publicKeyMaterial_->AttachStoreRecord(keyStoreRecord_());
  }
  deferredPending_.store(false, std::memory_order_release);
}

// The checks of ParseExtensions, and the decoding of the critical extensions
// alone: those are the only ones whose values can fail the certificate.
bool TElX509Certificate::ExtensionsDecode(const TElASN1ConstrainedTag& extensions) {
  TElExtensionReader reader(extensions_, StrictExtensions);
  for (int i = 0; i < extensions.ChildCount(); ++i) {
    const TElASN1ConstrainedTag* extension = der::Constructed(extensions.ChildAt(i), der::kSequence);
    if (extension == nullptr) return false;
    const asn1::TElASN1SimpleTag* oid = der::Primitive(extension->ChildAt(0), der::kObjectIdentifier);
    if (oid == nullptr) return false;
    bool critical = false;
    const TElASN1CustomTag* value = extension->ChildAt(1);
    if (const auto* flag = der::Primitive(value, der::kBoolean)) {
      const asn1::ByteView content = der::ContentView(*flag);
      critical = content.size() == 1 && content[0] == 0xFF;
      value = extension->ChildAt(2);
    }
    const asn1::TElASN1SimpleTag* octets = der::Primitive(value, der::kOctetString);
    if (octets == nullptr) return false;
    if (!critical) continue;
    try {
      reader.ReadExtension(der::ContentView(*oid), critical, der::ContentView(*octets));
    } catch (...) {
      return false;
    }
  }
  return true;
}

// Extensions ::= SEQUENCE SIZE (1..MAX) OF Extension
void TElX509Certificate::ParseExtensions(const TElASN1ConstrainedTag& extensions) const {
  TElExtensionReader reader(extensions_, StrictExtensions);
  for (int i = 0; i < extensions.ChildCount(); ++i) {
    // Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
    //   critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
    const TElASN1ConstrainedTag& extension = Require(der::Constructed(extensions.ChildAt(i), der::kSequence));
    const asn1::TElASN1SimpleTag& oid = Require(der::Primitive(extension.ChildAt(0), der::kObjectIdentifier));
    bool critical = false;
    const TElASN1CustomTag* value = extension.ChildAt(1);
    if (const auto* flag = der::Primitive(value, der::kBoolean)) {
      const asn1::ByteView content = der::ContentView(*flag);
      critical = content.size() == 1 && content[0] == 0xFF;
      value = extension.ChildAt(2);
    }
    const asn1::TElASN1SimpleTag& octets = Require(der::Primitive(value, der::kOctetString));
    reader.ReadExtension(der::ContentView(oid), critical, der::ContentView(octets));
  }
}

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier,
//   subjectPublicKey BIT STRING }
// Every error here is reported as invalid certificate data.
void TElX509Certificate::ParseSubjectPublicKeyInfo(const TElASN1ConstrainedTag& keyInfo) const {
  TElSubjectPublicKeyInfo& info = tbs_.SubjectPublicKeyInfo;
  try {
    const TElASN1ConstrainedTag& algorithm = Require(der::Constructed(keyInfo.ChildAt(0), der::kSequence));
    const asn1::TElASN1SimpleTag& key = Require(der::Primitive(keyInfo.ChildAt(1), der::kBitString));
    if (keyInfo.ChildCount() != 2) Fail();

    info.Algorithm = TElAlgorithmIdentifier::Read(algorithm);
    info.Parameters = info.Algorithm->BuildParameters();
    info.PublicKeyAlgorithm = info.Parameters->KindCode();
    switch (info.PublicKeyAlgorithm) {
      case kKindRSAPSS: pssParameters_ = static_cast<const TElRSAPSSSignParameters&>(*info.Parameters); break;
      case kKindRSAOAEP: oaepParameters_ = static_cast<const TElRSAOAEPEncryptionParameters&>(*info.Parameters); break;
      case kKindEC: ecParameters_ = static_cast<const TElECParameters&>(*info.Parameters); break;
    }

    // The key octets, after an unused-bits octet of 00.
    const asn1::ByteView content = der::ContentView(key);
    if (content.empty() || content[0] != 0x00) Fail();
    info.KeyOctets.assign(content.begin(), content.end());
    const asn1::ByteView publicKey = content.subspan(1);
    if (info.PublicKeyAlgorithm == kKindEC) {
      publicKeyBytes_.assign(publicKey.begin(), publicKey.end());  // the EC point
      return;
    }
    TElASN1ConstrainedTag tree;
    const bool parsed = !publicKey.empty() && tree.ParseBytes(publicKey.data(), static_cast<std::int64_t>(publicKey.size()));
    if (!parsed && info.PublicKeyAlgorithm != kKindOther) Fail();
    publicKeyBytes_.assign(publicKey.begin(), publicKey.end());
    if (!info.Parameters->ReadPublicKey(tree)) Fail();
  } catch (const Exception&) {
    Fail();
  }
}

// The checks of ParseSubjectPublicKeyInfo without what it keeps: the
// algorithm checked in place, the key parsed only where it is parsed there.
bool TElX509Certificate::SubjectPublicKeyInfoDecodes(const TElASN1ConstrainedTag& keyInfo) {
  const TElASN1ConstrainedTag* algorithm = der::Constructed(keyInfo.ChildAt(0), der::kSequence);
  const asn1::TElASN1SimpleTag* key = der::Primitive(keyInfo.ChildAt(1), der::kBitString);
  if (algorithm == nullptr || key == nullptr || keyInfo.ChildCount() != 2) return false;
  std::int32_t kind = kKindOther;
  try {
    kind = TElAlgorithmIdentifier::Check(*algorithm);
  } catch (...) {
    return false;
  }
  const asn1::ByteView content = der::ContentView(*key);
  if (content.empty() || content[0] != 0x00) return false;
  if (kind == kKindEC) return true;
  const asn1::ByteView publicKey = content.subspan(1);
  const bool rsa = kind == kKindRSA || kind == kKindRSAPSS || kind == kKindRSAOAEP;
  if (rsa && IsPlainIntegerPair(publicKey)) return true;  // the usual key, without a tree
  TElASN1ConstrainedTag tree;
  const bool parsed = !publicKey.empty() && tree.ParseBytes(publicKey.data(), static_cast<std::int64_t>(publicKey.size()));
  switch (kind) {
    case kKindRSA:
    case kKindRSAPSS:
    case kKindRSAOAEP: {
      // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
      if (!parsed) return false;
      const TElASN1ConstrainedTag* sequence = der::Constructed(tree.ChildAt(0), der::kSequence);
      return tree.ChildCount() == 1 && sequence != nullptr && sequence->ChildCount() == 2 &&
             der::Primitive(sequence->ChildAt(0), der::kInteger) != nullptr &&
             der::Primitive(sequence->ChildAt(1), der::kInteger) != nullptr;
    }
    case kKindDSA:
    case kKindDH: return parsed;  // their keys are kept when they read, and do not fail otherwise
  }
  return false;
}

// The key object, from the subject key's parameters and octets. A key that
// cannot be built leaves the certificate without one.
void TElX509Certificate::BuildKeyMaterial() const {
  publicKeyMaterial_.reset();
  const TElSubjectPublicKeyInfo& info = tbs_.SubjectPublicKeyInfo;
  if (info.KeyOctets.empty() || info.Parameters == nullptr) return;
  try {
    switch (info.PublicKeyAlgorithm) {
      case kKindRSA:
      case kKindRSAPSS:
      case kKindRSAOAEP: {
        // The subject key's octets were read into its parameters just before.
        const auto& rsa = static_cast<const TElRSAEncryptionParameters&>(*info.Parameters);
        auto key = std::make_unique<TElRSAKeyMaterial>(CryptoProvider);
        key->Modulus = rsa.Modulus;
        key->PublicExponent = rsa.PublicExponent;
        if (const auto* pss = dynamic_cast<const TElRSAPSSSignParameters*>(info.Parameters.get())) {
          key->SaltSize = pss->SaltLength;
          key->HashAlgorithm = pss->HashAlgorithm;
        } else if (const auto* oaep = dynamic_cast<const TElRSAOAEPEncryptionParameters*>(info.Parameters.get())) {
          key->HashAlgorithm = oaep->HashAlgorithm;
          key->Label = oaep->Label;
        }
        publicKeyMaterial_ = std::move(key);
        break;
      }
      case kKindDSA: {
        const auto& domain = static_cast<const TElDSAEncryptionParameters&>(*info.Parameters);
        auto key = std::make_unique<TElDSAKeyMaterial>(CryptoProvider);
        key->P = domain.P;
        key->Q = domain.Q;
        key->G = domain.G;
        key->Y = domain.Y;
        publicKeyMaterial_ = std::move(key);
        break;
      }
      case kKindEC: {
        auto key = std::make_unique<TElECKeyMaterial>(CryptoProvider);
        key->Curve = static_cast<const TElECParameters&>(*info.Parameters);
        key->Point = publicKeyBytes_;
        publicKeyMaterial_ = std::move(key);
        break;
      }
      case kKindDH: {
        const auto& domain = static_cast<const TElDHEncryptionParameters&>(*info.Parameters);
        auto key = std::make_unique<TElDHKeyMaterial>(CryptoProvider);
        key->P = domain.P;
        key->G = domain.G;
        key->Q = domain.Q;
        key->Y = domain.Y;
        publicKeyMaterial_ = std::move(key);
        break;
      }
    }
  } catch (const Exception&) {
    publicKeyMaterial_.reset();
  }
}

}  // namespace kwz::x509
