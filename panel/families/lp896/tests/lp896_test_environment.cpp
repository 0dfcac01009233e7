// Before any test makes a panel, the classes are registered by name, as the program's start
// does: the panel model and the communicator.
#include "panel/families/lp896/lp896_panel.h"
#include "panel/items/panel_model_classes.h"

#include <gtest/gtest.h>

namespace panel::lp896_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterLP896Panel();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace panel::lp896_test_environment
