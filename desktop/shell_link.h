#pragma once
// Shell links (.lnk files) through the shell's own link object.

#include <string>

namespace kwz::desktop {

// Saves a shortcut at linkFile to target, with the description, working
// directory and arguments given; the icon location is set only when
// iconFile is given and iconIndex is 0 or more. True when the file was
// saved. Raises kwz::Exception when the link object cannot be saved to a
// file at all (it does not offer IPersistFile).
bool CreateShellLink(const std::wstring& linkFile, const std::wstring& target, const std::wstring& description,
                     const std::wstring& workingDirectory, const std::wstring& arguments, const std::wstring& iconFile,
                     int iconIndex);

}  // namespace kwz::desktop
