/*
 * Implements two ByteSource readers: MemorySource copies from its span and shrinks it,
 * ObservedSource forwards each read and reports the running total.
 */
#include "taxagency/format/byte_source.h"

#include <algorithm>
#include <cstring>

namespace kwz::taxagency {

size_t MemorySource::Read(uint8_t* buffer, size_t max) {
  const size_t take = std::min(max, bytes_.size());
  if (take > 0) std::memcpy(buffer, bytes_.data(), take);
  bytes_ = bytes_.subspan(take);
  return take;
}

size_t ObservedSource::Read(uint8_t* buffer, size_t max) {
  const size_t got = inner_.Read(buffer, max);
  done_ += got;
  if (observer_) observer_(done_, total_);
  return got;
}

}  // namespace kwz::taxagency
