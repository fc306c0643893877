#pragma once
// One operation of the tax agency component from creation to release, with
// its end told as a value: made on a worker thread, the outcome is reported
// on the window's thread afterwards.

#include <functional>

#include "signing/component_result.h"
#include "signing/tax_agency_component.h"

namespace kwz::signing {

// How an operation ended, as the result box reports it.
struct CallOutcome {
  enum class Ending {
    kAnswered,    // the component answered `result`
    kCallFailed,  // the object was created, its call failed
    kNotCreated,  // the object could not be created
  };
  Ending ending = Ending::kNotCreated;
  ComponentResult result;  // for kAnswered
};

using ComponentCall = std::function<ComponentResult(TaxAgencyComponent&)>;
using ComponentSetup = std::function<void(TaxAgencyComponent&)>;

// Creates a fresh object with `factory`, hands it to `setup` (when given),
// makes the one `call` and releases the object before returning. Never
// throws: an error of the creation is kNotCreated, one of the setup or the
// call kCallFailed.
CallOutcome CallComponent(TaxAgencyComponentFactory& factory, const ComponentCall& call,
                          const ComponentSetup& setup = {}) noexcept;

}  // namespace kwz::signing
