#pragma once
// TElRelativeDistinguishedName: a distinguished name (RDNSequence) as a flat
// list of attributes in encoding order. Each attribute keeps its type (the
// OID content octets), its value octets, the identifier octet of its value
// and the number of the SET it came from; attributes of one multi-valued
// relative distinguished name share that number. Types and values are 8-bit
// strings holding the octets as encoded.

#include <cstdint>
#include <string>
#include <vector>

#include "certs/asn1/constrained_tag.h"
#include "runtime/persistent.h"

namespace kwz::x509 {

class TElRelativeDistinguishedName : public TPersistent {
 public:
  // The tag of an attribute whose value came without an identifier octet.
  static constexpr std::uint8_t kNoTag = 4;

  const char* ClassName() const noexcept override { return "TElRelativeDistinguishedName"; }

  int Count() const noexcept { return static_cast<int>(attributes_.size()); }
  // Growing appends attributes with empty type and value, tag 4 and each a
  // group of its own; shrinking drops attributes from the end.
  void SetCount(int count);

  // One attribute's fields; an index outside 0 .. Count() - 1 raises
  // EListError.
  const std::string& Types(int index) const { return At(index).type; }
  const std::string& Values(int index) const { return At(index).value; }
  std::uint8_t Tags(int index) const { return At(index).tag; }
  std::int32_t Groups(int index) const { return At(index).group; }
  void SetTypes(int index, std::string type) { At(index).type = std::move(type); }
  void SetValues(int index, std::string value) { At(index).value = std::move(value); }
  void SetTags(int index, std::uint8_t tag) { At(index).tag = tag; }
  void SetGroups(int index, std::int32_t group) { At(index).group = group; }

  // Appends an attribute in a group of its own (one more than the last
  // attribute's, 0 for the first) and returns its index; tag 0 is kept as 4.
  int Add(std::string type, std::string value, std::uint8_t tag);
  void Clear() noexcept { attributes_.clear(); }

  // Clears list, then appends the value of every attribute of that type.
  // Does nothing without a list.
  void GetValuesByType(const std::string& type, std::vector<std::string>* list) const;

  // Decodes a certificate's Name SEQUENCE (already checked to be one).
  // Raises EElCertificateError "Invalid certificate data" on a malformed
  // name; the attributes read before the fault stay.
  void LoadCertificateName(const asn1::TElASN1ConstrainedTag& name);
  // Whether LoadCertificateName reads the name without raising.
  static bool IsCertificateName(const asn1::TElASN1ConstrainedTag& name);

  // Decodes a Name found inside an extension. Returns false, without
  // raising, when the outer identifier is not a SEQUENCE (unless
  // ignoreOuterTag; the list is then left as it was) or at the first
  // malformed element (the attributes read before it stay).
  bool LoadFromTag(const asn1::TElASN1CustomTag& name, bool ignoreOuterTag);

  // Appends the list to node as a Name: node becomes a SEQUENCE, one SET per
  // group. Returns true.
  bool SaveToTag(asn1::TElASN1ConstrainedTag& node) const;

  // Copies source's attributes; a source of another class (or none) raises
  // EConvertError "Can not assign <source> to <this>".
  void Assign(const TPersistent* source) override;
  // destination->Assign(this) for a list; no destination, or one of another
  // class, raises EConvertError "Can not assign <this> to <destination>".
  void AssignTo(TPersistent* destination) const override;

 private:
  struct Attribute {
    std::string type;
    std::string value;
    std::uint8_t tag = kNoTag;
    std::int32_t group = 0;
  };

  const Attribute& At(int index) const;
  Attribute& At(int index);
  std::int32_t NextGroup() const noexcept { return attributes_.empty() ? 0 : attributes_.back().group + 1; }

  std::vector<Attribute> attributes_;
};

// True when a and b hold the same attributes (type, value and tag), each
// as many times, whatever their order and groups.
bool SameName(const TElRelativeDistinguishedName& a, const TElRelativeDistinguishedName& b);

}  // namespace kwz::x509
