#pragma once
// The program's shortcut, "Zentrava_Kwz.lnk", in one of the user's shell
// folders (Send To, the Desktop): it starts the program from its own folder,
// with no arguments of its own, so that a file sent to it arrives on the
// program's command line.

#include <string>

namespace kwz::desktop {

inline constexpr char kProgramShortcutName[] = "Zentrava_Kwz.lnk";
inline constexpr char kProgramShortcutDescription[] = "Zentrava Kwz";

enum class ShortcutOutcome {
  kCreated,
  kRemoved,
  kAlreadyThere,     // a file of the shortcut's name is there; it is never replaced
  kNothingToRemove,  // no file of the shortcut's name is there
  kFailed,           // the shortcut could not be saved, or the file not deleted
  kNoFolder,         // the folder could not be determined
};

// The shortcut's file in folder.
std::wstring ProgramShortcutPath(const std::wstring& folder);

// Creates the shortcut in folder to the program at programPath: target the
// program, working directory its folder (no trailing backslash), description
// "Zentrava Kwz", no arguments, no icon of its own.
ShortcutOutcome CreateProgramShortcut(const std::wstring& folder, const std::wstring& programPath);

// Deletes the file of the shortcut's name in folder, whatever it holds.
ShortcutOutcome RemoveProgramShortcut(const std::wstring& folder);

}  // namespace kwz::desktop
