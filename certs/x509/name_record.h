#pragma once
// TElNameRecord: the seven texts that summarise a certificate's issuer or
// subject, and how they are filled from a name's attribute list.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kwz::x509 {

class TElRelativeDistinguishedName;

// Attribute value octets as stored in the certificate (BMPString values as
// UTF-8); a field is empty when the name has no attribute of its type.
struct TElNameRecord {
  std::string countryName;
  std::string stateOrProvinceName;
  std::string localityName;
  std::string organizationName;
  std::string organizationalUnitName;
  std::string commonName;
  std::string emailAddress;

  void Clear() {
    for (std::string* field : {&countryName, &stateOrProvinceName, &localityName, &organizationName,
                               &organizationalUnitName, &commonName, &emailAddress}) {
      field->clear();
    }
  }
};

// Fills record from the attributes of name, in list order: each of the seven
// attribute types sets its field (the last attribute of a type wins); other
// types are ignored. Fields without an attribute keep their value.
void FillNameRecord(const TElRelativeDistinguishedName& name, TElNameRecord& record);

// BMPString octets (UTF-16 big-endian, a trailing odd octet ignored) as
// UTF-8. A broken surrogate pair ends the text; a high surrogate as the last
// unit is written out on its own.
std::string BmpStringToUtf8(const std::uint8_t* octets, std::size_t count);

}  // namespace kwz::x509
