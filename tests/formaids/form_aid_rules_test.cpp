// The rules of both aids: which controls keep their Enter key, and which
// focused controls get the glow.

#include <gtest/gtest.h>

#include "formaids/highlight_rules.h"
#include "formaids/key_rules.h"

namespace kwz::formaids {
namespace {

// Each name must equal a listed class name in full, with letters compared without regard to case.
// TMemoEx, Memo and TMem are near misses that match nothing, and the empty name matches nothing
// either. The two grid names are in both lists, and every other Enter-keeping name is not a data
// grid.
TEST(KeyRules, ClassListsMatchWholeNamesWithoutRegardToCase) {
  const struct {
    const char* name;
    bool keepsEnter, dataGrid;
  } cases[] = {
      {"TMemo", true, false},           {"tmemo", true, false},          {"TMEMO", true, false},
      {"TDBMemo", true, false},         {"TRichEdit", true, false},      {"TDBRichEdit", true, false},
      {"TDBGrid", true, true},          {"tdbgrid", true, true},         {"TClientDataSetGrid", true, true},
      {"TVirtualDBTreeExS", true, false}, {"TVirtualDBTreeEx", true, false}, {"TVirtualDataTree", true, false},
      {"TListBox", true, false},        {"TSynMemo", true, false},       {"TEdit", false, false},
      {"TComboBox", false, false},      {"TButton", false, false},       {"TMemoEx", false, false},
      {"Memo", false, false},           {"TMem", false, false},          {"", false, false},
  };
  for (const auto& c : cases) {
    // Puts the class name into any failure message, so a failing row names itself.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeepsEnterKey(c.name), c.keepsEnter);
    EXPECT_EQ(IsDataGrid(c.name), c.dataGrid);
  }
}

// Value-initialised facts: the first field is false and the kind bits and tag are zero. This is
// the case of a focused window that is no known control, such as the edit part of a combo box.
constexpr ControlFacts kNone{};
// Kinds are bit flags joined with |, so a memo is an edit box with the memo bit as well, and a
// push button also carries the general button bit.
constexpr ControlFacts Control(uint32_t kinds, int tag = 0) { return {true, kinds, tag}; }
const ControlFacts kEdit = Control(kEditBox);
const ControlFacts kMemoBox = Control(kEditBox | kMemo);
const ControlFacts kCombo = Control(kComboBox);
const ControlFacts kPush = Control(kButtonControl | kPushButton);
const ControlFacts kCheck = Control(kButtonControl | kCheckBox);
const ControlFacts kRadio = Control(kButtonControl | kRadioButton);
const ControlFacts kGroup = Control(kRadioGroup);
const ControlFacts kList = Control(kListBox);
const ControlFacts kPicker = Control(kDateTimePicker);
const ControlFacts kLookup = Control(kDBLookupComboBox);
// A control with no kind bit at all, used for the panel and as the usual parent.
const ControlFacts kPanel = Control(0);

// An empty filter shows every focus. A non-empty include set decides alone, even over the exclude
// set, which is why a push button shows under excludeAndInclude; otherwise the exclude set hides
// what it matches. Tag entries compare the control's tag with the filter's third field, and with
// no control there is no tag, so it neither matches an exclude nor an include.
TEST(HighlightRules, ExcludeAndIncludeSets) {
  const HighlightFilter defaults{};
  // Only listed kinds show. icEdit takes the plain edit but not the memo, and icButton takes push,
  // check and radio buttons. A window that is no control shows only through a combo-box parent,
  // not through a panel.
  const HighlightFilter mainWindow{
      {}, {icEdit, icListBox, icComboBox, icDateTimePicker, icButton, icDBLookupComboBox, icRadioGroup}, 0};
  const HighlightFilter excludeAll{{ecButton, ecCheckBox, ecRadioButton, ecTagValue}, {}, 7};
  const HighlightFilter excludeAndInclude{{ecButton}, {icButton}, 0};
  // Either entry is enough: the memo shows with any tag, and a plain edit shows only with tag 7.
  const HighlightFilter memoOrTag{{}, {icMemo, icTagValue}, 7};
  const struct {
    const char* name;
    ControlFacts control, parent;
    const HighlightFilter& filter;
    bool expected;
  } cases[] = {
      {"defaults: any control", kPanel, kPanel, defaults, true},
      {"defaults: no control at all", kNone, kNone, defaults, true},
      {"main window: edit", kEdit, kPanel, mainWindow, true},
      {"main window: memo", kMemoBox, kPanel, mainWindow, false},
      {"main window: combo box", kCombo, kPanel, mainWindow, true},
      {"main window: edit part of a combo box", kNone, kCombo, mainWindow, true},
      {"main window: other window in a panel", kNone, kPanel, mainWindow, false},
      {"main window: push button", kPush, kPanel, mainWindow, true},
      {"main window: check box", kCheck, kPanel, mainWindow, true},
      {"main window: radio button", kRadio, kGroup, mainWindow, true},
      {"main window: radio group", kGroup, kPanel, mainWindow, true},
      {"main window: list box", kList, kPanel, mainWindow, true},
      {"main window: date-time picker", kPicker, kPanel, mainWindow, true},
      {"main window: lookup combo box", kLookup, kPanel, mainWindow, true},
      {"main window: panel", kPanel, kPanel, mainWindow, false},
      {"exclude: push button", kPush, kPanel, excludeAll, false},
      {"exclude: check box", kCheck, kPanel, excludeAll, false},
      {"exclude: radio button", kRadio, kPanel, excludeAll, false},
      {"exclude: tag 7", Control(kEditBox, 7), kPanel, excludeAll, false},
      {"exclude: tag 6", Control(kEditBox, 6), kPanel, excludeAll, true},
      {"exclude: no control has no tag", kNone, kPanel, HighlightFilter{{ecTagValue}, {}, 0}, true},
      {"include alone decides", kPush, kPanel, excludeAndInclude, true},
      {"include: memo", kMemoBox, kPanel, memoOrTag, true},
      {"include: edit is no memo", kEdit, kPanel, memoOrTag, false},
      {"include: tag 7", Control(kEditBox, 7), kPanel, memoOrTag, true},
      {"include: no control has no tag", kNone, kPanel, HighlightFilter{{}, {icTagValue}, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShouldHighlight(c.control, c.parent, c.filter), c.expected);
  }
}

}  // namespace
}  // namespace kwz::formaids
