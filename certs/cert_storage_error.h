#pragma once
// Errors of the certificate storages.

#include "certs/el_error.h"

namespace kwz::certs {

inline constexpr const char* kMsgFailedToOpenStorage = "Failed to open storage";

// None of a storage's configured stores could be opened.
class EElCertStorageError : public EElError {
 public:
  using EElError::EElError;
  const char* ClassName() const noexcept override { return "EElCertStorageError"; }
};

}  // namespace kwz::certs
