#include "certs/x509/relative_distinguished_name.h"

#include <string>

#include "certs/asn1/simple_tag.h"
#include "certs/x509/x509_error.h"
#include "runtime/exception.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;
using asn1::TElASN1SimpleTag;

namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kObjectIdentifier = 0x06;

const TElASN1ConstrainedTag& AsConstructed(const TElASN1CustomTag& node) {
  return static_cast<const TElASN1ConstrainedTag&>(node);
}
const TElASN1SimpleTag& AsPrimitive(const TElASN1CustomTag& node) {
  return static_cast<const TElASN1SimpleTag&>(node);
}

Bytes ContentOf(const TElASN1CustomTag& primitive) {
  const asn1::ByteView content = AsPrimitive(primitive).DataSource.MemoryView();
  return Bytes(content.begin(), content.end());
}

Bytes EncodingOf(const TElASN1CustomTag& node) {
  std::int64_t size = 0;
  node.EncodeToBytes(nullptr, size);
  Bytes encoding(static_cast<std::size_t>(size));
  node.EncodeToBytes(encoding.data(), size);
  return encoding;
}

// AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER, value ANY }
bool IsAttributeTypeAndValue(const TElASN1CustomTag& node) {
  if (!node.HasType(kSequence, true)) return false;
  const TElASN1ConstrainedTag& sequence = AsConstructed(node);
  return sequence.ChildCount() == 2 && sequence.ChildAt(0)->HasType(kObjectIdentifier, false);
}

}  // namespace

const TElRelativeDistinguishedName::Attribute& TElRelativeDistinguishedName::At(int index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return attributes_[static_cast<std::size_t>(index)];
}

TElRelativeDistinguishedName::Attribute& TElRelativeDistinguishedName::At(int index) {
  return const_cast<Attribute&>(static_cast<const TElRelativeDistinguishedName&>(*this).At(index));
}

void TElRelativeDistinguishedName::SetCount(int count) {
  if (count < 0) count = 0;
  while (Count() > count) attributes_.pop_back();
  while (Count() < count) attributes_.push_back(Attribute{{}, {}, kNoTag, NextGroup()});
}

int TElRelativeDistinguishedName::Add(Bytes type, Bytes value, std::uint8_t tag) {
  attributes_.push_back(Attribute{std::move(type), std::move(value), tag == 0 ? kNoTag : tag, NextGroup()});
  return Count() - 1;
}

void TElRelativeDistinguishedName::GetValuesByType(const Bytes& type, std::vector<Bytes>* list) const {
  if (list == nullptr) return;
  list->clear();
  for (const Attribute& attribute : attributes_) {
    if (attribute.type == type) list->push_back(attribute.value);
  }
}

// Name ::= SEQUENCE OF RelativeDistinguishedName
// RelativeDistinguishedName ::= SET OF AttributeTypeAndValue
void TElRelativeDistinguishedName::LoadCertificateName(const TElASN1ConstrainedTag& name) {
  Clear();
  for (int s = 0; s < name.ChildCount(); ++s) {
    const TElASN1CustomTag& rdn = *name.ChildAt(s);
    if (!rdn.HasType(kSet, true)) throw EElCertificateError(kMsgInvalidCertificateData);
    const TElASN1ConstrainedTag& set = AsConstructed(rdn);
    for (int e = 0; e < set.ChildCount(); ++e) {
      const TElASN1CustomTag& element = *set.ChildAt(e);
      if (!IsAttributeTypeAndValue(element)) throw EElCertificateError(kMsgInvalidCertificateData);
      const TElASN1ConstrainedTag& pair = AsConstructed(element);
      const TElASN1CustomTag& value = *pair.ChildAt(1);
      // A constructed value is kept whole, identifier and length included.
      const int index = value.IsConstructedNode() ? Add(ContentOf(*pair.ChildAt(0)), EncodingOf(value), 0)
                                                  : Add(ContentOf(*pair.ChildAt(0)), ContentOf(value), value.Identifier);
      attributes_[static_cast<std::size_t>(index)].group = s;
    }
  }
}

bool TElRelativeDistinguishedName::LoadFromTag(const TElASN1CustomTag& name, bool ignoreOuterTag) {
  if (!ignoreOuterTag && name.Identifier != kSequence) return false;
  Clear();
  if (!name.IsConstructedNode()) return true;
  const TElASN1ConstrainedTag& sequence = AsConstructed(name);
  for (int s = 0; s < sequence.ChildCount(); ++s) {
    const TElASN1CustomTag& rdn = *sequence.ChildAt(s);
    if (!rdn.HasType(kSet, true)) return false;
    const TElASN1ConstrainedTag& set = AsConstructed(rdn);
    for (int e = 0; e < set.ChildCount(); ++e) {
      const TElASN1CustomTag& element = *set.ChildAt(e);
      if (!IsAttributeTypeAndValue(element)) return false;
      const TElASN1ConstrainedTag& pair = AsConstructed(element);
      // The value is written out and read back: its content octets are
      // what a reader of the encoding would get, for a constructed value too.
      const Bytes encoding = EncodingOf(*pair.ChildAt(1));
      TElASN1ConstrainedTag reread;
      reread.ParseBytes(encoding.data(), static_cast<std::int64_t>(encoding.size()));
      Bytes value;
      std::uint8_t tag;
      if (reread.ChildCount() > 0) {
        TElASN1CustomTag& first = *reread.ChildAt(0);
        first.EmitHeader = false;
        value = EncodingOf(first);
        tag = encoding[0];
      } else {
        value = encoding;
        tag = pair.ChildAt(1)->Identifier;
      }
      const int index = Add(ContentOf(*pair.ChildAt(0)), std::move(value), tag);
      attributes_[static_cast<std::size_t>(index)].group = s;
    }
  }
  return true;
}

bool TElRelativeDistinguishedName::SaveToTag(TElASN1ConstrainedTag& node) const {
  node.Identifier = kSequence;
  TElASN1ConstrainedTag* set = nullptr;
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    const Attribute& attribute = attributes_[i];
    if (i == 0 || attribute.group != attributes_[i - 1].group) {
      set = static_cast<TElASN1ConstrainedTag*>(node.ChildAt(node.AppendChild(true)));
      set->Identifier = kSet;
    }
    auto& pair = static_cast<TElASN1ConstrainedTag&>(*set->ChildAt(set->AppendChild(true)));
    pair.Identifier = kSequence;
    auto& type = static_cast<TElASN1SimpleTag&>(*pair.ChildAt(pair.AppendChild(false)));
    type.Identifier = kObjectIdentifier;
    type.SetContent(attribute.type);
    auto& value = static_cast<TElASN1SimpleTag&>(*pair.ChildAt(pair.AppendChild(false)));
    value.Identifier = attribute.tag;
    value.SetContent(attribute.value);
  }
  return true;
}

void TElRelativeDistinguishedName::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TElRelativeDistinguishedName*>(source);
  if (other == nullptr) AssignError(source);
  if (other != this) attributes_ = other->attributes_;
}

void TElRelativeDistinguishedName::AssignTo(TPersistent* destination) const {
  if (destination == nullptr) RaiseAssignError(ClassName(), "nil");
  destination->Assign(this);
}

bool SameName(const TElRelativeDistinguishedName& a, const TElRelativeDistinguishedName& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    bool partnered = false;
    for (int j = 0; j < b.Count() && !partnered; ++j) {
      partnered = a.Tags(i) == b.Tags(j) && a.Types(i) == b.Types(j) && a.Values(i) == b.Values(j);
    }
    if (!partnered) return false;
  }
  return true;
}

}  // namespace kwz::x509
