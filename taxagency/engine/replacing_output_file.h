#pragma once
// The output of an operation, written to a temporary file beside the
// destination that replaces the destination only when the operation
// succeeds: an existing destination survives any failure.
//
// The temporary file is hidden, shared with nobody, and marked for deletion
// from the start, so the system removes it if the process dies before the
// commit. Where the file system cannot mark it, the next run removes the
// temporary files of ours that nobody holds open.

#include <windows.h>

#include <set>
#include <span>
#include <string>

#include "runtime/scoped_win.h"

namespace kwz::taxagency {

// Throws EngineError: kDestinationMissingName for an empty name,
// kDestinationUnwritable when it names a folder or a read-only file.
void CheckDestinationPath(const std::wstring& path);

// True for the names of the temporary files this component makes
// ("~kwz" and 16 hexadecimal digits, ".tmp") and made in the past ("kwz"
// and up to 4 hexadecimal digits, ".tmp"), whatever the case.
bool IsTemporaryFileName(std::wstring_view name);

class ReplacingOutputFile {
 public:
  // Creates the temporary file in the destination's folder, after removing
  // stale ones left there by earlier runs unless the folder is among
  // `clearedFolders` (to which it is then added). Paths of any length are
  // accepted. Throws EngineError(kDestinationUnwritable).
  explicit ReplacingOutputFile(const std::wstring& destination, std::set<std::wstring>* clearedFolders = nullptr);
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;
  // Deletes the temporary file unless Commit succeeded.
  ~ReplacingOutputFile();

  // Throws kDestinationUnwritable (a full disk, say).
  void Write(std::span<const uint8_t> data);
  void Write(std::span<const char> text) {
    Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Flushes the temporary file to disk, which takes a while for a large
  // file, so that a caller can still look for a cancel before Commit.
  // Throws kDestinationUnwritable.
  void Flush();
  // Flushes the temporary file to disk, closes it and puts it in the
  // destination's place. Throws kDestinationUnwritable; the destination is
  // then untouched.
  void Commit();

 private:
  void Fail();

  std::wstring destination_;  // as given, for messages
  std::wstring target_;       // its extended-length form where needed
  std::wstring ntTarget_;     // its native form, for renaming through the handle
  std::wstring temporary_;    // likewise
  ScopedFile file_;
  bool deleteOnClose_ = false;
  bool flushed_ = false;  // on disk, nothing written since
  bool committed_ = false;
};

}  // namespace kwz::taxagency
