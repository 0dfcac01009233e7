// Before any test reads a stream or makes a panel, the classes are registered by name, as the
// program's start does: the panel model's, then the Ventrima family's.
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/items/panel_model_classes.h"

#include <gtest/gtest.h>

namespace panel::ventrima::ventrima_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterVentrimaPanelClasses();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace panel::ventrima::ventrima_test_environment
