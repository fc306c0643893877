#pragma once
// The mark Windows puts on a file that came from elsewhere (the
// "Zone.Identifier" stream a browser or a mail program writes: "this came
// from the Internet"). A document extracted from a signed file carries its
// mark on, so that the user's security policy for downloaded files (Office's
// protected view, the macro block, the warning before running) applies to
// it as it did to the signed file.

#include <windows.h>

#include <optional>
#include <string>

#include "taxagency/format/der.h"

namespace kwz::taxagency {

// The longest mark copied as it is; a longer one is replaced by the plain
// mark of the Internet zone (a mark is a few lines of text).
inline constexpr size_t kMaxZoneMarkBytes = 64 << 10;

// The mark of `path`, or nothing when the file has none or its volume
// keeps no named streams.
std::optional<Bytes> ReadZoneMark(const std::wstring& path);

// The contents of the named stream `path` (in the form "file:stream"), at
// most kMaxZoneMarkBytes; a longer one is the Internet zone's mark. Nothing
// when it cannot be opened.
std::optional<Bytes> ReadMarkStream(const std::wstring& streamPath);

// Writes `mark` as the named stream `streamPath`, whole or not at all.
bool WriteMarkStream(const std::wstring& streamPath, const Bytes& mark);

// "file:Zone.Identifier" for `path`.
std::wstring ZoneMarkStreamOf(const std::wstring& path);

}  // namespace kwz::taxagency
