// The form aids on the real window under Wine: Enter as Tab, the Alt+arrow
// moves and Escape through the window's message handling, with keys typed
// through the system's input; the focus glow's window, placement, region
// and visibility read through the API (without a compositor the screen
// shows the glow opaque, so pixels say little).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_texts.h"
#include "runtime/scoped_win.h"
#include "tests/app/fixed_environment.h"
#include "tests/widgets/gui_test_support.h"
#include "widgets/application.h"

namespace kwz::app {
namespace {

// Initialised at program start, so PreferUnmanagedWindows runs before any window of these tests is
// created.
const bool kUnmanagedWindows = kwz::testing::PreferUnmanagedWindows();

using kwz::testing::DialogAnswerer;

// Every expected glow rectangle and region probe below is derived from this value.
constexpr int kRing = 4;  // the glow's Size on the main window

using window_test::NoCertificates;

using kwz::testing::ScreenRect;

// The control's rectangle grown by the ring on the left and top and by the
// ring and one pixel on the right and bottom: where the glow goes.
RECT Around(HWND control) {
  const RECT r = ScreenRect(control);
  // The extra pixel on the right and bottom makes the glow one pixel wider and taller than a
  // symmetric ring. For example, a control at (100,50)-(200,70) gives (96,46)-(205,75).
  return {r.left - kRing, r.top - kRing, r.right + kRing + 1, r.bottom + kRing + 1};
}

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
  // Returning an AssertionResult rather than a bool lets EXPECT_TRUE print both rectangles when
  // they differ.
  if (EqualRect(&actual, &expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.left << "," << actual.top << ")-(" << actual.right << ","
                                     << actual.bottom << "), expected (" << expected.left << "," << expected.top
                                     << ")-(" << expected.right << "," << expected.bottom << ")";
}

// Each test opens a real MainWindow with Open, moves the focus with Focus, types with Press and
// lets messages run with Pump. errors_ gathers whatever the widgets report through the error
// handler, and every test expects it to stay empty.
class FormAidsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    widgets::SetApplicationTitle(texts::kApplicationTitle);
    // The handler captures this, so it must be cleared in TearDown before the fixture goes away.
    widgets::SetErrorHandler([this](const std::exception& e) { errors_.push_back(e.what()); });
  }
  void TearDown() override {
    // The window is destroyed before the handler is cleared, so errors raised while it closes
    // still land in errors_.
    window_.reset();
    widgets::SetErrorHandler({});
  }

  // Page indices 1, 2 and 3 are the signing, verification and configuration pages in the tests
  // below. Any earlier window is destroyed first.
  MainWindow& Open(int page = 1) {
    window_.reset();  // one window at a time: its form aids are the thread's
    MainWindowServices services;
    services.openCertificateStorage = [] { return std::make_unique<NoCertificates>(); };
    window_test::UseFixedEnvironment(services);
    // Opening a file through the shell becomes a lambda that returns a value and opens nothing.
    services.shellOpen = [](const std::string&) { return intptr_t{42}; };
    window_ = std::make_unique<MainWindow>(std::move(services));
    window_->Create();
    window_->ShowFirstTime();
    // SendInput types into the foreground window, so the window must hold the foreground before
    // any Press.
    SetForegroundWindow(window_->hwnd());
    window_->pcUso->SetActivePageIndex(page);
    // The longer pump lets the page change and the first painting settle before a test reads the
    // focus.
    Pump(100);
    return *window_;
  }

  // Dispatches pending messages as the program's message loop does.
  void Pump(int ms = 60) {
    MainWindow& w = *window_;
    // The predicate always returns false, so this keeps pumping for the whole ms rather than
    // stopping early.
    kwz::testing::PumpUntil(
        [&] {
          MSG msg;
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Each message is passed to widgets::ProcessMessage with the window's
            // PreTranslateMessage as hook, the route the program's loop takes. Typed keys
            // therefore meet the same handling as in real use.
            widgets::ProcessMessage(w.hwnd(), msg, [&](MSG& m) { return w.PreTranslateMessage(m); });
          }
          return false;
        },
        ms);
  }

  // Types the keys through the system's input: down in order, up in reverse.
  void Press(const std::vector<WORD>& keys) {
    // Modifiers listed first stay held while the later keys go down and up. For example,
    // {VK_SHIFT, VK_RETURN} gives Shift down, Return down, Return up, Shift up.
    std::vector<INPUT> inputs;
    for (WORD key : keys) inputs.push_back(Key(key, 0));
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) inputs.push_back(Key(*key, KEYEVENTF_KEYUP));
    // One SendInput call delivers the whole sequence as a block, with no other input between its
    // events.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump();
  }

  void Focus(HWND hwnd) {
    SetFocus(hwnd);
    Pump(30);
  }

  // The glow is one window owned by the window's focus helper, moved and shown or hidden as the
  // focus changes.
  HWND Glow() const { return window_->PFocusHelper1->FocusWindow().hwnd(); }
  bool GlowShown() const { return IsWindowVisible(Glow()) != FALSE; }

  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> errors_;

 private:
  static INPUT Key(WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // Some handling reads the scan code rather than the virtual key, so both are filled.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    // Without the extended flag, Left and Right would arrive as the numeric keypad's 4 and 6 keys.
    input.ki.dwFlags = flags | (key == VK_LEFT || key == VK_RIGHT ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
  }
};

TEST_F(FormAidsTest, EnterMovesThroughTheSigningPageInTabOrderAndWraps) {
  MainWindow& w = Open();
  DialogAnswerer answerer;
  Focus(w.fDocOrigen->edit().hwnd());
  // From the source field to the result box, each Enter where Tab goes.
  const std::vector<HWND> visited{w.rgOpcDoc->ItemHwnd(0), w.fDocDestino->edit().hwnd(), w.cbCertificados->hwnd(),
                                  w.eCIF->hwnd(), w.btFirmar->hwnd(), w.mResultFirm->hwnd()};
  // Each step is checked twice: against the expected list, and against the system's own tab order
  // starting from the control that held the focus before.
  for (HWND expected : visited) {
    HWND from = GetFocus();
    Press({VK_RETURN});
    EXPECT_EQ(GetFocus(), expected);
    EXPECT_EQ(GetFocus(), GetNextDlgTabItem(w.hwnd(), from, FALSE));
  }
  // Enter on "Firmar" moved on without signing: no message box about the
  // missing source, the result box as it was.
  EXPECT_TRUE(answerer.Seen().empty());
  // Four is the line count the box shows on opening; a sign attempt would have replaced those
  // lines.
  EXPECT_EQ(w.mResultFirm->Lines().size(), 4u);

  Focus(w.btFirmar->hwnd());
  Press({VK_SHIFT, VK_RETURN});
  EXPECT_EQ(GetFocus(), w.eCIF->hwnd());
  Press({VK_SHIFT, VK_RETURN});
  EXPECT_EQ(GetFocus(), w.cbCertificados->hwnd());

  // This checks the wrap at both ends: Enter from the last control reaches the page tabs, and
  // Shift+Enter from the tabs comes back.
  Focus(w.btClose->hwnd());  // the last control
  Press({VK_RETURN});
  EXPECT_EQ(GetFocus(), w.pcUso->hwnd());
  Press({VK_SHIFT, VK_RETURN});
  EXPECT_EQ(GetFocus(), w.btClose->hwnd());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(FormAidsTest, AltArrowsMoveAndEscapeKeepsTheWindow) {
  MainWindow& w = Open();
  Focus(w.eCIF->hwnd());
  Press({VK_MENU, VK_RIGHT});
  EXPECT_EQ(GetFocus(), w.btFirmar->hwnd());
  Press({VK_MENU, VK_LEFT});
  EXPECT_EQ(GetFocus(), w.eCIF->hwnd());
  Press({VK_MENU, VK_LEFT});
  EXPECT_EQ(GetFocus(), w.cbCertificados->hwnd());
  // Adding Ctrl or Shift to Alt+arrow must leave the focus where it is.
  Press({VK_CONTROL, VK_MENU, VK_RIGHT});
  EXPECT_EQ(GetFocus(), w.cbCertificados->hwnd());
  Press({VK_SHIFT, VK_MENU, VK_RIGHT});
  EXPECT_EQ(GetFocus(), w.cbCertificados->hwnd());

  // Escape must neither close nor hide the window.
  Press({VK_ESCAPE});
  ASSERT_TRUE(IsWindow(w.hwnd()));
  EXPECT_TRUE(IsWindowVisible(w.hwnd()));
  Press({VK_F1});
  Press({VK_F10});
  EXPECT_EQ(GetFocus(), w.cbCertificados->hwnd());
  EXPECT_TRUE(errors_.empty());
}

// What a key must leave alone: every control of the window (a page that
// obeyed a close request would take its controls with it), the edit boxes
// among them, and the information texts of the two result boxes.
struct WindowState {
  int controls = 0;
  int edits = 0;
  std::vector<std::string> signingText, verificationText;

  // The defaulted comparison covers all four fields, so any change in counts or texts fails the
  // comparison.
  bool operator==(const WindowState&) const = default;
};

// EnumChildWindows visits descendants at every depth, so controls inside pages count too. The
// window pointer is passed through the LPARAM because the callback is a captureless lambda.
WindowState StateOf(MainWindow& w) {
  WindowState state;
  EnumChildWindows(
      w.hwnd(),
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<WindowState*>(data);
        ++s->controls;
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        // A class name longer than the 16-character buffer is cut short and never matches "Edit".
        // The match ignores case.
        if (lstrcmpiW(name, L"Edit") == 0) ++s->edits;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&state));
  state.signingText = w.mResultFirm->Lines();
  state.verificationText = w.mResultVer->Lines();
  return state;
}

// Found by argument-dependent lookup, so gtest prints this summary instead of raw bytes when a
// WindowState comparison fails.
void PrintTo(const WindowState& s, std::ostream* out) {
  *out << s.controls << " controls, " << s.edits << " edit boxes, information texts of " << s.signingText.size()
       << " and " << s.verificationText.size() << " lines";
}

TEST_F(FormAidsTest, EveryKeyOfTheAidOnEveryPageKeepsThePageWhole) {
  // Each row starts a fresh window on its page, puts the focus on `from`,
  // types the keys and expects the focus on `to` (nullptr: where it was).
  using Control = HWND (*)(MainWindow&);
  struct Row {
    const char* name;
    int page;
    Control from;
    std::vector<WORD> keys;
    Control to;
  };
  const Control signingBox = [](MainWindow& w) { return w.mResultFirm->hwnd(); };
  const Control verificationBox = [](MainWindow& w) { return w.mResultVer->hwnd(); };
  const Control firmar = [](MainWindow& w) { return w.btFirmar->hwnd(); };
  const Control verificar = [](MainWindow& w) { return w.btVerificar->hwnd(); };
  const Control visualizar = [](MainWindow& w) { return w.btVisInfVer->hwnd(); };
  const Control asociar = [](MainWindow& w) { return w.btAsigExt->hwnd(); };
  const Control salir = [](MainWindow& w) { return w.btClose->hwnd(); };
  const Control source = [](MainWindow& w) { return w.fDocOrigen->edit().hwnd(); };
  const Row rows[] = {
      {"Escape in the signing information box", 1, signingBox, {VK_ESCAPE}, nullptr},
      {"Escape in the verification information box", 2, verificationBox, {VK_ESCAPE}, nullptr},
      {"Escape in a file field", 1, source, {VK_ESCAPE}, nullptr},
      {"Escape on a button", 3, asociar, {VK_ESCAPE}, nullptr},
      {"Tab out of the signing box", 1, signingBox, {VK_TAB}, salir},
      {"Shift+Tab out of the signing box", 1, signingBox, {VK_SHIFT, VK_TAB}, firmar},
      {"Tab out of the verification box", 2, verificationBox, {VK_TAB}, salir},
      {"Shift+Tab out of the verification box", 2, verificationBox, {VK_SHIFT, VK_TAB}, visualizar},
      {"Enter in the signing box", 1, signingBox, {VK_RETURN}, nullptr},
      {"Shift+Enter in the verification box", 2, verificationBox, {VK_SHIFT, VK_RETURN}, nullptr},
      {"Enter on a button", 2, verificar, {VK_RETURN}, visualizar},
      {"Shift+Enter on a button", 2, visualizar, {VK_SHIFT, VK_RETURN}, verificar},
      {"Enter in a file field", 1, source, {VK_RETURN}, [](MainWindow& w) { return w.rgOpcDoc->ItemHwnd(0); }},
      {"Alt+Right", 1, firmar, {VK_MENU, VK_RIGHT}, signingBox},
      {"Alt+Left", 1, firmar, {VK_MENU, VK_LEFT}, [](MainWindow& w) { return w.eCIF->hwnd(); }},
      {"Alt+Right out of a box", 2, verificationBox, {VK_MENU, VK_RIGHT}, salir},
      {"Alt+Left on the configuration page", 3, [](MainWindow& w) { return w.btDelExt->hwnd(); },
       {VK_MENU, VK_LEFT}, asociar},
      {"Ctrl+Alt+Right on a button", 1, firmar, {VK_CONTROL, VK_MENU, VK_RIGHT}, nullptr},
      {"Ctrl+Alt+Left on a button", 2, visualizar, {VK_CONTROL, VK_MENU, VK_LEFT}, nullptr},
      {"Ctrl+Alt+Right on the configuration page", 3, asociar, {VK_CONTROL, VK_MENU, VK_RIGHT}, nullptr},
      {"Shift+Alt+Right on a button", 1, firmar, {VK_SHIFT, VK_MENU, VK_RIGHT}, nullptr},
      {"Ctrl+Alt+Right in a box", 1, signingBox, {VK_CONTROL, VK_MENU, VK_RIGHT}, nullptr},
      {"F1", 3, asociar, {VK_F1}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MainWindow& w = Open(row.page);
    DialogAnswerer answerer;
    const WindowState before = StateOf(w);
    // Asserted before the keys are pressed, so a wrong count points at the opened window rather
    // than at the keys.
    ASSERT_EQ(before.edits, 8);  // every edit box of the window, the authority's address included
    HWND from = row.from(w);
    Focus(from);
    ASSERT_EQ(GetFocus(), from);
    Press(row.keys);
    // Handles what the keys posted after Press's own pump, such as a close request that would take
    // effect late.
    Pump(60);  // what the keys posted
    ASSERT_TRUE(IsWindow(w.hwnd()));
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    EXPECT_EQ(StateOf(w), before);
    // A row with no target expects the focus to stay on the control it started from.
    EXPECT_EQ(GetFocus(), row.to ? row.to(w) : from);
    EXPECT_EQ(w.pcUso->ActivePageIndex(), row.page);
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_TRUE(errors_.empty());
  }
}

TEST_F(FormAidsTest, GlowAroundTheFocusedEditNeverTakesTheFocus) {
  MainWindow& w = Open();
  HWND glow = Glow();
  // Right after opening, the glow is not shown.
  EXPECT_FALSE(GlowShown());
  Focus(w.eCIF->hwnd());
  ASSERT_TRUE(GlowShown());
  EXPECT_TRUE(SameRect(ScreenRect(glow), Around(w.eCIF->hwnd())));

  // The control's place is cut out of the glow.
  const RECT control = ScreenRect(w.eCIF->hwnd());
  const int width = control.right - control.left, height = control.bottom - control.top;
  ScopedGdiObject region(CreateRectRgn(0, 0, 0, 0));
  // A ring with a hole in it is not one rectangle, so the region reports itself as complex.
  ASSERT_EQ(GetWindowRgn(glow, static_cast<HRGN>(region.get())), COMPLEXREGION);
  RECT box{};
  GetRgnBox(static_cast<HRGN>(region.get()), &box);
  // The region's coordinates start at the glow window's own corner. For example, a 100x20 edit
  // gives a box of (0,0)-(109,29).
  EXPECT_TRUE(SameRect(box, {0, 0, width + 2 * kRing + 1, height + 2 * kRing + 1}));
  const auto in = [&](int x, int y) { return PtInRegion(static_cast<HRGN>(region.get()), x, y) != FALSE; };
  // The four probes check the ring's inside corner pixel, the control's top-left and bottom-right
  // pixels (both cut out), and the ring again just past the control.
  EXPECT_TRUE(in(kRing - 1, kRing - 1));
  EXPECT_FALSE(in(kRing, kRing));
  EXPECT_FALSE(in(kRing + width - 1, kRing + height - 1));
  EXPECT_TRUE(in(kRing + width, kRing + height));

  // WS_CHILD must be absent: the glow is a disabled top-level popup.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(glow, GWL_STYLE)) & (WS_POPUP | WS_DISABLED | WS_CHILD),
            static_cast<DWORD>(WS_POPUP | WS_DISABLED));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(glow, GWL_EXSTYLE));
  // These flags keep the glow layered, on top, out of the taskbar, from being activated, and
  // letting mouse input pass through to the windows below.
  for (DWORD flag : {DWORD{WS_EX_LAYERED}, DWORD{WS_EX_TOPMOST}, DWORD{WS_EX_TOOLWINDOW}, DWORD{WS_EX_NOACTIVATE},
                     DWORD{WS_EX_TRANSPARENT}}) {
    EXPECT_TRUE(exStyle & flag) << std::hex << flag;
  }
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
  // For a popup, GetParent returns the owner, so this checks that the glow has neither parent nor
  // owner.
  EXPECT_EQ(GetParent(glow), nullptr);
  // Showing the glow must not take the focus, the activation or the foreground from the window.
  EXPECT_EQ(GetFocus(), w.eCIF->hwnd());
  EXPECT_EQ(GetActiveWindow(), w.hwnd());
  EXPECT_EQ(GetForegroundWindow(), w.hwnd());
}

TEST_F(FormAidsTest, GlowGoesWithTheMainWindowsSettings) {
  MainWindow& w = Open();
  const struct {
    const char* name;
    HWND focus;
    // The outlined window can differ from the focused one: for the file field, the glow surrounds
    // the whole field, not only its edit box.
    HWND outlined;  // nullptr: no glow
  } cases[] = {
      {"file field text: the whole field", w.fDocOrigen->edit().hwnd(), w.fDocOrigen->hwnd()},
      {"radio button", w.rgOpcDoc->ItemHwnd(1), w.rgOpcDoc->ItemHwnd(1)},
      {"combo box", w.cbCertificados->hwnd(), w.cbCertificados->hwnd()},
      {"button", w.btFirmar->hwnd(), w.btFirmar->hwnd()},
      {"result box", w.mResultFirm->hwnd(), nullptr},
      {"page tabs", w.pcUso->hwnd(), nullptr},
      {"flat button", w.btClose->hwnd(), w.btClose->hwnd()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Focus(c.focus);
    ASSERT_EQ(GetFocus(), c.focus);
    EXPECT_EQ(GlowShown(), c.outlined != nullptr);
    if (c.outlined) {
      EXPECT_TRUE(SameRect(ScreenRect(Glow()), Around(c.outlined)));
    }
  }
}

TEST_F(FormAidsTest, GlowFollowsMovesAndSizesAndHidesWithTheWindow) {
  MainWindow& w = Open();
  Focus(w.eCIF->hwnd());
  ASSERT_TRUE(GlowShown());

  const RECT frame = ScreenRect(w.hwnd());
  // Moves the window by 40 and 25 pixels without resizing it; the glow must follow the control to
  // its new screen position.
  SetWindowPos(w.hwnd(), nullptr, frame.left + 40, frame.top + 25, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  EXPECT_TRUE(GlowShown());
  EXPECT_TRUE(SameRect(ScreenRect(Glow()), Around(w.eCIF->hwnd())));

  widgets::Rect bounds = w.eCIF->Bounds();
  // Widens the edit box by 60 pixels, so both the glow's rectangle and its cut-out region must
  // grow.
  bounds.width += 60;
  w.eCIF->SetBounds(bounds);
  Pump();
  EXPECT_TRUE(SameRect(ScreenRect(Glow()), Around(w.eCIF->hwnd())));
  ScopedGdiObject region(CreateRectRgn(0, 0, 0, 0));
  GetWindowRgn(Glow(), static_cast<HRGN>(region.get()));
  RECT box{};
  GetRgnBox(static_cast<HRGN>(region.get()), &box);
  // Uses the control's bounds as its on-screen width. For example, a width of 120 puts the
  // region's right edge at 129.
  EXPECT_EQ(box.right, bounds.width + 2 * kRing + 1);

  // Another window of the program takes the activation: the glow goes.
  HWND other = CreateWindowExW(0, L"STATIC", L"otra", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                               nullptr);
  // The glow must hide when the window loses the activation, and come back with the same focus
  // when the window is activated again.
  SetActiveWindow(other);
  Pump();
  EXPECT_FALSE(GlowShown());
  SetActiveWindow(w.hwnd());
  Pump();
  EXPECT_EQ(GetFocus(), w.eCIF->hwnd());
  EXPECT_TRUE(GlowShown());
  DestroyWindow(other);

  ShowWindow(w.hwnd(), SW_MINIMIZE);
  // The longer pump gives the minimize time to complete before the glow is checked.
  Pump(150);
  EXPECT_FALSE(GlowShown());
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace kwz::app
