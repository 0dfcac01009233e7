// The panel tool windows the windowed program gives the site manager: the factories of the
// EEPROM viewer, the data-stream viewer and the performance test window, and the wait window
// shown while a tool window loads a panel's records.
#pragma once

#include <QPointer>
#include <string>

#include "forms/site_man_wait_form.h"
#include "sites/manager/tool_windows.h"

namespace forms::site_tools {

// The factories: each window made without owner, freeing itself when closed; each viewer
// registers with the site manager on its own and leaves it when it closes.
sites::TToolWindowFactories SiteToolWindowFactories();

// Registers the factories with the site manager (kept for the life of the program) and
// takes them back.
void RegisterSiteToolWindows();
void UnregisterSiteToolWindows();
// Closes and frees every tool window still open (each tells the site manager first); the
// program's end calls it before the site manager goes.
void CloseSiteToolWindows();

// The top-most wait window (TfrmSiteManWait) while records load: its title, its text (lines
// parted by CR), shown and painted at once; Close hides and frees it.
class TLoadingWaitWindow {
 public:
  ~TLoadingWaitWindow() { Close(); }
  void Show(const std::string& Title, const std::string& Text);
  void Close();
  forms::TfrmSiteManWait* Window() const { return FWindow.data(); }
  int ShownCount() const { return FShown; }

 private:
  QPointer<forms::TfrmSiteManWait> FWindow;
  int FShown = 0;
};

}  // namespace forms::site_tools
