/*
 * Implements the in-memory and file streams, which both turn an offset and an origin into a
 * position through Resolve. FileStream works through a C FILE with 64-bit seek and tell. It
 * records whether its last transfer was a read or a write, so that Switch can add the seek the C
 * library requires when the direction changes. Seek and Size do their own seeking and clear that
 * record.
 */
#include "runtime/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "runtime/utf.h"
#endif

namespace kwz {
namespace {

std::int64_t Resolve(std::int64_t offset, SeekOrigin origin, std::int64_t position,
                     std::int64_t size) {
  std::int64_t base = 0;
  switch (origin) {
    case SeekOrigin::Begin: base = 0; break;
    case SeekOrigin::Current: base = position; break;
    case SeekOrigin::End: base = size; break;
  }
  // Comparing base with -offset rejects a result below zero without forming the negative sum: with
  // size 3, Seek(-3, End) gives 0 and Seek(-5, End) throws.
  if (offset < 0 && base < -offset) throw EStreamError("Seek before the start of the stream");
  return base + offset;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  const std::u16string widePath = Utf8ToUtf16(path);
  const std::u16string wideMode = Utf8ToUtf16(mode);
  return _wfopen(reinterpret_cast<const wchar_t*>(widePath.c_str()),
                 reinterpret_cast<const wchar_t*>(wideMode.c_str()));
#else
  return std::fopen(path.c_str(), mode);
#endif
}

int SeekFile(std::FILE* f, std::int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, static_cast<off_t>(offset), whence);
#endif
}

std::int64_t TellFile(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return static_cast<std::int64_t>(ftello(f));
#endif
}

}  // namespace

std::int64_t MemoryStream::Read(void* buffer, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(data_.size());
  if (count <= 0 || position_ >= size) return 0;
  // With 10 octets and the position at 8, a request for 5 copies 2 and leaves the position at 10,
  // where the next read returns 0.
  const std::int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t MemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t end = position_ + count;
  // Seek may leave the position past the end. With 4 octets, position 6 and 2 to write, the vector
  // grows to 8, and resize fills the gap at 4 and 5 with zeros.
  if (end > static_cast<std::int64_t>(data_.size())) data_.resize(static_cast<std::size_t>(end));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
  position_ = Resolve(offset, origin, position_, Size());
  return position_;
}

FileStream::FileStream(const std::string& path, Mode mode) {
  const char* modeText = mode == Mode::Read ? "rb" : mode == Mode::Create ? "w+b" : "r+b";
  file_.reset(OpenFile(path, modeText));
  if (!file_) {
    throw EStreamError("Cannot open file \"" + path + "\": " + std::strerror(errno));
  }
}

void FileStream::Switch(LastOp next) {
  // The first transfer after opening or after a seek needs no extra seek, so None is left out of
  // the check.
  if (last_ != LastOp::None && last_ != next) SeekFile(file_.get(), 0, SEEK_CUR);
  last_ = next;
}

std::int64_t FileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  Switch(LastOp::Read);
  return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_.get()));
}

std::int64_t FileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  Switch(LastOp::Write);
  return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_.get()));
}

std::int64_t FileStream::Seek(std::int64_t offset, SeekOrigin origin) {
  const std::int64_t position = TellFile(file_.get());
  const std::int64_t target = Resolve(offset, origin, position,
                                      origin == SeekOrigin::End ? Size() : 0);
  // Position() arrives here with a zero offset from Current, so no seek happens and the read or
  // write record is kept.
  if (target != position) {
    if (SeekFile(file_.get(), target, SEEK_SET) != 0) throw EStreamError("Cannot seek in the file");
    last_ = LastOp::None;
  }
  return target;
}

std::int64_t FileStream::Size() {
  std::FILE* f = file_.get();
  const std::int64_t position = TellFile(f);
  SeekFile(f, 0, SEEK_END);
  const std::int64_t size = TellFile(f);
  SeekFile(f, position, SEEK_SET);
  last_ = LastOp::None;
  return size;
}

}  // namespace kwz
