#pragma once
// Fonts of the widget runtime, owned by whoever creates them.

#include <windows.h>

#include <string_view>

#include "runtime/scoped_win.h"

namespace kwz::widgets {

// A font of the given face whose characters are pixelHeight pixels high.
ScopedGdiObject CreateFontOf(std::string_view face, int pixelHeight, bool bold = false, bool underline = false);

inline HFONT AsFont(const ScopedGdiObject& font) { return static_cast<HFONT>(font.get()); }

}  // namespace kwz::widgets
