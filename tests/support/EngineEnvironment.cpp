/*
 * Registers a GoogleTest global environment that starts the engine units with one shared context
 * before the first test and ends them after the last. TestEngineContext hands tests that same
 * context.
 */
#include "tests/support/EngineEnvironment.h"

#include <gtest/gtest.h>

#include "exceptionlog/EngineStartup.h"

namespace {

TEngineContext context;

class TEngineEnvironment : public testing::Environment {
 public:
  void SetUp() override { StartEngineUnits(context); }
  void TearDown() override { EndEngineUnits(); }
};

// GoogleTest owns and deletes the environment.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new TEngineEnvironment);

}  // namespace

TEngineContext& TestEngineContext() {
  return context;
}
