#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace test_environment {

// The windows' tests share one application object (offscreen, set by ctest).
class FormsQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "forms_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

const auto* const gFormsQtEnvironment = ::testing::AddGlobalTestEnvironment(new FormsQtEnvironment);

}  // namespace test_environment
