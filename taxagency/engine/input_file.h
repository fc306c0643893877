#pragma once
// The input of an operation, read in large sequential pieces.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/file_identity.h"
#include "runtime/scoped_win.h"
#include "taxagency/format/byte_source.h"

namespace kwz::taxagency {

// Throws EngineError: kSourceMissingName for an empty name, kSourceNotFound
// when it names nothing or a folder. Paths of any length are accepted.
void CheckSourcePath(const std::wstring& path);

class InputFile : public ByteSource {
 public:
  // Throws EngineError(kSourceUnreadable) when the file cannot be opened,
  // after calling `beforeFailing` (when given), which may throw an error
  // that explains the failure better.
  explicit InputFile(const std::wstring& path, const std::function<void()>& beforeFailing = {});
  uint64_t size() const noexcept { return size_; }
  // Reads up to `max` bytes; 0 at the end. Throws kSourceUnreadable.
  size_t Read(uint8_t* buffer, size_t max) override;
  void Close() noexcept { file_.reset(); }
  // Throws EngineError(kDestinationUnwritable) when `destination` names
  // this file, under whatever spelling: writing it would destroy the input.
  // Call while the file is open.
  void CheckNotDestination(const std::wstring& destination) const;
  // The file's identity; nullopt once closed, or when the system cannot
  // tell.
  std::optional<FileIdentity> identity() const { return file_ ? IdentityOf(file_.get()) : std::nullopt; }

 private:
  ScopedFile file_;
  uint64_t size_ = 0;
};

}  // namespace kwz::taxagency
