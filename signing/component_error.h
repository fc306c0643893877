#pragma once
// Errors of the tax agency component as the caller sees them. Creating the
// object and calling it fail separately, because the window reports the two
// differently; both carry the system's status code when there is one.

#include <cstdint>
#include <string>
#include <utility>

#include "runtime/exception.h"

namespace kwz::signing {

class EComponentError : public Exception {
 public:
  explicit EComponentError(std::string message, std::int32_t code = 0)
      : Exception(std::move(message)), code_(code) {}
  const char* ClassName() const noexcept override { return "EComponentError"; }
  // The HRESULT behind the failure; 0 when there is none (a non-text answer).
  std::int32_t Code() const noexcept { return code_; }

 private:
  std::int32_t code_;
};

// The object could not be created: the class is not registered, its library
// cannot be loaded, or it refused to create the object.
class EComponentCreateError : public EComponentError {
 public:
  using EComponentError::EComponentError;
  const char* ClassName() const noexcept override { return "EComponentCreateError"; }
};

// A call on a created object failed: unknown method, wrong arguments, an error
// raised by the component, or an answer that is not text.
class EComponentCallError : public EComponentError {
 public:
  using EComponentError::EComponentError;
  const char* ClassName() const noexcept override { return "EComponentCallError"; }
};

}  // namespace kwz::signing
