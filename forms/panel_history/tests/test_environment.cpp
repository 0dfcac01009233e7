// The panel-event history's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gPanelHistoryQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_panel_history_tests");

}  // namespace test_environment
