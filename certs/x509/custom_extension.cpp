/*
 * Implements the base extension: OID and value storage, parsing a value and handing it to the
 * class's Decode, and encoding as an Extension SEQUENCE. Every value goes through SetValue, which
 * clears the object, keeps the raw octets, parses them into a scratch root and passes the single
 * new top-level element to Decode.
 */
#include "certs/x509/custom_extension.h"

#include "certs/asn1/simple_tag.h"
#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

void TElCustomExtension::Clear() {
  oid_.clear();
  value_.clear();
}

Bytes TElCustomExtension::GetOID() const {
  // A fixed OID wins, and SetOID never fills oid_ for such a class.
  if (!fixedOid_.empty()) return Bytes(fixedOid_.begin(), fixedOid_.end());
  return oid_;
}

void TElCustomExtension::SetOID(ByteView oid) {
  if (fixedOid_.empty()) oid_.assign(oid.begin(), oid.end());
}

void TElCustomExtension::SetValue(ByteView value) {
  asn1::TElASN1ConstrainedTag root;
  SetValue(value, root);
}

void TElCustomExtension::SetValue(ByteView value, asn1::TElASN1ConstrainedTag& scratch) {
  Clear();
  value_.assign(value.begin(), value.end());
  // Counting the children before parsing finds this value's element among those left in the same
  // scratch root by earlier values; anything other than exactly one new child gives a null
  // element.
  const int before = scratch.ChildCount();
  const bool parsed = scratch.ParseBytes(value.data(), static_cast<std::int64_t>(value.size()));
  const ParsedValue parsedValue{parsed, parsed && scratch.ChildCount() == before + 1 ? scratch.ChildAt(before) : nullptr};
  // A value that did not parse, or left an indefinite-length element open,
  // would leave the next value's elements in a wrong place: start afresh.
  struct Restart {
    asn1::TElASN1ConstrainedTag& scratch;
    bool needed;
    // The reset runs from a destructor, so it happens on every exit, including a throw from Decode
    // or RejectIfCritical, and only after Decode has used the element.
    ~Restart() {
      if (needed) scratch.ResetNode();
    }
  } restart{scratch, !parsed || !scratch.OpenIndefinite().empty()};
  // A false Decode is ignored for a non-critical extension, which keeps Value and any fields
  // decoded before the fault.
  if (!Decode(parsedValue)) RejectIfCritical();
}

// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN, extnValue OCTET STRING }
void TElCustomExtension::SaveToTag(asn1::TElASN1ConstrainedTag& node) const {
  auto& extension = static_cast<asn1::TElASN1ConstrainedTag&>(*node.ChildAt(node.AppendChild(true)));
  extension.Identifier = der::kSequence;
  auto append = [&extension](std::uint8_t identifier, ByteView content) {
    auto& child = static_cast<asn1::TElASN1SimpleTag&>(*extension.ChildAt(extension.AppendChild(false)));
    child.Identifier = identifier;
    child.SetContent(content);
  };
  // The critical flag is written as one octet, FF for true and 00 for false.
  const std::uint8_t critical = Critical ? 0xFF : 0x00;
  append(der::kObjectIdentifier, GetOID());
  append(der::kBoolean, ByteView(&critical, 1));
  append(der::kOctetString, GetValue());
}

void TElCustomExtension::RejectIfCritical() const {
  if (Critical) throw EElCertificateError(kMsgUnrecognizedCriticalExtension);
}

}  // namespace kwz::x509
