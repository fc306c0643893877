#pragma once
// Whether two names designate one file, whatever their spelling: "\\?\C:\a",
// "\\.\C:\a", "c:\A", ".\a", "x\..\a", a folder reached through a junction
// or a link. Decided by the file system's own identity of what exists (the
// volume and the file's identity), never by comparing the text of paths.

#include <windows.h>

#include <array>
#include <compare>
#include <map>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kwz {

// A file's or folder's identity: its volume's serial number and its
// identity on that volume.
struct FileIdentity {
  uint64_t volume = 0;
  std::array<uint8_t, 16> id{};
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the open `file`; nullopt when the system cannot tell (a
// console, a device).
std::optional<FileIdentity> IdentityOf(HANDLE file);

// The identity of the file or folder `path` names, following links; nullopt
// when it names nothing, or something without an identity.
std::optional<FileIdentity> IdentityOfPath(std::wstring_view path);

// Where a name leads: the file it names, when that exists, and the place
// the name takes in its folder (the folder's identity and the last name in
// upper case), which does not change when the file is created or replaced.
// When the folder cannot be opened, the place is the full path's text in
// upper case.
struct FilePlace {
  std::optional<FileIdentity> file;
  std::pair<FileIdentity, std::wstring> place;
};

// Looks up where names of any form and length lead, most of them in a few
// folders: each folder is opened once (the folders' identities are kept, up
// to kMaxFolders of them), and the file itself only when asked (a look-up
// of a name that does not exist costs a scan of its whole folder under
// Wine).
class FilePlaceFinder {
 public:
  static constexpr size_t kMaxFolders = 1024;
  // `withFile`: also the identity of the file, when it exists.
  FilePlace Find(std::wstring_view path, bool withFile);

 private:
  std::map<std::wstring, std::optional<FileIdentity>> folders_;
};

// True when `a` and `b` designate one file: the same existing file, or the
// same name in the same folder.
bool SameFile(const FilePlace& a, const FilePlace& b);

// The files a batch has met, by identity and by place.
class FilePlaceSet {
 public:
  void Insert(const FilePlace& place);
  // True when `place` designates one of the files inserted.
  bool Contains(const FilePlace& place) const;

 private:
  std::set<FileIdentity> files_;
  std::set<std::pair<FileIdentity, std::wstring>> places_;
};

}  // namespace kwz
