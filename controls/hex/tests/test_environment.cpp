// The hex view's tests share one application object.
#include <gtest/gtest.h>

#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gQtEnvironment = foundation::testing::AddQtTestEnvironment("controls_hex_tests");

}  // namespace test_environment
