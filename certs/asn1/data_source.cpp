#include "certs/asn1/data_source.h"

#include <algorithm>
#include <cstring>

namespace kwz::asn1 {

void TElASN1DataSource::SetOctets(ByteView octets) {
  SetOctets(octets.data(), static_cast<std::int64_t>(octets.size()));
}

void TElASN1DataSource::SetOctets(const void* buffer, std::int64_t length) {
  std::shared_ptr<std::uint8_t[]> copy;
  if (length > 0) {
    copy = std::make_shared_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(length));
    std::memcpy(copy.get(), buffer, static_cast<std::size_t>(length));
  } else {
    length = 0;
  }
  SetSharedOctets(std::shared_ptr<const std::uint8_t>(copy, copy.get()), length);
}

void TElASN1DataSource::SetSharedOctets(std::shared_ptr<const std::uint8_t> octets,
                                        std::int64_t length) {
  kind_ = Kind::Memory;
  octets_ = std::move(octets);
  size_ = length;
  stream_ = nullptr;
  windowOffset_ = 0;
  windowLength_ = 0;
}

void TElASN1DataSource::SetStreamWindow(Stream& stream, std::int64_t offset, std::int64_t length) {
  kind_ = Kind::StreamWindow;
  octets_.reset();
  size_ = 0;
  stream_ = &stream;
  windowOffset_ = offset;
  windowLength_ = length != 0 ? length : std::max<std::int64_t>(stream.Size() - offset, 0);
}

ByteView TElASN1DataSource::MemoryView() const noexcept {
  if (kind_ != Kind::Memory || size_ == 0) return {};
  return {octets_.get(), static_cast<std::size_t>(size_)};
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
    std::memcpy(destination, octets_.get() + position, static_cast<std::size_t>(n));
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
  kind_ = other.kind_;
  octets_ = other.octets_;
  size_ = other.size_;
  stream_ = other.stream_;
  windowOffset_ = other.windowOffset_;
  windowLength_ = other.windowLength_;
}

}  // namespace kwz::asn1
