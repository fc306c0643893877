#include "certs/asn1/data_source.h"

#include <algorithm>
#include <cstring>

namespace kwz::asn1 {

void TElASN1DataSource::SetOctets(ByteView octets) { SetOctets(Bytes(octets.begin(), octets.end())); }

void TElASN1DataSource::SetOctets(const void* buffer, std::int64_t length) {
  const auto* octets = static_cast<const std::uint8_t*>(buffer);
  SetOctets(length > 0 ? Bytes(octets, octets + length) : Bytes());
}

void TElASN1DataSource::SetOctets(Bytes&& octets) {
  owned_ = std::move(octets);
  SetLoadedOctets(owned_.data(), static_cast<std::int64_t>(owned_.size()));
}

void TElASN1DataSource::SetStreamWindow(Stream& stream, std::int64_t offset, std::int64_t length) {
  kind_ = Kind::StreamWindow;
  octets_ = nullptr;
  size_ = 0;
  owned_ = Bytes();
  stream_ = &stream;
  windowOffset_ = offset;
  windowLength_ = length != 0 ? length : std::max<std::int64_t>(stream.Size() - offset, 0);
}

ByteView TElASN1DataSource::MemoryView() const noexcept {
  if (kind_ != Kind::Memory || size_ == 0) return {};
  return {octets_, static_cast<std::size_t>(size_)};
}

Bytes TElASN1DataSource::ReadAll() const {
  Bytes result(static_cast<std::size_t>(Size()));
  result.resize(static_cast<std::size_t>(ReadSlice(result.data(), Size(), 0)));
  return result;
}

std::int64_t TElASN1DataSource::ReadSlice(void* destination, std::int64_t count,
                                          std::int64_t position) const {
  if (count <= 0 || position < 0 || position >= Size()) return 0;
  const std::int64_t n = std::min(count, Size() - position);
  if (kind_ == Kind::Memory) {
    std::memcpy(destination, octets_ + position, static_cast<std::size_t>(n));
    return n;
  }
  stream_->Seek(windowOffset_ + position, SeekOrigin::Begin);
  auto* out = static_cast<std::uint8_t*>(destination);
  std::int64_t done = 0;
  while (done < n) {
    const std::int64_t got = stream_->Read(out + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

void TElASN1DataSource::CopyFrom(const TElASN1DataSource& other) {
  if (&other == this) return;
  if (other.kind_ == Kind::Memory) {
    SetOctets(other.MemoryView());
  } else {
    SetStreamWindow(*other.stream_, other.windowOffset_, other.windowLength_);
  }
}

}  // namespace kwz::asn1
