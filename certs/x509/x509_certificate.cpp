/*
 * Loads, stores and copies one certificate's encoding and answers simple queries on it.
 * LoadEncoded turns Base64 text into DER when needed, empties the previous content, copies the
 * octets into the object's buffer and hands off to ParseCertificate. Accessors for lazily filled
 * parts call DecodeDeferred first, while fingerprints and the plain TBS fields read stored state
 * directly. CopyInto reloads the destination from the encoding, then passes on StoreName, a cloned
 * key object and the store-key flag.
 */
#include "certs/x509/x509_certificate.h"

#include <cstring>

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/encoded_form.h"
#include "certs/x509/encryption_parameters.h"
#include "certs/x509/md5.h"
#include "certs/x509/sha1.h"
#include "certs/x509/tbs_certificate.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

TElX509Certificate::TElX509Certificate(TComponent* owner) : TComponent(owner) {}

TElX509Certificate::~TElX509Certificate() = default;

void TElX509Certificate::LoadEncoded(const std::uint8_t* buffer, std::uint16_t size) {
  // A null buffer is read as zero octets, whatever size says.
  const asn1::ByteView input(buffer, buffer != nullptr ? size : 0);
  const TEncodedForm form = DetectEncodedForm(input);
  Bytes decoded;
  if (form != TEncodedForm::DER) decoded = DecodeBase64Text(input, form);
  // decoded must outlive der, which views it when the input was text.
  const asn1::ByteView der = form == TEncodedForm::DER ? input : asn1::ByteView(decoded);

  // The old content is emptied before the size check, so an oversized input leaves an empty
  // certificate, not the previous one.
  ClearContent();
  if (der.size() > static_cast<std::size_t>(kMaxEncodedSize)) throw EElX509Error(kMsgCertificateTooLong);
  StoreEncoding(der);
  ParseCertificate();
}

// Everything a load fills is emptied, so that a failed load never shows
// part of the certificate loaded before it. The encoding buffer stays.
void TElX509Certificate::ClearContent() {
  deferredPending_.store(false, std::memory_order_relaxed);
  deferredTbsSignatureAlgorithm_ = {};
  deferredIssuer_ = {};
  deferredExtensions_ = {};
  deferredSignatureAlgorithm_ = {};
  deferredKeyInfo_ = {};
  keyMaterialDeferred_ = false;
  keyStoreRecord_ = nullptr;
  issuerRecord_.Clear();
  subjectRecord_.Clear();
  encodedLength_ = 0;
  tbsOffset_ = 0;
  tbsSize_ = 0;
  issuerRdn_.Clear();
  subjectRdn_.Clear();
  publicKeyMaterial_.reset();
  publicKeyBytes_.clear();
  signature_.clear();
  signatureParameters_.reset();
  signatureAlgorithm_.reset();
  serialNumberAdjusted_ = false;
  StoreKeyAttached = 0;
  tbs_.Clear();
  extensions_.Clear();
}

void TElX509Certificate::StoreEncoding(asn1::ByteView der) {
  const auto size = static_cast<std::int32_t>(der.size());
  // Growing swaps in a block of exactly size octets and frees the previous larger block. Capacity
  // never shrinks, so a later smaller load reuses the block.
  if (size > bufferCapacity_) {
    auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    std::memcpy(larger.get(), der.data(), der.size());
    largerBuffer_ = std::move(larger);
    buffer_ = largerBuffer_.get();
    bufferCapacity_ = size;
  } else if (size > 0) {
    std::memmove(buffer_, der.data(), der.size());  // der may be this buffer
  }
  encodedLength_ = size;
}

bool TElX509Certificate::SaveEncoded(std::uint8_t* buffer, std::uint16_t& size) const {
  // For example, a 1,200-octet encoding with size 1,000 sets size to 1,200 and copies nothing.
  if (size < encodedLength_) {
    size = static_cast<std::uint16_t>(encodedLength_);
    return false;
  }
  if (encodedLength_ > 0) std::memcpy(buffer, buffer_, static_cast<std::size_t>(encodedLength_));
  size = static_cast<std::uint16_t>(encodedLength_);
  return true;
}

void TElX509Certificate::CopyInto(TElX509Certificate* destination, bool withPrivateKey) const {
  if (encodedLength_ == 0 || destination == nullptr) return;
  DecodeDeferred();
  // The encoding, key clone and store values are taken before destination is loaded, so
  // destination may be this same object.
  const Bytes encoding(buffer_, buffer_ + encodedLength_);
  std::unique_ptr<TElPublicKeyMaterial> key = publicKeyMaterial_ ? publicKeyMaterial_->Clone() : nullptr;
  const std::int32_t storeKeyAttached = StoreKeyAttached;
  const std::string storeName = StoreName;

  destination->LoadEncoded(encoding.data(), static_cast<std::uint16_t>(encoding.size()));
  // Without this, the destination's first later read would build its own key object and discard
  // the moved-in clone.
  destination->DecodeDeferred();  // its own key object first, replaced just below
  destination->StoreName = storeName;
  destination->publicKeyMaterial_ = std::move(key);
  if (withPrivateKey) {
    destination->StoreKeyAttached = storeKeyAttached;
  } else {
    // Only the clone loses its private part; this object's key is untouched.
    if (destination->publicKeyMaterial_) destination->publicKeyMaterial_->DropPrivatePart();
    destination->StoreKeyAttached = 0;
  }
}

void TElX509Certificate::AssignTo(TPersistent* destination) const {
  if (auto* certificate = dynamic_cast<TElX509Certificate*>(destination)) {
    CopyInto(certificate, true);
    return;
  }
  TComponent::AssignTo(destination);
}

void TElX509Certificate::AttachStoreRecordToKey(std::function<std::shared_ptr<const void>()> duplicateRecord) {
  // Taken under the same mutex as DecodeDeferredSlow. While the key object still waits, the
  // callback is kept for it; otherwise it runs now.
  const std::lock_guard<std::mutex> lock(deferredMutex_);
  if (keyMaterialDeferred_ && deferredPending_.load(std::memory_order_relaxed)) {
    keyStoreRecord_ = std::move(duplicateRecord);  // for DecodeDeferredSlow
  } else if (publicKeyMaterial_) {
    publicKeyMaterial_->AttachStoreRecord(duplicateRecord());
  }
}

bool TElX509Certificate::IsSelfSigned() const {
  DecodeDeferred();
  if (!SameName(issuerRdn_, subjectRdn_)) return false;
  constexpr std::uint32_t kBothKeyIdentifiers = kExtAuthorityKeyIdentifier | kExtSubjectKeyIdentifier;
  // When either key identifier is missing, the name match alone decides.
  if ((extensions_.Included & kBothKeyIdentifiers) != kBothKeyIdentifiers) return true;
  return extensions_.AuthorityKeyIdentifier.KeyIdentifier == extensions_.SubjectKeyIdentifier.KeyIdentifier;
}

std::array<std::uint8_t, 16> TElX509Certificate::FingerprintMD5() const {
  // With nothing loaded, encodedLength_ is 0 and this is the digest of zero octets.
  return Md5(asn1::ByteView(buffer_, static_cast<std::size_t>(encodedLength_)));
}

std::array<std::uint8_t, 20> TElX509Certificate::FingerprintSHA1() const {
  return Sha1(asn1::ByteView(buffer_, static_cast<std::size_t>(encodedLength_)));
}

// These skip DecodeDeferred because version, serial number and validity are filled during the load
// itself.
std::uint8_t TElX509Certificate::Version() const noexcept { return tbs_.Version; }
const Bytes& TElX509Certificate::SerialNumber() const noexcept { return tbs_.SerialNumber; }
TDateTime TElX509Certificate::NotBefore() const noexcept { return tbs_.NotBefore; }
TDateTime TElX509Certificate::NotAfter() const noexcept { return tbs_.NotAfter; }

std::int32_t TElX509Certificate::PublicKeyAlgorithm() const {
  DecodeDeferred();
  return tbs_.SubjectPublicKeyInfo.PublicKeyAlgorithm;
}

std::int32_t TElX509Certificate::SignatureAlgorithmCode() const {
  DecodeDeferred();
  // signatureAlgorithm_ stays null when no load reached the outer algorithm.
  return signatureAlgorithm_ ? signatureAlgorithm_->Algorithm() : kNoAlgorithm;
}

}  // namespace kwz::x509
