// The settings dialog's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gSettingsQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_settings_tests");

}  // namespace test_environment
