/*
 * Reads and writes a file's Zone.Identifier named stream. ReadZoneMark first asks the volume
 * whether it keeps named streams, then ReadMarkStream reads at most kMaxZoneMarkBytes. A mark that
 * opens but fails to read, or runs longer, becomes the fixed Internet-zone mark, so a marked file
 * is not reported as unmarked.
 */
#include "taxagency/engine/zone_mark.h"

#include <string_view>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"

namespace kwz::taxagency {
namespace {

constexpr std::string_view kInternetZoneMark = "[ZoneTransfer]\r\nZoneId=3\r\n";

// Attribute access only, with backup semantics so that a directory opens too. False when the path
// cannot be opened or the volume lacks FILE_NAMED_STREAMS.
bool VolumeKeepsNamedStreams(const std::wstring& path) {
  ScopedFile file(CreateFileW(LongPathForm(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  DWORD flags = 0;
  return file && GetVolumeInformationByHandleW(file.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
         (flags & FILE_NAMED_STREAMS);
}

}  // namespace

std::wstring ZoneMarkStreamOf(const std::wstring& path) { return LongPathForm(path) + L":Zone.Identifier"; }

std::optional<Bytes> ReadZoneMark(const std::wstring& path) {
  // Where a volume keeps no streams, "file:Zone.Identifier" may be the name
  // of an ordinary file, which proves nothing.
  if (!VolumeKeepsNamedStreams(path)) return std::nullopt;
  return ReadMarkStream(ZoneMarkStreamOf(path));
}

std::optional<Bytes> ReadMarkStream(const std::wstring& streamPath) {
  ScopedFile stream(CreateFileW(streamPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!stream) return std::nullopt;
  // One byte over the limit, so that a mark of exactly 65536 bytes fits, and a full buffer of
  // 65537 shows that the mark is longer.
  Bytes mark(kMaxZoneMarkBytes + 1);
  size_t got = 0;
  // ReadFile may return fewer bytes than asked, so reading goes on until the buffer is full or a
  // read returns 0 at the end.
  for (DWORD read = 0; got < mark.size(); got += read) {
    if (!ReadFile(stream.get(), mark.data() + got, static_cast<DWORD>(mark.size() - got), &read, nullptr)) {
      return Bytes(kInternetZoneMark.begin(), kInternetZoneMark.end());  // marked, unreadable: the strict reading
    }
    if (read == 0) break;
  }
  if (got > kMaxZoneMarkBytes) return Bytes(kInternetZoneMark.begin(), kInternetZoneMark.end());
  mark.resize(got);
  return mark;
}

bool WriteMarkStream(const std::wstring& streamPath, const Bytes& mark) {
  // CREATE_ALWAYS truncates an existing stream; share mode 0 keeps others out while it is written.
  ScopedFile stream(CreateFileW(streamPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!stream) return false;
  DWORD written = 0;
  return WriteFile(stream.get(), mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr) &&
         written == mark.size();
}

}  // namespace kwz::taxagency
