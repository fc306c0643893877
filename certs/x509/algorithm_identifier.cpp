#include "certs/x509/algorithm_identifier.h"

#include "certs/x509/x509_error.h"

namespace kwz::x509 {

std::unique_ptr<TElAlgorithmIdentifier> TElAlgorithmIdentifier::Read(const asn1::TElASN1ConstrainedTag&) {
  throw EElAlgorithmIdentifierError(kMsgUnknownAlgorithmIdentifier);
}

std::unique_ptr<TElEncryptionParameters> TElAlgorithmIdentifier::BuildParameters() const {
  return std::make_unique<TElEncryptionParameters>();
}

void TElAlgorithmIdentifier::ReadParameters(const asn1::TElASN1ConstrainedTag&) {}

}  // namespace kwz::x509
