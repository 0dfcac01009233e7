// Before any test makes a module or reads a stream, the classes, the module holders and the
// mapped modules are registered, as the program's start does.
#include "panel/items/panel_model_classes.h"
#include "panel/modules/mapped_modules.h"
#include "panel/modules/extra/extension_modules.h"
#include "panel/modules/module_holders.h"

#include <gtest/gtest.h>

namespace panel::panel_modules_test_environment {

class RegisteredHolders : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterModuleHolders();
    RegisterMappedModules();
    RegisterExtensionModules();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredHolders =
    ::testing::AddGlobalTestEnvironment(new RegisteredHolders);

}  // namespace panel::panel_modules_test_environment
