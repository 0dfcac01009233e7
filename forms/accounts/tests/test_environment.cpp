// The accounts window's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gAccountsQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_accounts_tests");

}  // namespace test_environment
