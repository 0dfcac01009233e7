// The panel model's classes are registered by name before a test copies a panel's lists, as
// the program's start does.
#include <gtest/gtest.h>

#include "panel/items/panel_model_classes.h"

namespace comm::comm_protocol_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override { panel::RegisterPanelModelClasses(); }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace comm::comm_protocol_test_environment
