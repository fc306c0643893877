#pragma once
// Seekable octet streams: an abstract interface, a growable in-memory stream
// and a stream over a file. Positions and sizes are 64-bit.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/exception.h"

namespace kwz {

// A stream that cannot be opened, or a position before the start.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EStreamError"; }
};

enum class SeekOrigin { Begin, Current, End };

class Stream {
 public:
  virtual ~Stream() = default;

  // Copies up to count octets from the position into buffer and advances the
  // position; returns the number copied, 0 at the end of the stream.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes count octets at the position and advances it; returns the number
  // written, which is less than count only on a failure of the medium.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position and returns it. A position past the end is allowed
  // (reads there deliver nothing); one before the start raises EStreamError.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
};

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

  const std::vector<std::uint8_t>& Data() const noexcept { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

class FileStream : public Stream {
 public:
  enum class Mode {
    Read,    // an existing file, read only
    Create,  // a new or emptied file, read and write
    Update,  // an existing file, read and write
  };

  // Opens the file (a UTF-8 path); raises EStreamError with the system's
  // reason when it cannot be opened.
  FileStream(const std::string& path, Mode mode);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override;

 private:
  enum class LastOp { None, Read, Write };
  // The C library needs a seek between a read and a following write (and
  // back); this inserts one when the direction changes.
  void Switch(LastOp next);

  struct Closer {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  LastOp last_ = LastOp::None;
};

}  // namespace kwz
