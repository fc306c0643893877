// TKeysOnForm and TPFocusHelper on a small form under Wine: construction
// failures, the settings and their exclusions, Escape and the function keys,
// the helper's switches and hooks, the glyph and clipping.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formaids/keys_on_form.h"
#include "formaids/pfocus_helper.h"
#include "runtime/exception.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"
#include "widgets/button.h"
#include "widgets/edit.h"
#include "widgets/panel.h"
#include "widgets/result_box.h"

namespace kwz::formaids {
namespace {

const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using kwz::testing::PumpMessages;

// A visible top-level window with WS_EX_CONTROLPARENT, so that Tab and Shift+Tab reach the
// controls inside the panel.
class TestForm : public widgets::Window {
 public:
  TestForm() {
    CreateCustom(L"KwzFormAidsTestForm", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_CONTROLPARENT, nullptr, "aids");
    SetBounds({60, 60, 420, 260});
  }
};

// Runs action and returns the message of the Exception it throws, or a fixed text when it throws
// none, so a missing throw shows as a readable mismatch. Exceptions of other types pass through.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// Screen coordinates, so the glow and the control it surrounds are compared in one frame whatever
// their parents.
RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// A form, a panel and three children. The tests count on the tab order edit, memo, button, and on
// the panel being 380 by 200.
class FormAidsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TestForm>();
    panel_ = std::make_unique<widgets::Panel>(*form_);
    panel_->SetBounds({10, 10, 380, 200});
    edit_ = std::make_unique<widgets::Edit>(*panel_);
    edit_->SetBounds({10, 10, 150, 22});
    memo_ = std::make_unique<widgets::ResultBox>(*panel_, widgets::ResultBoxArgs{});
    memo_->SetBounds({10, 40, 150, 60});
    button_ = std::make_unique<widgets::Button>(*panel_, widgets::ButtonArgs{"Aceptar"});
    button_->SetBounds({10, 110, 90, 26});
    // The form must be in the foreground before SetFocus and SendInput reach its controls; pumping
    // lets creation and activation messages settle.
    SetForegroundWindow(form_->hwnd());
    PumpMessages(50);
  }
  void TearDown() override {
    // Children are destroyed before the windows they sit in, the reverse of SetUp.
    button_.reset();
    memo_.reset();
    edit_.reset();
    panel_.reset();
    form_.reset();
  }

  void Focus(const widgets::Window& control) {
    // Pumps after SetFocus so focus notifications, and with them any move of the glow, are handled
    // before the test looks.
    SetFocus(control.hwnd());
    PumpMessages(20);
  }

  std::unique_ptr<TestForm> form_;
  std::unique_ptr<widgets::Panel> panel_;
  std::unique_ptr<widgets::Edit> edit_;
  std::unique_ptr<widgets::ResultBox> memo_;
  std::unique_ptr<widgets::Button> button_;
};

// Both components reject a null or non-form owner, each with its own message. Only one helper is
// allowed per form. The first helper takes the hook and becomes Current; a helper on a second form
// shares that hook, and destroying it leaves Current on the first.
TEST_F(FormAidsTest, ComponentsWantAForm) {
  EXPECT_EQ(MessageOf([] { TKeysOnForm keys(nullptr); }), "El Owner debe ser un Form");
  EXPECT_EQ(MessageOf([&] { TKeysOnForm keys(edit_.get()); }), "El Owner debe ser un Form");
  EXPECT_EQ(MessageOf([] { TPFocusHelper helper(nullptr); }), "Control parent must be a form!");
  EXPECT_EQ(MessageOf([&] { TPFocusHelper helper(panel_.get()); }), "Control parent must be a form!");

  TPFocusHelper first(form_.get());
  EXPECT_EQ(MessageOf([&] { TPFocusHelper second(form_.get()); }),
            "El formulario ya contiene un componente TPFocusHelper");
  EXPECT_TRUE(first.IsHookOwner());
  EXPECT_EQ(TPFocusHelper::Current(), &first);

  // A helper on another form uses the hook already there.
  TestForm other;
  {
    TPFocusHelper second(&other);
    EXPECT_FALSE(second.IsHookOwner());
    EXPECT_EQ(TPFocusHelper::Current(), &first);
  }
  EXPECT_EQ(TPFocusHelper::Current(), &first);
}

TEST_F(FormAidsTest, KeysOnFormSettingsExcludeEachOther) {
  TKeysOnForm keys(form_.get());
  EXPECT_FALSE(keys.CloseOnEscape());
  EXPECT_FALSE(keys.EnterAsTab());
  EXPECT_FALSE(keys.EnterAsTabInDBGrid());
  EXPECT_FALSE(keys.PriorControlOnALTLeft());
  EXPECT_FALSE(keys.NextControlOnALTRight());
  EXPECT_EQ(keys.EscapeButton(), nullptr);

  // EscapeButton and CloseOnEscape exclude each other: setting the button clears closing, and
  // turning closing back on clears the button.
  keys.SetCloseOnEscape(true);
  keys.SetEscapeButton(button_.get());
  EXPECT_FALSE(keys.CloseOnEscape());
  EXPECT_EQ(keys.EscapeButton(), button_.get());
  keys.SetCloseOnEscape(true);
  EXPECT_TRUE(keys.CloseOnEscape());
  EXPECT_EQ(keys.EscapeButton(), nullptr);

  const TKeyEvent handler = [](widgets::Window&, WORD&, TShiftState) {};
  // Each of F1 to F10 pairs the same way: setting a handler clears the button, and setting a
  // button clears the handler.
  for (int number = 1; number <= 10; ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(keys.FButton(number), nullptr);
    EXPECT_FALSE(keys.OnF(number));
    keys.SetFButton(number, button_.get());
    keys.SetOnF(number, handler);
    EXPECT_EQ(keys.FButton(number), nullptr);
    EXPECT_TRUE(keys.OnF(number));
    keys.SetFButton(number, button_.get());
    EXPECT_FALSE(keys.OnF(number));
    EXPECT_EQ(keys.FButton(number), button_.get());
  }
}

// Rows run in order against the same counters, so each expected value is cumulative. Escape clicks
// with or without Shift, and F5's handler and F7's button act only without modifiers. F8's target
// is no push button, and F6 and F11 have nothing bound.
TEST_F(FormAidsTest, KeyReleasesRunEscapeAndFunctionKeys) {
  TKeysOnForm keys(form_.get());
  int clicks = 0;
  std::vector<std::pair<WORD, TShiftState>> calls;
  button_->onClick = [&] { ++clicks; };
  keys.SetEscapeButton(button_.get());
  keys.SetOnF(5, [&](widgets::Window& sender, WORD& key, TShiftState shift) {
    // The handler's sender is the window passed to KeyUp.
    EXPECT_EQ(&sender, form_.get());
    calls.emplace_back(key, shift);
  });
  keys.SetFButton(7, button_.get());
  keys.SetFButton(8, edit_.get());  // no push button: never pressed

  const struct {
    WORD key;
    TShiftState shift;
    int clicks;
    size_t calls;
  } cases[] = {
      {VK_ESCAPE, 0, 1, 0},     {VK_F5, 0, 1, 1},        {VK_F5, ssShift, 1, 1}, {VK_F5, ssCtrl, 1, 1},
      {VK_F5, ssAlt, 1, 1},     {VK_F7, 0, 2, 1},        {VK_F7, ssCtrl, 2, 1},  {VK_F8, 0, 2, 1},
      {VK_F6, 0, 2, 1},         {VK_F11, 0, 2, 1},       {VK_ESCAPE, ssShift, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    keys.KeyUp(*form_, c.key, c.shift);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(calls.size(), c.calls);
  }
  EXPECT_EQ(calls[0], (std::pair<WORD, TShiftState>{VK_F5, 0}));

  // A failing handler's error reaches the caller (the loop's error box).
  keys.SetOnF(2, [](widgets::Window&, WORD&, TShiftState) { throw Exception("falla"); });
  EXPECT_EQ(MessageOf([&] { keys.KeyUp(*form_, VK_F2, 0); }), "falla");

  // Closing on Escape replaces the button, so clicks stays at 3 and the form is destroyed, its
  // handle cleared at once.
  keys.SetCloseOnEscape(true);
  keys.KeyUp(*form_, VK_ESCAPE, 0);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(form_->hwnd(), nullptr);  // closed
}

TEST_F(FormAidsTest, EnterAndAltArrowsFollowTheSettings) {
  TKeysOnForm keys(form_.get());
  // Building the component sets the form's onKeyPreview.
  EXPECT_TRUE(form_->onKeyPreview);
  Focus(*edit_);
  // KeyPress answers whether it handled the character; with EnterAsTab off, Enter is left alone
  // and focus stays.
  EXPECT_FALSE(keys.KeyPress(*form_, 13));  // EnterAsTab off
  keys.KeyUp(*form_, VK_RIGHT, ssAlt);      // Alt+Right off
  EXPECT_EQ(GetFocus(), edit_->hwnd());

  keys.SetEnterAsTab(true);
  keys.SetNextControlOnALTRight(true);
  keys.SetPriorControlOnALTLeft(true);
  // Only character 13 counts as Enter, so 10 is not handled. Enter then moves focus to the next
  // control, from the edit to the memo.
  EXPECT_FALSE(keys.KeyPress(*form_, 10));
  EXPECT_TRUE(keys.KeyPress(*form_, 13));
  EXPECT_EQ(GetFocus(), memo_->hwnd());
  EXPECT_FALSE(keys.KeyPress(*form_, 13));  // a memo keeps its Enter
  EXPECT_EQ(GetFocus(), memo_->hwnd());
  keys.KeyUp(*form_, VK_RIGHT, ssAlt);
  EXPECT_EQ(GetFocus(), button_->hwnd());
  keys.KeyUp(*form_, VK_RIGHT, ssAlt);  // wraps around
  EXPECT_EQ(GetFocus(), edit_->hwnd());
  keys.KeyUp(*form_, VK_LEFT, ssAlt);
  EXPECT_EQ(GetFocus(), button_->hwnd());
  // Alt must be the only modifier: Alt+Ctrl, Alt+Shift and no modifier at all leave focus where it
  // was.
  for (TShiftState other : {ssAlt | ssCtrl, ssAlt | ssShift, TShiftState{0}}) {
    keys.KeyUp(*form_, VK_LEFT, other);
    EXPECT_EQ(GetFocus(), button_->hwnd());
  }

  // Focus on the form itself: no control, Enter does nothing.
  SetFocus(form_->hwnd());
  EXPECT_FALSE(keys.KeyPress(*form_, 13));
}

// Types the keys through the system's input (down in order, up in reverse)
// and handles what arrives as the program's message loop does.
void Type(widgets::Window& form, const std::vector<WORD>& keys) {
  std::vector<INPUT> inputs;
  auto key = [](WORD code, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    // The scan code is filled in from the virtual key, for receivers that read it rather than the
    // virtual key.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    return input;
  };
  for (WORD code : keys) inputs.push_back(key(code, 0));
  // Keys go up in reverse, so a modifier typed first, such as Shift, is still down when the key
  // after it is released.
  for (auto code = keys.rbegin(); code != keys.rend(); ++code) inputs.push_back(key(*code, KEYEVENTF_KEYUP));
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  // The predicate never returns true, so pumping runs for its whole allowance, draining the queue
  // on each round.
  kwz::testing::PumpUntil(
      [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) widgets::ProcessMessage(form.hwnd(), msg);
        return false;
      },
      60);
}

// With EnterAsTab on, a real Enter in the memo still types a line break, seen as two empty lines,
// and focus stays. Tab and Shift+Tab leave the memo for the button and the edit instead of typing
// a tab.
TEST_F(FormAidsTest, AWritableMemoInAPanelKeepsEnterAndGivesUpTabAndEscape) {
  TKeysOnForm keys(form_.get());
  keys.SetEnterAsTab(true);
  Focus(*memo_);
  Type(*form_, {VK_RETURN});
  EXPECT_EQ(GetFocus(), memo_->hwnd());
  EXPECT_EQ(memo_->Lines(), (std::vector<std::string>{"", ""}));  // a line break

  // Escape: the memo asks its parent to close; the panel stays, and so do
  // the memo and the focus.
  Type(*form_, {VK_ESCAPE});
  ASSERT_TRUE(IsWindow(panel_->hwnd()));
  ASSERT_TRUE(IsWindow(memo_->hwnd()));
  EXPECT_EQ(GetFocus(), memo_->hwnd());

  Type(*form_, {VK_TAB});
  EXPECT_EQ(GetFocus(), button_->hwnd());
  Focus(*memo_);
  Type(*form_, {VK_SHIFT, VK_TAB});
  EXPECT_EQ(GetFocus(), edit_->hwnd());
  EXPECT_EQ(memo_->Lines(), (std::vector<std::string>{"", ""}));  // no tab typed in it
}

// Close requests in three forms (WM_CLOSE, the Cancel command and the system Close command) leave
// the panel and its children standing. The top-level form does close on WM_CLOSE, and its handle
// reads null straight after the send.
TEST_F(FormAidsTest, ChildWindowsIgnoreCloseRequests) {
  SendMessageW(panel_->hwnd(), WM_CLOSE, 0, 0);
  SendMessageW(panel_->hwnd(), WM_COMMAND, IDCANCEL, 0);
  SendMessageW(panel_->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpMessages(20);
  EXPECT_TRUE(IsWindow(panel_->hwnd()));
  EXPECT_TRUE(IsWindow(memo_->hwnd()));
  SendMessageW(form_->hwnd(), WM_CLOSE, 0, 0);  // the window's own
  EXPECT_EQ(form_->hwnd(), nullptr);
}

// First the defaults, then the ranges: size takes 0 to 14 and blur 0 to 9.
TEST_F(FormAidsTest, HelperSettingsAndRanges) {
  TPFocusHelper helper(form_.get());
  EXPECT_EQ(helper.Color(), 0xFDD397u);
  EXPECT_EQ(helper.Size(), 4);
  EXPECT_EQ(helper.Blur(), 3);
  EXPECT_EQ(helper.Opacity(), 230);
  EXPECT_EQ(helper.Rounding(), 5);
  EXPECT_EQ(helper.GlyphPosition(), gpAfterControl);
  EXPECT_TRUE(helper.Glyph().empty());
  EXPECT_TRUE(helper.ExcludeControls().Empty());
  EXPECT_TRUE(helper.IncludeControls().Empty());
  EXPECT_EQ(helper.ControlTag(), 0);
  EXPECT_TRUE(helper.Active());
  EXPECT_EQ(helper.Version(), "1.0.1.0");

  const struct {
    int value;
    int size, blur;  // after setting both
  } cases[] = {{0, 0, 0}, {9, 9, 9}, {10, 10, 9}, {14, 14, 9}, {15, 14, 9}, {-1, 14, 9}, {7, 7, 7}};
  // Rows run in order on one helper, so each row starts from the one before. For example, -1 after
  // 15 keeps 14 and 9 rather than dropping to 0, so a value below the range leaves the setting as
  // it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    helper.SetSize(c.value);
    helper.SetBlur(c.value);
    EXPECT_EQ(helper.Size(), c.size);
    EXPECT_EQ(helper.Blur(), c.blur);
  }
}

// The glow shows for the focused control, and FocusedWindow reports that control's handle.
// Switching Active off hides the glow and keeps it hidden across focus changes; switching it back
// on shows it again for the current focus without a new focus change.
TEST_F(FormAidsTest, HelperFollowsTheFocusAsItsSwitchesSay) {
  TPFocusHelper helper(form_.get());
  // The handle is read once; the checks below rely on the helper showing and hiding this same
  // window.
  HWND glow = helper.FocusWindow().hwnd();
  auto shown = [&] { return IsWindowVisible(glow) != FALSE; };

  Focus(*edit_);
  ASSERT_TRUE(shown());
  EXPECT_EQ(helper.FocusedWindow(), edit_->hwnd());
  Focus(*memo_);  // the defaults highlight every control
  EXPECT_TRUE(shown());

  helper.SetActive(false);
  PumpMessages(20);
  EXPECT_FALSE(shown());
  Focus(*edit_);
  EXPECT_FALSE(shown());
  helper.SetActive(true);
  PumpMessages(20);
  EXPECT_TRUE(shown());

  // OnShowFocus has the last word but for forms.
  helper.SetIncludeControls({icEdit});
  helper.OnShowFocus = [&](TPFocusHelper& sender, widgets::Window* control, bool& show) {
    EXPECT_EQ(&sender, &helper);
    if (control == memo_.get()) show = true;
    if (control == edit_.get()) show = false;
  };
  // Only edits are included, yet the handler turns the memo on and the edit off. The button, left
  // alone by the handler, follows the filter and stays hidden.
  Focus(*button_);
  EXPECT_FALSE(shown());
  Focus(*edit_);
  EXPECT_FALSE(shown());
  Focus(*memo_);
  EXPECT_TRUE(shown());
  helper.OnShowFocus = [](TPFocusHelper&, widgets::Window*, bool& show) { show = true; };
  SetFocus(form_->hwnd());
  PumpMessages(20);
  EXPECT_FALSE(shown());

  // Tags: excluded by ecTagValue.
  helper.OnShowFocus = nullptr;
  helper.SetIncludeControls({});
  helper.SetExcludeControls({ecTagValue});
  helper.SetControlTag(7);
  edit_->SetTag(7);
  // The edit tagged 7 matches the excluded tag and gets no glow, while the button does get one.
  Focus(*edit_);
  EXPECT_FALSE(shown());
  Focus(*button_);
  EXPECT_TRUE(shown());
}

// A glyph 12 pixels wide adds a 16-pixel column (width + 4, as in MeasureGlow's cases), and the
// ring adds 2 × 3 + 1 = 7 to each dimension. The glyph is taller than the glow, which leaves the
// height alone. With the glyph before the control, the glow starts 16 pixels further left.
TEST_F(FormAidsTest, GlyphWidensTheGlowOnItsSide) {
  TPFocusHelper helper(form_.get());
  Bitmap24 glyph(12, 30, 200);
  helper.SetGlyph(glyph);
  helper.SetSize(3);
  const RECT control = ScreenRect(edit_->hwnd());
  const int w = control.right - control.left, h = control.bottom - control.top;
  const struct {
    TGlyphPosition position;
    int left;  // of the glow, from the control's left
  } cases[] = {{gpAfterControl, -3}, {gpBeforeControl, -3 - 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    helper.SetGlyphPosition(c.position);
    // Focus goes away and back so the glow is placed again in the new position.
    Focus(*memo_);
    Focus(*edit_);
    const RECT glow = ScreenRect(helper.FocusWindow().hwnd());
    EXPECT_EQ(glow.left - control.left, c.left);
    EXPECT_EQ(glow.top - control.top, -3);
    EXPECT_EQ(glow.right - glow.left, w + 7 + 16);
    EXPECT_EQ(glow.bottom - glow.top, h + 7);
  }
}

// With the default size 4, the ring adds 2 × 4 + 1 = 9 to each dimension of the part that shows.
// An edit 150 wide at x 300 inside a 380-wide panel shows 80 pixels, so the glow is 89 wide.
TEST_F(FormAidsTest, GlowCoversTheVisiblePartOfAClippedControl) {
  TPFocusHelper helper(form_.get());
  edit_->SetBounds({300, 150, 150, 22});  // the panel is 380 x 200: 80 x 22 of it shows
  Focus(*edit_);
  const RECT control = ScreenRect(edit_->hwnd());
  const RECT glow = ScreenRect(helper.FocusWindow().hwnd());
  EXPECT_EQ(glow.left, control.left - 4);
  EXPECT_EQ(glow.right - glow.left, 80 + 9);
  EXPECT_EQ(glow.bottom - glow.top, 22 + 9);

  // Moving the control without a focus change moves the glow too. Wholly outside the panel it
  // hides; back inside, it shows at full width, 150 + 9.
  edit_->SetBounds({400, 150, 150, 22});  // out of sight
  PumpMessages(20);
  EXPECT_FALSE(IsWindowVisible(helper.FocusWindow().hwnd()));
  edit_->SetBounds({100, 150, 150, 22});
  PumpMessages(20);
  EXPECT_TRUE(IsWindowVisible(helper.FocusWindow().hwnd()));
  EXPECT_EQ(ScreenRect(helper.FocusWindow().hwnd()).right - ScreenRect(helper.FocusWindow().hwnd()).left, 150 + 9);
}

}  // namespace
}  // namespace kwz::formaids
