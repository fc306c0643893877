#include "desktop/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "runtime/scoped_win.h"

namespace kwz::desktop {
namespace {

// The folder's path, however long: the classic size first, then the
// longest path the system allows.
std::wstring SpecialFolderPath(int folder) {
  LPITEMIDLIST items = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, folder, &items) != S_OK) return {};
  const ScopedCoTaskMem owner(items);
  for (DWORD size : {DWORD{MAX_PATH + 1}, DWORD{0x8000}}) {
    std::wstring path(size, L'\0');
    if (SHGetPathFromIDListEx(items, path.data(), size, GPFIDL_DEFAULT)) {
      path.resize(std::wcslen(path.c_str()));
      return path;
    }
  }
  return {};
}

}  // namespace

std::wstring GetSendToFolder() { return SpecialFolderPath(CSIDL_SENDTO); }

std::wstring GetDesktopFolder() { return SpecialFolderPath(CSIDL_DESKTOPDIRECTORY); }

}  // namespace kwz::desktop
