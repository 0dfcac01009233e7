// Before any test reads a stream, the message, event, progress, status and site classes are
// registered by name, as the program's start does.
#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/com_prog.h"
#include "comm/sites/sites.h"
#include "monitoring/model/monitoring.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/message_units.h"

#include <gtest/gtest.h>

namespace comm::comm_manager_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    netmsg::RegisterNetmsgUnits();
    RegisterCommEventClasses();
    progress::RegisterComProgressClasses();
    monitoring::RegisterMonitoringClasses();
    monitoring::RegisterTestDecoder();
    RegisterComProgClasses();
    RegisterSiteClasses();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace comm::comm_manager_test_environment
