#pragma once
// Registry entries of the automation class under <root>\Software\Classes:
// CLSID\{...} with its in-process server, the ProgID "AEATFACT.AeatFactCtl.1"
// and the version-independent "AEATFACT.AeatFactCtl". The root is
// HKEY_CURRENT_USER (no administrator rights needed) or HKEY_LOCAL_MACHINE.

#include <windows.h>

#include <string>

namespace kwz::taxagency {

// Writes every entry, pointing the server at `libraryPath`. Returns
// ERROR_SUCCESS or the first registry error (entries written before it stay).
LONG RegisterClassEntries(HKEY root, const std::wstring& libraryPath);

// Removes what RegisterClassEntries writes: the CLSID key, and each ProgID key
// whose CLSID is ours (a ProgID that now belongs to another class is left
// alone). Nothing to remove counts as success.
LONG UnregisterClassEntries(HKEY root);

}  // namespace kwz::taxagency
