// The controls' tests share one application object; the hint manager starts and ends with it.
#include <gtest/gtest.h>

#include "controls/edits/hint_manager.h"
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gQtEnvironment = foundation::testing::AddQtTestEnvironment(
    "controls_tests", [] { ASSERT_NE(controls::HintManager(), nullptr); },
    [] { EXPECT_EQ(controls::HintManager(), nullptr); });

}  // namespace test_environment
