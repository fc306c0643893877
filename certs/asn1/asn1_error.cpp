/*
 * Throws the DER reader's errors: EElASN1Error for bad structure, EElASN1ReadError for short
 * input.
 */
#include "certs/asn1/asn1_error.h"

#include "certs/asn1/der_header.h"

namespace kwz::asn1::detail {

void RaiseError(const char* message) { throw EElASN1Error(message); }
void RaiseReadError(const char* message) { throw EElASN1ReadError(message); }

}  // namespace kwz::asn1::detail
