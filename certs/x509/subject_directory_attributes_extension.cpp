/*
 * Turns the subject directory attributes extension value into Attributes entries. The constructor
 * gives the base class this extension's OID. Decode walks the outer SEQUENCE and appends one entry
 * per attribute that has the expected form.
 */
#include "certs/x509/subject_directory_attributes_extension.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

namespace {
constexpr std::uint8_t kOidSubjectDirectoryAttributes[] = {0x55, 0x1D, 0x09};  // 2.5.29.9
}

TElSubjectDirectoryAttributesExtension::TElSubjectDirectoryAttributesExtension()
    : TElCustomExtension(kOidSubjectDirectoryAttributes) {}

bool TElSubjectDirectoryAttributesExtension::Decode(const ParsedValue& value) {
  const auto* attributes = der::Constructed(value.element, der::kSequence);
  // Decode only appends and never empties Attributes itself. An outer element that is not a
  // SEQUENCE returns true with nothing added.
  if (attributes == nullptr) return true;
  for (int i = 0; i < attributes->ChildCount(); ++i) {
    const auto* attribute = der::Constructed(attributes->ChildAt(i), der::kSequence);
    if (attribute == nullptr || attribute->ChildCount() != 2) continue;
    const auto* type = der::Primitive(attribute->ChildAt(0), der::kObjectIdentifier);
    const auto* values = der::Constructed(attribute->ChildAt(1), der::kSet);
    if (type == nullptr || values == nullptr) continue;
    // The entry is added before its values are read, so an empty SET still yields an attribute
    // with no Values.
    Attribute& entry = Attributes.emplace_back(Attribute{der::Content(*type), {}});
    for (int v = 0; v < values->ChildCount(); ++v) entry.Values.push_back(der::Encoding(*values->ChildAt(v)));
  }
  return true;
}

}  // namespace kwz::x509
