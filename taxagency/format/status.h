#pragma once
// The component's answers: a two-digit status code and a message in plain
// Spanish for the clerk. Failures travel inside the engine as EngineError
// and become the answer at the operation's boundary.

#include <stdexcept>
#include <string>

namespace kwz::taxagency {

enum class Status {
  kOk = 0,
  kSourceMissingName = 1,
  kSourceNotFound = 2,
  kSourceUnreadable = 3,
  kDestinationMissingName = 4,
  kDestinationUnwritable = 5,
  kCifNifMissing = 6,
  kNoCertificate = 10,
  kNoPrivateKey = 11,
  kSigningCertificateExpired = 12,
  kSigningFailed = 13,
  kTimeStampFailed = 14,
  kNotSignedDocument = 20,
  kUnsupportedAlgorithm = 21,
  kContentModified = 22,
  kSignatureInvalid = 23,
  kUntrustedIssuer = 24,
  kCertificateExpired = 25,
  kCertificateRevoked = 26,
  kRevocationNotChecked = 27,
  kSignerCertificateMissing = 28,
  kContentMissing = 29,
  kCancelled = 30,
  kUnexpectedSigner = 31,
  kKeyUsageNotForSigning = 32,
  kTimeStampInvalid = 33,
  kInternalError = 99,
};

// The fixed first part of every failure's message; the detail (a file name,
// the CIF/NIF, the system's error) is added after it.
const wchar_t* StatusMessage(Status status);

// "NN" followed by the detail.
std::wstring Answer(Status status, const std::wstring& detail);

// A failure that ends an operation with `status`; `detail` completes the
// status's message (may be empty).
class EngineError : public std::runtime_error {
 public:
  EngineError(Status status, std::wstring detail = {})
      : std::runtime_error("engine error"), status_(status), detail_(std::move(detail)) {}
  Status status() const noexcept { return status_; }
  const std::wstring& detail() const noexcept { return detail_; }

 private:
  Status status_;
  std::wstring detail_;
};

}  // namespace kwz::taxagency
