#pragma once
// Whether an ordinary (non-administrator) user could replace a library file:
// by writing the file, by writing or re-permissioning its folder, or by moving
// the folder away through one of its ancestors. A machine-wide COM entry that
// points at such a file would let that user run code in every process that
// creates the class, elevated ones included, so such a library is registered
// for the current user only.
//
// Only the system, the administrators and the installer service count as
// trusted. Anything that cannot be read or proven counts as replaceable.

#include <windows.h>

#include <string>

namespace kwz::taxagency {

// Rights on the file and on its folder that let a user put other code there.
inline constexpr DWORD kRightsToReplaceContent = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                                 WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Rights on an ancestor folder that let a user move what is below it away and
// put another folder in its place. Adding entries does not: the root of a
// system drive lets every user create folders.
inline constexpr DWORD kRightsToReplaceChildren = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

// True when the descriptor lets someone other than the trusted accounts hold
// any of `rights` on the object it protects: an untrusted owner (who may
// always rewrite the permissions), no permission list at all, or an allowing
// entry for an untrusted account that applies to the object itself.
bool GrantsToUntrusted(PSECURITY_DESCRIPTOR descriptor, DWORD rights);

// True unless the file, its folder and every ancestor folder are provably
// protected from ordinary users. `libraryPath` is a full path.
bool OrdinaryUsersCanReplace(const std::wstring& libraryPath);

}  // namespace kwz::taxagency
