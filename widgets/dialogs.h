#pragma once
// The program's message boxes. All are modal to the active window and take
// their caption from the application title unless stated otherwise.

#include <string_view>

namespace kwz::widgets {

// A plain message box: application title, the message, one button "OK".
void ShowMessage(std::string_view message);

// The Spanish confirmation dialog: caption "Confirmación", question icon,
// buttons "&Si" (default, Enter) and "&No" (Escape). True for "&Si".
bool AskConfirmation(std::string_view question);

// The general error box for errors that escape a handler: the system's own
// message box with the application title, an error icon and the message
// (a full stop added by ErrorBoxText).
void ShowErrorBox(std::string_view message);

// Control identifiers of the dialogs, for whoever answers them by program.
inline constexpr int kDialogMessageId = 100;
inline constexpr int kDialogIconId = 101;

}  // namespace kwz::widgets
