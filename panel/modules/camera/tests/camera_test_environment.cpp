// Before any test makes a module, the classes and factories are registered as the
// program's start does.
#include "panel/items/panel_model_classes.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/extra/extension_modules.h"
#include "panel/modules/module_holders.h"

#include <gtest/gtest.h>

namespace panel::camera_test_environment {

class RegisteredCameraModules : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterModuleHolders();
    RegisterExtensionModules();
    RegisterCameraModules();
  }
};

const ::testing::Environment* const gRegisteredCameraModules =
    ::testing::AddGlobalTestEnvironment(new RegisteredCameraModules);

}  // namespace panel::camera_test_environment
