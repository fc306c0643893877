#pragma once
// TElBaseCertStorage: the root of the certificate storages, a component that
// may have an owner.

#include "runtime/persistent.h"

namespace kwz::certs {

class TElBaseCertStorage : public TComponent {
 public:
  using TComponent::TComponent;
  const char* ClassName() const noexcept override { return "TElBaseCertStorage"; }
};

}  // namespace kwz::certs
