#include "app/shell_open.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <optional>
#include <string>

#include "runtime/scoped_win.h"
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

// The system's attachment services and their interface (spelled out here:
// the import library of some tool chains lacks them).
constexpr CLSID kAttachmentServices = {0x4125dd96, 0xe03a, 0x4103, {0x8f, 0x70, 0xe0, 0x59, 0x7d, 0x80, 0x3b, 0x9c}};
constexpr IID kIAttachmentExecute = {0x73db1241, 0x1e85, 0x4581, {0x8e, 0x4f, 0xa8, 0x1e, 0x1d, 0x0f, 0x8c, 0x57}};
// Who asks, for the user's choices the services remember per program.
constexpr GUID kKwzClient = {0x6b1f3c2a, 0x94d7, 0x4e0b, {0x8a, 0x51, 0x2c, 0x7e, 0x90, 0x13, 0xd4, 0x66}};

// Opens the existing file `name` through the system's checks for files that
// came from elsewhere: the user's policy for the zone its mark names (a
// warning, a refusal, Office's protected view) applies as it would to a
// downloaded file. Nothing when the system has no such services.
std::optional<intptr_t> OpenThroughAttachmentChecks(const std::wstring& name) {
  const ScopedComInit com;
  ComPtr<IAttachmentExecute> execute;
  if (FAILED(CoCreateInstance(kAttachmentServices, nullptr, CLSCTX_INPROC_SERVER, kIAttachmentExecute,
                              execute.put_void()))) {
    return std::nullopt;
  }
  if (FAILED(execute->SetClientGuid(kKwzClient)) || FAILED(execute->SetLocalPath(name.c_str())) ||
      FAILED(execute->CheckPolicy())) {
    return SE_ERR_ACCESSDENIED;
  }
  const HRESULT opened = execute->Execute(nullptr, nullptr, nullptr);
  // The user declining the warning is an answer, not a failure to report.
  if (SUCCEEDED(opened) || opened == HRESULT_FROM_WIN32(ERROR_CANCELLED) || opened == E_ABORT) return 33;
  return SE_ERR_ACCESSDENIED;
}

}  // namespace

intptr_t ShellOpen(const std::string& target) {
  const std::wstring wide = Utf8ToWide(target);
  const std::wstring name = ShellReachableName(wide);
  if (IsExistingFile(wide)) {
    if (const std::optional<intptr_t> checked = OpenThroughAttachmentChecks(name)) return *checked;
  }
  return reinterpret_cast<intptr_t>(ShellExecuteW(nullptr, L"open", name.c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
}

}  // namespace kwz::app
