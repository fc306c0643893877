#pragma once
// TElCustomCryptoProvider: the provider that key objects are created with.
// Certificate decoding only passes it on; the system store supplies one.

namespace kwz::x509 {

class TElCustomCryptoProvider {
 public:
  virtual ~TElCustomCryptoProvider() = default;
};

}  // namespace kwz::x509
