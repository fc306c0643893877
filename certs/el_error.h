#pragma once
// Common error class of the certificate library. Every certificate error
// carries an English message and an integer error code; a code given when
// the error is raised is also shown at the end of the message.

#include <string>

#include "runtime/exception.h"

namespace kwz {

class EElError : public Exception {
 public:
  // An error without a code: the code is 0 and the message stays as given.
  explicit EElError(std::string message) : Exception(std::move(message)) {}

  // An error with a code: the message ends with " (error code is <code>)".
  EElError(const std::string& message, int errorCode)
      : Exception(message + " (error code is " + std::to_string(errorCode) + ")"),
        errorCode_(errorCode) {}

  int ErrorCode() const noexcept { return errorCode_; }
  const char* ClassName() const noexcept override { return "EElError"; }

 private:
  int errorCode_ = 0;
};

}  // namespace kwz
