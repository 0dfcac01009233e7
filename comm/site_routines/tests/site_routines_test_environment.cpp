// The process's communication manager runs for the whole test program, wired to the
// recording site manager, as the program's site manager wires it at start.
#include <gtest/gtest.h>

#include "comm/site_routines/testing/engine_fixture.h"

namespace comm::site_routines_test_environment {

class Engine : public ::testing::Environment {
 public:
  void SetUp() override { engine_fixture::StartEngine(); }
  void TearDown() override { engine_fixture::StopEngine(); }
};

// gtest owns the environment.
const ::testing::Environment* const gEngine = ::testing::AddGlobalTestEnvironment(new Engine);

}  // namespace comm::site_routines_test_environment
