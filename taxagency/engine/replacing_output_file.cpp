#include "taxagency/engine/replacing_output_file.h"

#include <algorithm>

#include "taxagency/engine/input_file.h"
#include "taxagency/engine/status.h"

namespace kwz::taxagency {
namespace {

std::wstring WithSystemError(const std::wstring& path) {
  return L"\"" + path + L"\": " + SystemErrorText(GetLastError());
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  full.resize(length);
  return full;
}

}  // namespace

void CheckDestinationPath(const std::wstring& path) {
  if (path.empty()) throw EngineError(Status::kDestinationMissingName);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    throw EngineError(Status::kDestinationUnwritable, L"\"" + path + L"\"");
  }
}

ReplacingOutputFile::ReplacingOutputFile(const std::wstring& destination) : destination_(FullPath(destination)) {
  const size_t slash = destination_.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : destination_.substr(0, slash + 1);
  wchar_t name[MAX_PATH];
  if (GetTempFileNameW(folder.c_str(), L"kwz", 0, name) == 0) {
    throw EngineError(Status::kDestinationUnwritable, WithSystemError(destination));
  }
  temporary_ = name;
  file_.reset(CreateFileW(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) {
    const std::wstring detail = WithSystemError(destination);
    DeleteFileW(name);
    throw EngineError(Status::kDestinationUnwritable, detail);
  }
}

ReplacingOutputFile::~ReplacingOutputFile() {
  if (committed_) return;
  file_.reset();
  DeleteFileW(temporary_.c_str());
}

void ReplacingOutputFile::Write(std::span<const uint8_t> data) {
  while (!data.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size(), kIoChunk));
    DWORD written = 0;
    if (!WriteFile(file_.get(), data.data(), want, &written, nullptr) || written == 0) {
      throw EngineError(Status::kDestinationUnwritable, WithSystemError(destination_));
    }
    data = data.subspan(written);
  }
}

void ReplacingOutputFile::Commit() {
  if (!CloseHandle(file_.release())) throw EngineError(Status::kDestinationUnwritable, WithSystemError(destination_));
  if (!MoveFileExW(temporary_.c_str(), destination_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw EngineError(Status::kDestinationUnwritable, WithSystemError(destination_));
  }
  committed_ = true;
}

}  // namespace kwz::taxagency
