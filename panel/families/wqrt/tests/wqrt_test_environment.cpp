// Before any test makes a panel or reads a stream, the classes and the module holders are
// registered, as the program's start does.
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

#include <gtest/gtest.h>

namespace panel::wqrt_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterModuleHolders();
    RegisterWQRTPanels();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace panel::wqrt_test_environment
