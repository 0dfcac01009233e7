// Before any test reads a stream, the event classes are registered by name, as the
// program's start does.
#include "comm/events/event_list.h"

#include <gtest/gtest.h>

namespace comm::comm_events_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override { RegisterCommEventClasses(); }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace comm::comm_events_test_environment
