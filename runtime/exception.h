#pragma once
// Base exceptions of the runtime: every error the program raises carries a
// message text and the name of its class (shown by tools and error boxes).

#include <exception>
#include <string>
#include <utility>

namespace kwz {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

// Conversion failures: invalid dates and times, impossible assignments.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EConvertError"; }
};

// Index outside a list's range.
class EListError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EListError"; }
};

}  // namespace kwz
