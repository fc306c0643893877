/*
 * Runs one component operation and turns every exception into a CallOutcome ending, so that
 * nothing escapes the noexcept boundary.
 */
#include "signing/component_call.h"

#include <memory>

namespace kwz::signing {

CallOutcome CallComponent(TaxAgencyComponentFactory& factory, const ComponentCall& call,
                          const ComponentSetup& setup) noexcept {
  CallOutcome outcome;
  std::unique_ptr<TaxAgencyComponent> component;
  try {
    // Any exception type from creation counts as kNotCreated.
    component = factory.Create();
  } catch (...) {
    outcome.ending = CallOutcome::Ending::kNotCreated;
    return outcome;
  }
  try {
    if (setup) setup(*component);
    outcome.result = call(*component);
    outcome.ending = CallOutcome::Ending::kAnswered;
  } catch (...) {
    // Cleared so that a failed setup or call never reports a partly filled result.
    outcome.result = {};
    outcome.ending = CallOutcome::Ending::kCallFailed;
  }
  // The object is released here, before the outcome is handed back.
  component.reset();
  return outcome;
}

}  // namespace kwz::signing
