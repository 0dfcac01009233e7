// The one application object a test program of windows needs for its whole run: made before
// the first test, freed after the last. Offscreen unless QT_QPA_PLATFORM says otherwise
// (ctest sets it).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace foundation::testing {

class TQtTestEnvironment : public ::testing::Environment {
 public:
  // Name: the program name the application is given. AfterStart and AfterEnd run right after
  // the application is made and freed (checks of what lives with it).
  explicit TQtTestEnvironment(std::string Name, std::function<void()> AfterStart = {},
                              std::function<void()> AfterEnd = {})
      : FName(std::move(Name)), FAfterStart(std::move(AfterStart)), FAfterEnd(std::move(AfterEnd)) {}

  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FArgv[0] = FName.data();
    FApp = std::make_unique<QApplication>(FArgc, FArgv);
    if (FAfterStart) FAfterStart();
  }
  void TearDown() override {
    FApp.reset();
    if (FAfterEnd) FAfterEnd();
  }

 private:
  std::string FName;
  std::function<void()> FAfterStart, FAfterEnd;
  int FArgc = 1;
  char* FArgv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> FApp;
};

// Registers the environment with GoogleTest, which owns it.
inline const ::testing::Environment* AddQtTestEnvironment(std::string Name, std::function<void()> AfterStart = {},
                                                          std::function<void()> AfterEnd = {}) {
  return ::testing::AddGlobalTestEnvironment(
      new TQtTestEnvironment(std::move(Name), std::move(AfterStart), std::move(AfterEnd)));
}

}  // namespace foundation::testing
