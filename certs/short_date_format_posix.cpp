#include "certs/short_date_format.h"

namespace kwz::certs {

// Without Windows regional settings the list keeps the default format.
ShortDateFormat ReadUserShortDateFormat() { return ShortDateFormat{}; }

}  // namespace kwz::certs
