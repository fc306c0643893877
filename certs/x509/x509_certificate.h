#pragma once
// TElX509Certificate: one X.509 certificate (versions 1 to 3), decoded from
// DER or from Base64 text (8-bit or UTF-16LE) in one pass. A certificate that
// cannot be decoded in full is refused as a whole. The object keeps its own
// copy of the encoding; the to-be-signed part is kept as an offset and a
// length into it.
//
// The issuer, the extensions, the two signature algorithms and the subject
// key (with the key object) are checked while loading (whatever would make
// decoding them fail fails the load, at the same point) but filled in only
// when first asked for: most readers of a certificate list want the subject
// and the dates alone. What they show is the same either way.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "certs/asn1/bytes.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/crypto_provider.h"
#include "certs/x509/encryption_parameters.h"
#include "certs/x509/name_record.h"
#include "certs/x509/public_key_material.h"
#include "certs/x509/relative_distinguished_name.h"
#include "certs/x509/tbs_certificate.h"
#include "runtime/persistent.h"

namespace kwz::asn1 {
class TElASN1ConstrainedTag;
}
namespace kwz::certs {
class TElCustomCertStorage;
}

namespace kwz::x509 {

using asn1::Bytes;

// Whole days since 30 December 1899 00:00, the time of day as the fraction.
using TDateTime = double;

class TElX509Certificate : public TComponent {
 public:
  // Encodings up to this size need no new buffer.
  static constexpr std::int32_t kInitialBufferSize = 4096;
  // Larger encodings (after Base64 decoding) are refused.
  static constexpr std::int32_t kMaxEncodedSize = 32768;
  // SignatureAlgorithmCode() without a signature algorithm.
  static constexpr std::int32_t kNoAlgorithm = 0x7FFF;

  explicit TElX509Certificate(TComponent* owner = nullptr);
  ~TElX509Certificate() override;

  const char* ClassName() const noexcept override { return "TElX509Certificate"; }

  // Replaces the whole content by the decoding of size octets (DER, or
  // Base64 text in 8-bit or UTF-16LE characters). Raises EElX509Error,
  // EElCertificateError, EElAlgorithmIdentifierError or EConvertError on
  // failure; the object then holds the encoding and what was decoded before
  // the fault.
  void LoadEncoded(const std::uint8_t* buffer, std::uint16_t size);

  // When size is at least the encoded length, copies the encoding into
  // buffer, sets size to its length and returns true; otherwise sets size to
  // the length needed and returns false.
  bool SaveEncoded(std::uint8_t* buffer, std::uint16_t& size) const;

  // Loads this certificate's encoding into destination and gives it this
  // StoreName and a clone of the key object. withPrivateKey false makes the
  // clone public only and clears destination's StoreKeyAttached. Does
  // nothing when this object holds no encoding or destination is null.
  void CopyInto(TElX509Certificate* destination, bool withPrivateKey) const;

  // CopyInto(destination, true) for a certificate; otherwise refused as by
  // TPersistent.
  void AssignTo(TPersistent* destination) const override;

  // Issuer and subject are the same name and, when the certificate carries
  // both key identifier extensions, the authority key identifier equals the
  // subject key identifier.
  bool IsSelfSigned() const;

  // Digests of the stored encoding (the decoded octets of Base64 input).
  std::array<std::uint8_t, 16> FingerprintMD5() const;
  std::array<std::uint8_t, 20> FingerprintSHA1() const;

  const TElNameRecord& IssuerRecord() const {
    DecodeDeferred();
    return issuerRecord_;
  }
  const TElNameRecord& SubjectRecord() const noexcept { return subjectRecord_; }
  const TElRelativeDistinguishedName& IssuerRDN() const {
    DecodeDeferred();
    return issuerRdn_;
  }
  const TElRelativeDistinguishedName& SubjectRDN() const noexcept { return subjectRdn_; }

  std::uint8_t Version() const noexcept;
  const Bytes& SerialNumber() const noexcept;
  // The serial number's first octet was 0x80 or more and 00 was put in front.
  bool SerialNumberAdjusted() const noexcept { return serialNumberAdjusted_; }
  TDateTime NotBefore() const noexcept;
  TDateTime NotAfter() const noexcept;

  // The outer signatureAlgorithm and the parameters built from it; null
  // until a load reaches it.
  const TElAlgorithmIdentifier* SignatureAlgorithm() const {
    DecodeDeferred();
    return signatureAlgorithm_.get();
  }
  const TElEncryptionParameters* SignatureParameters() const {
    DecodeDeferred();
    return signatureParameters_.get();
  }
  // SignatureAlgorithm's algorithm code, or kNoAlgorithm.
  std::int32_t SignatureAlgorithmCode() const;
  // The signatureValue without its unused-bits octet.
  const Bytes& Signature() const noexcept { return signature_; }

  const TElTBSCertificate& TBSCertificate() const {
    DecodeDeferred();
    return tbs_;
  }
  const TElCertificateExtensions& Extensions() const {
    DecodeDeferred();
    return extensions_;
  }

  // Key kind code: 0 RSA, 4 DSA, 6 DH, 11 RSA-PSS, 12 RSA-OAEP, 21 EC,
  // 0xFFFF other.
  std::int32_t PublicKeyAlgorithm() const;
  // The subjectPublicKey without its unused-bits octet.
  const Bytes& PublicKeyBytes() const {
    DecodeDeferred();
    return publicKeyBytes_;
  }
  // The key object (owned by the certificate); null when none was built.
  TElPublicKeyMaterial* PublicKeyMaterial() const {
    DecodeDeferred();
    return publicKeyMaterial_.get();
  }
  // For the store that loaded the certificate: the key object gets the
  // reference that duplicateRecord makes (see AttachStoreRecord), now when
  // the key object is there, or when it is built; never when none is. The
  // load after this one forgets duplicateRecord.
  void AttachStoreRecordToKey(std::function<std::shared_ptr<const void>()> duplicateRecord);
  // Copies of the subject key's parameters, filled for RSA-PSS, RSA-OAEP and
  // EC keys.
  const TElRSAPSSSignParameters& RSAPSSParameters() const {
    DecodeDeferred();
    return pssParameters_;
  }
  const TElRSAOAEPEncryptionParameters& RSAOAEPParameters() const {
    DecodeDeferred();
    return oaepParameters_;
  }
  const TElECParameters& ECParameters() const {
    DecodeDeferred();
    return ecParameters_;
  }

  // The stored encoding: CertificateSize() octets at CertificateBinary().
  const std::uint8_t* CertificateBinary() const noexcept { return buffer_; }
  std::int32_t CertificateSize() const noexcept { return encodedLength_; }
  // The TBSCertificate element (header and content) within the encoding.
  std::int32_t TBSOffset() const noexcept { return tbsOffset_; }
  std::uint32_t TBSSize() const noexcept { return tbsSize_; }

  // Set by the store that creates the object; borrowed, never read here.
  TElCustomCryptoProvider* CryptoProvider = nullptr;
  certs::TElCustomCertStorage* Storage = nullptr;
  std::string StoreName;
  // 1 once the store has attached its record to the key object; every load
  // sets it to 0.
  std::int32_t StoreKeyAttached = 0;
  // A critical mark on an extension that must not carry one fails the load.
  bool StrictExtensions = false;

 private:
  void ClearContent();
  void StoreEncoding(asn1::ByteView der);
  void ParseCertificate();
  void ParseTbsCertificate(const asn1::TElASN1ConstrainedTag& tbs);
  void ParseExtensions(const asn1::TElASN1ConstrainedTag& extensions) const;
  // Whether ParseExtensions would succeed on the list (the critical
  // extensions are decoded to know it); false for any doubt.
  bool ExtensionsDecode(const asn1::TElASN1ConstrainedTag& extensions);
  void ParseSubjectPublicKeyInfo(const asn1::TElASN1ConstrainedTag& keyInfo) const;
  // Whether ParseSubjectPublicKeyInfo would succeed on the element; false
  // for any doubt.
  static bool SubjectPublicKeyInfoDecodes(const asn1::TElASN1ConstrainedTag& keyInfo);
  void BuildKeyMaterial() const;

  // An element of the encoding whose decoding waits for the first reader.
  struct DeferredElement {
    std::int32_t offset = 0;
    std::int32_t length = 0;  // 0: none waiting
  };
  // Fills what waits (see the top of this file) on the first call after a
  // load, in the order of a load that fills everything at once; safe to call
  // from several threads at once.
  void DecodeDeferred() const {
    if (deferredPending_.load(std::memory_order_acquire)) DecodeDeferredSlow();
  }
  void DecodeDeferredSlow() const;
  // Marks the node (an element of the stored encoding) as waiting.
  void Defer(DeferredElement& element, const asn1::TElASN1ConstrainedTag& node);

  mutable std::atomic<bool> deferredPending_{false};
  mutable std::mutex deferredMutex_;
  DeferredElement deferredTbsSignatureAlgorithm_;
  DeferredElement deferredIssuer_;
  DeferredElement deferredExtensions_;
  DeferredElement deferredSignatureAlgorithm_;
  DeferredElement deferredKeyInfo_;
  // The key object waits too: built from the subject key on request, and
  // then given the store's reference.
  bool keyMaterialDeferred_ = false;
  std::function<std::shared_ptr<const void>()> keyStoreRecord_;

  mutable TElTBSCertificate tbs_;
  mutable std::unique_ptr<TElEncryptionParameters> signatureParameters_;
  mutable std::unique_ptr<TElAlgorithmIdentifier> signatureAlgorithm_;
  mutable TElRSAPSSSignParameters pssParameters_;
  mutable TElRSAOAEPEncryptionParameters oaepParameters_;
  mutable TElECParameters ecParameters_;
  Bytes signature_;
  mutable TElNameRecord issuerRecord_;
  TElNameRecord subjectRecord_;
  bool serialNumberAdjusted_ = false;
  // The encoding buffer: the object's own 4,096 octets, or a block of
  // exactly the size of the largest certificate loaded beyond that.
  std::uint8_t initialBuffer_[kInitialBufferSize];
  std::unique_ptr<std::uint8_t[]> largerBuffer_;
  std::uint8_t* buffer_ = initialBuffer_;
  std::int32_t bufferCapacity_ = kInitialBufferSize;
  std::int32_t encodedLength_ = 0;
  std::uint32_t tbsSize_ = 0;
  std::int32_t tbsOffset_ = 0;
  mutable TElCertificateExtensions extensions_;
  mutable TElRelativeDistinguishedName issuerRdn_;
  TElRelativeDistinguishedName subjectRdn_;
  mutable std::unique_ptr<TElPublicKeyMaterial> publicKeyMaterial_;
  mutable Bytes publicKeyBytes_;
};

}  // namespace kwz::x509
