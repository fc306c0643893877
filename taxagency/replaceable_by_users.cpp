/*
 * Decides from security descriptors whether accounts outside a fixed set can change a library or
 * the folders above it. Each path's owner and DACL are read with GetNamedSecurityInfoW and handed
 * to GrantsToUntrusted. That function accepts the owner, and each allowing entry, only when
 * IsTrusted matches their SID. The file and its folder are tested for content-replacing rights,
 * and every further ancestor for child-replacing rights.
 */
#include "taxagency/replaceable_by_users.h"

#include <aclapi.h>

#include "runtime/scoped_win.h"

namespace kwz::taxagency {

namespace {

bool IsTrusted(PSID sid) {
  // A missing or malformed SID matches no account, so the caller counts it as untrusted.
  if (!sid || !IsValidSid(sid)) return false;
  static constexpr WELL_KNOWN_SID_TYPE kTrustedKinds[] = {WinLocalSystemSid, WinBuiltinAdministratorsSid};
  for (WELL_KNOWN_SID_TYPE kind : kTrustedKinds) {
    if (IsWellKnownSid(sid, kind)) return true;
  }
  // NT SERVICE\TrustedInstaller, which owns the system's own program folders.
  static SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID installer = nullptr;
  // The SID is built afresh on each call and freed before returning; if it cannot be built, the
  // answer is no match.
  if (!AllocateAndInitializeSid(&ntAuthority, 6, 80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464, 0,
                                0, &installer)) {
    return false;
  }
  const bool same = EqualSid(sid, installer) != FALSE;
  FreeSid(installer);
  return same;
}

// The SID of an allowing entry, or null for entries that grant nothing.
PSID AllowedSid(const ACE_HEADER* header) {
  // Denying entries give null here and are skipped. An allowing entry therefore counts even where
  // a denying entry would take the right back, which can only move the result toward true.
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
      return const_cast<DWORD*>(&reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->SidStart);
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
      return const_cast<DWORD*>(&reinterpret_cast<const ACCESS_ALLOWED_CALLBACK_ACE*>(header)->SidStart);
    default:
      return nullptr;
  }
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  std::wstring parent = path.substr(0, slash);
  // "C:" alone names the current folder of the drive, not its root.
  if (parent.size() == 2 && parent[1] == L':') parent += L'\\';
  // Ends the climb at a drive root: "C:\x.dll" gives "C:" and then "C:\". For "C:\" itself the
  // parent comes out as "C:\" again, which turns into the empty text.
  return parent == path ? std::wstring() : parent;
}

bool PathGrantsToUntrusted(const std::wstring& path, DWORD rights) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  const DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         nullptr, nullptr, &raw);
  if (rc != ERROR_SUCCESS) return true;
  ScopedLocalMem descriptor(raw);
  return GrantsToUntrusted(raw, rights);
}

}  // namespace

bool GrantsToUntrusted(PSECURITY_DESCRIPTOR descriptor, DWORD rights) {
  if (!descriptor || !IsValidSecurityDescriptor(descriptor)) return true;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !IsTrusted(owner)) return true;
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return true;
  if (!present || !dacl) return true;  // no list: everyone has every right
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (!GetAce(dacl, index, &ace)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // applies to what is created below, not to this object
    PSID sid = AllowedSid(header);
    if (!sid) continue;
    // The callback entry has the same header, Mask and SidStart layout, so one cast reads the mask
    // for both kinds.
    const ACCESS_MASK mask = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask;
    // One overlapping bit is enough: an entry granting an untrusted account only FILE_APPEND_DATA
    // makes the path count as replaceable.
    if ((mask & rights) != 0 && !IsTrusted(sid)) return true;
  }
  return false;
}

bool OrdinaryUsersCanReplace(const std::wstring& libraryPath) {
  if (PathGrantsToUntrusted(libraryPath, kRightsToReplaceContent)) return true;
  std::wstring folder = ParentOf(libraryPath);
  // A path with no separator has no folder to check, so it counts as replaceable.
  if (folder.empty() || PathGrantsToUntrusted(folder, kRightsToReplaceContent)) return true;
  // Bounded by the path's own length: each step removes one component.
  for (std::wstring ancestor = ParentOf(folder); !ancestor.empty(); ancestor = ParentOf(ancestor)) {
    // For "C:\Apps\Tool\lib.dll" these are "C:\Apps" and then "C:\". Each is checked only for
    // rights that remove or re-permission what lies below it.
    if (PathGrantsToUntrusted(ancestor, kRightsToReplaceChildren)) return true;
  }
  return false;
}

}  // namespace kwz::taxagency
