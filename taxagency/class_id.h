#pragma once
// Identity of the automation class that aeatfact.dll serves.

#include <windows.h>
#include <objbase.h>

namespace kwz::taxagency {

// {1DE43822-BF95-41F5-956E-84793A8C4725}, fixed for good: it is what the
// registry entries of every installation point at.
inline constexpr CLSID kClsidAeatFactCtl = {0x1de43822, 0xbf95, 0x41f5, {0x95, 0x6e, 0x84, 0x79, 0x3a, 0x8c, 0x47, 0x25}};
inline constexpr wchar_t kClsidText[] = L"{1DE43822-BF95-41F5-956E-84793A8C4725}";

inline constexpr wchar_t kProgId[] = L"AEATFACT.AeatFactCtl.1";
inline constexpr wchar_t kVersionIndependentProgId[] = L"AEATFACT.AeatFactCtl";
inline constexpr wchar_t kClassDescription[] = L"AEAT signing and verifying component";
inline constexpr wchar_t kThreadingModel[] = L"Apartment";

}  // namespace kwz::taxagency
