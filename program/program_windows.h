// The windows of the program's main block, as hooks: the window build assigns them (splash
// screen, main events window); without windows they stay empty and the block goes on.
#pragma once

#include <functional>
#include <string>

namespace receiver {
class TDMHalvionReceiver;
}

namespace program {

struct TProgramWindows {
  std::function<void()> ShowSplashScreen;
  std::function<void(const std::string& Text)> SetSplashText;
  std::function<void(receiver::TDMHalvionReceiver& DM)> CreateMainWindow;
  std::function<void()> FreeSplashScreen;
};

// The hooks in use (empty in the program without windows).
TProgramWindows& ProgramWindows();

}  // namespace program
