#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "controls/edits/hint_manager.h"

namespace test_environment {

// One application object for the whole run (QT_QPA_PLATFORM=offscreen comes from ctest).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
    // The hint manager starts with the application and ends with it.
    ASSERT_NE(controls::HintManager(), nullptr);
  }
  void TearDown() override {
    app_.reset();
    EXPECT_EQ(controls::HintManager(), nullptr);
  }

 private:
  int argc_ = 1;
  char name_[16] = "controls_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

const auto* const gQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace test_environment
