/*
 * Creates or removes the program's shortcut in a given shell folder, saving it through the
 * shell-link helper and deleting it as a plain file. Both calls refuse an empty folder first, then
 * let the presence of a file with the shortcut's name decide the outcome before anything is
 * written or deleted.
 */
#include "desktop/program_shortcut.h"

#include <windows.h>

#include "desktop/shell_link.h"
#include "runtime/win_paths.h"
#include "runtime/win_text.h"

namespace kwz::desktop {

std::wstring ProgramShortcutPath(const std::wstring& folder) {
  return folder + L"\\" + Utf8ToWide(kProgramShortcutName);
}

ShortcutOutcome CreateProgramShortcut(const std::wstring& folder, const std::wstring& programPath) {
  // Without its folder the name would point at the root of the current drive.
  if (folder.empty()) return ShortcutOutcome::kNoFolder;
  const std::wstring link = ProgramShortcutPath(folder);
  if (IsExistingFile(link)) return ShortcutOutcome::kAlreadyThere;
  // An empty arguments string, an empty icon file and index -1 leave the link without arguments or
  // an icon location of its own.
  const bool saved =
      CreateShellLink(link, programPath, Utf8ToWide(kProgramShortcutDescription), FolderOf(programPath), L"", L"", -1);
  return saved ? ShortcutOutcome::kCreated : ShortcutOutcome::kFailed;
}

ShortcutOutcome RemoveProgramShortcut(const std::wstring& folder) {
  if (folder.empty()) return ShortcutOutcome::kNoFolder;
  const std::wstring link = ProgramShortcutPath(folder);
  // The presence check comes first, so an absent file reports kNothingToRemove rather than a
  // failed delete.
  if (!IsExistingFile(link)) return ShortcutOutcome::kNothingToRemove;
  return DeleteFileW(LongPathForm(link).c_str()) ? ShortcutOutcome::kRemoved : ShortcutOutcome::kFailed;
}

}  // namespace kwz::desktop
