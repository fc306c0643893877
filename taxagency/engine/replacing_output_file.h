#pragma once
// The output of an operation, written to a temporary file beside the
// destination that replaces the destination only when the operation
// succeeds: an existing destination survives any failure.
//
// The temporary file is hidden, shared with nobody, and marked for deletion
// from the start, so the system removes it if the process dies before the
// commit. Where the file system cannot mark it for deletion, a later run
// removes it, and only it: a file of our naming that carries the mark (a
// named stream) written when it was created, that nobody holds open, and
// that nobody has written for a quarter of an hour. A file system without
// named streams carries no mark: such files are left alone.

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "runtime/destination_listing.h"
#include "runtime/file_identity.h"
#include "runtime/scoped_win.h"
#include "runtime/slim_sync.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

// Throws EngineError: kDestinationMissingName for an empty name,
// kDestinationUnwritable, with the reason in the detail, when it names a
// folder, a read-only file or a device (CON, NUL, COM1, "aux.txt"...), or
// when its folder does not exist.
void CheckDestinationPath(const std::wstring& path);


// True for the names of the temporary files this component makes: "~kwz",
// 16 hexadecimal digits and ".tmp", whatever the case. The name alone does
// not make a file ours to delete (see above).
bool IsTemporaryFileName(std::wstring_view name);

class ReplacingOutputFile {
 public:
  // Creates the temporary file in the destination's folder, after removing
  // stale ones left there by earlier runs unless the folder is among
  // `clearedFolders` (to which it is then added). Paths of any length are
  // accepted. Throws EngineError(kDestinationUnwritable).
  // With `knownAbsent` (the destination did not exist when its folder was
  // listed, and CheckDestinationPath was not called), Commit does not
  // replace a destination that has appeared meanwhile before checking it.
  explicit ReplacingOutputFile(const std::wstring& destination, std::set<std::wstring>* clearedFolders = nullptr,
                               bool knownAbsent = false);
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;
  // Deletes the temporary file unless Commit succeeded.
  ~ReplacingOutputFile();

  // The file the operation reads: should the destination, known absent,
  // turn out at Commit to exist, it is not replaced if it is this file.
  void KeepApartFrom(const std::wstring& source) { source_ = source; }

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
  // Gives the output the zone mark `mark` (see zone_mark.h) as it commits,
  // where its volume keeps named streams; nothing elsewhere.
  void CarryZoneMark(Bytes mark) { zoneMark_ = std::move(mark); }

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
  bool knownAbsent_ = false;
  std::optional<Bytes> zoneMark_;
  bool marked_ = false;  // carries our mark (when it could not be marked for deletion)
  // Of the temporary file, taken only when it may have to be deleted by its
  // name (it could not be marked for deletion, or it is closed to be
  // renamed by its name).
  std::optional<FileIdentity> identity_;
  std::wstring source_;
};

}  // namespace kwz::taxagency
