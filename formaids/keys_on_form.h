#pragma once
// TKeysOnForm: keyboard shortcuts for a window without key handlers of its
// own. Enter moves to the next control as Tab does (Shift+Enter back),
// Alt+Left and Alt+Right move back and forth, Escape can close the window or
// press a button, F1 to F10 can press buttons or run handlers.

#include <windows.h>

#include <array>
#include <functional>

#include "widgets/button.h"
#include "widgets/window.h"

namespace kwz::formaids {

// Shift, Alt and Ctrl as they are down.
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

// A key handler: the window the key came to, the key code, the shift state.
using TKeyEvent = std::function<void(widgets::Window& sender, WORD& key, TShiftState shift)>;

class TKeysOnForm {
 public:
  // Raises kwz::Exception "El Owner debe ser un Form" when owner is no
  // top-level window. Otherwise switches on the owner's key preview and
  // becomes its key handler (replacing any it had) for as long as both live;
  // the owner must outlive the component.
  explicit TKeysOnForm(widgets::Window* owner);
  ~TKeysOnForm();
  TKeysOnForm(const TKeysOnForm&) = delete;
  TKeysOnForm& operator=(const TKeysOnForm&) = delete;

  widgets::Window& Owner() const { return owner_; }

  // Escape closes the window, or presses EscapeButton; never both: setting
  // one clears the other.
  bool CloseOnEscape() const { return closeOnEscape_; }
  void SetCloseOnEscape(bool value);
  widgets::Button* EscapeButton() const { return escapeButton_; }
  void SetEscapeButton(widgets::Button* button);

  bool EnterAsTab() const { return enterAsTab_; }
  void SetEnterAsTab(bool value) { enterAsTab_ = value; }
  // Enter walks a data grid's columns; the runtime has no data grid, so this
  // never acts.
  bool EnterAsTabInDBGrid() const { return enterAsTabInDBGrid_; }
  void SetEnterAsTabInDBGrid(bool value) { enterAsTabInDBGrid_ = value; }

  // F1Button to F10Button and OnF1 to OnF10 (number 1 to 10; others are
  // ignored). A key's button and handler exclude each other: setting one
  // clears the other.
  widgets::Window* FButton(int number) const;
  void SetFButton(int number, widgets::Window* button);
  const TKeyEvent& OnF(int number) const;
  void SetOnF(int number, TKeyEvent handler);

  bool PriorControlOnALTLeft() const { return priorOnAltLeft_; }
  void SetPriorControlOnALTLeft(bool value) { priorOnAltLeft_ = value; }
  bool NextControlOnALTRight() const { return nextOnAltRight_; }
  void SetNextControlOnALTRight(bool value) { nextOnAltRight_ = value; }

  // The key-press handler: Enter (character 13) moves the focus when
  // EnterAsTab is on and the focused control does not keep its Enter key.
  // Returns true when it moved the focus.
  bool KeyPress(widgets::Window& sender, char32_t key);
  // The key-release handler: Escape, F1 to F10 and Alt+arrows. Errors of the
  // handlers it runs go to the runtime's error handling.
  void KeyUp(widgets::Window& sender, WORD key, TShiftState shift);

  // The owner's key preview: the Enter key (and character 13) reach
  // KeyPress, key releases KeyUp. An Enter that moved the focus is consumed,
  // so that the field it was typed in neither beeps nor, on a button,
  // presses it; everything else goes on as usual.
  bool PreviewMessage(MSG& msg);

  // Moves the focus to the next (or previous) control in tab order, as the
  // owner's own next-dialog-control step does.
  void SelectNext(bool forward);

 private:
  widgets::Window& owner_;
  bool closeOnEscape_ = false;
  widgets::Button* escapeButton_ = nullptr;
  bool enterAsTab_ = false;
  bool enterAsTabInDBGrid_ = false;
  std::array<widgets::Window*, 10> fButtons_{};
  std::array<TKeyEvent, 10> fHandlers_{};
  bool priorOnAltLeft_ = false;
  bool nextOnAltRight_ = false;
};

}  // namespace kwz::formaids
