// The event lists' tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gEventListsQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_event_lists_tests");

}  // namespace test_environment
