#pragma once
// The steps with which the signing and verification pages refuse to start:
// input checks that end the handler after their message, and the question
// before an existing file is overwritten.

#include <string>
#include <string_view>

#include "widgets/window.h"

namespace kwz::app {

// True when name is the name of an existing file, whatever its length; a
// directory is not one.
bool IsExistingFile(const std::string& name);

// An input check: when `holds` is false, shows message in a plain message
// box, moves the keyboard focus to `focus` (when given) and ends the handler
// silently (widgets::Abort). Returns when the check holds.
void Require(bool holds, std::string_view message, widgets::Window* focus = nullptr);

// When destination is an existing file, asks in the confirmation dialog
// whether to overwrite it; the answer "No" ends the handler silently. The
// file itself is left for the component to overwrite.
void ConfirmOverwrite(const std::string& destination);

}  // namespace kwz::app
