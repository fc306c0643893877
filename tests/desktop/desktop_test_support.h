#pragma once
// What the desktop-integration tests under Wine share: folders of their own
// under the prefix's temporary folder, files read and written whole, the
// builds' files beside the test program, registry values and shortcuts read
// back.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "runtime/scoped_win.h"
#include "runtime/win_paths.h"

namespace kwz::desktop::testing {

namespace fs = std::filesystem;

// A fresh, empty folder `name` under the temporary folder; removed again by
// the destructor.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::wstring& name) : path_(fs::temp_directory_path() / name) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    fs::create_directories(path_);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const fs::path& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return (path_ / name).wstring(); }

 private:
  fs::path path_;
};

inline std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The default value of root\key when it is a REG_SZ; "(none)" otherwise.
inline std::wstring RegistryText(HKEY root, const std::wstring& key) {
  DWORD size = 0;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return L"(none)";
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size);
  text.resize(size / sizeof(wchar_t) - 1);
  return text;
}

// A file beside the running test program (the build's bin folder).
inline std::wstring BesideTestProgram(const std::wstring& name) { return FolderOf(ModuleFileNameW()) + L"\\" + name; }

struct LinkContent {
  std::wstring target, workingDirectory, description, arguments, iconFile;
  int iconIndex = -1;
};

// What the shortcut at linkFile holds, read through the shell's link object.
inline LinkContent ReadLink(const std::wstring& linkFile) {
  const ScopedComInit com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> file;
  LinkContent content;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.put_void())) ||
      FAILED(file->Load(linkFile.c_str(), STGM_READ))) {
    ADD_FAILURE() << "cannot load the link";
    return content;
  }
  auto text = [](auto get) {
    std::wstring value(0x8000, L'\0');
    get(value.data(), static_cast<int>(value.size()));
    value.resize(value.find(L'\0'));
    return value;
  };
  // The target as the shell starts it: the link's item list. (Wine answers
  // GetPath from an 8-bit copy of the path it writes beside the list.)
  LPITEMIDLIST items = nullptr;
  if (SUCCEEDED(link->GetIDList(&items)) && items) {
    const ScopedCoTaskMem owner(items);
    content.target = text([&](wchar_t* p, int n) { SHGetPathFromIDListEx(items, p, n, GPFIDL_DEFAULT); });
  }
  content.workingDirectory = text([&](wchar_t* p, int n) { link->GetWorkingDirectory(p, n); });
  content.description = text([&](wchar_t* p, int n) { link->GetDescription(p, n); });
  content.arguments = text([&](wchar_t* p, int n) { link->GetArguments(p, n); });
  content.iconFile = text([&](wchar_t* p, int n) { link->GetIconLocation(p, n, &content.iconIndex); });
  return content;
}

}  // namespace kwz::desktop::testing
