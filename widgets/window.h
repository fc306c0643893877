#pragma once
// Base of every window and control of the widget runtime. One window
// procedure serves them all: windows of our own classes pick up their object
// at WM_NCCREATE, system controls (edit, button, combo box...) are
// subclassed. WM_COMMAND, WM_NOTIFY and the WM_CTLCOLOR* messages that a
// parent receives are handed back to the child control they came from, so a
// button fires its own onClick and a box picks its own colours.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>

namespace kwz::widgets {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() const { return hwnd_; }
  // The object behind a window of the runtime; nullptr for any other window.
  static Window* FromHwnd(HWND hwnd);

  // Position in the parent's client area (the screen for top-level windows).
  void SetBounds(const Rect& bounds);
  Rect Bounds() const;
  int ClientWidth() const;
  int ClientHeight() const;
  void Show(bool visible);
  bool IsVisible() const;
  // Enables or disables the control and every control inside it (a file
  // field's text and button, a radio group's items), so that none of them
  // takes the mouse, the keyboard or the focus, and each looks it.
  void SetEnabled(bool enabled);
  bool IsEnabled() const;
  void Focus();
  bool HasFocus() const;
  void SetFont(HFONT font);
  HFONT Font() const;
  std::string Text() const;
  void SetText(std::string_view text);
  void Invalidate();
  // A number the program keeps with the control; 0 to start with.
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // The key preview of a top-level window: the message loop hands it every
  // keyboard message (key down and up, characters) of the window and its
  // controls before the dialog keyboard handling and the focused control
  // see it; returning true consumes the message. Empty for none.
  std::function<bool(MSG& msg)> onKeyPreview;

 protected:
  // Creates a window of one of our own classes, registered on first use.
  void CreateCustom(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, std::string_view text = {},
                    HICON icon = nullptr);
  // Creates a system control and subclasses it.
  void CreateSystem(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, std::string_view text = {});

  // Every message of the window comes here; the default hands back
  // notifications to child controls, then calls the class's own procedure.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT CallDefault(UINT msg, WPARAM wp, LPARAM lp);

  // Notifications the parent hands back to this control.
  virtual void OnCommand(WORD /*code*/) {}
  virtual bool OnNotify(NMHDR* /*header*/, LRESULT* /*result*/) { return false; }
  // A brush for the control's background (text colours set on dc), or
  // nullptr for the default.
  virtual HBRUSH OnCtlColor(HDC /*dc*/) { return nullptr; }
  // Paints an owner-drawn control; true when done.
  virtual bool OnDrawItem(DRAWITEMSTRUCT* /*item*/) { return false; }
  // The window is being destroyed; the object lives on without it.
  virtual void OnDestroyed() {}

 private:
  static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data);
  LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);
  void Attach(HWND hwnd);
  void Detach();
  // WM_NEXTDLGCTL on a top-level window, as a dialog answers it.
  void NextDialogControl(WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;
  bool subclassed_ = false;
  int tag_ = 0;
};

}  // namespace kwz::widgets
