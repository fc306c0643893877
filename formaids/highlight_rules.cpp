/*
 * Decides whether the focused control gets the glow from the kinds and tags of the control and its
 * parent. The exclude set is checked first. The include set, when not empty, then replaces that
 * verdict completely, so an include match wins over any exclusion.
 */
#include "formaids/highlight_rules.h"

namespace kwz::formaids {

bool ShouldHighlight(const ControlFacts& control, const ControlFacts& parent, const HighlightFilter& filter) {
  bool show = true;
  const TExcludeControls& ex = filter.exclude;
  if (!ex.Empty()) {
    if ((ex.Contains(ecButton) && control.Is(kPushButton)) || (ex.Contains(ecCheckBox) && control.Is(kCheckBox)) ||
        (ex.Contains(ecRadioButton) && control.Is(kRadioButton)) ||
        (ex.Contains(ecTagValue) && control.HasTag(filter.controlTag))) {
      show = false;
    }
  }
  const TIncludeControls& in = filter.include;
  if (!in.Empty()) {
    // A memo is also an edit box, so icEdit must rule out kMemo to leave memos to icMemo.
    // icComboBox also matches on the parent because the edit part of a combo box is a child of the
    // combo box. Example: with only {icButton} included, a check box shows, because it is a button
    // control.
    show = (in.Contains(icEdit) && control.Is(kEditBox) && !control.Is(kMemo)) ||
           (in.Contains(icMemo) && control.Is(kMemo)) || (in.Contains(icListBox) && control.Is(kListBox)) ||
           (in.Contains(icComboBox) && (control.Is(kComboBox) || parent.Is(kComboBox))) ||
           (in.Contains(icDateTimePicker) && control.Is(kDateTimePicker)) ||
           (in.Contains(icButton) && control.Is(kButtonControl)) ||
           (in.Contains(icDBLookupComboBox) && control.Is(kDBLookupComboBox)) ||
           (in.Contains(icRadioGroup) && control.Is(kRadioGroup)) ||
           (in.Contains(icTagValue) && control.HasTag(filter.controlTag));
  }
  return show;
}

}  // namespace kwz::formaids
