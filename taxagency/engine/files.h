#pragma once
// The files of an operation: the input read in large sequential pieces, and
// the output written to a temporary file beside the destination that
// replaces the destination only when the operation succeeds.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "runtime/scoped_win.h"

namespace kwz::taxagency {

// Size of the pieces in which files are read and written.
constexpr size_t kIoChunk = 1 << 20;

// Throws EngineError: kSourceMissingName for an empty name, kSourceNotFound
// when it names nothing or a folder.
void CheckSourcePath(const std::wstring& path);
// Throws EngineError: kDestinationMissingName for an empty name,
// kDestinationUnwritable when it names a folder or a read-only file.
void CheckDestinationPath(const std::wstring& path);

class InputFile {
 public:
  // Throws EngineError(kSourceUnreadable) when the file cannot be opened.
  explicit InputFile(const std::wstring& path);
  uint64_t size() const noexcept { return size_; }
  // Reads up to `max` bytes; 0 at the end. Throws kSourceUnreadable.
  size_t Read(uint8_t* buffer, size_t max);
  void Close() noexcept { file_.reset(); }

 private:
  ScopedFile file_;
  uint64_t size_ = 0;
};

class ReplacingOutputFile {
 public:
  // Creates the temporary file in the destination's folder. Throws
  // EngineError(kDestinationUnwritable).
  explicit ReplacingOutputFile(const std::wstring& destination);
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;
  // Deletes the temporary file unless Commit succeeded.
  ~ReplacingOutputFile();

  // Throws kDestinationUnwritable (a full disk, say).
  void Write(std::span<const uint8_t> data);
  void Write(std::span<const char> text) {
    Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Closes the temporary file and puts it in the destination's place.
  // Throws kDestinationUnwritable; the destination is then untouched.
  void Commit();

 private:
  std::wstring destination_;
  std::wstring temporary_;
  ScopedFile file_;
  bool committed_ = false;
};

}  // namespace kwz::taxagency
