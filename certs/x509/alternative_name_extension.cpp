/*
 * Decodes an alternative-name value: a SEQUENCE element is loaded into Content, and any other
 * element makes Decode fail.
 */
#include "certs/x509/alternative_name_extension.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

bool TElAlternativeNameExtension::Decode(const ParsedValue& value) {
  const auto* names = der::Constructed(value.element, der::kSequence);
  if (names == nullptr) return false;
  Content.LoadFromTag(*names, false);
  return true;
}

}  // namespace kwz::x509
