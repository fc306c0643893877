#pragma once
// Subject directory attributes (2.5.29.9).

#include <vector>

#include "certs/x509/custom_extension.h"

namespace kwz::x509 {

// SubjectDirectoryAttributes ::= SEQUENCE SIZE (1..MAX) OF Attribute
// Attribute ::= SEQUENCE { type OBJECT IDENTIFIER, values SET OF ANY }
// Never a fault: elements without that form are passed over.
class TElSubjectDirectoryAttributesExtension : public TElCustomExtension {
 public:
  struct Attribute {
    Bytes Type;                 // OID content octets
    std::vector<Bytes> Values;  // each value's complete encoding
  };

  TElSubjectDirectoryAttributesExtension();
  const char* ClassName() const noexcept override { return "TElSubjectDirectoryAttributesExtension"; }
  void Clear() override {
    TElCustomExtension::Clear();
    Attributes.clear();
  }

  std::vector<Attribute> Attributes;

 protected:
  bool Decode(const ParsedValue& value) override;
};

}  // namespace kwz::x509
