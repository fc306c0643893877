#pragma once
// The output of an operation, written to a temporary file beside the
// destination that replaces the destination only when the operation
// succeeds: an existing destination survives any failure.

#include <windows.h>

#include <span>
#include <string>

#include "runtime/scoped_win.h"

namespace kwz::taxagency {

// Throws EngineError: kDestinationMissingName for an empty name,
// kDestinationUnwritable when it names a folder or a read-only file.
void CheckDestinationPath(const std::wstring& path);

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
