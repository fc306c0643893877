#pragma once
// The current user's shell folders that hold the program's shortcuts.

#include <string>

namespace kwz::desktop {

// The user's Send To folder (CSIDL_SENDTO); empty when it cannot be
// determined.
std::wstring GetSendToFolder();

// The file-system folder that holds the user's desktop items
// (CSIDL_DESKTOPDIRECTORY); empty when it cannot be determined.
std::wstring GetDesktopFolder();

}  // namespace kwz::desktop
