#pragma once
// Errors of certificate decoding, and their messages exactly as callers and
// users see them.

#include "certs/el_error.h"

namespace kwz::x509 {

inline constexpr const char* kMsgInvalidCertificateData = "Invalid certificate data";
inline constexpr const char* kMsgCertificateTooLong = "Certificate is too long";
inline constexpr const char* kMsgUnrecognizedCriticalExtension = "Unrecognized critical certificate extension";
inline constexpr const char* kMsgNonCriticalMarkedCritical = "Non-critical extension is marked as critical";
inline constexpr const char* kMsgInvalidAlgorithmIdentifier = "Invalid algorithm identifier";
inline constexpr const char* kMsgUnknownAlgorithmIdentifier = "Unknown algorithm identifier";
inline constexpr const char* kMsgInvalidAlgorithmParameters = "Invalid algorithm identifier parameters";
inline constexpr const char* kMsgUnsupportedAlgorithmParameters = "Unsupported algorithm parameters";

// A certificate, a name or an extension that does not decode.
class EElCertificateError : public EElError {
 public:
  using EElError::EElError;
  const char* ClassName() const noexcept override { return "EElCertificateError"; }
};

// A certificate refused before decoding (its size).
class EElX509Error : public EElError {
 public:
  using EElError::EElError;
  const char* ClassName() const noexcept override { return "EElX509Error"; }
};

// An AlgorithmIdentifier that is malformed, unknown, or whose parameters
// break its algorithm's rule.
class EElAlgorithmIdentifierError : public EElError {
 public:
  using EElError::EElError;
  const char* ClassName() const noexcept override { return "EElAlgorithmIdentifierError"; }
};

}  // namespace kwz::x509
