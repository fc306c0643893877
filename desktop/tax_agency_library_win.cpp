#include "desktop/tax_agency_library.h"

#include <algorithm>
#include <cstdint>

#include "runtime/exception.h"
#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"
#include "signing/tax_agency_component.h"

namespace kwz::desktop {
namespace {

constexpr wchar_t kResourceName[] = L"aeatfact";
constexpr const char* kEntryNames[] = {"DllUnregisterServer", "DllRegisterServer"};
constexpr DWORD kWriteChunk = 1 << 20;

using EntryPoint = HRESULT(STDAPICALLTYPE*)();

// "<what>"<path>". <the system's text>", built by appending (chains of +
// trip a false -Wrestrict of GCC 12).
[[noreturn]] void RaiseFileError(const char* what, const std::wstring& path, DWORD error) {
  std::string message(what);
  message.append(1, '"').append(WideToUtf8(path)).append("\". ").append(SystemErrorText(error));
  throw Exception(message);
}

// The resource's bytes; they live as long as the module.
std::string_view LibraryResource(HMODULE module) {
  HRSRC found = FindResourceW(module, kResourceName, MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) throw Exception("Resource aeatfact not found");
  return {static_cast<const char*>(bytes), SizeofResource(module, found)};
}

// Writes all of bytes to file; the Windows error number of the first
// failure, or ERROR_SUCCESS.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), kWriteChunk));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::wstring TaxAgencyLibraryPath(const std::wstring& programFolder) {
  return programFolder + L"\\" + Utf8ToWide(signing::kLibraryFileName);
}

LibraryOnDisk CompareTaxAgencyLibrary(const std::wstring& libraryPath, HMODULE resourceModule) {
  if (!IsExistingFile(libraryPath)) return LibraryOnDisk::kMissing;
  std::string_view bytes;
  try {
    bytes = LibraryResource(resourceModule);
  } catch (const Exception&) {
    return LibraryOnDisk::kSame;
  }
  const ScopedFile file(CreateFileW(LongPathForm(libraryPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size)) return LibraryOnDisk::kSame;
  if (static_cast<uint64_t>(size.QuadPart) != bytes.size()) return LibraryOnDisk::kDifferent;
  std::string buffer(std::min<size_t>(bytes.size(), kWriteChunk), '\0');
  while (!bytes.empty()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), buffer.size()));
    if (!::ReadFile(file.get(), buffer.data(), want, &got, nullptr)) return LibraryOnDisk::kSame;
    if (got == 0 || std::string_view(buffer.data(), got) != bytes.substr(0, got)) return LibraryOnDisk::kDifferent;
    bytes.remove_prefix(got);
  }
  return LibraryOnDisk::kSame;
}

void DeployTaxAgencyLibrary(const std::wstring& libraryPath, HMODULE resourceModule, bool replaceExisting) {
  if (!replaceExisting && IsExistingFile(libraryPath)) return;
  const std::string_view bytes = LibraryResource(resourceModule);
  // Written whole under a name of its own, then renamed into place: a deploy
  // cut short (the program killed, the disk full) leaves no library that
  // the next one would take for a good one.
  const std::wstring target = LongPathForm(libraryPath);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    RaiseFileError("Cannot create file ", libraryPath, ERROR_ACCESS_DENIED);  // as creating it would fail
  }
  const std::wstring partial = LongPathForm(libraryPath + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp");
  ScopedFile file(CreateFileW(partial.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!file) RaiseFileError("Cannot create file ", libraryPath, GetLastError());
  DWORD error = WriteAll(file.get(), bytes);
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) error = GetLastError();
  file.reset();
  if (error != ERROR_SUCCESS) {
    DeleteFileW(partial.c_str());
    RaiseFileError("Cannot write file ", libraryPath, error);
  }
  // Unless asked to replace it, never over a file that has appeared
  // meanwhile: that one is kept.
  const DWORD replace = replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH | replace)) {
    error = GetLastError();
    DeleteFileW(partial.c_str());
    if (!replaceExisting && IsExistingFile(libraryPath)) return;
    RaiseFileError("Cannot create file ", libraryPath, error);
  }
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

bool CallLibraryEntry(const std::wstring& libraryPath, LibraryEntry entry) {
  // A full path is loaded from that place only; the flags add no folder to
  // the search for the library's own imports.
  ScopedLibrary library(LoadLibraryExW(libraryPath.c_str(), nullptr, 0));
  if (!library) return false;
  const auto call = reinterpret_cast<EntryPoint>(
      reinterpret_cast<void (*)()>(GetProcAddress(library.get(), kEntryNames[static_cast<int>(entry)])));
  return call && call() == 0;
}

}  // namespace kwz::desktop
