// One call of the component from creation to release, as the worker thread
// makes it: how it ended, and the object released before the end is told.

#include "signing/component_call.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace kwz::signing {
namespace {

// Shared by the test and the fakes. The two flags choose where the call fails, alive counts live
// components so their release can be checked, and setUp counts runs of the setup step.
struct Log {
  bool createFails = false;
  bool callFails = false;
  int alive = 0;
  int setUp = 0;
};

class FakeComponent : public TaxAgencyComponent {
 public:
  // The constructor and destructor keep alive equal to the number of live components.
  explicit FakeComponent(Log& log) : log_(log) { ++log_.alive; }
  ~FakeComponent() override { --log_.alive; }
  ComponentResult Firma(std::string_view, std::string_view, std::string_view) override {
    if (log_.callFails) throw std::runtime_error("Invoke failed");
    return ComponentResult::FromText("00firmado");
  }
  ComponentResult Verifica(std::string_view, std::string_view) override { return {}; }

 private:
  Log& log_;
};

class FakeFactory : public TaxAgencyComponentFactory {
 public:
  explicit FakeFactory(Log& log) : log_(log) {}
  // Throws when createFails is set, so CallComponent never gets a component.
  std::unique_ptr<TaxAgencyComponent> Create() override {
    if (log_.createFails) throw std::runtime_error("class not registered");
    return std::make_unique<FakeComponent>(log_);
  }

 private:
  Log& log_;
};

TEST(ComponentCallTest, EndsAsTheCallEndedWithTheObjectReleased) {
  using Ending = CallOutcome::Ending;
  struct Case {
    const char* name;
    bool createFails;
    bool callFails;
    Ending ending;
    const char* statusCode;
    int setUp;
  };
  // A failed call leaves an empty status code. A failed creation skips both setup and call.
  const Case cases[] = {
      {"answered", false, false, Ending::kAnswered, "00", 1},
      {"the call failed", false, true, Ending::kCallFailed, "", 1},
      {"not created: no setup, no call", true, false, Ending::kNotCreated, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log{c.createFails, c.callFails};
    FakeFactory factory(log);
    // The setup step checks that exactly one component is alive while it runs, so it runs after
    // creation and before release.
    const CallOutcome outcome = CallComponent(
        factory, [](TaxAgencyComponent& component) { return component.Firma("a", "b", "c"); },
        [&](TaxAgencyComponent&) {
          EXPECT_EQ(log.alive, 1);
          ++log.setUp;
        });
    EXPECT_EQ(outcome.ending, c.ending);
    EXPECT_EQ(outcome.result.StatusCode, c.statusCode);
    EXPECT_EQ(log.setUp, c.setUp);
    // Every case ends with no live component, the failed call included.
    EXPECT_EQ(log.alive, 0);
  }
}

}  // namespace
}  // namespace kwz::signing
