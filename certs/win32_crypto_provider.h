#pragma once
// TElWin32CryptoProvider: the crypto provider of the Windows key store, which
// certificates read from a system store are bound to when their storage names
// no provider of its own. Nothing in this program does cryptography through
// it; it marks where the private key would be reached.

#include "certs/x509/crypto_provider.h"

namespace kwz::certs {

class TElWin32CryptoProvider : public x509::TElCustomCryptoProvider {};

// The process-wide one: created on first use, kept until the program ends.
TElWin32CryptoProvider& DefaultWin32CryptoProvider();

}  // namespace kwz::certs
