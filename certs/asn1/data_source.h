#pragma once
// TElASN1DataSource: the content octets of a primitive node, either held in
// memory or read on demand from a window of a stream (which it never owns).

#include <cstdint>

#include "certs/asn1/bytes.h"
#include "runtime/stream.h"

namespace kwz::asn1 {

namespace detail {
class TreeBuilder;
}

class TElASN1DataSource {
 public:
  enum class Kind { Memory, StreamWindow };

  TElASN1DataSource() = default;
  TElASN1DataSource(const TElASN1DataSource&) = delete;
  TElASN1DataSource& operator=(const TElASN1DataSource&) = delete;

  Kind GetKind() const noexcept { return kind_; }

  // In-memory content: a private copy of the octets, or the octets taken over.
  void SetOctets(ByteView octets);
  void SetOctets(const void* buffer, std::int64_t length);
  void SetOctets(Bytes&& octets);
  // A window of a stream; length 0 means up to the stream's current end.
  void SetStreamWindow(Stream& stream, std::int64_t offset, std::int64_t length);

  // All content octets. A window is read from the stream and is as long as
  // what the stream delivered.
  Bytes ReadAll() const;
  // Copies at most count octets from position on; returns the number copied.
  std::int64_t ReadSlice(void* destination, std::int64_t count, std::int64_t position) const;
  std::int64_t Size() const noexcept { return kind_ == Kind::Memory ? size_ : windowLength_; }
  // The in-memory octets without a copy; empty for a stream window.
  ByteView MemoryView() const noexcept;

  // Takes over the other source's kind and content (in-memory octets are copied).
  void CopyFrom(const TElASN1DataSource& other);

  Stream* WindowStream() const noexcept { return stream_; }
  std::int64_t WindowOffset() const noexcept { return windowOffset_; }

 private:
  friend class detail::TreeBuilder;
  // In-memory content that lives elsewhere: in the private copy of the input
  // that the loading node keeps, which outlives every node it loaded.
  void SetLoadedOctets(const std::uint8_t* octets, std::int64_t length) noexcept {
    kind_ = Kind::Memory;
    octets_ = octets;
    size_ = length;
    stream_ = nullptr;
    windowOffset_ = 0;
    windowLength_ = 0;
  }

  Kind kind_ = Kind::Memory;
  const std::uint8_t* octets_ = nullptr;  // in-memory content: owned_ or loaded octets
  std::int64_t size_ = 0;
  Bytes owned_;
  Stream* stream_ = nullptr;
  std::int64_t windowOffset_ = 0;
  std::int64_t windowLength_ = 0;
};

}  // namespace kwz::asn1
