/*
 * Decodes GeneralName elements and GeneralNames lists into TElGeneralName objects.
 * TElGeneralName::LoadFromTag tries each CHOICE alternative by its context tag in turn and stores
 * the value in the field that matches Kind. TElGeneralNames builds one object per element and can
 * accept a bare Name SEQUENCE. AddDirectoryName appends a directory name built from a Name node.
 */
#include "certs/x509/general_name.h"

#include "certs/x509/node_reading.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

// A DirectoryString inside an explicit [n]: the string's octets. A primitive
// [n] holding the octets directly is taken as well.
bool ReadTaggedString(const TElASN1CustomTag& field, std::string& text) {
  // A primitive field is itself the string, so its content octets are the text.
  if (!field.IsConstructedNode()) {
    text = der::ContentText(static_cast<const asn1::TElASN1SimpleTag&>(field));
    return true;
  }
  const auto& wrapper = static_cast<const TElASN1ConstrainedTag&>(field);
  const TElASN1CustomTag* inner = wrapper.ChildAt(0);
  // The count is tested first, so an empty wrapper fails before inner is used.
  if (wrapper.ChildCount() != 1 || inner->IsConstructedNode()) return false;
  text = der::ContentText(static_cast<const asn1::TElASN1SimpleTag&>(*inner));
  return true;
}

std::string DottedDecimal(asn1::ByteView octets) {
  std::string text;
  for (std::size_t i = 0; i < octets.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(octets[i]);
  }
  return text;
}

}  // namespace

// GeneralName ::= CHOICE { otherName [0], rfc822Name [1], dNSName [2],
//   x400Address [3], directoryName [4], ediPartyName [5],
//   uniformResourceIdentifier [6], iPAddress [7], registeredID [8] }
bool TElGeneralName::LoadFromTag(const TElASN1CustomTag& element) {
  // otherName [0] SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }
  if (const auto* other = der::Constructed(&element, der::ContextConstructed(0))) {
    const auto* type = der::Primitive(other->ChildAt(0), der::kObjectIdentifier);
    const auto* value = der::Constructed(other->ChildAt(1), der::ContextConstructed(0));
    // The children are fetched before the count is checked, but a wrong count still fails here.
    if (other->ChildCount() != 2 || type == nullptr || value == nullptr) return false;
    Kind = TGeneralNameKind::OtherName;
    OtherNameType = der::Content(*type);
    OtherNameValue.clear();
    // The children of the EXPLICIT wrapper are kept as their full encodings, joined end to end.
    for (int i = 0; i < value->ChildCount(); ++i) {
      const Bytes child = der::Encoding(*value->ChildAt(i));
      OtherNameValue.insert(OtherNameValue.end(), child.begin(), child.end());
    }
    return true;
  }
  // rfc822Name [1] IA5String
  if (const auto* rfc822 = der::Primitive(&element, der::ContextPrimitive(1))) {
    Kind = TGeneralNameKind::RFC822Name;
    RFC822Name = der::ContentText(*rfc822);
    return true;
  }
  // dNSName [2] IA5String
  if (const auto* dns = der::Primitive(&element, der::ContextPrimitive(2))) {
    Kind = TGeneralNameKind::DNSName;
    DNSName = der::ContentText(*dns);
    return true;
  }
  // x400Address [3] ORAddress
  if ((element.Identifier & 0xDF) == der::ContextPrimitive(3)) {
    Kind = TGeneralNameKind::X400Address;
    return true;
  }
  // directoryName [4] EXPLICIT Name
  if (const auto* directory = der::Constructed(&element, der::ContextConstructed(4))) {
    const TElASN1CustomTag* name = directory->ChildAt(0);
    if (name == nullptr) return false;
    // Kind is set before the name loads, so on false the object already reports DirectoryName.
    Kind = TGeneralNameKind::DirectoryName;
    return DirectoryName.LoadFromTag(*name, true);
  }
  // ediPartyName [5] SEQUENCE { nameAssigner [0] DirectoryString OPTIONAL,
  //   partyName [1] DirectoryString }
  if (const auto* edi = der::Constructed(&element, der::ContextConstructed(5))) {
    der::ChildReader fields(*edi);
    Kind = TGeneralNameKind::EdiPartyName;
    // The optional nameAssigner counts as present only when the first child carries tag [0],
    // primitive or constructed.
    if (fields.Peek() != nullptr && (fields.Peek()->Identifier & 0xDF) == der::ContextPrimitive(0)) {
      if (!ReadTaggedString(*fields.Next(), EdiNameAssigner)) return false;
    }
    const TElASN1CustomTag* party = fields.Next();
    if (party == nullptr || (party->Identifier & 0xDF) != der::ContextPrimitive(1)) return false;
    // partyName must be the last child. Kind stays EdiPartyName even when this fails.
    return ReadTaggedString(*party, EdiPartyName) && fields.AtEnd();
  }
  // uniformResourceIdentifier [6] IA5String
  if (const auto* uri = der::Primitive(&element, der::ContextPrimitive(6))) {
    Kind = TGeneralNameKind::UniformResourceIdentifier;
    UniformResourceIdentifier = der::ContentText(*uri);
    return true;
  }
  // iPAddress [7] OCTET STRING
  if (const auto* ip = der::Primitive(&element, der::ContextPrimitive(7))) {
    Kind = TGeneralNameKind::IPAddress;
    IPAddress = DottedDecimal(der::ContentView(*ip));
    return true;
  }
  // registeredID [8] OBJECT IDENTIFIER
  if (const auto* id = der::Primitive(&element, der::ContextPrimitive(8))) {
    Kind = TGeneralNameKind::RegisteredID;
    RegisteredID = der::Content(*id);
    return true;
  }
  return false;
}

bool TElGeneralName::LoadFromBareName(const TElASN1CustomTag& name) {
  // Only a SEQUENCE qualifies. It is loaded with false, unlike the [4] branch, which passes true.
  if (!name.HasType(der::kSequence, true)) return false;
  Kind = TGeneralNameKind::DirectoryName;
  return DirectoryName.LoadFromTag(name, false);
}

// GeneralNames ::= SEQUENCE SIZE (1..MAX) OF GeneralName
bool TElGeneralNames::LoadFromTag(const TElASN1ConstrainedTag& node, bool allowBareNames) {
  // Earlier names are dropped, so a reload replaces the list.
  names_.clear();
  bool all = true;
  for (int i = 0; i < node.ChildCount(); ++i) {
    const TElASN1CustomTag& element = *node.ChildAt(i);
    auto name = std::make_unique<TElGeneralName>();
    if (name->LoadFromTag(element)) {
      names_.push_back(std::move(name));
      continue;
    }
    // A fresh object is used so that nothing set by the failed first attempt carries over.
    auto bare = std::make_unique<TElGeneralName>();
    if (allowBareNames && bare->LoadFromBareName(element)) {
      names_.push_back(std::move(bare));
      continue;
    }
    // A failing element is left out while the others are kept, and the result reports whether
    // every element loaded. An empty node yields true with no names.
    all = false;
  }
  return all;
}

bool TElGeneralNames::AddDirectoryName(const TElASN1ConstrainedTag& name) {
  auto entry = std::make_unique<TElGeneralName>();
  entry->Kind = TGeneralNameKind::DirectoryName;
  // The entry is appended only when the name loads.
  if (!entry->DirectoryName.LoadFromTag(name, true)) return false;
  names_.push_back(std::move(entry));
  return true;
}

}  // namespace kwz::x509
