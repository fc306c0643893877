#pragma once
// The two operations of the tax agency component, independent of COM.
// Paths and the CIF/NIF arrive as UTF-16 (from the automation call's BSTR
// arguments); the answer is the component's result text: a two-character
// status code followed by the detail, "00" meaning success.

#include <string>

namespace kwz::taxagency {

// Signs `source` with the certificate of the current user's "My" store that
// matches `cifNif`, and writes the signed document to `destination`.
// Never throws: every failure is answered with its own status code.
std::wstring Firma(const std::wstring& source, const std::wstring& cifNif, const std::wstring& destination);

// Verifies `signedFile` and writes the document it contains to `destination`.
// Never throws: every failure is answered with its own status code.
std::wstring Verifica(const std::wstring& signedFile, const std::wstring& destination);

}  // namespace kwz::taxagency
