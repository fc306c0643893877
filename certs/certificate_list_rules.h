#pragma once
// Texts of the certificate list on the signing page: the entry that stands
// for a certificate, the CIF/NIF proposed from it, and the keys that the
// CIF/NIF field drops.

#include <string>
#include <string_view>

#include "certs/short_date_format.h"

namespace kwz::certs {

// "<commonName> (<from> <-> <to>)", dates only, commonName as it is.
std::string CertificateListEntry(std::string_view commonName, double notBefore, double notAfter,
                                 const ShortDateFormat& format);

// The last nine characters of commonName once the characters up to and
// including space are trimmed from both ends (all of it when shorter). The
// text is UTF-8: a character is never split. Case is left to the field.
std::string ProposeCifNif(std::string_view commonName);

// True for the typed characters that the CIF/NIF field drops: space, "-",
// "." and "/".
bool IsDroppedCifNifKey(char32_t character);

}  // namespace kwz::certs
