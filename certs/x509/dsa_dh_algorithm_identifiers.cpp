/*
 * Reads the parameters field of DSA and Diffie-Hellman algorithm identifiers into P, Q and G, and
 * copies them into new encryption-parameter objects. ReadParameters receives the
 * AlgorithmIdentifier SEQUENCE, whose child 1 holds the parameters, and raises
 * EElAlgorithmIdentifierError through Invalid on any shape it rejects. BuildParameters copies
 * whatever an earlier ReadParameters stored.
 */
#include "certs/x509/dsa_dh_algorithm_identifiers.h"

#include "certs/x509/node_reading.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;

namespace {

[[noreturn]] void Invalid() { throw EElAlgorithmIdentifierError(kMsgInvalidAlgorithmParameters); }

// The content of the index-th child when it is an INTEGER.
Bytes IntegerAt(const TElASN1ConstrainedTag& sequence, int index) {
  // A child that is not an INTEGER gives null here and ends in Invalid, so callers get either the
  // content octets or an exception.
  const auto* integer = der::Primitive(sequence.ChildAt(index), der::kInteger);
  if (integer == nullptr) Invalid();
  return der::Content(*integer);
}

}  // namespace

void TElDSAAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  const TElASN1CustomTag* parameters = sequence.ChildAt(1);
  // Absent parameters are accepted for both DSA forms and leave P, Q and G as they were.
  if (parameters == nullptr) return;
  if (Algorithm() == kAlgDsaWithSha1) {
    // parameters: NULL, when present
    if (der::Primitive(parameters, der::kNull) == nullptr) Invalid();
    return;
  }
  // Dss-Parms ::= SEQUENCE { p INTEGER, q INTEGER, g INTEGER }
  const TElASN1ConstrainedTag* domain = der::Constructed(parameters, der::kSequence);
  // Exactly three children, read in p, q, g order; a missing or extra element is rejected.
  if (domain == nullptr || domain->ChildCount() != 3) Invalid();
  P = IntegerAt(*domain, 0);
  Q = IntegerAt(*domain, 1);
  G = IntegerAt(*domain, 2);
}

std::unique_ptr<TElEncryptionParameters> TElDSAAlgorithmIdentifier::BuildParameters() const {
  auto parameters = std::make_unique<TElDSAEncryptionParameters>();
  parameters->Algorithm = Algorithm();
  parameters->P = P;
  parameters->Q = Q;
  parameters->G = G;
  return parameters;
}

// DomainParameters ::= SEQUENCE { p INTEGER, g INTEGER, q INTEGER, ... }
void TElDHAlgorithmIdentifier::ReadParameters(const TElASN1ConstrainedTag& sequence) {
  const TElASN1ConstrainedTag* domain = der::Constructed(sequence.ChildAt(1), der::kSequence);
  // Unlike DSA, the parameters must be present and nothing may follow them. The domain may carry
  // more than three fields, but only the first three are read, in p, g, q order.
  if (sequence.ChildCount() != 2 || domain == nullptr || domain->ChildCount() < 3) Invalid();
  P = IntegerAt(*domain, 0);
  G = IntegerAt(*domain, 1);
  Q = IntegerAt(*domain, 2);
}

std::unique_ptr<TElEncryptionParameters> TElDHAlgorithmIdentifier::BuildParameters() const {
  auto parameters = std::make_unique<TElDHEncryptionParameters>();
  parameters->Algorithm = Algorithm();
  parameters->P = P;
  parameters->Q = Q;
  parameters->G = G;
  return parameters;
}

}  // namespace kwz::x509
