// The site manager's message windows as the core sees it. The core has no windows: the
// windowed program registers an implementation (on its wait window); without one each
// window becomes a log line. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace sites {

class IWaitWindows {
 public:
  virtual ~IWaitWindows() = default;
  // A non-modal window titled Title with Text centred, sized to the text.
  virtual void ShowSMMessageBox(const std::string& Title, const std::string& Text) = 0;
  // A non-modal window titled Title with Text's lines left-aligned and the link URL below;
  // with SelfCloseTimer it shows its button after CloseTimerInterval ms and closes itself
  // 5 s later.
  virtual void ShowSiteMessageBox(const std::string& Title, const std::string& Text, const std::string& URL,
                                  bool SelfCloseTimer, uint32_t CloseTimerInterval) = 0;
  // The shared wait window of panel saves (TfrmSiteManWait): opened for the first save that
  // asks for it, closed when the last one ends. Windows without it show nothing.
  virtual void ShowSavingWindow(const std::string& Title, const std::string& Text) {}
  virtual void CloseSavingWindow() {}
  // The wait window (TfrmSiteManWait) shown while a tool window loads a panel's records.
  virtual void ShowLoadingWindow(const std::string& Title, const std::string& Text) {}
  virtual void CloseLoadingWindow() {}
  // The wait window of a disconnection; its text changes per account.
  virtual void ShowDisconnectWindow(const std::string& Title, const std::string& Text) {}
  virtual void SetDisconnectWindowText(const std::string& Text) {}
  virtual void CloseDisconnectWindow() {}
  // The wait window of a process (a module's version query, a save): titled Title with
  // Text; with AutoClosureTimeout above 0 it shows FailureText after that many ms and then
  // closes. A new one replaces the one open; CloseProcessWaitWindow closes it.
  virtual void ShowProcessWaitWindow(const std::string& Title, const std::string& Text,
                                     const std::string& FailureText, uint32_t AutoClosureTimeout) {}
  virtual void CloseProcessWaitWindow() {}
};

// Registers the program's windows (null: none). Not owned.
void RegisterWaitWindows(IWaitWindows* Windows);
// The registered windows, or null.
IWaitWindows* WaitWindows();

}  // namespace sites
