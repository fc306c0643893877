/*
 * Holds a primitive node's content either as in-memory octets (owned in a lazily made Held, or
 * pointing at loaded octets) or as a stream window read on demand. Each setter goes through
 * GetHeld and clears the other kind's fields, so WindowStream alone decides the kind; ReadSlice
 * serves both kinds, and ReadAll builds on it.
 */
#include "certs/asn1/data_source.h"

#include <algorithm>
#include <cstring>

namespace kwz::asn1 {

void TElASN1DataSource::SetOctets(ByteView octets) { SetOctets(Bytes(octets.begin(), octets.end())); }

void TElASN1DataSource::SetOctets(const void* buffer, std::int64_t length) {
  const auto* octets = static_cast<const std::uint8_t*>(buffer);
  // A zero or negative length gives empty content, and buffer is then not read.
  SetOctets(length > 0 ? Bytes(octets, octets + length) : Bytes());
}

TElASN1DataSource::Held& TElASN1DataSource::GetHeld() {
  if (!held_) held_ = std::make_unique<Held>();
  return *held_;
}

void TElASN1DataSource::SetOctets(Bytes&& octets) {
  Held& held = GetHeld();
  held.owned = std::move(octets);
  held.stream = nullptr;
  held.windowOffset = 0;
  octets_ = held.owned.data();
  size_ = static_cast<std::int64_t>(held.owned.size());
}

void TElASN1DataSource::SetStreamWindow(Stream& stream, std::int64_t offset, std::int64_t length) {
  Held& held = GetHeld();
  held.owned = Bytes();
  held.stream = &stream;
  held.windowOffset = offset;
  octets_ = nullptr;
  // Length 0 takes the rest of the stream from offset, never below zero: a 100-octet stream with
  // offset 30 gives 70.
  size_ = length != 0 ? length : std::max<std::int64_t>(stream.Size() - offset, 0);
}

ByteView TElASN1DataSource::MemoryView() const noexcept {
  if (WindowStream() != nullptr || size_ == 0) return {};
  return {octets_, static_cast<std::size_t>(size_)};
}

Bytes TElASN1DataSource::ReadAll() const {
  Bytes result(static_cast<std::size_t>(Size()));
  // Shrinks to what ReadSlice delivered, which for a window can be less than Size when the stream
  // ends early.
  result.resize(static_cast<std::size_t>(ReadSlice(result.data(), Size(), 0)));
  return result;
}

std::int64_t TElASN1DataSource::ReadSlice(void* destination, std::int64_t count,
                                          std::int64_t position) const {
  if (count <= 0 || position < 0 || position >= Size()) return 0;
  const std::int64_t n = std::min(count, Size() - position);
  Stream* stream = WindowStream();
  if (stream == nullptr) {
    std::memcpy(destination, octets_ + position, static_cast<std::size_t>(n));
    return n;
  }
  // The position is set on every call, so a read does not depend on where earlier reads left the
  // stream.
  stream->Seek(held_->windowOffset + position, SeekOrigin::Begin);
  auto* out = static_cast<std::uint8_t*>(destination);
  std::int64_t done = 0;
  while (done < n) {
    const std::int64_t got = stream->Read(out + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

void TElASN1DataSource::CopyFrom(const TElASN1DataSource& other) {
  if (&other == this) return;
  if (Stream* stream = other.WindowStream()) {
    SetStreamWindow(*stream, other.WindowOffset(), other.size_);
  } else {
    // In-memory content, loaded or owned, is copied into this source's own Held octets.
    SetOctets(other.MemoryView());
  }
}

}  // namespace kwz::asn1
