#include "runtime/file_identity.h"

#include <cstring>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"

namespace kwz {
namespace {

// FILE_ID_INFO and its class (from Windows 8 on; the program also runs
// on Windows 7, whose system answers the call with an error).
struct FileIdInformation {
  ULONGLONG VolumeSerialNumber;
  uint8_t FileId[16];
};
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);

std::wstring UpperCase(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(HANDLE file) {
  FileIdentity identity;
  FileIdInformation info{};
  if (GetFileInformationByHandleEx(file, kFileIdInfo, &info, sizeof info)) {
    identity.volume = info.VolumeSerialNumber;
    static_assert(sizeof info.FileId == sizeof identity.id);
    std::memcpy(identity.id.data(), info.FileId, sizeof info.FileId);
    return identity;
  }
  // File systems and systems without 128-bit identities.
  BY_HANDLE_FILE_INFORMATION basic{};
  if (!GetFileInformationByHandle(file, &basic)) return std::nullopt;
  identity.volume = basic.dwVolumeSerialNumber;
  const uint64_t index = (static_cast<uint64_t>(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow;
  std::memcpy(identity.id.data(), &index, sizeof index);
  return identity;
}

std::optional<FileIdentity> IdentityOfPath(std::wstring_view path) {
  if (path.empty()) return std::nullopt;
  // No access asked: opens whatever sharing others chose; folders as well.
  const ScopedFile file(CreateFileW(LongPathForm(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  return IdentityOf(file.get());
}

namespace {

// The folder part of the full path `full`, with a root's own slash ("C:\",
// "\\?\C:\"); empty when there is no name after it.
std::wstring FolderPart(const std::wstring& full, size_t slash) {
  if (slash == std::wstring::npos || slash + 1 >= full.size()) return {};
  std::wstring folder = full.substr(0, slash);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  if (folder.size() == 6 && folder[5] == L':' && (folder.starts_with(L"\\\\?\\") || folder.starts_with(L"\\\\.\\"))) {
    folder += L'\\';
  }
  return folder;
}

// Where `path` leads, with `folderIdentity` telling a folder's identity.
template <typename FolderIdentity>
FilePlace Place(std::wstring_view path, bool withFile, FolderIdentity folderIdentity) {
  FilePlace result;
  if (withFile) result.file = IdentityOfPath(path);
  const std::wstring full = FullPathOf(path);
  const size_t slash = full.find_last_of(L"\\/");
  const std::wstring folder = FolderPart(full, slash);
  if (!folder.empty()) {
    if (const std::optional<FileIdentity> identity = folderIdentity(folder)) {
      result.place = {*identity, UpperCase(full.substr(slash + 1))};
      return result;
    }
  }
  result.place = {FileIdentity{}, UpperCase(full)};
  return result;
}

}  // namespace

FilePlace FilePlaceFinder::Find(std::wstring_view path, bool withFile) {
  return Place(path, withFile, [&](const std::wstring& folder) {
    const std::wstring key = UpperCase(folder);
    const auto known = folders_.find(key);
    if (known != folders_.end()) return known->second;
    if (folders_.size() >= kMaxFolders) folders_.clear();
    return folders_.emplace(key, IdentityOfPath(folder)).first->second;
  });
}

bool SameFile(const FilePlace& a, const FilePlace& b) {
  if (a.file && b.file) return *a.file == *b.file;
  return a.place == b.place;
}

void FilePlaceSet::Insert(const FilePlace& place) {
  if (place.file) files_.insert(*place.file);
  places_.insert(place.place);
}

bool FilePlaceSet::Contains(const FilePlace& place) const {
  return (place.file && files_.contains(*place.file)) || places_.contains(place.place);
}

}  // namespace kwz
