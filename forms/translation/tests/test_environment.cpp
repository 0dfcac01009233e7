// The translation editor's tests share one application object.
#include "foundation/widgets/testing/qt_test_environment.h"

namespace test_environment {

const auto* const gTranslationQtEnvironment = foundation::testing::AddQtTestEnvironment("forms_translation_tests");

}  // namespace test_environment
