/*
 * Maps the OID of a DER AlgorithmIdentifier SEQUENCE to an algorithm code and a family through a
 * fixed table, then builds that family's identifier class and lets it read the parameters. Read
 * returns the built object. Check runs the same lookup and parameter reading on a temporary object
 * and returns only a parameters kind. HashAlgorithmByOid does a similar linear lookup in a second
 * table of digest OIDs. A malformed or unknown identifier raises EElAlgorithmIdentifierError,
 * while an unknown hash OID yields kAlgUnknownHash instead.
 */
#include "certs/x509/algorithm_identifier.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "certs/x509/dsa_dh_algorithm_identifiers.h"
#include "certs/x509/ec_algorithm_identifiers.h"
#include "certs/x509/node_reading.h"
#include "certs/x509/rsa_algorithm_identifiers.h"
#include "certs/x509/x509_error.h"

namespace kwz::x509 {

namespace {

// Chooses the class Create builds and the kind Check reports; RSA, PSS and OAEP each have their
// own class.
enum class Family { RSA, RSAPSS, RSAOAEP, DSA, DH, EC, ECDSA };

// One table row: the OID content octets without tag or length, the code the identifier carries,
// and the family that picks its class.
struct KnownAlgorithm {
  std::initializer_list<std::uint8_t> oid;
  std::int32_t code;
  Family family;
};

// OID content octets of every algorithm identifier that decodes, the ones
// most certificates use first (each OID is in the table once).
const KnownAlgorithm kAlgorithms[] = {
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01}, kAlgRsaEncryption, Family::RSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05}, kAlgSha1WithRsa, Family::RSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B}, kAlgSha256WithRsa, Family::RSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0C}, kAlgSha384WithRsa, Family::RSA},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01}, kAlgEcPublicKey, Family::EC},    // 1.2.840.10045.2.1
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02}, kAlgEcdsaWithSha256, Family::ECDSA},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x03}, kAlgEcdsaWithSha384, Family::ECDSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x02}, kAlgMd2WithRsa, Family::RSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x04}, kAlgMd5WithRsa, Family::RSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0E}, kAlgSha224WithRsa, Family::RSA},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0D}, kAlgSha512WithRsa, Family::RSA},
    {{0x2B, 0x0E, 0x03, 0x02, 0x1D}, kAlgSha1WithRsa, Family::RSA},               // 1.3.14.3.2.29
    {{0x2B, 0x24, 0x03, 0x03, 0x01, 0x02}, kAlgRipemd160WithRsa, Family::RSA},    // 1.3.36.3.3.1.2
    {{0x55, 0x08, 0x01, 0x01}, kAlgX500Rsa, Family::RSA},                         // 2.5.8.1.1
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A}, kAlgRsaPss, Family::RSAPSS},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x07}, kAlgRsaOaep, Family::RSAOAEP},
    {{0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x01}, kAlgDsa, Family::DSA},           // 1.2.840.10040.4.1
    {{0x2B, 0x0E, 0x03, 0x02, 0x0C}, kAlgDsa, Family::DSA},                       // 1.3.14.3.2.12
    {{0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x03}, kAlgDsaWithSha1, Family::DSA},   // 1.2.840.10040.4.3
    {{0x2B, 0x0E, 0x03, 0x02, 0x0D}, kAlgDsaWithSha1, Family::DSA},               // 1.3.14.3.2.13
    {{0x2A, 0x86, 0x48, 0xCE, 0x3E, 0x02, 0x01}, kAlgDh, Family::DH},             // 1.2.840.10046.2.1
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x01}, kAlgEcdsaWithSha1, Family::ECDSA},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x02}, kAlgEcdsaRecommended, Family::ECDSA},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03}, kAlgEcdsaSpecified, Family::ECDSA},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x01}, kAlgEcdsaWithSha224, Family::ECDSA},
    {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x04}, kAlgEcdsaWithSha512, Family::ECDSA},
};

// One digest OID and its code; HashAlgorithmByOid searches kHashes in table order.
struct KnownHash {
  std::initializer_list<std::uint8_t> oid;
  std::int32_t code;
};

const KnownHash kHashes[] = {
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02}, kAlgMd2},                   // 1.2.840.113549.2.2
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05}, kAlgMd5},                   // 1.2.840.113549.2.5
    {{0x2B, 0x0E, 0x03, 0x02, 0x1A}, kAlgSha1},                                    // 1.3.14.3.2.26
    {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04}, kAlgSha224},          // 2.16.840.1.101.3.4.2.4
    {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}, kAlgSha256},
    {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02}, kAlgSha384},
    {{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03}, kAlgSha512},
    {{0x2B, 0x24, 0x03, 0x02, 0x01}, kAlgRipemd160},                               // 1.3.36.3.2.1
};

// The trailing null is reached only for a Family value that no case names, and every table row
// uses a named one.
std::unique_ptr<TElAlgorithmIdentifier> Create(Family family, Bytes oid, std::int32_t code) {
  switch (family) {
    case Family::RSA: return std::make_unique<TElRSAAlgorithmIdentifier>(std::move(oid), code);
    case Family::RSAPSS: return std::make_unique<TElRSAPSSAlgorithmIdentifier>(std::move(oid), code);
    case Family::RSAOAEP: return std::make_unique<TElRSAOAEPAlgorithmIdentifier>(std::move(oid), code);
    case Family::DSA: return std::make_unique<TElDSAAlgorithmIdentifier>(std::move(oid), code);
    case Family::DH: return std::make_unique<TElDHAlgorithmIdentifier>(std::move(oid), code);
    case Family::EC: return std::make_unique<TElECAlgorithmIdentifier>(std::move(oid), code);
    case Family::ECDSA: return std::make_unique<TElECDSAAlgorithmIdentifier>(std::move(oid), code);
  }
  return nullptr;
}

}  // namespace

// This is a linear search with no raising. An OID that matches no row returns kAlgUnknownHash, and
// the caller has to check for it.
std::int32_t HashAlgorithmByOid(asn1::ByteView oid) {
  for (const KnownHash& hash : kHashes) {
    if (der::SameOid(oid, hash.oid)) return hash.code;
  }
  return kAlgUnknownHash;
}

namespace {

// The table row of the sequence's OID; raises for a malformed or unknown one.
const KnownAlgorithm& KnownAlgorithmOf(const asn1::TElASN1ConstrainedTag& sequence) {
  const auto* oid = der::Primitive(sequence.ChildAt(0), der::kObjectIdentifier);
  // Either of these gives the malformed-identifier error: a first child that is not a primitive
  // OBJECT IDENTIFIER, or more than two children. The number of parameters is checked again by
  // ReadParameters.
  if (oid == nullptr || sequence.ChildCount() > 2) throw EElAlgorithmIdentifierError(kMsgInvalidAlgorithmIdentifier);
  const asn1::ByteView oidOctets = der::ContentView(*oid);
  // find_if takes the first matching row. Different OIDs may share a code (the two sha1WithRSA
  // forms, the two DSA forms), so only the stored OID tells them apart.
  const auto known = std::ranges::find_if(kAlgorithms, [&](const KnownAlgorithm& a) {
    return der::SameOid(oidOctets, a.oid);
  });
  // A well-formed OID that is not in the table raises the unknown-identifier error, which is
  // separate from the malformed one above.
  if (known == std::end(kAlgorithms)) throw EElAlgorithmIdentifierError(kMsgUnknownAlgorithmIdentifier);
  return *known;
}

}  // namespace

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
std::unique_ptr<TElAlgorithmIdentifier> TElAlgorithmIdentifier::Read(const asn1::TElASN1ConstrainedTag& sequence) {
  const KnownAlgorithm& known = KnownAlgorithmOf(sequence);
  // The downcast relies on KnownAlgorithmOf having already accepted ChildAt(0) as a primitive OID,
  // so the lookup must stay before it.
  const auto& oid = static_cast<const asn1::TElASN1SimpleTag&>(*sequence.ChildAt(0));
  // The identifier keeps the OID content octets, so two OIDs that share a code stay
  // distinguishable after reading.
  std::unique_ptr<TElAlgorithmIdentifier> identifier = Create(known.family, der::Content(oid), known.code);
  // Parameters are read after construction through a virtual call, so each family's own rule
  // applies. If it raises, the exception leaves Read and the unique_ptr frees the half-built
  // identifier.
  identifier->ReadParameters(sequence);
  return identifier;
}

std::int32_t TElAlgorithmIdentifier::Check(const asn1::TElASN1ConstrainedTag& sequence) {
  // Check validates without keeping any object: it does the same row lookup and the family's
  // ReadParameters, with an empty OID because the object is discarded.
  const KnownAlgorithm& known = KnownAlgorithmOf(sequence);
  // The class's own reading of the parameters, on an object that goes at
  // once; then the kind of the parameters class its BuildParameters makes.
  const auto readParameters = [&sequence](TElAlgorithmIdentifier&& identifier, std::int32_t kind) {
    // ReadParameters raises on bad parameters, so reaching the return means the parameters were
    // accepted.
    identifier.ReadParameters(sequence);
    return kind;
  };
  switch (known.family) {
    case Family::RSA: return readParameters(TElRSAAlgorithmIdentifier(Bytes(), known.code), kKindRSA);
    case Family::RSAPSS: return readParameters(TElRSAPSSAlgorithmIdentifier(Bytes(), known.code), kKindRSAPSS);
    case Family::RSAOAEP: return readParameters(TElRSAOAEPAlgorithmIdentifier(Bytes(), known.code), kKindRSAOAEP);
    case Family::DSA: return readParameters(TElDSAAlgorithmIdentifier(Bytes(), known.code), kKindDSA);
    case Family::DH: return readParameters(TElDHAlgorithmIdentifier(Bytes(), known.code), kKindDH);
    case Family::EC: return readParameters(TElECAlgorithmIdentifier(Bytes(), known.code), kKindEC);
    // ECDSA signature identifiers report the same EC kind as EC public keys.
    case Family::ECDSA: return readParameters(TElECDSAAlgorithmIdentifier(Bytes(), known.code), kKindEC);
  }
  // This line is reached only for a Family value that no case above names.
  return kKindOther;
}

std::unique_ptr<TElEncryptionParameters> TElAlgorithmIdentifier::BuildParameters() const {
  // The base class builds plain parameters that hold only the algorithm code.
  auto parameters = std::make_unique<TElEncryptionParameters>();
  parameters->Algorithm = Algorithm();
  return parameters;
}

void TElAlgorithmIdentifier::ReadParameters(const asn1::TElASN1ConstrainedTag& sequence) {
  // The base form accepts only an explicit NULL as parameters. For example, {OID, NULL} passes;
  // {OID} alone has ChildCount 1 and raises, and so does {OID, INTEGER}.
  if (sequence.ChildCount() != 2 || der::Primitive(sequence.ChildAt(1), der::kNull) == nullptr) {
    throw EElAlgorithmIdentifierError(kMsgInvalidAlgorithmParameters);
  }
}

}  // namespace kwz::x509
