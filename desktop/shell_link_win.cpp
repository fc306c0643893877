/*
 * Saves a .lnk file by creating the shell's link object through COM, setting its fields, and
 * writing it out through its IPersistFile interface.
 */
#include "desktop/shell_link.h"

#include <windows.h>
#include <shlobj.h>

#include "runtime/exception.h"
#include "runtime/scoped_win.h"

namespace kwz::desktop {

bool CreateShellLink(const std::wstring& linkFile, const std::wstring& target, const std::wstring& description,
                     const std::wstring& workingDirectory, const std::wstring& arguments, const std::wstring& iconFile,
                     int iconIndex) {
  // Declared before both interface pointers, so it is destroyed after them and COM stays
  // initialised until they are released.
  const ScopedComInit com;
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()))) {
    return false;
  }
  // The setters' results are not checked; only creating the object and the final save decide the
  // return value.
  link->SetPath(target.c_str());
  link->SetDescription(description.c_str());
  link->SetWorkingDirectory(workingDirectory.c_str());
  link->SetArguments(arguments.c_str());
  if (!iconFile.empty() && iconIndex >= 0) link->SetIconLocation(iconFile.c_str(), iconIndex);
  ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) throw Exception("Interface not supported");
  return SUCCEEDED(file->Save(linkFile.c_str(), TRUE));
}

}  // namespace kwz::desktop
