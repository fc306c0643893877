#pragma once
// Which focused controls get the focus glow: the should-highlight test of
// TPFocusHelper over what the control and its parent are. Portable.

#include <cstdint>
#include <initializer_list>

namespace kwz::formaids {

// A set of the members of a small enumeration.
template <typename E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> members) {
    for (E member : members) bits_ |= Bit(member);
  }
  constexpr bool Contains(E member) const { return (bits_ & Bit(member)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  static constexpr uint32_t Bit(E member) { return 1u << static_cast<unsigned>(member); }
  uint32_t bits_ = 0;
};

enum TExcludeControl { ecButton, ecCheckBox, ecRadioButton, ecTagValue };
enum TIncludeControl {
  icEdit,
  icMemo,
  icListBox,
  icComboBox,
  icDateTimePicker,
  icButton,
  icDBLookupComboBox,
  icRadioGroup,
  icTagValue
};
using TExcludeControls = EnumSet<TExcludeControl>;
using TIncludeControls = EnumSet<TIncludeControl>;

// The kinds a control belongs to; a control of a derived kind belongs to the
// base kinds too (a memo is an edit box; push buttons, check boxes and radio
// buttons are button controls).
enum ControlKind : uint32_t {
  kEditBox = 1u << 0,
  kMemo = 1u << 1,
  kListBox = 1u << 2,
  kComboBox = 1u << 3,
  kDateTimePicker = 1u << 4,
  kButtonControl = 1u << 5,
  kPushButton = 1u << 6,
  kCheckBox = 1u << 7,
  kRadioButton = 1u << 8,
  kDBLookupComboBox = 1u << 9,
  kRadioGroup = 1u << 10,
};

// A control as the test sees it. A window that is no control of the widget
// library is none: no kind and no tag.
struct ControlFacts {
  bool isControl = false;
  uint32_t kinds = 0;
  int tag = 0;

  bool Is(ControlKind kind) const { return isControl && (kinds & kind) != 0; }
  bool HasTag(int value) const { return isControl && tag == value; }
};

struct HighlightFilter {
  TExcludeControls exclude;
  TIncludeControls include;
  int controlTag = 0;
};

// Yes to start with. A non-empty exclude set says no for a push button
// (ecButton), a check box (ecCheckBox), a radio button (ecRadioButton) or a
// control whose tag is controlTag (ecTagValue). A non-empty include set then
// decides alone: yes when any member matches: icEdit an edit box that is no
// memo, icMemo a memo, icListBox a list box, icComboBox a combo box or a
// control whose parent is one, icDateTimePicker, icButton any button
// control, icDBLookupComboBox, icRadioGroup, icTagValue a control whose tag
// is controlTag.
bool ShouldHighlight(const ControlFacts& control, const ControlFacts& parent, const HighlightFilter& filter);

}  // namespace kwz::formaids
