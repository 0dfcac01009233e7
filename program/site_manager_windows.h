// The site manager's message windows on the program's wait window (TfrmSiteManWait), made
// non-modal and freeing themselves when closed. Registered by the windowed start.
#pragma once

#include "sites/manager/wait_windows.h"

namespace program {

class TSiteManagerWindows : public sites::IWaitWindows {
 public:
  void ShowSMMessageBox(const std::string& Title, const std::string& Text) override;
  void ShowSiteMessageBox(const std::string& Title, const std::string& Text, const std::string& URL,
                          bool SelfCloseTimer, uint32_t CloseTimerInterval) override;
};

}  // namespace program
