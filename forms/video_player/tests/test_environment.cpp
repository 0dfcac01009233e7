// The video player window's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gVideoPlayerQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_video_player_tests");

}  // namespace test_environment
