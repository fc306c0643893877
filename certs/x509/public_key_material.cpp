/*
 * Fills RSA key material from an encoded public key.
 */
#include "certs/x509/public_key_material.h"

#include "certs/x509/x509_error.h"

namespace kwz::x509 {

void TElRSAKeyMaterial::LoadPublic(asn1::ByteView publicKey) {
  asn1::TElASN1ConstrainedTag tree;
  TElRSAEncryptionParameters key;
  if (!tree.ParseBytes(publicKey.data(), static_cast<std::int64_t>(publicKey.size())) || !key.ReadPublicKey(tree)) {
    throw EElCertificateError(kMsgInvalidCertificateData);
  }
  // Fields change only after parsing and reading both succeed, so a raise leaves them as they
  // were.
  Modulus = std::move(key.Modulus);
  PublicExponent = std::move(key.PublicExponent);
}

}  // namespace kwz::x509
