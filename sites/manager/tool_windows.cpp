// The entry points of the tool windows: the site manager finds the panel or module, makes
// the window through the program's factories, gives it its caption and images or records,
// and answers its callbacks. A window names its account by number and GUID, so a callback
// of a window whose account has gone does nothing. Diagnostics and panel-data operations
// that forward to the site's protocol or the communication manager sit here too.
#include <cstdio>
#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "panel/panel_factory.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/tool_windows.h"
#include "sites/manager/wait_windows.h"

namespace sites {

namespace {

// A plain pointer that is null until RegisterToolWindowFactories runs; the Show functions below
// then answer E_FAIL when they need a factory.
const TToolWindowFactories* gToolWindowFactories = nullptr;
constexpr int kToolTextPleaseWait = 466;

// "Version: 4.1E.  5": the revision in hexadecimal, as the captions show it.
std::string CaptionVersionText(const comm::TPanelInfo& Info) {
  // %2X and %3d pad with spaces, not zeros: revision 30 prints as 1E, revision 5 as " 5", build 5
  // as "  5". snprintf cuts a longer text to 63 characters and still terminates it.
  char text[64];
  std::snprintf(text, sizeof text, "Version: %d.%2X.%3d", static_cast<int>(Info.Version),
                static_cast<unsigned>(Info.Revision), static_cast<int>(Info.Build));
  return text;
}

// Unlike CaptionVersionText, the build is not padded: version 4, revision 30, build 5 gives
// "Version: 4.1E.5".
std::string WaitVersionText(const comm::TPanelInfo& Info) {
  char text[64];
  std::snprintf(text, sizeof text, "Version: %d.%2X.%d", static_cast<int>(Info.Version),
                static_cast<unsigned>(Info.Revision), static_cast<int>(Info.Build));
  return text;
}

// Decides which kind of viewer a panel gets: those named here are shown from the record lists of
// DSMan, the others from their two EEPROM images.
bool IsRecordPanel(const panel::THalvion_Panel& Panel) {
  return panel::IsClassNamed(Panel, "TSolvanta") || panel::IsClassNamed(Panel, "TWQ1550Panel");
}

// The number finds the account again later and the GUID proves it is still the same one;
// FindViewerAccount checks both.
TViewerObjectRef RefOf(const comm::TAccount& Account) { return {Account.ItemNo, Account.AccountGuid}; }

// The wait window while records load; closed when it goes, also on an exception.
class TLoadingWindow {
 public:
  explicit TLoadingWindow(const comm::TPanelInfo& Info) {
    if (IWaitWindows* windows = WaitWindows()) {
      windows->ShowLoadingWindow(foundation::TranslateConst(kToolTextPleaseWait, "Please Wait..."),
                                 "Loading Control Panel Data\rSerial #: " + Info.SerialNo + "\r" + WaitVersionText(Info));
      // Set only after the window was really asked for, so the destructor closes nothing when no
      // wait windows were there.
      FShown = true;
    }
  }
  ~TLoadingWindow() {
    if (FShown)
      if (IWaitWindows* windows = WaitWindows()) windows->CloseLoadingWindow();
  }
  // A copy would close the window a second time, and the first one to go would close it while
  // loading still runs.
  TLoadingWindow(const TLoadingWindow&) = delete;
  TLoadingWindow& operator=(const TLoadingWindow&) = delete;

 private:
  bool FShown = false;
};

// Copies the whole of Source into Target, which then holds exactly that, at position 0.
void ReplaceStream(foundation::TStream& Target, const panel::TDSMemoryStream& Source) {
  // Emptying first keeps no tail of the old content: 256 bytes copied over 512 would otherwise
  // leave the last 256 old ones behind. The final rewind lets the receiver read from the start.
  Target.SetSize(0);
  Target.SetPosition(0);
  Source.SaveToStream(Target);
  Target.SetPosition(0);
}

}  // namespace

// Only the pointer is kept, so the table must outlive its use here. Registering null takes the
// factories away again.
void RegisterToolWindowFactories(const TToolWindowFactories* Factories) { gToolWindowFactories = Factories; }
const TToolWindowFactories* ToolWindowFactories() { return gToolWindowFactories; }

// An account number alone is not enough: if another account now has that number, the GUIDs differ
// and the answer is null, as for a number that is not found.
comm::TAccount* TSiteManager::FindViewerAccount(const TViewerObjectRef& ObjectRef) const {
  comm::TAccount* account = FindAccount(ObjectRef.AccountNo);
  return account != nullptr && account->AccountGuid == ObjectRef.AccountGuid ? account : nullptr;
}

// ---------------------------------------------------------------------------------------
// Reloads and closing viewers

void TSiteManager::ReloadEeproms(const platform::Guid& Guid, foundation::TStream& FileMS,
                                 foundation::TStream& DeviceMS) {
  // The event handler comes before the viewers. Both streams are shared by the handler and the
  // viewers, and reading moves their position, so they are rewound before each call; otherwise the
  // next reader could start at the end.
  if (OnReloadEeproms) {
    FileMS.SetPosition(0);
    DeviceMS.SetPosition(0);
    OnReloadEeproms(Guid, FileMS, DeviceMS);
  }
  // A viewer may close while it reloads: walk a copy, skipping those gone meanwhile.
  const std::vector<IEepromViewer*> viewers = FEepromViewers;
  for (IEepromViewer* viewer : viewers) {
    // Compares pointers only and never looks into a viewer that may be gone. A viewer opened
    // during the walk is not in the copy and gets no call from it.
    if (std::find(FEepromViewers.begin(), FEepromViewers.end(), viewer) == FEepromViewers.end()) continue;
    FileMS.SetPosition(0);
    DeviceMS.SetPosition(0);
    viewer->ReloadEeproms(Guid, FileMS, DeviceMS);
  }
}

void TSiteManager::ReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList) {
  RaiseEvent(OnReloadDataStream, Guid, RTGList);
  // Walks a copy for the same reason as ReloadEeproms. The viewers get null for the default list
  // here; only the first load in ShowDataStream passes one.
  const std::vector<IDataStreamViewer*> viewers = FDataStreamViewers;
  for (IDataStreamViewer* viewer : viewers)
    if (std::find(FDataStreamViewers.begin(), FDataStreamViewers.end(), viewer) != FDataStreamViewers.end())
      viewer->ReloadDataStream(Guid, RTGList, nullptr);
}

// The lists hold plain pointers and free nothing. A viewer must report its closing before it is
// destroyed, or the next reload would call through a dead pointer. Reporting a viewer that is not
// listed does no harm.
void TSiteManager::EepromViewerClosed(IEepromViewer* Viewer) { std::erase(FEepromViewers, Viewer); }

void TSiteManager::DataStreamViewerClosed(IDataStreamViewer* Viewer) { std::erase(FDataStreamViewers, Viewer); }

// ---------------------------------------------------------------------------------------
// Windows

foundation::HRESULT TSiteManager::ShowDataStream(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return foundation::E_FAIL;
  panel::THalvion_Panel* panel = GetPanel(PanelInfo);
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  // The account is required because the window's setup names it, and the callbacks find the panel
  // through it.
  if (site == nullptr || site->Account() == nullptr) return foundation::E_FAIL;
  const TToolWindowFactories* factories = ToolWindowFactories();
  const std::string captionTail = "- [Serial #: " + PanelInfo->SerialNo + " " + CaptionVersionText(*PanelInfo) + "]";
  // GuidRef is the panel's GUID here and the module's in ShowModuleEeproms; ViewerTarget later
  // uses it to tell which images a viewer means.
  TToolWindowSetup setup{panel->PanelGUID(), RefOf(*site->Account()), PanelInfo->ProductID};

  if (!IsRecordPanel(*panel)) {
    IEepromViewer* viewer =
        factories && factories->MakeEepromViewer ? factories->MakeEepromViewer(*this, setup) : nullptr;
    // The viewer is not listed yet, so failing here leaves nothing to undo.
    if (viewer == nullptr) return foundation::E_FAIL;
    viewer->SetSetup(setup);
    viewer->SetCaption(viewer->Caption() + captionTail);
    FEepromViewers.push_back(viewer);
    // A panel without images still gets its window, just without a first load.
    if (panel::TEEpromManager* images = panel->EEpromManager()) {
      images->EEpromFile().SetPosition(0);
      images->EEpromDevice().SetPosition(0);
      viewer->ReloadEeproms(setup.GuidRef, images->EEpromFile(), images->EEpromDevice());
    }
    viewer->Show();
    return 0;
  }

  // Checked before the wait window and the viewer are made, so a panel without records opens
  // neither.
  if (!factories || !factories->MakeDataStreamViewer || panel->DSMan() == nullptr) return foundation::E_FAIL;
  IDataStreamViewer* viewer = nullptr;
  {
    // The inner block ends the wait window before the viewer is shown; the early return below
    // closes it too.
    TLoadingWindow wait(*PanelInfo);
    viewer = factories->MakeDataStreamViewer(*this, setup);
    if (viewer == nullptr) return foundation::E_FAIL;
    viewer->SetSetup(setup);
    // Listed before its first load, so a reload raised meanwhile reaches it as well.
    FDataStreamViewers.push_back(viewer);
    viewer->SetCaption(viewer->Caption() + captionTail);
    viewer->ReloadDataStream(setup.GuidRef, panel->DSMan()->RTGList(), &panel->DSMan()->RTGDefaultList());
  }
  viewer->Show();
  return 0;
}

void TSiteManager::OnRefreshDataStream(IDataStreamViewer* Sender, const TViewerObjectRef& ObjectRef,
                                       const platform::Guid& Guid) {
  // The reference and GUID must be those the viewer was set up with; a request that names another
  // object is dropped.
  if (Sender == nullptr || !(Sender->Setup().ObjectRef == ObjectRef) || Sender->Setup().GuidRef != Guid) return;
  comm::TAccount* account = FindViewerAccount(ObjectRef);
  panel::THalvion_Panel* panel = account ? account->PanelInfo()->LinkedPanel() : nullptr;
  // The panel is looked up afresh and may have changed since the window opened, so its kind and
  // its records are checked again.
  if (panel == nullptr || !IsRecordPanel(*panel) || panel->DSMan() == nullptr) return;
  TLoadingWindow wait(*account->PanelInfo());
  Sender->ReloadDataStream(Guid, panel->DSMan()->RTGList(), nullptr);
}

foundation::HRESULT TSiteManager::ShowModuleEeproms(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  panel::TPanelModule* module = DBGetPanelModule(Account, ModuleInfo);
  if (module == nullptr) return foundation::E_FAIL;
  const TToolWindowFactories* factories = ToolWindowFactories();
  TToolWindowSetup setup{module->ModuleGUID(), RefOf(*Account), 0};
  IEepromViewer* viewer =
      factories && factories->MakeEepromViewer ? factories->MakeEepromViewer(*this, setup) : nullptr;
  if (viewer == nullptr) return foundation::E_FAIL;
  viewer->SetSetup(setup);
  char revision[8];
  // Keeps the last two digits with a leading zero: revision 7 shows as 07 and 123 as 23. With
  // version 2 and revision 7 the caption reads "V2.07".
  std::snprintf(revision, sizeof revision, "%02u", static_cast<unsigned>(ModuleInfo->Revision % 100));
  viewer->SetCaption(viewer->Caption() + "- [" + ModuleInfo->Name + " V" + std::to_string(ModuleInfo->Version) + "." +
                     revision + " " + ModuleInfo->SerialNo + " Bus Address = " +
                     std::to_string(ModuleInfo->BusAddress) + "]");
  panel::TEEpromManager& images = module->EepromManager();
  images.EEpromFile().SetPosition(0);
  images.EEpromDevice().SetPosition(0);
  viewer->ReloadEeproms(setup.GuidRef, images.EEpromFile(), images.EEpromDevice());
  // From here on ReloadEeproms reaches this viewer too; its first load was made directly above.
  FEepromViewers.push_back(viewer);
  viewer->Show();
  return 0;
}

namespace {
// The images of the viewer's object: the panel's for its GUID, else its first module's with it.
panel::TEEpromManager* ViewerTarget(panel::THalvion_Panel& Panel, const platform::Guid& Guid) {
  // May be null when the panel has no images of its own; the callers treat that like an unknown
  // GUID and do nothing.
  if (Guid == Panel.PanelGUID()) return Panel.EEpromManager();
  // Empty entries in the module list are skipped, and the first module with the GUID wins.
  if (panel::TModuleList* list = Panel.ModuleList())
    for (int i = 0; i < list->Count(); ++i)
      if (panel::TPanelModule* module = list->GetItem(i); module && module->ModuleGUID() == Guid)
        return &module->EepromManager();
  return nullptr;
}
}  // namespace

void TSiteManager::OnSaveEeproms(void*, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                                 foundation::TStream& FileMS, foundation::TStream& DeviceMS) {
  comm::TAccount* account = FindViewerAccount(ObjectRef);
  panel::THalvion_Panel* panel = account ? account->PanelInfo()->LinkedPanel() : nullptr;
  panel::TEEpromManager* target = panel ? ViewerTarget(*panel, Guid) : nullptr;
  // Reached with null when the account is gone, no panel is linked or the GUID fits neither panel
  // nor module; the images then stay as they were.
  if (target == nullptr) return;
  // Replaces only the images held in memory. Nothing is sent to the panel from here, and other
  // viewers of the same object are not told.
  target->EEpromFile().LoadFromStream(FileMS);
  target->EEpromDevice().LoadFromStream(DeviceMS);
}

void TSiteManager::OnRefreshEeproms(void*, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                                    foundation::TStream& FileMS, foundation::TStream& DeviceMS) {
  comm::TAccount* account = FindViewerAccount(ObjectRef);
  panel::THalvion_Panel* panel = account ? account->PanelInfo()->LinkedPanel() : nullptr;
  panel::TEEpromManager* target = panel ? ViewerTarget(*panel, Guid) : nullptr;
  if (target == nullptr) return;
  // The reverse of OnSaveEeproms: the caller's streams are overwritten with the held images. On
  // the early return above they keep their old content.
  ReplaceStream(FileMS, target->EEpromFile());
  ReplaceStream(DeviceMS, target->EEpromDevice());
}

foundation::HRESULT TSiteManager::ShowPerformanceTestWindow(comm::TPanelInfo* PanelInfo) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  if (site == nullptr || site->Account() == nullptr) return foundation::E_FAIL;
  const TToolWindowFactories* factories = ToolWindowFactories();
  IPerformanceTestWindow* window = factories && factories->MakePerformanceTestWindow
                                       ? factories->MakePerformanceTestWindow(RefOf(*site->Account()))
                                       : nullptr;
  if (window == nullptr) return foundation::E_FAIL;
  // This window joins neither viewer list, so the reloads above do not reach it.
  window->Show();
  return 0;
}

// ---------------------------------------------------------------------------------------
// Forwarders

foundation::HRESULT TSiteManager::ShowRamEventData(comm::TPanelInfo* PanelInfo) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  return site ? FCommunicationManager.ShowRamEventData(site) : foundation::E_FAIL;
}

foundation::HRESULT TSiteManager::VerifyAndLogAllReceivedMsg(comm::TPanelInfo* PanelInfo, bool Enabled) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  return site ? FCommunicationManager.VerifyAndLogAllReceivedMsg(site, Enabled) : foundation::E_FAIL;
}

foundation::HRESULT TSiteManager::LoadAllBlockCounters(comm::TPanelInfo* PanelInfo) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  if (site == nullptr || site->PanelInfo() == nullptr) return foundation::E_FAIL;
  // A local job number: whatever the call may store in it is not passed on to the caller.
  uint32_t job = 0;
  return NXPanelReadChangeBlockCounter(site->PanelInfo(), job, nullptr, false, true, true, 3);
}

foundation::HRESULT TSiteManager::ResetPanelDataToDefault(comm::TPanelInfo* PanelInfo) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  // ProtocolOf is handed a null site when the panel is not found, so it has to accept one.
  comm::TCOMProtocol* protocol = ProtocolOf(panel ? FSites->FindPanel(panel) : nullptr);
  if (protocol == nullptr) return foundation::E_FAIL;
  // Written to the caller's own PanelInfo before the protocol starts, and left so whatever the
  // result. Without a protocol it stays untouched.
  PanelInfo->SystemConnectionOption = comm::TSystemConnectionOption::co_StandardConnection;
  return protocol->ResetPanelDataToDefault(PanelInfo);
}

foundation::HRESULT TSiteManager::NXModuleWritePhysicalDataPerformanceTest(
    comm::TPanelInfo* PanelInfo, int32_t BusAddress, const std::string& SerialNo, int32_t EepromSize,
    int32_t MaxBlockSize, uint32_t& JobID, bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  comm::TCOMProtocol* protocol = ProtocolOf(panel ? FSites->FindPanel(panel) : nullptr);
  if (protocol == nullptr) return foundation::E_FAIL;
  return protocol->NXModuleWritePhysicalDataPerformanceTest(BusAddress, SerialNo, EepromSize, MaxBlockSize, JobID,
                                                            DoGetNextJobIDNumber, LastMsg, WriteToModule);
}

foundation::HRESULT TSiteManager::ShowProgrammingHiddenSections(comm::TPanelInfo* PanelInfo) {
  panel::THalvion_Panel* panel = PanelInfo ? GetPanel(PanelInfo) : nullptr;
  if (panel != nullptr && panel::IsClassNamed(*panel, "TVentrimaPanel_OLA_VHD"))
    RaiseEvent(OnShowProgrammingHiddenSections, this, PanelInfo);
  // Answers 0 even when no event was raised, so the result does not tell whether the panel was of
  // the right kind.
  return 0;
}

void TSiteManager::SavePanelDataToFile(comm::TPanelInfo* PanelInfo) {
  // The flag covers the whole manager: while one save runs, a nested call returns at once, even
  // for another panel, and its request is dropped rather than queued.
  if (PanelInfo == nullptr || FSavingPanelDataToFile) return;
  FSavingPanelDataToFile = true;
  try {
    panel::THalvion_Panel* panel = GetPanel(PanelInfo);
    if (comm::TCOMProtocol* protocol = ProtocolOf(panel ? FSites->FindPanel(panel) : nullptr))
      protocol->SavePanelDataToFile();
  } catch (...) {
    // Without this reset an exception would leave the flag set, and every later save would be
    // ignored.
    FSavingPanelDataToFile = false;
    throw;
  }
  FSavingPanelDataToFile = false;
}

}  // namespace sites
