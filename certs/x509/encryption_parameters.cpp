/*
 * Reads public-key values from the subjectPublicKey node tree into the RSA, DSA and Diffie-Hellman
 * parameter objects, and sets the SHA-1 hash defaults of the PSS and OAEP classes. The tree is
 * expected to hold one child: a SEQUENCE for RSA, an INTEGER for DSA and DH.
 */
#include "certs/x509/encryption_parameters.h"

#include "certs/asn1/simple_tag.h"
#include "certs/x509/algorithm_identifier.h"

namespace kwz::x509 {

using asn1::TElASN1ConstrainedTag;
using asn1::TElASN1CustomTag;
using asn1::TElASN1SimpleTag;

namespace {

constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kSequence = 0x30;

Bytes ContentOf(const TElASN1CustomTag& primitive) {
  // The static cast relies on the caller having checked with HasType that the node is an INTEGER.
  const asn1::ByteView content = static_cast<const TElASN1SimpleTag&>(primitive).DataSource.MemoryView();
  return Bytes(content.begin(), content.end());
}

// The public value of a DSA or DH key: the tree holds one INTEGER.
bool ReadPublicValue(const TElASN1ConstrainedTag& tree, Bytes& y) {
  // On failure, y keeps its previous value.
  if (tree.ChildCount() != 1 || !tree.ChildAt(0)->HasType(kInteger, false)) return false;
  y = ContentOf(*tree.ChildAt(0));
  return true;
}

}  // namespace

// RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
bool TElRSAEncryptionParameters::ReadPublicKey(const TElASN1ConstrainedTag& tree) {
  if (tree.ChildCount() != 1 || !tree.ChildAt(0)->HasType(kSequence, true)) return false;
  const auto& key = static_cast<const TElASN1ConstrainedTag&>(*tree.ChildAt(0));
  // Both INTEGERs are checked before either is stored, so a rejected key leaves Modulus and
  // PublicExponent unchanged.
  if (key.ChildCount() != 2 || !key.ChildAt(0)->HasType(kInteger, false) || !key.ChildAt(1)->HasType(kInteger, false)) {
    return false;
  }
  Modulus = ContentOf(*key.ChildAt(0));
  PublicExponent = ContentOf(*key.ChildAt(1));
  return true;
}

TElRSAPSSSignParameters::TElRSAPSSSignParameters() : HashAlgorithm(kAlgSha1), MGFHashAlgorithm(kAlgSha1) {}

TElRSAOAEPEncryptionParameters::TElRSAOAEPEncryptionParameters() : HashAlgorithm(kAlgSha1), MGFHashAlgorithm(kAlgSha1) {}

// DSAPublicKey ::= INTEGER
bool TElDSAEncryptionParameters::ReadPublicKey(const TElASN1ConstrainedTag& tree) {
  ReadPublicValue(tree, Y);
  return true;
}

// DHPublicKey ::= INTEGER
bool TElDHEncryptionParameters::ReadPublicKey(const TElASN1ConstrainedTag& tree) {
  ReadPublicValue(tree, Y);
  return true;
}

}  // namespace kwz::x509
