#pragma once
// Certificate times (UTCTime, GeneralizedTime) as TDateTime values, and the
// date and time encoding they go through. No time-zone handling: the time is
// taken as written (UTC in conforming certificates); a trailing Z or offset
// is not read.

#include <cstdint>
#include <string_view>

#include "certs/asn1/custom_tag.h"

namespace kwz::x509 {

// Whole days since 30 December 1899 00:00, the time of day as the fraction.
using TDateTime = double;

inline constexpr const char* kMsgInvalidDate = "Argumento inválido para codificación de fecha";
inline constexpr const char* kMsgInvalidTime = "Argumento inválido para codificación de hora";

// A Gregorian date (year 1 to 9999) as a TDateTime; raises EConvertError
// "Argumento inválido para codificación de fecha" otherwise.
TDateTime EncodeDate(int year, int month, int day);
// A time of day as a fraction of a day; raises EConvertError "Argumento
// inválido para codificación de hora" beyond 23:59:59.999.
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// YYMMDDhhmm[ss]...: years below 50 are 20YY, others 19YY. A text shorter
// than six characters has no date (the result is the time alone).
TDateTime UtcTimeToDateTime(std::string_view text);
// YYYYMMDDhhmmss[.fff]...: milliseconds only from a '.' at character 15
// followed by three more characters and something after them.
TDateTime GeneralizedTimeToDateTime(std::string_view text);

// A Time CHOICE node: a primitive UTCTime or GeneralizedTime. Raises
// EElCertificateError "Invalid certificate data" for any other node, and the
// date and time errors above.
TDateTime ReadCertificateTime(const asn1::TElASN1CustomTag& node);

}  // namespace kwz::x509
