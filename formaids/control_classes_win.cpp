/*
 * Classifies windows for the focus aids. A window's system class name and style become kind bits,
 * and DesignClassName turns those bits into a design class name after checking first for the
 * runtime's composite controls. ControlOf climbs from a child window to the nearest runtime
 * object. FactsOf packs presence, kinds and tag for the highlight test, and IsForm picks out
 * top-level runtime windows.
 */
#include "formaids/control_classes.h"

#include <commctrl.h>

#include <string_view>

#include "widgets/file_field.h"
#include "widgets/radio_group.h"

namespace kwz::formaids {
namespace {

std::wstring SystemClassOf(HWND hwnd) {
  // Names longer than 63 characters are cut short. A failed call returns 0 and gives an empty
  // name, which matches no class.
  wchar_t name[64];
  const int length = GetClassNameW(hwnd, name, 64);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

bool SameClass(const std::wstring& a, std::wstring_view b) {
  // The comparison is ordinal and ignores case, so "EDIT" matches WC_EDITW.
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool IsRichEdit(const std::wstring& name) {
  return SameClass(name, L"RichEdit") || SameClass(name, L"RichEdit20A") || SameClass(name, L"RichEdit20W") ||
         SameClass(name, L"RichEdit50W");
}

// The kinds of a window from its system class and style alone.
uint32_t SystemKinds(HWND hwnd) {
  const std::wstring name = SystemClassOf(hwnd);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  // A plain edit is always kEditBox, and ES_MULTILINE adds kMemo.
  if (SameClass(name, WC_EDITW)) return kEditBox | ((style & ES_MULTILINE) ? kMemo : 0u);
  if (IsRichEdit(name)) return kEditBox | kMemo;
  if (SameClass(name, WC_LISTBOXW)) return kListBox;
  if (SameClass(name, WC_COMBOBOXW)) return kComboBox;
  if (SameClass(name, DATETIMEPICK_CLASSW)) return kDateTimePicker;
  // BS_TYPEMASK keeps only the button-type bits. Types not listed, such as group boxes, get a bare
  // kButtonControl, which DesignClassName maps to "".
  if (SameClass(name, WC_BUTTONW)) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
      case BS_OWNERDRAW:  // the runtime's own-drawn buttons
        return kButtonControl | kPushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return kButtonControl | kCheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return kButtonControl | kRadioButton;
      default:
        return kButtonControl;
    }
  }
  return 0;
}

}  // namespace

widgets::Window* ControlOf(HWND hwnd) {
  // The walk stops at a null parent or at the first window without WS_CHILD, so the top-level
  // window itself is never looked up.
  for (; hwnd && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD); hwnd = GetParent(hwnd)) {
    if (widgets::Window* control = widgets::Window::FromHwnd(hwnd)) return control;
  }
  return nullptr;
}

std::string DesignClassName(const widgets::Window& control) {
  // Composite controls are checked first; otherwise their window would be named by its system
  // class.
  if (dynamic_cast<const widgets::RadioGroup*>(&control)) return "TRadioGroup";
  if (dynamic_cast<const widgets::FileField*>(&control)) return "TFileField";
  const std::wstring name = SystemClassOf(control.hwnd());
  const uint32_t kinds = SystemKinds(control.hwnd());
  // Rich edits also carry kMemo, so they must be tested before the memo check or they would come
  // out as "TMemo".
  if (IsRichEdit(name)) return "TRichEdit";
  if (kinds & kMemo) return "TMemo";
  if (kinds & kEditBox) return "TEdit";
  if (kinds & kListBox) return "TListBox";
  if (kinds & kComboBox) return "TComboBox";
  if (kinds & kDateTimePicker) return "TDateTimePicker";
  if (kinds & kPushButton) return "TButton";
  if (kinds & kCheckBox) return "TCheckBox";
  if (kinds & kRadioButton) return "TRadioButton";
  return "";
}

ControlFacts FactsOf(HWND hwnd) {
  // Unlike ControlOf, only the window itself is looked up, not its ancestors.
  const widgets::Window* control = widgets::Window::FromHwnd(hwnd);
  if (!control) return {};
  ControlFacts facts{true, SystemKinds(hwnd), control->Tag()};
  if (dynamic_cast<const widgets::RadioGroup*>(control)) facts.kinds |= kRadioGroup;
  return facts;
}

bool IsForm(HWND hwnd) {
  // A form needs both a runtime object and no WS_CHILD style.
  return hwnd && widgets::Window::FromHwnd(hwnd) && !(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD);
}

}  // namespace kwz::formaids
