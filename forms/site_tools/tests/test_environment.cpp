// The panel tool windows' tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gSiteToolsQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_site_tools_tests");

}  // namespace test_environment
