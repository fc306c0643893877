/*
 * Returns one function-local static provider, built on its first call.
 */
#include "certs/win32_crypto_provider.h"

namespace kwz::certs {

TElWin32CryptoProvider& DefaultWin32CryptoProvider() {
  static TElWin32CryptoProvider provider;
  return provider;
}

}  // namespace kwz::certs
