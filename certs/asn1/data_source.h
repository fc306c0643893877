#pragma once
// TElASN1DataSource: the content octets of a primitive node, either held in
// memory or read on demand from a window of a stream (which it never owns).

#include <cstdint>
#include <memory>

#include "certs/asn1/bytes.h"
#include "runtime/stream.h"

namespace kwz::asn1 {

namespace detail {
class TreeBuilder;
void FreeArenaPrimitives(std::uint8_t* first, std::uint8_t* last) noexcept;
}

class TElASN1DataSource {
 public:
  enum class Kind { Memory, StreamWindow };

  TElASN1DataSource() = default;
  TElASN1DataSource(const TElASN1DataSource&) = delete;
  TElASN1DataSource& operator=(const TElASN1DataSource&) = delete;

  Kind GetKind() const noexcept { return WindowStream() == nullptr ? Kind::Memory : Kind::StreamWindow; }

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
  // In-memory octets, or the window's length.
  std::int64_t Size() const noexcept { return size_; }
  // The in-memory octets without a copy; empty for a stream window.
  ByteView MemoryView() const noexcept;

  // Takes over the other source's kind and content (in-memory octets are copied).
  void CopyFrom(const TElASN1DataSource& other);

  Stream* WindowStream() const noexcept { return held_ ? held_->stream : nullptr; }
  std::int64_t WindowOffset() const noexcept { return held_ ? held_->windowOffset : 0; }

 private:
  friend class detail::TreeBuilder;
  friend void detail::FreeArenaPrimitives(std::uint8_t* first, std::uint8_t* last) noexcept;

  // A loaded content points into the loading node's copy of the input and
  // needs no more than its place and size; octets of its own and a stream
  // window are kept apart, made when first needed.
  struct Held {
    Bytes owned;
    Stream* stream = nullptr;  // a window's stream; null for in-memory content
    std::int64_t windowOffset = 0;
  };
  Held& GetHeld();
  bool HoldsMemory() const noexcept { return held_ != nullptr; }

  // The in-memory content of a node that a load has just made: octets that
  // live elsewhere, in the private copy of the input that the loading node
  // keeps, which outlives every node it loaded.
  void SetLoadedOctets(const std::uint8_t* octets, std::int64_t length) noexcept {
    octets_ = octets;
    size_ = length;
  }

  const std::uint8_t* octets_ = nullptr;  // in-memory content: loaded octets or Held::owned
  std::int64_t size_ = 0;                 // of the in-memory content, or of the window
  std::unique_ptr<Held> held_;
};

}  // namespace kwz::asn1
