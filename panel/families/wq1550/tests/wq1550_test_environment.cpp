// Before any test makes a panel, the classes are registered by name, as the program's start
// does: the panel model, the module holders and the WQ1550 panel.
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

#include <gtest/gtest.h>

namespace panel::wq1550_test_environment {

class RegisteredClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterPanelModelClasses();
    RegisterModuleHolders();
    RegisterWQ1550Panel();
  }
};

// gtest owns the environment.
const ::testing::Environment* const gRegisteredClasses =
    ::testing::AddGlobalTestEnvironment(new RegisteredClasses);

}  // namespace panel::wq1550_test_environment
