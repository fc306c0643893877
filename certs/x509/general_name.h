#pragma once
// TElGeneralName: one GeneralName (RFC 5280) of an extension, and
// TElGeneralNames, a list of them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"
#include "certs/x509/relative_distinguished_name.h"
#include "runtime/persistent.h"

namespace kwz::x509 {

using asn1::Bytes;

enum class TGeneralNameKind {
  None,
  OtherName,                  // [0]
  RFC822Name,                 // [1]
  DNSName,                    // [2]
  X400Address,                // [3], nothing kept
  DirectoryName,              // [4]
  EdiPartyName,               // [5]
  UniformResourceIdentifier,  // [6]
  IPAddress,                  // [7]
  RegisteredID,               // [8]
};

class TElGeneralName : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElGeneralName"; }

  // Decodes one GeneralName element; false when it is none (the fields
  // then keep what was read).
  bool LoadFromTag(const asn1::TElASN1CustomTag& element);
  // Decodes a bare Name as a directory name; false when it is none.
  bool LoadFromBareName(const asn1::TElASN1CustomTag& name);

  TGeneralNameKind Kind = TGeneralNameKind::None;
  // rfc822Name, dNSName, uniformResourceIdentifier: the string's octets.
  std::string RFC822Name;
  std::string DNSName;
  std::string UniformResourceIdentifier;
  // iPAddress: every octet in decimal, joined by '.'.
  std::string IPAddress;
  TElRelativeDistinguishedName DirectoryName;
  // otherName: the type's OID octets and the content octets of its [0] value.
  Bytes OtherNameType;
  Bytes OtherNameValue;
  // ediPartyName: the string octets of nameAssigner [0] and partyName [1].
  std::string EdiNameAssigner;
  std::string EdiPartyName;
  // registeredID: the OID content octets.
  Bytes RegisteredID;
};

class TElGeneralNames : public TPersistent {
 public:
  const char* ClassName() const noexcept override { return "TElGeneralNames"; }

  int Count() const noexcept { return static_cast<int>(names_.size()); }
  // The name at index (0 .. Count() - 1), owned by the list.
  const TElGeneralName& Names(int index) const { return *names_.at(static_cast<std::size_t>(index)); }
  void Clear() noexcept { names_.clear(); }

  // Replaces the list by the GeneralName elements among node's children;
  // with allowBareNames a Name SEQUENCE counts as a directory name. Other
  // elements are dropped and make the result false; the rest are kept.
  bool LoadFromTag(const asn1::TElASN1ConstrainedTag& node, bool allowBareNames);
  // Appends a directory name read from the node of a Name (its own
  // identifier not checked); false, appending nothing, when it is none.
  bool AddDirectoryName(const asn1::TElASN1ConstrainedTag& name);

 private:
  std::vector<std::unique_ptr<TElGeneralName>> names_;
};

}  // namespace kwz::x509
