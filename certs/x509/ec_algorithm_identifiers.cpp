/*
 * Decodes the parameters of elliptic-curve key and ECDSA signature algorithm identifiers. For a
 * key, ReadParameters picks one of the three ECParameters choices and fills Curve, walking an
 * explicit curve field by field with ReadExplicitCurve. For a signature it accepts NULL or, with
 * ecdsa-with-Specified, resolves the named hash to a code. Every rejected shape raises
 * EElAlgorithmIdentifierError through Invalid, and BuildParameters copies the decoded state into a
 * new TElECParameters.
 */
#include "certs/x509/ec_algorithm_identifiers.h"

#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

[[noreturn]] void Invalid() { throw EElAlgorithmIdentifierError(kMsgInvalidAlgorithmParameters); }

// The two Require overloads turn a null node from der::Primitive or der::Constructed into Invalid,
// so each field read below fits in one expression.
const asn1::TElASN1SimpleTag& Require(const asn1::TElASN1SimpleTag* node) {
  if (node == nullptr) Invalid();
  return *node;
}

const TElASN1ConstrainedTag& Require(const TElASN1ConstrainedTag* node) {
  if (node == nullptr) Invalid();
  return *node;
}

// SpecifiedECDomain ::= SEQUENCE { version INTEGER (1..3), fieldID FieldID,
//   curve Curve, base ECPoint, order INTEGER, cofactor INTEGER OPTIONAL,
//   hash HashAlgorithm OPTIONAL }
void ReadExplicitCurve(const TElASN1ConstrainedTag& domain, TElECParameters& curve) {
  // fields walks the SEQUENCE's children in order and each Next consumes one, so the reads below
  // must follow the ASN.1 field order.
  der::ChildReader fields(domain);
  // version INTEGER { ecdpVer1(1), ecdpVer2(2), ecdpVer3(3) }
  curve.CurveVersion = der::LastFourOctets(der::ContentView(Require(der::Primitive(fields.Next(), der::kInteger))));
  // Only versions 1 to 3 are accepted; 0 or 4 fail.
  if (curve.CurveVersion < 1 || curve.CurveVersion > 3) Invalid();
  // FieldID ::= SEQUENCE { fieldType OBJECT IDENTIFIER, parameters ANY }
  const TElASN1ConstrainedTag& field = Require(der::Constructed(fields.Next(), der::kSequence));
  curve.FieldTypeOID = der::Content(Require(der::Primitive(field.ChildAt(0), der::kObjectIdentifier)));
  // The OID is read before the count check, so a FieldID with a wrong first child fails on its
  // type, and one with extra children fails on the count.
  if (field.ChildCount() != 2) Invalid();
  // The field parameters are kept as their whole encoding, tag included, because their type
  // depends on the field type.
  curve.FieldParameters = der::Encoding(*field.ChildAt(1));
  // Curve ::= SEQUENCE { a FieldElement, b FieldElement, seed BIT STRING OPTIONAL }
  const TElASN1ConstrainedTag& coefficients = Require(der::Constructed(fields.Next(), der::kSequence));
  der::ChildReader ab(coefficients);
  curve.A = der::Content(Require(der::Primitive(ab.Next(), der::kOctetString)));
  curve.B = der::Content(Require(der::Primitive(ab.Next(), der::kOctetString)));
  // An optional third element must be a BIT STRING, and anything after it fails.
  if (!ab.AtEnd()) curve.Seed = der::Content(Require(der::Primitive(ab.Next(), der::kBitString)));
  if (!ab.AtEnd()) Invalid();
  // base ECPoint (OCTET STRING)
  curve.BasePoint = der::Content(Require(der::Primitive(fields.Next(), der::kOctetString)));
  // order INTEGER
  curve.Order = der::Content(Require(der::Primitive(fields.Next(), der::kInteger)));
  // cofactor INTEGER OPTIONAL
  if (der::Primitive(fields.Peek(), der::kInteger) != nullptr) {
    curve.Cofactor = der::Content(*der::Primitive(fields.Next(), der::kInteger));
  }
  // hash HashAlgorithm OPTIONAL
  if (der::Constructed(fields.Peek(), der::kSequence) != nullptr) fields.Next();
  if (!fields.AtEnd()) Invalid();
}

}  // namespace

// ECParameters ::= CHOICE { namedCurve OBJECT IDENTIFIER,
//   specifiedCurve SpecifiedECDomain, implicitCurve NULL }
void TElECAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  const TElASN1CustomTag* parameters = sequence.ChildAt(1);
  // The parameter's tag alone selects the CHOICE branch, and Form records which branch was taken.
  if (const auto* named = der::Primitive(parameters, der::kObjectIdentifier)) {
    Curve.Form = TElECParameters::CurveForm::Named;
    Curve.CurveOID = der::Content(*named);
  } else if (const auto* specified = der::Constructed(parameters, der::kSequence)) {
    Curve.Form = TElECParameters::CurveForm::Explicit;
    ReadExplicitCurve(*specified, Curve);
  } else if (der::Primitive(parameters, der::kNull) != nullptr) {
    Curve.Form = TElECParameters::CurveForm::Implicit;
  } else {
    Invalid();
  }
}

std::unique_ptr<TElEncryptionParameters> TElECAlgorithmIdentifier::BuildParameters() const {
  // Copies the decoded Curve, then sets Algorithm from this identifier, replacing whatever the
  // copy held.
  auto parameters = std::make_unique<TElECParameters>(Curve);
  parameters->Algorithm = Algorithm();
  return parameters;
}

void TElECDSAAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  const TElASN1CustomTag* parameters = sequence.ChildAt(1);
  if (Algorithm() != kAlgEcdsaSpecified) {
    // parameters: NULL, when present
    if (parameters != nullptr && der::Primitive(parameters, der::kNull) == nullptr) Invalid();
    return;
  }
  // ecdsa-with-Specified: the hash, as an OID or as SEQUENCE { OID }
  const asn1::TElASN1SimpleTag* hash = der::Primitive(parameters, der::kObjectIdentifier);
  // A one-child SEQUENCE replaces the bare-OID reading. Any other SEQUENCE leaves hash null, and
  // Require then fails.
  if (const auto* wrapped = der::Constructed(parameters, der::kSequence); wrapped != nullptr && wrapped->ChildCount() == 1) {
    hash = der::Primitive(wrapped->ChildAt(0), der::kObjectIdentifier);
  }
  HashAlgorithm = HashAlgorithmByOid(der::ContentView(Require(hash)));
}

std::unique_ptr<TElEncryptionParameters> TElECDSAAlgorithmIdentifier::BuildParameters() const {
  // Only Algorithm and HashAlgorithm are set; the curve fields keep their defaults, with Form
  // None.
  auto parameters = std::make_unique<TElECParameters>();
  parameters->Algorithm = Algorithm();
  parameters->HashAlgorithm = HashAlgorithm;
  return parameters;
}

}  // namespace kwz::x509
