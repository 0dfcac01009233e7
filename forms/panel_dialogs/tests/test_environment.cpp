// The panel dialogs' tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gPanelDialogsQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_panel_dialogs_tests");

}  // namespace test_environment
