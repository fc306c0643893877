#include "formaids/keys_on_form.h"

#include "formaids/control_classes.h"
#include "formaids/key_rules.h"
#include "runtime/exception.h"

namespace kwz::formaids {
namespace {

constexpr char32_t kEnter = 13;
constexpr WORD kFirstFunctionKey = VK_F1;  // F1 to F10: 112 to 121

bool IsDown(int key) { return GetKeyState(key) < 0; }

// The shift state of a key release as it happened: the keyboard state that
// goes with the message (GetKeyState answers for the message being
// handled, not for the keyboard now), and the message's own word that Alt
// was down (a system key release).
TShiftState ShiftOf(const MSG& msg) {
  const bool altInMessage = msg.message == WM_SYSKEYUP && (msg.lParam & (1 << 29));
  return (IsDown(VK_SHIFT) ? ssShift : 0u) | (altInMessage || IsDown(VK_MENU) ? ssAlt : 0u) |
         (IsDown(VK_CONTROL) ? ssCtrl : 0u);
}

widgets::Window& RequireForm(widgets::Window* owner) {
  if (!owner || !IsForm(owner->hwnd())) throw Exception("El Owner debe ser un Form");
  return *owner;
}

bool ValidNumber(int number) { return number >= 1 && number <= 10; }

}  // namespace

TKeysOnForm::TKeysOnForm(widgets::Window* owner) : owner_(RequireForm(owner)) {
  owner_.onKeyPreview = [this](MSG& msg) { return PreviewMessage(msg); };
}

TKeysOnForm::~TKeysOnForm() { owner_.onKeyPreview = nullptr; }

void TKeysOnForm::SetCloseOnEscape(bool value) {
  closeOnEscape_ = value;
  if (value) escapeButton_ = nullptr;
}

void TKeysOnForm::SetEscapeButton(widgets::Button* button) {
  escapeButton_ = button;
  if (button) closeOnEscape_ = false;
}

widgets::Window* TKeysOnForm::FButton(int number) const {
  return ValidNumber(number) ? fButtons_[static_cast<size_t>(number - 1)] : nullptr;
}

void TKeysOnForm::SetFButton(int number, widgets::Window* button) {
  if (!ValidNumber(number)) return;
  fButtons_[static_cast<size_t>(number - 1)] = button;
  if (button) fHandlers_[static_cast<size_t>(number - 1)] = nullptr;
}

const TKeyEvent& TKeysOnForm::OnF(int number) const {
  static const TKeyEvent kNone;
  return ValidNumber(number) ? fHandlers_[static_cast<size_t>(number - 1)] : kNone;
}

void TKeysOnForm::SetOnF(int number, TKeyEvent handler) {
  if (!ValidNumber(number)) return;
  if (handler) fButtons_[static_cast<size_t>(number - 1)] = nullptr;
  fHandlers_[static_cast<size_t>(number - 1)] = std::move(handler);
}

void TKeysOnForm::SelectNext(bool forward) { SendMessageW(owner_.hwnd(), WM_NEXTDLGCTL, forward ? 0 : 1, 0); }

bool TKeysOnForm::KeyPress(widgets::Window& /*sender*/, char32_t key) {
  if (key != kEnter || !enterAsTab_) return false;
  HWND focus = GetFocus();
  if (!focus || !IsChild(owner_.hwnd(), focus)) return false;
  const widgets::Window* control = ControlOf(focus);
  if (!control || KeepsEnterKey(DesignClassName(*control))) return false;
  SelectNext(!IsDown(VK_SHIFT));
  // Walking a data grid with Enter (EnterAsTabInDBGrid) needs a data grid
  // with an open data set; the runtime has neither.
  return true;
}

void TKeysOnForm::KeyUp(widgets::Window& sender, WORD key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    if (closeOnEscape_) SendMessageW(owner_.hwnd(), WM_CLOSE, 0, 0);
    if (escapeButton_ && escapeButton_->onClick) escapeButton_->onClick();
  }
  if (key >= kFirstFunctionKey && key < kFirstFunctionKey + 10 && !(shift & (ssShift | ssAlt | ssCtrl))) {
    const size_t index = key - kFirstFunctionKey;
    if (const TKeyEvent handler = fHandlers_[index]) {
      WORD code = key;
      handler(sender, code, shift);
    }
    // Another handler may have changed or dropped the button meanwhile.
    auto* button = dynamic_cast<widgets::Button*>(fButtons_[index]);
    if (button && button->onClick) button->onClick();
  }
  const bool altAlone = (shift & ssAlt) && !(shift & (ssShift | ssCtrl));
  if (key == VK_LEFT && altAlone && priorOnAltLeft_) SelectNext(false);
  if (key == VK_RIGHT && altAlone && nextOnAltRight_) SelectNext(true);
}

bool TKeysOnForm::PreviewMessage(MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
      // The Enter key types character 13 unless Ctrl is down.
      return msg.wParam == VK_RETURN && !IsDown(VK_CONTROL) && KeyPress(owner_, kEnter);
    case WM_CHAR:
      return msg.wParam == kEnter && KeyPress(owner_, kEnter);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      KeyUp(owner_, static_cast<WORD>(msg.wParam), ShiftOf(msg));
      return false;
  }
  return false;
}

}  // namespace kwz::formaids
