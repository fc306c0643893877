#pragma once
// Errors of the DER reader. Both classes carry error code 0; the loading
// operations catch them and report plain failure.

#include <string>

#include "certs/el_error.h"

namespace kwz::asn1 {

// Messages, exactly as callers and users see them.
inline constexpr const char* kMsgDepthExceeded = "Maximal ASN.1 tag depth exceeded";
inline constexpr const char* kMsgTagSizeTooLarge = "Tag size too large";
inline constexpr const char* kMsgInvalidSequence = "Invalid ASN1 sequence";
inline constexpr const char* kMsgInvalidEndOfContents = "Invalid ASN1 Sequence";
inline constexpr const char* kMsgBlockSizeTooLarge = "Block size too large";
inline constexpr const char* kMsgInvalidSize = "Invalid size";
inline constexpr const char* kMsgInvalidStreamData = "Invalid stream data";
inline constexpr const char* kMsgUnexpectedStreamEnd = "Unexpected stream end";

// Malformed structure: nesting, tags, length forms, children past their parent.
class EElASN1Error : public EElError {
 public:
  using EElError::EElError;
  const char* ClassName() const noexcept override { return "EElASN1Error"; }
};

// Input that ends too early, or a content length the input cannot hold.
class EElASN1ReadError : public EElError {
 public:
  using EElError::EElError;
  const char* ClassName() const noexcept override { return "EElASN1ReadError"; }
};

}  // namespace kwz::asn1
