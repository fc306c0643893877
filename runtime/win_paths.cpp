/*
 * Prepares paths for Win32 calls: it resolves them to absolute form, adds or drops the
 * extended-length prefix, reads the module's own name and recognises device names. IsExistingFile
 * goes through LongPathForm, which goes through FullPathOf, so the check works for relative and
 * over-long paths alike.
 */
#include "runtime/win_paths.h"

namespace kwz {
namespace {

// Folders are limited to MAX_PATH - 12 characters without the prefix (room
// for an 8.3 file name), files to MAX_PATH - 1.
constexpr size_t kClassicLimit = MAX_PATH - 12;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::wstring ModuleFileNameW(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too small, the call truncates the name and returns the buffer's size, so
    // only a length below that size means the whole name fit.
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // Doubling from 260 reaches 33280 after seven rounds; a name that is still cut off there gives
    // an empty result.
    if (path.size() >= 0x8000) return {};  // longer than any path the system allows
    path.resize(path.size() * 2);         // cut off: ask again with room to spare
  }
}

std::wstring FolderOf(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash));
}

std::wstring FullPathOf(std::wstring_view path) {
  const std::wstring given(path);
  if (given.empty()) return given;
  // With no buffer, the call returns the size needed including the terminator. With a large enough
  // buffer, it returns the length without the terminator, which is why length < size is the test
  // for success.
  DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  for (int attempt = 0; size != 0 && attempt < 4; ++attempt) {
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    if (length == 0) break;
    if (length < size) {
      full.resize(length);
      return full;
    }
    size = length + 1;  // the current folder changed in between: ask again
  }
  return given;
}

std::wstring LongPathForm(std::wstring_view path) {
  if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return std::wstring(path);
  std::wstring full = FullPathOf(path);
  // The length test uses the absolute form, but a short path comes back as it was given, so a
  // relative path stays relative.
  if (full.size() < kClassicLimit) return std::wstring(path);
  // "\\server\share\x" becomes "\\?\UNC\server\share\x". The prefix is put on the resolved form
  // because it is used only with absolute paths.
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  return std::wstring(path);
}

bool IsExistingFile(std::wstring_view path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(LongPathForm(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring PlainPathForm(std::wstring_view path) {
  if (StartsWith(path, L"\\\\?\\UNC\\")) return L"\\\\" + std::wstring(path.substr(8));
  // After the four-character prefix, indexes 5 and 6 hold the drive's colon and backslash, so
  // "\\?\C:\x" becomes "C:\x". Volume names fail this test and keep their prefix.
  if (StartsWith(path, L"\\\\?\\") && path.size() >= 7 && path[5] == L':' && path[6] == L'\\') {
    return std::wstring(path.substr(4));
  }
  return std::wstring(path);
}

namespace {
bool SameLetters(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                      static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}
}  // namespace

bool IsReservedDeviceName(std::wstring_view path) {
  const size_t slash = path.find_last_of(L"\\/:");
  std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
  // The system takes "aux.txt" and "NUL  " for the device as well.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (SameLetters(name, device)) return true;
  }
  // The name must be exactly COM or LPT followed by one digit from 1 to 9: "COM1" matches, while
  // "COM0" and "COM10" do not.
  return name.size() == 4 && (SameLetters(name.substr(0, 3), L"COM") || SameLetters(name.substr(0, 3), L"LPT")) &&
         name[3] >= L'1' && name[3] <= L'9';
}

void RestrictLibrarySearch() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS); }

}  // namespace kwz
