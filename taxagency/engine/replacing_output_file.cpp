#include "taxagency/engine/replacing_output_file.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwctype>
#include <vector>

#include "runtime/file_identity.h"
#include "runtime/win_paths.h"
#include "taxagency/engine/system_error_text.h"
#include "taxagency/format/byte_source.h"
#include "taxagency/format/status.h"
#include "taxagency/engine/zone_mark.h"

namespace kwz::taxagency {
namespace {

constexpr wchar_t kPrefix[] = L"~kwz";
constexpr wchar_t kSuffix[] = L".tmp";
constexpr int kNameAttempts = 16;
constexpr size_t kMaxNameLength = 255;  // UTF-16 units in one name, as NTFS keeps them

// `path` as a message shows it: a name of thousands of characters by its
// beginning and its end.
std::wstring Shown(const std::wstring& path) {
  constexpr size_t kHead = 80;
  constexpr size_t kTail = 60;
  if (path.size() <= kHead + kTail + 20) return path;
  return path.substr(0, kHead) + L"\u2026" + path.substr(path.size() - kTail);
}

[[noreturn]] void Unwritable(const std::wstring& path, DWORD error) {
  throw EngineError(Status::kDestinationUnwritable, L"\"" + Shown(path) + L"\": " + SystemErrorText(error));
}

bool HexDigits(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// A name nobody else is likely to pick at the same moment; uniqueness itself
// comes from creating the file only if it does not exist.
std::wstring TemporaryName(int attempt) {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const uint64_t value = (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                         (static_cast<uint64_t>(GetCurrentThreadId()) << 20) ^
                         static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ull);
  wchar_t digits[17];
  swprintf(digits, 17, L"%016llx", static_cast<unsigned long long>(value));
  return std::wstring(kPrefix) + digits + kSuffix;
}

bool SetDeleteOnClose(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// The mark a temporary file of ours carries from its creation: a named
// stream with this text. Without it, a file is nobody's to delete.
constexpr wchar_t kMarkStream[] = L":kwz-temporary";
constexpr char kMarkText[] = "Kwz: fichero temporal de una firma o verificacion en curso";
// A temporary file of ours untouched for this long belongs to a run that
// has ended (a run writes its file without long pauses).
constexpr uint64_t kStaleAge = 15ull * 60 * 10'000'000;  // in 100 ns units

// Whether the file system of the open `file` keeps named streams (some,
// and Wine's, take "name:stream" for another file's name).
bool KeepsNamedStreams(HANDLE file) {
  DWORD flags = 0;
  return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_NAMED_STREAMS);
}

// Marks the just-created `file` (named `path`) as ours; where the file
// system cannot, it carries no mark, and no later run will delete it.
bool MarkAsOurs(HANDLE file, const std::wstring& path) {
  if (!KeepsNamedStreams(file)) return false;
  const ScopedFile mark(CreateFileW((path + kMarkStream).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return mark && WriteFile(mark.get(), kMarkText, sizeof kMarkText - 1, &written, nullptr);
}

bool CarriesOurMark(const std::wstring& path) {
  const ScopedFile mark(CreateFileW((path + kMarkStream).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  if (!mark) return false;
  char text[sizeof kMarkText] = {};
  DWORD got = 0;
  return ReadFile(mark.get(), text, sizeof text, &got, nullptr) && got == sizeof kMarkText - 1 &&
         std::memcmp(text, kMarkText, got) == 0;
}

uint64_t Ticks(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Deletes the temporary files that earlier runs abandoned in `folder`: only
// those provably ours (our naming and our mark), untouched for kStaleAge,
// and held open by nobody (a running operation shares its file with
// nobody, and a file open anywhere cannot be opened unshared).
void RemoveStaleTemporaries(const std::wstring& folder) {
  const ScopedFile folderHandle(CreateFileW(LongPathForm(folder).c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folderHandle || !KeepsNamedStreams(folderHandle.get())) return;  // nothing can carry our mark
  FILETIME nowTime{};
  GetSystemTimeAsFileTime(&nowTime);
  const uint64_t now = Ticks(nowTime);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(LongPathForm(folder + L"\\~kwz*.tmp").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsTemporaryFileName(found.cFileName)) continue;
    if (now < Ticks(found.ftLastWriteTime) + kStaleAge) continue;
    const std::wstring path = LongPathForm(folder + L"\\" + found.cFileName);
    if (!CarriesOurMark(path)) continue;
    const ScopedFile stale(CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (stale) SetDeleteOnClose(stale.get(), true);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Clears the hidden attribute of an open file; false when that fails.
bool ShowFile(HANDLE file) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
  basic.FileAttributes &= ~FILE_ATTRIBUTE_HIDDEN;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;  // 0 would mean "unchanged"
  // Times of 0 are left as they are (writing them back costs a call).
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;
  basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// The native form of the full path `full`, which renaming through a handle
// takes: \??\C:\... or \??\UNC\server\share\...; empty for other forms
// (device paths), which are renamed through their name instead.
std::wstring NativePathOf(const std::wstring& full) {
  const auto startsWith = [&](std::wstring_view prefix) { return full.rfind(prefix, 0) == 0; };
  if (startsWith(L"\\\\?\\UNC\\")) return L"\\??\\" + full.substr(4);
  if (startsWith(L"\\\\?\\")) return full.size() >= 7 && full[5] == L':' ? L"\\??\\" + full.substr(4) : std::wstring();
  if (startsWith(L"\\\\.\\")) return {};
  if (startsWith(L"\\\\")) return L"\\??\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\??\\" + full;
  return {};
}

// Moves the open `file` onto `nativeTarget`, replacing it; false when that
// is refused (or the target has no native form). Through the handle, the
// temporary file is not looked up by its name again: fewer round trips to
// the system per file, which a batch of small files feels.
bool RenameOpenFile(HANDLE file, const std::wstring& nativeTarget, bool replace) {
  if (nativeTarget.empty()) return false;
  const size_t nameBytes = nativeTarget.size() * sizeof(wchar_t);
  std::vector<uint8_t> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, nativeTarget.data(), nameBytes);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

}  // namespace

bool IsTemporaryFileName(std::wstring_view name) {
  const std::wstring_view suffix(kSuffix);
  if (name.size() != 4 + 16 + suffix.size()) return false;
  return EqualNoCase(name.substr(0, 4), kPrefix) && HexDigits(name.substr(4, 16)) &&
         EqualNoCase(name.substr(4 + 16), suffix);
}

namespace {

[[noreturn]] void Refuse(const std::wstring& path, const wchar_t* why) {
  throw EngineError(Status::kDestinationUnwritable, L"\"" + Shown(path) + L"\": " + why);
}

// What the name alone tells: a device, or a last name longer than any file
// system keeps (which some systems report as a name not found).
void CheckDestinationName(const std::wstring& path) {
  if (IsReservedDeviceName(path)) Refuse(path, L"es un nombre reservado de Windows para un dispositivo, no un fichero");
  const size_t slash = path.find_last_of(L"\\/");
  const size_t nameLength = slash == std::wstring::npos ? path.size() : path.size() - slash - 1;
  if (nameLength > kMaxNameLength) Refuse(path, L"el nombre es demasiado largo (más de 255 caracteres)");
}

}  // namespace

void CheckDestinationPath(const std::wstring& path) {
  if (path.empty()) throw EngineError(Status::kDestinationMissingName);
  CheckDestinationName(path);
  const DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) Refuse(path, L"la carpeta no existe");
    if (error == ERROR_FILENAME_EXCED_RANGE) Refuse(path, L"el nombre es demasiado largo");
    if (error == ERROR_INVALID_NAME) Refuse(path, L"el nombre no es válido para un fichero");
    return;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) Refuse(path, L"es una carpeta, no un fichero");
  if (attributes & FILE_ATTRIBUTE_READONLY) Refuse(path, L"es de solo lectura");
}

ReplacingOutputFile::ReplacingOutputFile(const std::wstring& destination, std::set<std::wstring>* clearedFolders,
                                         bool knownAbsent)
    : destination_(destination), knownAbsent_(knownAbsent) {
  // Also for a name its folder's listing did not hold (no look-up made).
  CheckDestinationName(destination);
  const std::wstring full = FullPathOf(destination);
  target_ = LongPathForm(full);
  ntTarget_ = NativePathOf(full);
  std::wstring folder = FolderOf(full);
  if (folder.empty()) folder = L".";
  if (!clearedFolders || clearedFolders->insert(folder).second) RemoveStaleTemporaries(folder);
  for (int attempt = 0; attempt < kNameAttempts && !file_; ++attempt) {
    temporary_ = LongPathForm(folder + L"\\" + TemporaryName(attempt));
    file_.reset(CreateFileW(temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!file_ && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!file_) Unwritable(destination_, GetLastError());
  deleteOnClose_ = SetDeleteOnClose(file_.get(), true);
  if (!deleteOnClose_) {
    identity_ = IdentityOf(file_.get());
    // Left behind should the process die: a later run may then remove it.
    marked_ = MarkAsOurs(file_.get(), temporary_);
  }
}

ReplacingOutputFile::~ReplacingOutputFile() {
  if (committed_) return;
  if (file_) {
    // Still open (a commit that failed may have cleared the mark): deleted
    // through its handle.
    if (!deleteOnClose_) deleteOnClose_ = SetDeleteOnClose(file_.get(), true);
    const bool removedByClose = deleteOnClose_;
    file_.reset();
    if (removedByClose) return;
  }
  if (!identity_) return;
  // By its name, once closed: only while the name still leads to our file
  // (never to another's that has taken the name since).
  const ScopedFile again(CreateFileW(temporary_.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  if (again && IdentityOf(again.get()) == identity_) SetDeleteOnClose(again.get(), true);
}

void ReplacingOutputFile::Fail() {
  const DWORD error = GetLastError();
  Unwritable(destination_, error);
}

void ReplacingOutputFile::Write(std::span<const uint8_t> data) {
  while (!data.empty()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size(), kIoChunk));
    DWORD written = 0;
    if (!WriteFile(file_.get(), data.data(), want, &written, nullptr) || written == 0) Fail();
    data = data.subspan(written);
    flushed_ = false;
  }
}

void ReplacingOutputFile::Flush() {
  if (!flushed_ && !FlushFileBuffers(file_.get())) Fail();
  flushed_ = true;
}

void ReplacingOutputFile::Commit() {
  // On disk before it takes the destination's place, so that a power cut
  // cannot leave a destination with missing data (once is enough: a second
  // flush costs a journal commit per file, which a batch feels).
  Flush();
  if (deleteOnClose_ && !SetDeleteOnClose(file_.get(), false)) Fail();
  deleteOnClose_ = false;
  // The document takes the destination's place without our mark.
  if (marked_) DeleteFileW((temporary_ + kMarkStream).c_str());
  // The mark goes on before the name does (a file waiting for deletion
  // takes no new stream): the document is never in place without it.
  DWORD volumeFlags = 0;
  if (zoneMark_ &&
      GetVolumeInformationByHandleW(file_.get(), nullptr, 0, nullptr, nullptr, &volumeFlags, nullptr, 0) &&
      (volumeFlags & FILE_NAMED_STREAMS) && !WriteMarkStream(ZoneMarkStreamOf(temporary_), *zoneMark_)) {
    Fail();
  }
  // Visible from here on; through the handle, which saves looking the name
  // up twice more (slow in a large folder under Wine).
  const bool shown = ShowFile(file_.get());
  bool renamed = RenameOpenFile(file_.get(), ntTarget_, !knownAbsent_);
  if (!renamed && knownAbsent_) {
    // The name has been taken since its folder was listed (or renaming
    // through the handle is refused): the destination is checked now, as
    // it would have been before the work, and replaced.
    knownAbsent_ = false;
    CheckDestinationPath(destination_);
    if (!source_.empty() && IdentityOfPath(destination_) == IdentityOfPath(source_)) {
      Refuse(destination_, L"es el propio fichero de origen");
    }
    renamed = RenameOpenFile(file_.get(), ntTarget_, true);
  }
  if (renamed) {
    committed_ = true;
    file_.reset();  // flushed already: nothing is lost should closing fail
  } else {
    // Renaming through the name takes what renaming through the handle
    // refused (and gives the error people expect when neither can).
    identity_ = IdentityOf(file_.get());
    if (!CloseHandle(file_.release())) Fail();
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) Fail();
    committed_ = true;
  }
  if (shown) return;
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target_.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace kwz::taxagency
