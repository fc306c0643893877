#pragma once
// TPFocusHelper: a soft, translucent glow around whichever control of the
// application has the keyboard focus. The glow is a TFocusWindow over the
// control's window; a message hook of the user-interface thread follows
// focus changes, activation and moves.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formaids/focus_window.h"
#include "formaids/glow_image.h"
#include "formaids/highlight_rules.h"
#include "formaids/pixel_bitmap.h"
#include "widgets/window.h"

namespace kwz::formaids {

class TPFocusHelper {
 public:
  // May veto (false) or force (true) the glow of a control; control is
  // nullptr for a window that is no control of the runtime.
  using TShowFocusEvent = std::function<void(TPFocusHelper& sender, widgets::Window* control, bool& showFocus)>;

  // Raises kwz::Exception "Control parent must be a form!" when owner is no
  // top-level window, and "El formulario ya contiene un componente
  // TPFocusHelper" when the owner has one already. The first helper of the
  // process installs the thread's message hook and becomes the current
  // helper (the one whose settings the glow follows); the owner must outlive
  // the helper.
  explicit TPFocusHelper(widgets::Window* owner);
  virtual ~TPFocusHelper();
  TPFocusHelper(const TPFocusHelper&) = delete;
  TPFocusHelper& operator=(const TPFocusHelper&) = delete;

  // The helper whose settings the glow follows: the one of the form last
  // activated; nullptr for none.
  static TPFocusHelper* Current();

  // Settings. Size outside 0 to 14 and Blur outside 0 to 9 are ignored.
  COLORREF Color() const { return style_.color; }
  void SetColor(COLORREF color) { style_.color = color & 0xFFFFFF; }
  int Size() const { return style_.size; }
  void SetSize(int size);
  const Bitmap24& Glyph() const { return glyph_; }
  void SetGlyph(const Bitmap24& glyph) { glyph_ = glyph; }
  int Blur() const { return style_.blur; }
  void SetBlur(int blur);
  uint8_t Opacity() const { return style_.opacity; }
  void SetOpacity(uint8_t opacity) { style_.opacity = opacity; }
  int Rounding() const { return style_.rounding; }
  void SetRounding(int rounding) { style_.rounding = rounding; }
  TGlyphPosition GlyphPosition() const { return style_.glyphPosition; }
  void SetGlyphPosition(TGlyphPosition position) { style_.glyphPosition = position; }
  TExcludeControls ExcludeControls() const { return filter_.exclude; }
  void SetExcludeControls(TExcludeControls set) { filter_.exclude = set; }
  TIncludeControls IncludeControls() const { return filter_.include; }
  void SetIncludeControls(TIncludeControls set) { filter_.include = set; }
  int ControlTag() const { return filter_.controlTag; }
  void SetControlTag(int tag) { filter_.controlTag = tag; }
  bool Active() const { return active_; }
  // Switching off hides the glow (through a WM_KILLFOCUS to the owner);
  // switching on shows it again (a WM_SETFOCUS to the focused window).
  void SetActive(bool active);
  TShowFocusEvent OnShowFocus;

  bool IsHookOwner() const { return hookOwner_; }
  // "1.0.1.0", from VersionNumber (one byte a number, highest first).
  std::string Version() const;
  virtual uint32_t VersionNumber() const { return 0x01000100; }

  // Whether the focused control gets the glow: the exclude and include sets
  // over what control and parent are (see ShouldHighlight in
  // highlight_rules.h).
  virtual bool ShouldHighlight(widgets::Window* control, widgets::Window* parent);

  // Build and show, move, hide the glow; rectangles in screen coordinates.
  void BuildHighlight(const RECT& rect);
  void MoveHighlight(const RECT& rect);
  void HideHighlight();

  // The window of the control now highlighted, or nullptr.
  HWND FocusedWindow() const { return focused_; }
  TFocusWindow& FocusWindow() { return *focusWindow_; }

 protected:
  virtual void InstallHook();
  virtual void RemoveHook();

 private:
  static LRESULT CALLBACK HookProc(int code, WPARAM wp, LPARAM lp);
  static void OnMessage(const CWPSTRUCT& message);
  void FocusSet(HWND window);
  void FollowMove();
  void Forget();
  // Where the glow goes for the focused window, clipped to what its
  // ancestors show; empty when nothing shows.
  RECT GlowedRect() const;

  widgets::Window& owner_;
  std::unique_ptr<TFocusWindow> focusWindow_;
  HWND focused_ = nullptr;
  int lastHeight_ = 0;
  int lastWidth_ = 0;
  GlowStyle style_;
  Bitmap24 glyph_;
  HighlightFilter filter_;
  bool active_ = true;
  bool hookOwner_ = false;
};

}  // namespace kwz::formaids
