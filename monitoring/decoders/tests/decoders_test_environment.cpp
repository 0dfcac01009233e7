// Before any test makes a decoder or reads a stream, the message classes and the decoders
// are registered by name, as the program's start does.
#include "monitoring/decoders/status_decoders.h"
#include "netmsg/message_units.h"

#include <gtest/gtest.h>

namespace monitoring::decoders_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    netmsg::RegisterNetmsgUnits();
    RegisterStatusDecoders();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace monitoring::decoders_test_environment
