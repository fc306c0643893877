/*
 * Decodes BasicConstraints and NameConstraints values from their parsed element. Each Decode walks
 * the SEQUENCE's children with a ChildReader, takes an optional field only when the next child has
 * its tag, and returns false for a wrong container, an unknown field or leftover children.
 * NameConstraints passes each subtree list to ReadSubtrees, which appends one TElNameConstraint
 * per GeneralSubtree.
 */
#include "certs/x509/constraint_extensions.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

constexpr std::uint8_t kOidNameConstraints[] = {0x55, 0x1D, 0x1E};  // 2.5.29.30

// GeneralSubtrees ::= SEQUENCE SIZE (1..MAX) OF GeneralSubtree
bool ReadSubtrees(const TElASN1ConstrainedTag& subtrees, std::vector<std::unique_ptr<TElNameConstraint>>& list) {
  for (int i = 0; i < subtrees.ChildCount(); ++i) {
    const TElASN1ConstrainedTag* subtree = der::Constructed(subtrees.ChildAt(i), der::kSequence);
    if (subtree == nullptr) return false;
    der::ChildReader fields(*subtree);
    // The entry is appended before its fields are checked, so after a false return the list keeps
    // this partly read constraint, as the keep-what-was-decoded rule requires.
    auto& constraint = *list.emplace_back(std::make_unique<TElNameConstraint>());
    // base GeneralName
    const TElASN1CustomTag* base = fields.Next();
    if (base == nullptr || !constraint.Base.LoadFromTag(*base)) return false;
    // minimum [0] BaseDistance DEFAULT 0
    if (const auto* minimum = der::Primitive(fields.Peek(), der::ContextPrimitive(0))) {
      fields.Next();
      // Only the last four octets are kept, so a longer INTEGER keeps its low-order bytes.
      constraint.Minimum = der::LastFourOctets(der::ContentView(*minimum));
    }
    // maximum [1] BaseDistance OPTIONAL
    if (const auto* maximum = der::Primitive(fields.Peek(), der::ContextPrimitive(1))) {
      fields.Next();
      constraint.Maximum = der::LastFourOctets(der::ContentView(*maximum));
    }
    // Any child after maximum makes the whole subtree list malformed.
    if (!fields.AtEnd()) return false;
  }
  return true;
}

}  // namespace

void TElBasicConstraintsExtension::Clear() {
  TElCustomExtension::Clear();
  CA = false;
  // -1 marks an absent pathLenConstraint, because a present one is 0 or more.
  PathLenConstraint = -1;
}

bool TElBasicConstraintsExtension::Decode(const ParsedValue& value) {
  const auto* constraints = der::Constructed(value.element, der::kSequence);
  if (constraints == nullptr) return false;
  der::ChildReader fields(*constraints);
  // cA BOOLEAN DEFAULT FALSE
  if (const auto* ca = der::Primitive(fields.Peek(), der::kBoolean)) {
    fields.Next();
    const ByteView content = der::ContentView(*ca);
    // DER TRUE is FF, so any other content, including empty content, reads as false.
    CA = !content.empty() && content[0] == 0xFF;
  }
  // pathLenConstraint INTEGER (0..MAX) OPTIONAL
  if (const auto* pathLength = der::Primitive(fields.Peek(), der::kInteger)) {
    fields.Next();
    PathLenConstraint = der::LastFourOctets(der::ContentView(*pathLength));
  }
  // An empty SEQUENCE is accepted: CA stays false and PathLenConstraint stays -1 from the Clear
  // that SetValue runs before Decode.
  return fields.AtEnd();
}

TElNameConstraintsExtension::TElNameConstraintsExtension() : TElCustomExtension(kOidNameConstraints) {}

void TElNameConstraintsExtension::Clear() {
  TElCustomExtension::Clear();
  PermittedSubtrees.clear();
  ExcludedSubtrees.clear();
}

bool TElNameConstraintsExtension::Decode(const ParsedValue& value) {
  const auto* constraints = der::Constructed(value.element, der::kSequence);
  if (constraints == nullptr) return false;
  // Fields are matched by tag in any order, and a repeated [0] or [1] appends to the same list.
  for (int i = 0; i < constraints->ChildCount(); ++i) {
    const TElASN1CustomTag* field = constraints->ChildAt(i);
    // permittedSubtrees [0] GeneralSubtrees
    if (const auto* permitted = der::Constructed(field, der::ContextConstructed(0))) {
      if (!ReadSubtrees(*permitted, PermittedSubtrees)) return false;
      continue;
    }
    // excludedSubtrees [1] GeneralSubtrees
    if (const auto* excluded = der::Constructed(field, der::ContextConstructed(1))) {
      if (!ReadSubtrees(*excluded, ExcludedSubtrees)) return false;
      continue;
    }
    // A child that is neither [0] nor [1] constructed makes the value malformed.
    return false;
  }
  // An empty SEQUENCE decodes to two empty lists.
  return true;
}

}  // namespace kwz::x509
