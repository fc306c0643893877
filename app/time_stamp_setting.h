#pragma once
// The address of the time-stamping authority that signing asks for a token
// over each signature: a setting of the user's own, kept in the registry
// under HKEY_CURRENT_USER\Software\Zentrava\Kwz ("AutoridadSellado"). None
// by default: signing then needs no network.

#include <string>
#include <string_view>

namespace kwz::app {

// The address stored (UTF-8); empty when none is, or it cannot be read.
std::string LoadTimeStampAuthority();

// Stores `url` (UTF-8); an empty one removes the setting. False when the
// registry cannot be written.
bool SaveTimeStampAuthority(std::string_view url);

// True for an address the component can ask: http:// or https:// and a
// host, whatever the case of the scheme.
bool IsTimeStampAddress(std::string_view url);

}  // namespace kwz::app
