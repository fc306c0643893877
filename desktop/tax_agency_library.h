#pragma once
// The tax agency's library, "aeatfact.dll", beside the program: written out
// from the program's own "aeatfact" resource, and registered or
// unregistered through the library's own self-registration entry points.

#include <windows.h>

#include <string>

namespace kwz::desktop {

// The library file in the program's folder: the folder, a backslash,
// "aeatfact.dll".
std::wstring TaxAgencyLibraryPath(const std::wstring& programFolder);

// Writes the library file at libraryPath, byte for byte, from the RCDATA
// resource "aeatfact" of resourceModule, unless a file of that name is
// there already (whatever it holds). Raises kwz::Exception "Resource
// aeatfact not found" when the module has no such resource, and "Cannot
// create file" or "Cannot write file" with the file's name in double quotes
// and the system's text when the file cannot be made. The library is
// written under a temporary name beside it and renamed into place once
// whole: a deployment cut short never leaves a partial "aeatfact.dll" that
// the next one would take for the library.
// With `replaceExisting`, an existing file is replaced too (in one rename,
// once the new one is whole).
void DeployTaxAgencyLibrary(const std::wstring& libraryPath, HMODULE resourceModule, bool replaceExisting = false);

// What the program's folder holds at libraryPath, compared with the
// "aeatfact" resource of resourceModule: nothing, the same bytes, or other
// bytes (an older or damaged library). A file that cannot be read, or a
// module without the resource, counts as the same: nothing to replace it
// with, or nothing known to be wrong.
enum class LibraryOnDisk { kMissing, kSame, kDifferent };
LibraryOnDisk CompareTaxAgencyLibrary(const std::wstring& libraryPath, HMODULE resourceModule);

// The self-registration entry points, by the index the buttons use.
enum class LibraryEntry { kUnregister = 0, kRegister = 1 };

// Loads the library from libraryPath, a full path, and nowhere else (never
// through the search order, where a planted file of the same name could be
// found first), calls the entry point and unloads the library. True when the
// entry point was there and returned 0.
bool CallLibraryEntry(const std::wstring& libraryPath, LibraryEntry entry);

}  // namespace kwz::desktop
