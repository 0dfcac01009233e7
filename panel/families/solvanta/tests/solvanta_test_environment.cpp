// Before any test makes a panel, the classes are registered by name, as the program's start
// does: the panel model, the Ventrima and the Solvanta panels.
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/panel_model_classes.h"

#include <gtest/gtest.h>

namespace panel::solvanta_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterVentrimaPanelClasses();
    RegisterSolvantaPanels();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace panel::solvanta_test_environment
