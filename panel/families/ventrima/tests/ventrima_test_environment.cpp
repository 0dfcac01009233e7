// Before any test reads a stream, the panel model's classes are registered by name, as the
// program's start does.
#include "panel/items/panel_model_classes.h"

#include <gtest/gtest.h>

namespace panel::ventrima::ventrima_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override { RegisterPanelModelClasses(); }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace panel::ventrima::ventrima_test_environment
