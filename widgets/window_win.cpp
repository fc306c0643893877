#include "widgets/window.h"

#include <set>

#include "runtime/win_text.h"
#include "widgets/application.h"

namespace kwz::widgets {
namespace {

constexpr wchar_t kObjectProperty[] = L"kwz.window";
constexpr UINT_PTR kSubclassId = 1;

void RegisterClassOnce(const wchar_t* className, WNDPROC proc, HICON icon) {
  static std::set<std::wstring> registered;
  if (registered.count(className)) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = className;
  wc.hIcon = icon;
  wc.hIconSm = icon;
  if (!RegisterClassExW(&wc)) ThrowSystemError("RegisterClassEx");
  registered.insert(className);
}

}  // namespace

Window::~Window() {
  if (hwnd_) {
    HWND hwnd = hwnd_;
    Detach();
    DestroyWindow(hwnd);
  }
}

Window* Window::FromHwnd(HWND hwnd) {
  return hwnd ? static_cast<Window*>(GetPropW(hwnd, kObjectProperty)) : nullptr;
}

void Window::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  SetPropW(hwnd, kObjectProperty, this);
}

void Window::Detach() {
  if (!hwnd_) return;
  if (subclassed_) RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
  RemovePropW(hwnd_, kObjectProperty);
  subclassed_ = false;
  hwnd_ = nullptr;
}

void Window::CreateCustom(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, std::string_view text,
                          HICON icon) {
  RegisterClassOnce(className, StaticWndProc, icon);
  CreateWindowExW(exStyle, className, Utf8ToWide(text).c_str(), style, 0, 0, 0, 0, parent, nullptr,
                  GetModuleHandleW(nullptr), this);
  if (!hwnd_) ThrowSystemError("CreateWindowEx");
}

void Window::CreateSystem(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, std::string_view text) {
  HWND hwnd = CreateWindowExW(exStyle, className, Utf8ToWide(text).c_str(), style, 0, 0, 0, 0, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) ThrowSystemError("CreateWindowEx");
  Attach(hwnd);
  subclassed_ = SetWindowSubclass(hwnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->Attach(hwnd);
  }
  Window* self = FromHwnd(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Dispatch(msg, wp, lp);
}

LRESULT CALLBACK Window::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<Window*>(data);
  if (self->hwnd_ != hwnd) return DefSubclassProc(hwnd, msg, wp, lp);
  return self->Dispatch(msg, wp, lp);
}

LRESULT Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // No error may cross the system's window procedure: one that escapes a
  // handler is shown here, and the window goes on.
  RunGuarded([&] { result = WndProc(msg, wp, lp); });
  if (msg == WM_NCDESTROY) {
    Detach();
    OnDestroyed();
  }
  return result;
}

LRESULT Window::CallDefault(UINT msg, WPARAM wp, LPARAM lp) {
  if (subclassed_) return DefSubclassProc(hwnd_, msg, wp, lp);
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT Window::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  const bool isChild = (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD) != 0;
  switch (msg) {
    case WM_CLOSE:
      // Only a top-level window closes. A multi-line edit asks its parent to
      // close on Escape, as if the parent were a dialog; a page or a group
      // that obeyed would destroy itself and every control on it.
      if (isChild) return 0;
      break;
    case WM_COMMAND:
      // IDCANCEL that no control of that id sent is the dialog's close
      // request (Escape); a child window ignores it, and it is no
      // notification of any of its controls either.
      if (LOWORD(wp) == IDCANCEL && (!lp || GetDlgCtrlID(reinterpret_cast<HWND>(lp)) != IDCANCEL)) {
        if (isChild) return 0;
        break;
      }
      if (Window* child = FromHwnd(reinterpret_cast<HWND>(lp)); child && child != this) {
        child->OnCommand(HIWORD(wp));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (Window* child = FromHwnd(header->hwndFrom); child && child != this) {
        LRESULT result = 0;
        if (child->OnNotify(header, &result)) return result;
      }
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (Window* child = FromHwnd(item->hwndItem); child && child != this && child->OnDrawItem(item)) return TRUE;
      break;
    }
    case WM_NEXTDLGCTL:
      // A control that moves the focus itself (a multi-line edit on Tab)
      // asks its parent; the top-level window does the moving.
      if (isChild) return SendMessageW(GetAncestor(hwnd_, GA_ROOT), msg, wp, lp);
      NextDialogControl(wp, lp);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (Window* child = FromHwnd(reinterpret_cast<HWND>(lp)); child && child != this) {
        if (HBRUSH brush = child->OnCtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(brush);
      }
      break;
  }
  return CallDefault(msg, wp, lp);
}

// Moves the focus as a dialog does: with lp's low word set, to the window wp;
// otherwise to the next control in tab order after the focused one (the
// previous with wp non-zero) among those Tab stops at, wrapping around. A
// text field that gets the focus this way has its text selected, as Tab
// leaves it.
void Window::NextDialogControl(WPARAM wp, LPARAM lp) {
  HWND target = nullptr;
  if (LOWORD(lp)) {
    target = reinterpret_cast<HWND>(wp);
  } else {
    HWND focus = GetFocus();
    if (focus && !IsChild(hwnd_, focus)) focus = nullptr;
    target = GetNextDlgTabItem(hwnd_, focus, wp != 0);
  }
  if (!target || !IsWindow(target)) return;
  if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
  SetFocus(target);
}

void Window::SetBounds(const Rect& b) {
  SetWindowPos(hwnd_, nullptr, b.x, b.y, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect Window::Bounds() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  if (HWND parent = GetParent(hwnd_); parent && (GetWindowLongW(hwnd_, GWL_STYLE) & WS_CHILD)) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  }
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

int Window::ClientWidth() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return r.right;
}

int Window::ClientHeight() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return r.bottom;
}

void Window::Show(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
bool Window::IsVisible() const { return IsWindowVisible(hwnd_) != FALSE; }
void Window::SetEnabled(bool enabled) {
  EnableWindow(hwnd_, enabled);
  EnumChildWindows(
      hwnd_,
      [](HWND child, LPARAM enable) -> BOOL {
        EnableWindow(child, static_cast<BOOL>(enable));
        return TRUE;
      },
      enabled);
}

bool Window::IsEnabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
void Window::Focus() { SetFocus(hwnd_); }
bool Window::HasFocus() const { return GetFocus() == hwnd_; }
void Window::SetFont(HFONT font) { SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }
HFONT Window::Font() const { return reinterpret_cast<HFONT>(SendMessageW(hwnd_, WM_GETFONT, 0, 0)); }
void Window::Invalidate() { InvalidateRect(hwnd_, nullptr, TRUE); }

std::string Window::Text() const {
  const int length = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd_, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
  return WideToUtf8(text);
}

void Window::SetText(std::string_view text) { SetWindowTextW(hwnd_, Utf8ToWide(text).c_str()); }

}  // namespace kwz::widgets
