/*
 * Connects the tool windows to the site manager through a table of factory functions and removes
 * the windows at the program's end. The two viewer factories create a window, pass it its setup
 * and forward its events to the host they were given. No list of open windows is kept here;
 * closing finds them by type among the application's top-level widgets. The wait window stands
 * apart from the table and is replaced on each Show.
 */
#include "forms/site_tools/site_tool_windows.h"

#include <QApplication>
#include <QLabel>
#include <vector>

#include "forms/site_man_wait_form.h"
#include "forms/site_tools/data_stream_form.h"
#include "forms/site_tools/eeprom_viewer_form.h"
#include "forms/site_tools/performance_test_form.h"

namespace forms::site_tools {

sites::TToolWindowFactories SiteToolWindowFactories() {
  sites::TToolWindowFactories factories;
  factories.MakeDataStreamViewer = [](sites::IDataStreamViewerHost& Host,
                                      const sites::TToolWindowSetup& Setup) -> sites::IDataStreamViewer* {
    auto* window = new TfrmShowDataStream(&Host);
    window->SetSetup(Setup);
    // The handler keeps this plain pointer for as long as the window lives, so the host must
    // outlast the window.
    sites::IDataStreamViewerHost* host = &Host;
    window->OnRefreshDataStream = [host](sites::IDataStreamViewer* Sender, const sites::TViewerObjectRef& ObjectRef,
                                         const platform::Guid& Guid) {
      host->OnRefreshDataStream(Sender, ObjectRef, Guid);
    };
    return window;
  };
  factories.MakeEepromViewer = [](sites::IEepromViewerHost& Host,
                                  const sites::TToolWindowSetup& Setup) -> sites::IEepromViewer* {
    auto* window = new TfrmShowEeproms(&Host);
    window->SetSetup(Setup);
    sites::IEepromViewerHost* host = &Host;
    window->OnSaveEeproms = [host](TfrmShowEeproms* Sender, const sites::TViewerObjectRef& ObjectRef,
                                   const platform::Guid& Guid, foundation::TStream& FileMS,
                                   foundation::TStream& DeviceMS) {
      // The event passes the concrete form; this upcast gives the host the same interface pointer
      // that the factory returned.
      host->OnSaveEeproms(static_cast<sites::IEepromViewer*>(Sender), ObjectRef, Guid, FileMS, DeviceMS);
    };
    window->OnRefreshEeproms = [host](TfrmShowEeproms* Sender, const sites::TViewerObjectRef& ObjectRef,
                                      const platform::Guid& Guid, foundation::TStream& FileMS,
                                      foundation::TStream& DeviceMS) {
      host->OnRefreshEeproms(static_cast<sites::IEepromViewer*>(Sender), ObjectRef, Guid, FileMS, DeviceMS);
    };
    window->OnSaveEepromsDefaultToFile = [host](TfrmShowEeproms* Sender, const sites::TViewerObjectRef& ObjectRef,
                                                const platform::Guid& Guid, foundation::TStream& FileMS,
                                                foundation::TStream& DeviceMS) {
      host->OnSaveEepromsDefaultToFile(static_cast<sites::IEepromViewer*>(Sender), ObjectRef, Guid, FileMS, DeviceMS);
    };
    return window;
  };
  // Takes no host, so there are no events to forward.
  factories.MakePerformanceTestWindow = [](const sites::TViewerObjectRef& SiteAccount) -> sites::IPerformanceTestWindow* {
    return new TfrmPerformanceTest(SiteAccount);
  };
  return factories;
}

namespace {
// A function-local static, so the address handed to the site manager stays valid after
// registration returns.
sites::TToolWindowFactories& Registered() {
  static sites::TToolWindowFactories factories;
  return factories;
}
}  // namespace

void RegisterSiteToolWindows() {
  // Filled before its address is given out; registering again overwrites the same object.
  Registered() = SiteToolWindowFactories();
  sites::RegisterToolWindowFactories(&Registered());
}

// Only withdraws the table; windows already open stay open.
void UnregisterSiteToolWindows() { sites::RegisterToolWindowFactories(nullptr); }

void CloseSiteToolWindows() {
  // Gathered first: freeing a window frees the windows it owns (its pop-ups) with it.
  std::vector<QPointer<QWidget>> windows;
  // topLevelWidgets also lists hidden windows, so those are gathered too.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<TfrmShowDataStream*>(window) || qobject_cast<TfrmPerformanceTest*>(window) ||
        qobject_cast<TfrmShowEeproms*>(window))
      windows.emplace_back(window);
  for (const QPointer<QWidget>& window : windows) {
    // QPointer turns null when its widget is destroyed, which can happen while an earlier window
    // in the list is freed.
    if (window.isNull()) continue;
    window->close();  // the viewer leaves the site manager here
    // Deletion on close waits for the event loop, so the window is freed here at once; if close()
    // has already destroyed it, data() is null and the delete does nothing.
    delete window.data();
  }
}

void TLoadingWaitWindow::Show(const std::string& Title, const std::string& Text) {
  // Keeps it to one wait window at a time: a second Show replaces the first.
  Close();
  FWindow = new forms::TfrmSiteManWait(nullptr, false, false, 0, "");
  // Changing the flags hides a visible widget, so this has to come before show().
  FWindow->setWindowFlags(FWindow->windowFlags() | Qt::WindowStaysOnTopHint);
  FWindow->Title->setText(QString::fromStdString(Title));
  QString text = QString::fromStdString(Text);
  // CR LF goes first: replacing single CRs before it would turn each CR LF into two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  FWindow->Text->setText(text);
  FWindow->resize(320, 140);
  FWindow->show();
  // Paints immediately, without waiting for the event loop, which doesn't run while the caller is
  // busy loading.
  FWindow->repaint();
  // Counts the calls of Show; Close doesn't lower it.
  ++FShown;
}

void TLoadingWaitWindow::Close() {
  if (!FWindow) return;
  forms::TfrmSiteManWait* window = FWindow.data();
  // Cleared before hiding, so Window() already answers null while the window goes. A repeated
  // Close, or one from the destructor, then returns early.
  FWindow.clear();
  window->hide();
  delete window;
}

}  // namespace forms::site_tools
