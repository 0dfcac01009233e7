// What the tool windows' tests share: one site manager for the whole test program on the
// process's communication manager, a WQ1550 panel (product 45412) filed in the tree with its
// site and a generated record image, the program's tool-window factories, and wait windows
// that record what they showed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>
#include <vector>

#include "forms/site_tools/data_stream_form.h"
#include "forms/site_tools/site_tool_windows.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/main_thread.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/wait_windows.h"

namespace site_tools_test {

// The site manager, recording the viewers' refresh calls before it answers them.
class TTestSiteManager : public sites::TSiteManager {
 public:
  using TSiteManager::TSiteManager;
  struct TRefresh {
    sites::TViewerObjectRef ObjectRef;
    platform::Guid Guid;
  };
  std::vector<TRefresh> Refreshes;
  void OnRefreshDataStream(sites::IDataStreamViewer* Sender, const sites::TViewerObjectRef& ObjectRef,
                           const platform::Guid& Guid) override {
    Refreshes.push_back({ObjectRef, Guid});
    TSiteManager::OnRefreshDataStream(Sender, ObjectRef, Guid);
  }
};

// The loading wait window on the program's TfrmSiteManWait, recording each showing.
class TRecordingWaitWindows : public sites::IWaitWindows {
 public:
  void ShowSMMessageBox(const std::string&, const std::string&) override {}
  void ShowSiteMessageBox(const std::string&, const std::string&, const std::string&, bool, uint32_t) override {}
  void ShowLoadingWindow(const std::string& Title, const std::string& Text) override;
  void CloseLoadingWindow() override;

  forms::site_tools::TLoadingWaitWindow Loading;
  std::vector<std::string> Titles, Texts;
  std::vector<int> ViewersWhenShown;  // data-stream viewers already shown at each showing
  bool ShownAndVisible = false;
  int Closed = 0;
};

platform::MainLoop& Loop();
TTestSiteManager& SM();

// The visible top-level windows of that class.
template <class T>
std::vector<T*> Visible() {
  std::vector<T*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found.push_back(t);
  return found;
}

class SiteTools : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An account numbered No with a WQ1550 panel, opened with its site, holding the generated
  // image and defaults.
  comm::TAccount* AddWQ1550Account(int32_t No, uint32_t Product = 45412, uint16_t Revision = 0x30);
  // Runs the main loop and Qt's events until Done or the time-out.
  bool RunUntil(const std::function<bool()>& Done, uint32_t TimeoutMs = 10000);
  // Closes every tool window left open.
  static void CloseToolWindows();

  comm::TGroup* Group = nullptr;
  TRecordingWaitWindows Waits;
  std::vector<std::string> Messages;  // the message boxes shown ("caption: text")
};

// Rows of an image as the viewer lists them (record types, records, four lines per group),
// and the device bytes of its groups 0-65535: counted here from the image itself.
int64_t CountRows(const panel::TRecordTypeGroupList& Image);
int64_t CountDeviceBytes(const panel::TRecordTypeGroupList& Image);

// Group GroupID of record RecordNo of RecordType in Image, made when absent, with its file
// and device images set from Seed (Length bytes each).
panel::TDataStream* SetGroup(panel::TRecordTypeGroupList& Image, int32_t RecordType, int32_t RecordNo, int32_t GroupID,
                             uint8_t Seed, int Length);

}  // namespace site_tools_test
