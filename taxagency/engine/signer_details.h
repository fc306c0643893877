#pragma once
// Who signed, field by field: what the answer's text says of a signer, for
// callers that read it as data rather than as text.

#include <string>

#include "taxagency/format/utc_time.h"

namespace kwz::taxagency {

struct SignerDetails {
  std::wstring name;          // the subject's common name
  std::wstring cifNif;        // as CifNifOf finds it
  std::wstring issuer;        // the issuer's common name
  std::wstring serialNumber;  // hexadecimal, most significant digit first
  UtcTime validUntil;         // the certificate's notAfter
  bool hasSignedAttributes = true;  // false: the content signed directly, no attributes
  bool hasSigningTime = false;
  UtcTime signingTime;        // the time the signature claims (signing: the time written)
  bool hasTimeStamp = false;  // a time-stamp token that checked out
  UtcTime timeStampTime;      // the token's time, to the second
  std::wstring timeStampAuthority;  // the common name of the authority that signed it
};

}  // namespace kwz::taxagency
