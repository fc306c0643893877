#pragma once
// What a window of the widget runtime is, in the terms both aids ask about:
// the class name the keep-Enter list is matched against, and the kinds the
// should-highlight test looks at. Read from the window's system class and
// style, and from the runtime's own composite controls.

#include <windows.h>

#include <string>

#include "formaids/highlight_rules.h"
#include "widgets/window.h"

namespace kwz::formaids {

// The control of the runtime that a window is part of: the window's own
// object, or the nearest ancestor that has one, up to (not including) the
// top-level window; nullptr when there is none.
widgets::Window* ControlOf(HWND hwnd);

// The name of the control's class: "TEdit" for a one-line text field, "TMemo"
// for a multi-line one (the result boxes), "TRichEdit", "TListBox",
// "TComboBox", "TDateTimePicker", "TButton", "TCheckBox", "TRadioButton",
// "TRadioGroup", "TFileField"; "" for anything else.
std::string DesignClassName(const widgets::Window& control);

// The window as the should-highlight test sees it: no control when it is no
// window of the runtime.
ControlFacts FactsOf(HWND hwnd);

// True for a top-level window of the runtime (a form).
bool IsForm(HWND hwnd);

}  // namespace kwz::formaids
