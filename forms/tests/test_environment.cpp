// The windows' tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gFormsQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_tests");

}  // namespace test_environment
