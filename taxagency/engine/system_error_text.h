#pragma once
// What a Win32 error code means, in the component's own Spanish words: the
// system's own text comes in the language of the Windows installation, which
// a clerk may not read.

#include <string>

namespace kwz::taxagency {

// "acceso denegado (código 5)"; "error del sistema (código N)" for a code
// without a text of its own.
std::wstring SystemErrorText(unsigned long error);

}  // namespace kwz::taxagency
