/*
 * Creates GDI fonts by face name and pixel height, handing them to the caller inside a
 * ScopedGdiObject.
 */
#include "widgets/fonts.h"

#include "runtime/win_text.h"
#include "widgets/application.h"

namespace kwz::widgets {

ScopedGdiObject CreateFontOf(std::string_view face, int pixelHeight, bool bold, bool underline) {
  const std::wstring name = Utf8ToWide(face);
  // A negative height asks for the character height without internal leading, so pixelHeight is
  // the size of the characters rather than of the cell.
  ScopedGdiObject font(CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE,
                                   DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_SWISS, name.c_str()));
  // Failure raises instead of returning an empty handle.
  if (!font) ThrowSystemError("CreateFont");
  return font;
}

}  // namespace kwz::widgets
