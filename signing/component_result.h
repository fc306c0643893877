#pragma once
// The answer of the tax agency component to FIRMA and VERIFICA: a two-character
// status code ("00" = success) followed by the detail (the certificate's or the
// signer's data on success, the component's message otherwise).

#include <string>
#include <string_view>

namespace kwz::signing {

inline constexpr std::string_view kSuccessCode = "00";

struct ComponentResult {
  std::string StatusCode;  // the answer's first two characters (fewer if it is shorter)
  std::string Detail;      // the answer from its third character on

  bool Succeeded() const noexcept { return StatusCode == kSuccessCode; }

  // Splits an answer given as UTF-8 after its second character, so that a
  // character of several bytes is never cut in two. An empty answer gives an
  // empty StatusCode, which is a failure.
  static ComponentResult FromText(std::string_view text);
};

}  // namespace kwz::signing
