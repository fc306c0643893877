#pragma once
// A small PNG reader over zlib's inflate, for the program's own pictures.
// Reads every colour type and bit depth of non-interlaced PNG files.

#include <cstdint>
#include <span>

#include "runtime/exception.h"
#include "widgets/image.h"

namespace kwz::widgets {

class EInvalidPicture : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EInvalidPicture"; }
};

// Decodes a PNG file held in memory. Raises EInvalidPicture with a message
// naming the fault for anything malformed, truncated, interlaced or larger
// than kMaxPngPixels.
Image DecodePng(std::span<const uint8_t> file);

inline constexpr uint64_t kMaxPngPixels = 16u * 1024 * 1024;

}  // namespace kwz::widgets
