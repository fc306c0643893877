/*
 * Reads the parameters field of RSA-family AlgorithmIdentifiers and turns the result into
 * encryption parameter objects. ReadParameters checks the DER tree element by element and stores
 * the decoded values in the identifier's fields. BuildParameters later copies those fields into a
 * new parameter object of the matching class. Malformed structure raises an invalid-parameters
 * error, while a well-formed but unhandled choice, such as another mask generation or pSource OID,
 * raises an unsupported one.
 */
#include "certs/x509/rsa_algorithm_identifiers.h"

#include <algorithm>

#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

constexpr std::uint8_t kOidMgf1[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x08};        // 1.2.840.113549.1.1.8
constexpr std::uint8_t kOidPSpecified[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x09};  // 1.2.840.113549.1.1.9

// Malformed encodings and valid but unhandled choices raise distinct messages, both as
// EElAlgorithmIdentifierError.
[[noreturn]] void Invalid() { throw EElAlgorithmIdentifierError(kMsgInvalidAlgorithmParameters); }
[[noreturn]] void Unsupported() { throw EElAlgorithmIdentifierError(kMsgUnsupportedAlgorithmParameters); }

// HashAlgorithm ::= AlgorithmIdentifier { OBJECT IDENTIFIER, NULL OPTIONAL }
std::int32_t ReadHashAlgorithm(const TElASN1CustomTag* node) {
  const TElASN1ConstrainedTag* hash = der::Constructed(node, der::kSequence);
  // One or two children: the OID alone, or the OID followed by a NULL. Anything else is invalid,
  // and the OID is mapped through HashAlgorithmByOid.
  if (hash == nullptr || hash->ChildCount() < 1 || hash->ChildCount() > 2) Invalid();
  const auto* oid = der::Primitive(hash->ChildAt(0), der::kObjectIdentifier);
  if (oid == nullptr) Invalid();
  if (hash->ChildCount() == 2 && der::Primitive(hash->ChildAt(1), der::kNull) == nullptr) Invalid();
  return HashAlgorithmByOid(der::ContentView(*oid));
}

// MaskGenAlgorithm ::= AlgorithmIdentifier { id-mgf1, HashAlgorithm }
// Returns the hash of MGF1; another mask generation is unsupported.
std::int32_t ReadMaskGeneration(const TElASN1CustomTag* node) {
  const TElASN1ConstrainedTag* mgf = der::Constructed(node, der::kSequence);
  if (mgf == nullptr || mgf->ChildCount() != 2) Invalid();
  const auto* oid = der::Primitive(mgf->ChildAt(0), der::kObjectIdentifier);
  if (oid == nullptr) Invalid();
  // Only MGF1 is read; any other OID raises unsupported rather than invalid.
  if (!std::ranges::equal(der::ContentView(*oid), kOidMgf1)) Unsupported();
  // The MGF1 parameter is itself a HashAlgorithm, and its hash becomes the result.
  return ReadHashAlgorithm(mgf->ChildAt(1));
}

// A field of the PSS and OAEP parameter SEQUENCEs: a constructed [n] holding
// exactly one element. Returns n (0 to maxTag) and that element.
int ReadContextField(const TElASN1CustomTag& field, int maxTag, const TElASN1CustomTag*& inner) {
  // Subtracting the constructed context tag for 0 yields n, so a field [2] gives 2. A primitive
  // field, or an n outside 0 to maxTag, is invalid.
  const int tag = field.Identifier - der::ContextConstructed(0);
  if (!field.IsConstructedNode() || tag < 0 || tag > maxTag) Invalid();
  const auto& wrapper = static_cast<const TElASN1ConstrainedTag&>(field);
  if (wrapper.ChildCount() != 1) Invalid();
  inner = wrapper.ChildAt(0);
  return tag;
}

std::int32_t ReadInteger(const TElASN1CustomTag* node) {
  const auto* integer = der::Primitive(node, der::kInteger);
  if (integer == nullptr) Invalid();
  // Only the last, up to four, content octets are kept, so a saltLength of 32 (content 0x20)
  // yields 32.
  return der::LastFourOctets(der::ContentView(*integer));
}

}  // namespace

// parameters: NULL, or INTEGER
void TElRSAAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  // Only a primitive NULL or INTEGER passes, and its content is not read.
  const TElASN1CustomTag* parameters = sequence.ChildAt(1);
  if (der::Primitive(parameters, der::kNull) == nullptr && der::Primitive(parameters, der::kInteger) == nullptr) {
    Invalid();
  }
}

std::unique_ptr<TElEncryptionParameters> TElRSAAlgorithmIdentifier::BuildParameters() const {
  auto parameters = std::make_unique<TElRSAEncryptionParameters>();
  // Only the algorithm number is carried over.
  parameters->Algorithm = Algorithm();
  return parameters;
}

void TElRSAPSSAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  const TElASN1CustomTag* parameters = sequence.ChildAt(1);
  // Absent or NULL parameters leave the defaults held in the class fields untouched.
  if (parameters == nullptr || der::Primitive(parameters, der::kNull) != nullptr) return;
  const TElASN1ConstrainedTag* fields = der::Constructed(parameters, der::kSequence);
  if (fields == nullptr || fields->ChildCount() > 4) Invalid();
  int previous = -1;
  for (int i = 0; i < fields->ChildCount(); ++i) {
    const TElASN1CustomTag* inner = nullptr;
    const int tag = ReadContextField(*fields->ChildAt(i), 3, inner);
    // Tags must strictly increase, so fields come in order and none repeats. [0][2] passes, while
    // [2][0] or [1][1] is invalid.
    if (tag <= previous) Invalid();
    previous = tag;
    switch (tag) {
      // hashAlgorithm [0] HashAlgorithm DEFAULT sha1
      case 0: HashAlgorithm = ReadHashAlgorithm(inner); break;
      // maskGenAlgorithm [1] MaskGenAlgorithm DEFAULT mgf1SHA1
      case 1: MGFHashAlgorithm = ReadMaskGeneration(inner); break;
      // saltLength [2] INTEGER DEFAULT 20
      case 2: SaltLength = ReadInteger(inner); break;
      // trailerField [3] TrailerField DEFAULT trailerFieldBC (1)
      case 3:
        TrailerField = ReadInteger(inner);
        // Only trailer field 1 is supported; the value is stored before the check.
        if (TrailerField != 1) Unsupported();
        break;
    }
  }
}

std::unique_ptr<TElEncryptionParameters> TElRSAPSSAlgorithmIdentifier::BuildParameters() const {
  // Copies every field, including the defaults when the parameters were absent.
  auto parameters = std::make_unique<TElRSAPSSSignParameters>();
  parameters->Algorithm = Algorithm();
  parameters->HashAlgorithm = HashAlgorithm;
  parameters->MGFHashAlgorithm = MGFHashAlgorithm;
  parameters->SaltLength = SaltLength;
  parameters->TrailerField = TrailerField;
  return parameters;
}

void TElRSAOAEPAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  const TElASN1CustomTag* parameters = sequence.ChildAt(1);
  if (parameters == nullptr || der::Primitive(parameters, der::kNull) != nullptr) return;
  const TElASN1ConstrainedTag* fields = der::Constructed(parameters, der::kSequence);
  if (fields == nullptr || fields->ChildCount() > 3) Invalid();
  for (int i = 0; i < fields->ChildCount(); ++i) {
    const TElASN1CustomTag* inner = nullptr;
    switch (ReadContextField(*fields->ChildAt(i), 2, inner)) {
      // hashAlgorithm [0] HashAlgorithm DEFAULT sha1, only first
      case 0:
        if (i != 0) Invalid();
        HashAlgorithm = ReadHashAlgorithm(inner);
        break;
      // maskGenAlgorithm [1] MaskGenAlgorithm DEFAULT mgf1SHA1
      case 1: MGFHashAlgorithm = ReadMaskGeneration(inner); break;
      // pSourceAlgorithm [2] AlgorithmIdentifier { id-pSpecified, OCTET STRING }
      case 2: {
        const TElASN1ConstrainedTag* source = der::Constructed(inner, der::kSequence);
        // pSource must be a two-element SEQUENCE of the pSpecified OID and an OCTET STRING, whose
        // content becomes the label.
        if (source == nullptr || source->ChildCount() != 2) Invalid();
        const auto* oid = der::Primitive(source->ChildAt(0), der::kObjectIdentifier);
        if (oid == nullptr) Invalid();
        if (!std::ranges::equal(der::ContentView(*oid), kOidPSpecified)) Unsupported();
        const auto* label = der::Primitive(source->ChildAt(1), der::kOctetString);
        if (label == nullptr) Invalid();
        // The label holds only the content octets and may be empty.
        Label = der::Content(*label);
        break;
      }
    }
  }
}

std::unique_ptr<TElEncryptionParameters> TElRSAOAEPAlgorithmIdentifier::BuildParameters() const {
  auto parameters = std::make_unique<TElRSAOAEPEncryptionParameters>();
  parameters->Algorithm = Algorithm();
  parameters->HashAlgorithm = HashAlgorithm;
  parameters->MGFHashAlgorithm = MGFHashAlgorithm;
  parameters->Label = Label;
  return parameters;
}

}  // namespace kwz::x509
