// The main window's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gFormsMainQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_main_tests");

}  // namespace test_environment
