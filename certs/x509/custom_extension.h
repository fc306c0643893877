#pragma once
// TElCustomExtension: one certificate extension: its OID, critical flag and
// value octets. The classes of the extensions this program recognises derive
// from it and decode the value when it is set; an extension of any other
// type is kept as a plain TElCustomExtension.
//
// Decoding rule shared by the recognised classes: a value that does not
// parse, does not hold exactly one element, or whose element (or a part of
// it) does not have the expected form calls RejectIfCritical, so a critical
// extension fails the certificate and any other keeps what was decoded
// before the fault.

#include "certs/asn1/bytes.h"
#include "certs/asn1/constrained_tag.h"
#include "runtime/persistent.h"

namespace kwz::x509 {

using asn1::ByteView;
using asn1::Bytes;

class TElCustomExtension : public TPersistent {
 public:
  TElCustomExtension() = default;

  const char* ClassName() const noexcept override { return "TElCustomExtension"; }

  // Empties OID and Value and the decoded fields.
  virtual void Clear();
  // The OID content octets. A class that stands for one extension type
  // answers that type's OID and ignores SetOID.
  virtual Bytes GetOID() const;
  virtual void SetOID(ByteView oid);
  // Clears, keeps the octets as Value and decodes them; a value without the
  // expected form goes through RejectIfCritical.
  virtual void SetValue(ByteView value);
  // The same, parsing the value into scratch, a root that collects the
  // values of one certificate's extensions (their trees are freed together
  // with it).
  void SetValue(ByteView value, asn1::TElASN1ConstrainedTag& scratch);
  virtual Bytes GetValue() const { return value_; }
  // Appends the Extension element: SEQUENCE { OID, BOOLEAN critical (FF or
  // 00), OCTET STRING Value }.
  virtual void SaveToTag(asn1::TElASN1ConstrainedTag& node) const;

  // Raises EElCertificateError "Unrecognized critical certificate
  // extension" when Critical; does nothing otherwise.
  void RejectIfCritical() const;

  bool Critical = false;

 protected:
  // A class that stands for one extension type (oid in static storage).
  explicit TElCustomExtension(ByteView fixedOid) : fixedOid_(fixedOid) {}

  // The value as the DER reader read it: whether it parsed, and its one
  // top-level element (null when it did not parse or holds more or fewer).
  struct ParsedValue {
    bool parsed;
    const asn1::TElASN1CustomTag* element;
  };

  // Decodes the value into the class's fields; false when it does not have
  // the expected form (SetValue then calls RejectIfCritical). The base keeps
  // the value undecoded.
  virtual bool Decode(const ParsedValue& /*value*/) { return true; }

 private:
  ByteView fixedOid_;
  Bytes oid_;
  Bytes value_;
};

}  // namespace kwz::x509
