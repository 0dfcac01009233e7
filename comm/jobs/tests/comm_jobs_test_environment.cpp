// Before any test reads a stream, the message, event and progress classes are registered
// by name, as the program's start does.
#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "netmsg/message_units.h"

#include <gtest/gtest.h>

namespace comm::comm_jobs_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    netmsg::RegisterNetmsgUnits();
    RegisterCommEventClasses();
    progress::RegisterComProgressClasses();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace comm::comm_jobs_test_environment
