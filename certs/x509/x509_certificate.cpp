#include "certs/x509/x509_certificate.h"

#include <cstring>

#include "certs/x509/algorithm_identifier.h"
#include "certs/x509/certificate_extensions.h"
#include "certs/x509/encryption_parameters.h"
#include "certs/x509/tbs_certificate.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

TElX509Certificate::TElX509Certificate(TComponent* owner)
    : TComponent(owner),
      tbs_(std::make_unique<TElTBSCertificate>()),
      pssParameters_(std::make_unique<TElRSAPSSSignParameters>()),
      oaepParameters_(std::make_unique<TElRSAOAEPEncryptionParameters>()),
      ecParameters_(std::make_unique<TElECParameters>()),
      buffer_(std::make_unique<std::uint8_t[]>(kInitialBufferSize)),
      bufferCapacity_(kInitialBufferSize),
      extensions_(std::make_unique<TElCertificateExtensions>()) {}

TElX509Certificate::~TElX509Certificate() = default;

void TElX509Certificate::LoadEncoded(const std::uint8_t*, std::uint16_t) {
  throw EElCertificateError(kMsgInvalidCertificateData);
}

bool TElX509Certificate::SaveEncoded(std::uint8_t* buffer, std::uint16_t& size) const {
  if (size < encodedLength_) {
    size = static_cast<std::uint16_t>(encodedLength_);
    return false;
  }
  if (encodedLength_ > 0) std::memcpy(buffer, buffer_.get(), static_cast<std::size_t>(encodedLength_));
  size = static_cast<std::uint16_t>(encodedLength_);
  return true;
}

void TElX509Certificate::CopyInto(TElX509Certificate*, bool) const {}

void TElX509Certificate::AssignTo(TPersistent* destination) const {
  if (auto* certificate = dynamic_cast<TElX509Certificate*>(destination)) {
    CopyInto(certificate, true);
    return;
  }
  TComponent::AssignTo(destination);
}

bool TElX509Certificate::IsSelfSigned() const { return SameName(issuerRdn_, subjectRdn_); }

std::array<std::uint8_t, 16> TElX509Certificate::FingerprintMD5() const { return {}; }
std::array<std::uint8_t, 20> TElX509Certificate::FingerprintSHA1() const { return {}; }

std::uint8_t TElX509Certificate::Version() const noexcept { return tbs_->Version; }
const Bytes& TElX509Certificate::SerialNumber() const noexcept { return tbs_->SerialNumber; }
TDateTime TElX509Certificate::NotBefore() const noexcept { return tbs_->NotBefore; }
TDateTime TElX509Certificate::NotAfter() const noexcept { return tbs_->NotAfter; }
std::int32_t TElX509Certificate::PublicKeyAlgorithm() const noexcept {
  return tbs_->SubjectPublicKeyInfo.PublicKeyAlgorithm;
}
std::int32_t TElX509Certificate::SignatureAlgorithmCode() const noexcept {
  return signatureAlgorithm_ ? signatureAlgorithm_->Algorithm() : kNoAlgorithm;
}

}  // namespace kwz::x509
