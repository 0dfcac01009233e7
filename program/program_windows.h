// The windows of the program's main block, as hooks: the window build assigns them (splash
// screen, main events window); without windows they stay empty and the block goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace receiver {
class TDMHalvionReceiver;
class TMainThread;
}

namespace panel {
class IModuleMainThread;
}

namespace program {

struct TProgramWindows {
  std::function<void()> ShowSplashScreen;
  std::function<void(const std::string& Text)> SetSplashText;
  std::function<void(receiver::TDMHalvionReceiver& DM)> CreateMainWindow;
  std::function<void()> FreeSplashScreen;
  // The data module's main thread (empty: the platform's main loop of RunMainBlock).
  std::function<std::unique_ptr<receiver::TMainThread>()> CreateMainThread;
  // The modules' main thread over the data module's (empty: the platform's main loop).
  std::function<std::unique_ptr<panel::IModuleMainThread>(receiver::TMainThread& Tasks)> CreateModuleMainThread;
  // Runs the windows' event loop until the program ends; answers the stop signal's number,
  // or 0 (empty: the platform's main loop runs until SIGINT or SIGTERM).
  std::function<int()> RunMessageLoop;
  // Frees the windows before the data module stops.
  std::function<void()> FreeMainWindow;
};

// The hooks in use (empty in the program without windows).
TProgramWindows& ProgramWindows();

}  // namespace program
