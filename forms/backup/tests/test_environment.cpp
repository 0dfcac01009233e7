// The backup window's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gBackupQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_backup_tests");

}  // namespace test_environment
