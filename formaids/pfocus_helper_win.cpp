/*
 * Follows the UI thread's focus through one WH_CALLWNDPROC hook that all helpers share. The first
 * helper constructed installs it. Activating a form that has a helper makes that helper g_current,
 * whose settings and filter then govern the glow. The hook sends WM_SETFOCUS to FocusSet, which
 * filters and builds the glow. Focus loss and deactivation go to Forget. Moves of the focused
 * window or of a window containing it go to FollowMove, which rebuilds only on a size change.
 */
#include "formaids/pfocus_helper.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "formaids/control_classes.h"
#include "formaids/glow_geometry.h"
#include "runtime/exception.h"
#include "runtime/scoped_win.h"
#include "widgets/file_field.h"

namespace kwz::formaids {
namespace {

// The module's process-wide values: the current helper, the hook, and every
// helper with its form.
TPFocusHelper* g_current = nullptr;
// The constructor tests this hook to decide which helper installs it and owns it.
ScopedHook g_hook;
// Holds one entry for each form, because RequireForm rejects a second helper for the same owner.
std::vector<std::pair<const widgets::Window*, TPFocusHelper*>> g_helpers;

TPFocusHelper* HelperOf(const widgets::Window* form) {
  for (const auto& [owner, helper] : g_helpers) {
    if (owner == form) return helper;
  }
  return nullptr;
}

widgets::Window& RequireForm(widgets::Window* owner) {
  if (!owner || !IsForm(owner->hwnd())) throw Exception("Control parent must be a form!");
  if (HelperOf(owner)) throw Exception("El formulario ya contiene un componente TPFocusHelper");
  return *owner;
}

// When hwnd is invalid, process stays 0, which never equals the current process id.
bool OfThisProcess(HWND hwnd) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return process == GetCurrentProcessId();
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// A later helper shares the existing hook. It becomes current only when its form receives
// WM_ACTIVATE.
TPFocusHelper::TPFocusHelper(widgets::Window* owner) : owner_(RequireForm(owner)) {
  focusWindow_ = std::make_unique<TFocusWindow>();
  g_helpers.emplace_back(&owner_, this);
  if (!g_hook) {
    InstallHook();
    g_current = this;
    hookOwner_ = true;
  }
}

// Unregisters first, so activation can no longer make this helper current.
TPFocusHelper::~TPFocusHelper() {
  std::erase_if(g_helpers, [this](const auto& entry) { return entry.second == this; });
  if (hookOwner_) {
    RemoveHook();
    g_current = nullptr;
  } else if (g_current == this) {
    g_current = nullptr;
  }
}

TPFocusHelper* TPFocusHelper::Current() { return g_current; }

void TPFocusHelper::InstallHook() {
  // The hook is a thread hook on the calling thread only. It sees messages sent to this thread's
  // windows before their window procedures run.
  g_hook.reset(SetWindowsHookExW(WH_CALLWNDPROC, HookProc, nullptr, GetCurrentThreadId()));
}

void TPFocusHelper::RemoveHook() { g_hook.reset(); }

void TPFocusHelper::SetSize(int size) {
  if (size >= 0 && size <= 14) style_.size = size;
}

void TPFocusHelper::SetBlur(int blur) {
  if (blur >= 0 && blur <= 9) style_.blur = blur;
}

void TPFocusHelper::SetActive(bool active) {
  active_ = active;
  if (!active) {
    // The hook's WM_KILLFOCUS branch sees this message and hides the current helper's glow.
    SendMessageW(owner_.hwnd(), WM_KILLFOCUS, 0, 0);
  } else if (HWND focus = GetFocus()) {
    // Sending WM_SETFOCUS again makes the hook run FocusSet, now with active_ set.
    SendMessageW(focus, WM_SETFOCUS, 0, 0);
  }
}

std::string TPFocusHelper::Version() const {
  const uint32_t v = VersionNumber();
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  return text;
}

bool TPFocusHelper::ShouldHighlight(widgets::Window* control, widgets::Window* parent) {
  return formaids::ShouldHighlight(FactsOf(control ? control->hwnd() : nullptr),
                                   FactsOf(parent ? parent->hwnd() : nullptr), filter_);
}

void TPFocusHelper::BuildHighlight(const RECT& rect) {
  const int w = Width(rect), h = Height(rect);
  const GlowGeometry g = MeasureGlow(w, h, style_.size, glyph_.width, glyph_.height, style_.glyphPosition);
  focusWindow_->HideAndResize(g.width, g.height);
  focusWindow_->ShowMask(RenderGlow(w, h, style_, glyph_));
  focusWindow_->CutOut(g.width, g.height, {g.holeLeft, g.holeTop, g.holeLeft + w, g.holeTop + h});
  // The hole lands on rect. Example: a rect at (100,50) with holeLeft and holeTop of 4 places the
  // window at (96,46).
  focusWindow_->PlaceAndShow(rect.left - g.holeLeft, rect.top - g.holeTop, g.width, g.height);
}

void TPFocusHelper::MoveHighlight(const RECT& rect) {
  // Moves the window without redrawing. FollowMove calls this only when the glowed size matches
  // the last build.
  const GlowGeometry g = MeasureGlow(0, 0, style_.size, glyph_.width, glyph_.height, style_.glyphPosition);
  focusWindow_->MoveTo(rect.left - g.holeLeft, rect.top - g.holeTop);
}

void TPFocusHelper::HideHighlight() { focusWindow_->Hide(); }

RECT TPFocusHelper::GlowedRect() const {
  // The edit part of a combo box shows the whole combo box; so does the
  // text or the browse button of a file field, one field on screen.
  HWND outlined = focused_;
  HWND parent = GetParent(focused_);
  if (widgets::Window* parentControl = widgets::Window::FromHwnd(parent);
      parentControl && (FactsOf(parent).Is(kComboBox) || dynamic_cast<widgets::FileField*>(parentControl))) {
    outlined = parent;
  }
  RECT rect{};
  GetWindowRect(outlined, &rect);
  // Climbs while the window is a child, clipping to each ancestor's client area converted to
  // screen coordinates. An empty intersection means the control is scrolled or clipped out of
  // view.
  for (HWND ancestor = outlined; GetWindowLongW(ancestor, GWL_STYLE) & WS_CHILD;) {
    ancestor = GetParent(ancestor);
    if (!ancestor) break;
    RECT shown{};
    GetClientRect(ancestor, &shown);
    MapWindowPoints(ancestor, HWND_DESKTOP, reinterpret_cast<POINT*>(&shown), 2);
    if (!IntersectRect(&rect, &rect, &shown)) return {};
  }
  HWND top = GetAncestor(outlined, GA_ROOT);
  if (!IsWindowVisible(top) || IsIconic(top)) return {};
  return rect;
}

void TPFocusHelper::Forget() {
  focused_ = nullptr;
  HideHighlight();
}

// The filter gives the first verdict. Inactive then forces no, and otherwise OnShowFocus may
// change the verdict. A form never glows, whatever the handler decided.
void TPFocusHelper::FocusSet(HWND window) {
  widgets::Window* control = widgets::Window::FromHwnd(window);
  widgets::Window* parent = widgets::Window::FromHwnd(GetParent(window));
  bool show = ShouldHighlight(control, parent);
  if (!active_) {
    show = false;
  } else if (OnShowFocus) {
    OnShowFocus(*this, control, show);
  }
  if (IsForm(window)) show = false;
  if (!show) return;
  focused_ = window;
  const RECT rect = GlowedRect();
  // The size is recorded even when empty (0 by 0). FollowMove then compares against it, so a later
  // visible size triggers a rebuild.
  lastHeight_ = Height(rect);
  lastWidth_ = Width(rect);
  // Nothing of the control shows: no glow until it does.
  if (IsRectEmpty(&rect)) {
    HideHighlight();
    return;
  }
  BuildHighlight(rect);
}

void TPFocusHelper::FollowMove() {
  const RECT rect = GlowedRect();
  if (IsRectEmpty(&rect)) {
    HideHighlight();
    lastHeight_ = lastWidth_ = 0;
    return;
  }
  // An unchanged size with the glow still visible only moves the window. A resize, or a glow
  // hidden earlier, rebuilds the bitmap.
  if (Height(rect) == lastHeight_ && Width(rect) == lastWidth_ && IsWindowVisible(focusWindow_->hwnd())) {
    MoveHighlight(rect);
  } else {
    lastHeight_ = Height(rect);
    lastWidth_ = Width(rect);
    BuildHighlight(rect);
  }
}

void TPFocusHelper::OnMessage(const CWPSTRUCT& m) {
  TPFocusHelper* current = g_current;
  switch (m.message) {
    case WM_ACTIVATE:
      if (!IsForm(m.hwnd)) break;
      // Activating a form without a helper keeps the previous current helper. Deactivation makes
      // the current helper drop its glow.
      if (LOWORD(m.wParam) == WA_ACTIVE || LOWORD(m.wParam) == WA_CLICKACTIVE) {
        if (TPFocusHelper* helper = HelperOf(widgets::Window::FromHwnd(m.hwnd))) g_current = helper;
      } else if (current && current->focused_) {
        current->Forget();
      }
      break;
    case WM_SETFOCUS:
      // Forms reach FocusSet too, and FocusSet rejects them.
      if (current && OfThisProcess(m.hwnd)) current->FocusSet(m.hwnd);
      break;
    case WM_KILLFOCUS:
      if (!current) break;
      if (current->focused_) current->Forget();
      // Repaints the window that is losing focus, with its background erased.
      if (OfThisProcess(m.hwnd)) InvalidateRect(m.hwnd, nullptr, TRUE);
      break;
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
      // The control itself, or a window that holds it, moved or changed size.
      if (current && current->focused_ && (m.hwnd == current->focused_ || IsChild(m.hwnd, current->focused_))) {
        current->FollowMove();
      }
      break;
  }
}

LRESULT CALLBACK TPFocusHelper::HookProc(int code, WPARAM wp, LPARAM lp) {
  // Only HC_ACTION carries a message to inspect. Every code still goes on to CallNextHookEx.
  if (code == HC_ACTION) {
    try {
      OnMessage(*reinterpret_cast<const CWPSTRUCT*>(lp));
    } catch (...) {
      // Nothing may cross into the system; a glow that cannot be drawn is
      // left out.
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace kwz::formaids
