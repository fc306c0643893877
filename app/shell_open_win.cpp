#include "app/shell_open.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "runtime/win_paths.h"
#include "runtime/win_text.h"

namespace kwz::app {
namespace {

// The short (8.3) form of an existing path, however long; empty when the
// system has none to give.
std::wstring ShortPathOf(const std::wstring& path) {
  DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  for (int attempt = 0; size != 0 && attempt < 4; ++attempt) {
    std::wstring result(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), result.data(), size);
    if (length == 0) break;
    if (length < size) {
      result.resize(length);
      return result;
    }
    size = length + 1;
  }
  return {};
}

// target itself, unless it names an existing file too long for the shell:
// then its folder in the short form followed by its own name, when the
// system has a short form and that fits.
std::wstring ShellReachableName(const std::wstring& target) {
  const std::wstring longForm = LongPathForm(target);
  if (longForm == target) return target;
  const DWORD attributes = GetFileAttributesW(longForm.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return target;
  const std::wstring folder = FolderOf(longForm);
  const std::wstring shortFolder = ShortPathOf(folder);
  if (shortFolder.empty()) return target;
  const std::wstring reachable = PlainPathForm(shortFolder) + longForm.substr(folder.size());
  return reachable.size() < MAX_PATH ? reachable : target;
}

}  // namespace

intptr_t ShellOpen(const std::string& target) {
  const std::wstring name = ShellReachableName(Utf8ToWide(target));
  return reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
}

}  // namespace kwz::app
