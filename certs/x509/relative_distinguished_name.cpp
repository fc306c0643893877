/*
 * Converts between the ASN.1 tree of a Name and the flat attribute list. LoadCertificateName
 * raises on malformed input, while IsCertificateName and LoadFromTag return false. SaveToTag
 * writes the list back, opening a new SET whenever the group number changes. Every loader checks
 * each SET element through AttributeTypeAndValue before reading it, and records the SET's index as
 * the attribute's group. Indexed access goes through the bounds-checking At, and SameName compares
 * two lists as multisets that ignore groups.
 */
#include "certs/x509/relative_distinguished_name.h"

#include <string>

#include "certs/asn1/simple_tag.h"
#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"
#include "runtime/exception.h"

namespace kwz::x509 {

using asn1::Bytes;
using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;
using asn1::TElASN1SimpleTag;

namespace {

// AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER, value ANY }
const TElASN1ConstrainedTag* AttributeTypeAndValue(const TElASN1CustomTag* node) {
  // Null unless node is a SEQUENCE of exactly two elements whose first is a primitive OBJECT
  // IDENTIFIER; the second may be anything.
  const TElASN1ConstrainedTag* pair = der::Constructed(node, der::kSequence);
  if (pair == nullptr || pair->ChildCount() != 2 || der::Primitive(pair->ChildAt(0), der::kObjectIdentifier) == nullptr) {
    return nullptr;
  }
  return pair;
}

std::string TypeOf(const TElASN1ConstrainedTag& pair) {
  // The cast relies on AttributeTypeAndValue having already checked that child 0 is a primitive
  // OBJECT IDENTIFIER.
  return der::ContentText(static_cast<const TElASN1SimpleTag&>(*pair.ChildAt(0)));
}

std::string Text(const Bytes& octets) { return std::string(octets.begin(), octets.end()); }

asn1::ByteView Octets(const std::string& text) {
  return asn1::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

const TElRelativeDistinguishedName::Attribute& TElRelativeDistinguishedName::At(int index) const {
  // Count() is the upper bound, so an empty list rejects every index, 0 included.
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return attributes_[static_cast<std::size_t>(index)];
}

TElRelativeDistinguishedName::Attribute& TElRelativeDistinguishedName::At(int index) {
  return const_cast<Attribute&>(static_cast<const TElRelativeDistinguishedName&>(*this).At(index));
}

void TElRelativeDistinguishedName::SetCount(int count) {
  // Negative counts act as 0. Each new attribute takes NextGroup, so growing a list with groups
  // 0,1 by two adds groups 2 and 3.
  if (count < 0) count = 0;
  while (Count() > count) attributes_.pop_back();
  while (Count() < count) attributes_.push_back(Attribute{{}, {}, kNoTag, NextGroup()});
}

int TElRelativeDistinguishedName::Add(std::string type, std::string value, std::uint8_t tag) {
  // Tag 0 becomes kNoTag, so Add(type, value, 0) stores tag 4.
  attributes_.push_back(Attribute{std::move(type), std::move(value), tag == 0 ? kNoTag : tag, NextGroup()});
  return Count() - 1;
}

void TElRelativeDistinguishedName::GetValuesByType(const std::string& type, std::vector<std::string>* list) const {
  // A null list is left alone. Otherwise its earlier contents are discarded before matching, and
  // types are compared as exact octet strings.
  if (list == nullptr) return;
  list->clear();
  for (const Attribute& attribute : attributes_) {
    if (attribute.type == type) list->push_back(attribute.value);
  }
}

// Name ::= SEQUENCE OF RelativeDistinguishedName
// RelativeDistinguishedName ::= SET OF AttributeTypeAndValue
void TElRelativeDistinguishedName::LoadCertificateName(const TElASN1ConstrainedTag& name) {
  // Clearing first means a raise partway through leaves only the attributes of this name read so
  // far.
  Clear();
  attributes_.reserve(static_cast<std::size_t>(name.ChildCount()));  // most SETs hold one attribute
  for (int s = 0; s < name.ChildCount(); ++s) {
    const TElASN1ConstrainedTag* set = der::Constructed(name.ChildAt(s), der::kSet);
    if (set == nullptr) throw EElCertificateError(kMsgInvalidCertificateData);
    for (int e = 0; e < set->ChildCount(); ++e) {
      const TElASN1ConstrainedTag* pair = AttributeTypeAndValue(set->ChildAt(e));
      if (pair == nullptr) throw EElCertificateError(kMsgInvalidCertificateData);
      const TElASN1CustomTag& value = *pair->ChildAt(1);
      Attribute& attribute = attributes_.emplace_back();
      const asn1::ByteView type = der::ContentView(static_cast<const TElASN1SimpleTag&>(*pair->ChildAt(0)));
      attribute.type.assign(reinterpret_cast<const char*>(type.data()), type.size());
      // A constructed value keeps its full encoding and the default tag 4. A primitive one keeps
      // only its content octets and its own identifier.
      if (value.IsConstructedNode()) {
        // A constructed value is kept whole, identifier and length included.
        attribute.value = Text(der::Encoding(value));
      } else {
        const asn1::ByteView content = der::ContentView(static_cast<const TElASN1SimpleTag&>(value));
        attribute.value.assign(reinterpret_cast<const char*>(content.data()), content.size());
        attribute.tag = value.Identifier;
      }
      // The group is the SET's index, so the attributes of one multi-valued SET share it.
      attribute.group = s;
    }
  }
}

bool TElRelativeDistinguishedName::IsCertificateName(const TElASN1ConstrainedTag& name) {
  // Runs the same checks as LoadCertificateName without building anything; an empty name passes.
  for (int s = 0; s < name.ChildCount(); ++s) {
    const TElASN1ConstrainedTag* set = der::Constructed(name.ChildAt(s), der::kSet);
    if (set == nullptr) return false;
    for (int e = 0; e < set->ChildCount(); ++e) {
      if (AttributeTypeAndValue(set->ChildAt(e)) == nullptr) return false;
    }
  }
  return true;
}

bool TElRelativeDistinguishedName::LoadFromTag(const TElASN1CustomTag& name, bool ignoreOuterTag) {
  // The identifier is checked before Clear, so a non-SEQUENCE leaves the list untouched.
  if (!ignoreOuterTag && name.Identifier != der::kSequence) return false;
  Clear();
  // A primitive name decodes as an empty list and still succeeds.
  if (!name.IsConstructedNode()) return true;
  const auto& sequence = static_cast<const TElASN1ConstrainedTag&>(name);
  for (int s = 0; s < sequence.ChildCount(); ++s) {
    const TElASN1ConstrainedTag* set = der::Constructed(sequence.ChildAt(s), der::kSet);
    if (set == nullptr) return false;
    for (int e = 0; e < set->ChildCount(); ++e) {
      const TElASN1ConstrainedTag* pair = AttributeTypeAndValue(set->ChildAt(e));
      if (pair == nullptr) return false;
      // The value is written out and read back: its content octets are
      // what a reader of the encoding would get, for a constructed value too.
      const Bytes encoding = der::Encoding(*pair->ChildAt(1));
      TElASN1ConstrainedTag reread;
      reread.ParseBytes(encoding.data(), static_cast<std::int64_t>(encoding.size()));
      std::string value;
      std::uint8_t tag;
      // With a child, its encoding without the header gives the content octets, and the first
      // encoded octet gives the tag. Without one, the whole encoding becomes the value, paired
      // with the original identifier.
      if (reread.ChildCount() > 0) {
        TElASN1CustomTag& first = *reread.ChildAt(0);
        first.EmitHeader = false;
        value = Text(der::Encoding(first));
        tag = encoding[0];
      } else {
        value = Text(encoding);
        tag = pair->ChildAt(1)->Identifier;
      }
      const int index = Add(TypeOf(*pair), std::move(value), tag);
      // Overrides the group that Add assigned, so the SET index is recorded instead.
      attributes_[static_cast<std::size_t>(index)].group = s;
    }
  }
  return true;
}

bool TElRelativeDistinguishedName::SaveToTag(TElASN1ConstrainedTag& node) const {
  node.Identifier = der::kSequence;
  TElASN1ConstrainedTag* set = nullptr;
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    const Attribute& attribute = attributes_[i];
    // A new SET opens at the first attribute and wherever the group differs from the previous one.
    // Groups 0,0,1 give two SETs, but 0,1,0 give three, since only neighbours are compared.
    if (i == 0 || attribute.group != attributes_[i - 1].group) {
      set = static_cast<TElASN1ConstrainedTag*>(node.ChildAt(node.AppendChild(true)));
      set->Identifier = der::kSet;
    }
    auto& pair = static_cast<TElASN1ConstrainedTag&>(*set->ChildAt(set->AppendChild(true)));
    pair.Identifier = der::kSequence;
    auto& type = static_cast<TElASN1SimpleTag&>(*pair.ChildAt(pair.AppendChild(false)));
    type.Identifier = der::kObjectIdentifier;
    type.SetContent(Octets(attribute.type));
    auto& value = static_cast<TElASN1SimpleTag&>(*pair.ChildAt(pair.AppendChild(false)));
    // Each value is written as a primitive whose identifier is the stored tag and whose content is
    // the stored octets.
    value.Identifier = attribute.tag;
    value.SetContent(Octets(attribute.value));
  }
  return true;
}

void TElRelativeDistinguishedName::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TElRelativeDistinguishedName*>(source);
  if (other == nullptr) AssignError(source);
  // Self-assignment is skipped; otherwise the whole attribute vector, groups included, is copied.
  if (other != this) attributes_ = other->attributes_;
}

// Only another list can take the copy: handing it to a class without its
// own Assign would bounce straight back here.
void TElRelativeDistinguishedName::AssignTo(TPersistent* destination) const {
  if (destination == nullptr) RaiseAssignError(ClassName(), "nil");
  if (dynamic_cast<TElRelativeDistinguishedName*>(destination) == nullptr) {
    RaiseAssignError(ClassName(), destination->ClassName());
  }
  destination->Assign(this);
}

// Each attribute of b partners at most one attribute of a, so that the two
// names hold the same attributes as many times each.
bool SameName(const TElRelativeDistinguishedName& a, const TElRelativeDistinguishedName& b) {
  // Unequal counts fail at once. Otherwise each attribute of a claims the first unclaimed equal
  // attribute of b.
  if (a.Count() != b.Count()) return false;
  std::vector<bool> taken(static_cast<std::size_t>(b.Count()), false);
  for (int i = 0; i < a.Count(); ++i) {
    bool partnered = false;
    for (int j = 0; j < b.Count() && !partnered; ++j) {
      // Example: with a = {x, x} and b = {x, y}, the first x claims b[0] and the second finds only
      // y, so the names differ.
      partnered = !taken[static_cast<std::size_t>(j)] && a.Tags(i) == b.Tags(j) && a.Types(i) == b.Types(j) &&
                  a.Values(i) == b.Values(j);
      if (partnered) taken[static_cast<std::size_t>(j)] = true;
    }
    if (!partnered) return false;
  }
  return true;
}

}  // namespace kwz::x509
