#pragma once
// Paths at the Win32 boundary, whatever their length. Every function works
// on UTF-16 and never cuts a path to a fixed-size buffer.

#include <windows.h>

#include <string>
#include <string_view>

namespace kwz {

// The full path of `module` (nullptr: the running program), however long.
// Empty when the system cannot tell.
std::wstring ModuleFileNameW(HMODULE module = nullptr);

// The folder part of `path`: everything before its last backslash or slash,
// so without a trailing delimiter. Empty when there is none.
std::wstring FolderOf(std::wstring_view path);

// The absolute form of `path` as the system resolves it (current folder and
// drive, "." and ".." steps, slashes as backslashes). `path` itself when the
// system cannot resolve it.
std::wstring FullPathOf(std::wstring_view path);

// The form of `path` that the Win32 file functions accept at any length:
// a path whose absolute form is too long for the classic limits gets the
// extended-length prefix ("\\?\C:\..." or "\\?\UNC\server\share\...");
// shorter paths, already prefixed paths and device paths come back as they
// are, so short paths keep their usual meaning.
std::wstring LongPathForm(std::wstring_view path);

// True when `path` names an existing file, at any length; a folder is not
// one.
bool IsExistingFile(std::wstring_view path);

// The form of `path` without the extended-length prefix: "\\?\C:\..."
// becomes "C:\...", "\\?\UNC\server\share\..." becomes "\\server\share\...".
// Every other path (device paths, volume names) comes back as it is. For
// text meant for people, and for the places that take only plain names.
std::wstring PlainPathForm(std::wstring_view path);

// True when the last name of `path` is one the system takes for a device
// whatever the folder: CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$,
// CONOUT$, with any extension and trailing spaces ("aux.txt", "NUL ").
bool IsReservedDeviceName(std::wstring_view path);

// The library search every program of Kwz uses, set once at its start:
// libraries named without a folder come from the system's folders and the
// program's own, never from the current folder or the PATH. The tax
// agency's library is loaded by its full path.
void RestrictLibrarySearch();

}  // namespace kwz
