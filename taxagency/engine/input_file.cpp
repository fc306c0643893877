/*
 * Checks and opens an operation's source file through its long-path form, reports its size, and
 * reads it in pieces of at most kIoChunk. File identities let a destination that is the source
 * under another spelling be refused.
 */
#include "taxagency/engine/input_file.h"

#include <algorithm>

#include "runtime/win_paths.h"
#include "taxagency/engine/system_error_text.h"
#include "taxagency/format/status.h"

namespace kwz::taxagency {

void CheckSourcePath(const std::wstring& path) {
  if (path.empty()) throw EngineError(Status::kSourceMissingName);
  const DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw EngineError(Status::kSourceNotFound, L"\"" + path + L"\"");
  }
}

// Other processes may read the file while it is open, but not write to it.
InputFile::InputFile(const std::wstring& path, const std::function<void()>& beforeFailing)
    : file_(CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {
  LARGE_INTEGER size{};
  if (!file_ || !GetFileSizeEx(file_.get(), &size)) {
    // The error is taken before `beforeFailing` runs, because that callback may change the
    // thread's last error.
    const DWORD error = GetLastError();
    if (beforeFailing) beforeFailing();
    throw EngineError(Status::kSourceUnreadable, L"\"" + path + L"\": " + SystemErrorText(error));
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
}

void InputFile::CheckNotDestination(const std::wstring& destination) const {
  const std::optional<FileIdentity> target = IdentityOfPath(destination);
  // A destination that does not exist yet gives no identity and passes. So does a source whose
  // identity cannot be told.
  if (target && target == identity()) {
    throw EngineError(Status::kDestinationUnwritable, L"\"" + destination + L"\": es el propio fichero de origen");
  }
}

size_t InputFile::Read(uint8_t* buffer, size_t max) {
  DWORD got = 0;
  // Clamping to kIoChunk keeps the request within a DWORD. A read may return fewer octets than
  // asked, and at the end ReadFile succeeds with 0.
  const DWORD want = static_cast<DWORD>(std::min<size_t>(max, kIoChunk));
  if (!ReadFile(file_.get(), buffer, want, &got, nullptr)) {
    throw EngineError(Status::kSourceUnreadable, SystemErrorText(GetLastError()));
  }
  return got;
}

}  // namespace kwz::taxagency
