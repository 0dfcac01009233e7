// The site manager's message windows on the program's wait window (TfrmSiteManWait), made
// non-modal and freeing themselves when closed. Registered by the windowed start.
#pragma once

#include "forms/site_tools/site_tool_windows.h"
#include "sites/manager/wait_windows.h"

namespace program {

class TSiteManagerWindows : public sites::IWaitWindows {
 public:
  void ShowSMMessageBox(const std::string& Title, const std::string& Text) override;
  void ShowSiteMessageBox(const std::string& Title, const std::string& Text, const std::string& URL,
                          bool SelfCloseTimer, uint32_t CloseTimerInterval) override;
  void ShowLoadingWindow(const std::string& Title, const std::string& Text) override { FLoading.Show(Title, Text); }
  void CloseLoadingWindow() override { FLoading.Close(); }

 private:
  forms::site_tools::TLoadingWaitWindow FLoading;
};

}  // namespace program
