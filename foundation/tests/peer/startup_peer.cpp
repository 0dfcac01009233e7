// Runs the program's environment start-up and single-copy claim, then reports on
// standard output: "READY" once running, "NOTIFY <message name> <wParam> <lParam>" for
// each notification its main window receives. Ends when standard input closes.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "foundation/application_environment.h"
#include "foundation/single_instance.h"

namespace {

void WriteLine(const std::string& line) {
  std::string text = line + "\n";
  ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

}  // namespace

int main() {
  foundation::InitApplicationEnvironment({});
  foundation::ClaimSingleInstanceOrHalt();
  foundation::SingleInstance->RegisterWindow(
      foundation::kEventsWindowClass, [](uint32_t msg, uint32_t wParam, uint32_t lParam) {
        std::string name = msg == foundation::NotifyMessageId ? foundation::kNotifyMessageName : "?";
        WriteLine("NOTIFY " + name + " " + std::to_string(wParam) + " " + std::to_string(lParam));
      });
  WriteLine("READY");
  char buffer[64];
  while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  foundation::ReleaseSingleInstance();
  foundation::FreeApplicationEnvironment();
  return 0;
}
