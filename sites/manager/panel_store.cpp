// The panel store of the site manager: loading an account's panel description, making its
// panel object with the site and family site manager that hold it, saving the panel's
// programming (inline or paced by a save thread), freeing and deleting it, and the side data
// of a panel description. The store is reached only through the published events.
#include <cstdio>
#include <utility>

#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "panel/auto_detect_panel.h"
#include "panel/data_stream_manager.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/zones.h"
#include "panel/panel_factory.h"
#include "platform/text_utf16.h"
#include "sites/manager/family_site_managers.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/wait_windows.h"

namespace sites {

namespace {

constexpr int kTextPleaseWait = 466;
constexpr int kTextSavingAccount = 467;
// DBGetPanel switches between the first two ids by firmware version before it creates the panel.
// The third makes OpenAccountPanel set the panel's language after creation.
constexpr uint32_t kWQ1550Old = 45397;
constexpr uint32_t kWQ1550New = 45412;
constexpr uint32_t kWQ1550Language19 = 45413;

void LogStore(const std::string& line) { foundation::DebugOutput("TSiteManager: " + line); }

// Four upper-case hexadecimal digits of the low 16 bits.
std::string Hex4(uint32_t Value) {
  // The mask limits the output to four digits and a terminator, which fits the buffer. For example
  // 45397 becomes "B155".
  char text[8];
  std::snprintf(text, sizeof text, "%04X", Value & 0xFFFFu);
  return text;
}

bool IsAutoDetect(const panel::THalvion_Panel& Panel) { return dynamic_cast<const panel::TAutoDetect_Panel*>(&Panel); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Panel description

bool TSiteManager::DBLoadMinimumPanelInfo(comm::TAccount* Account) {
  if (Account == nullptr || !DataModuleEvents.OnGetPanelInfo) return false;
  comm::TPanelInfo* info = Account->PanelInfo();
  // Starts as false so that the answer is defined when the handler does not set it. Character set
  // and name are filled in below even after a negative answer.
  bool answer = false;
  RaiseEvent(DataModuleEvents.OnGetPanelInfo, static_cast<receiver::ISiteManager*>(this), Account, info, answer);
  info->LCDCharSet = foundation::CurrentFontCharset;
  info->Name = platform::Utf16ToUtf8(FPanelList->GetPanelNameFromProducID(info->ProductID));
  return answer;
}

bool TSiteManager::DBLoadPanelInfo(comm::TAccount* Account, comm::TPanelInfo* PanelInfo) {
  if (Account == nullptr || PanelInfo == nullptr || !DataModuleEvents.OnGetPanelInfo) return false;
  // The handler fills the account's own description, not the one passed in. A separate PanelInfo
  // receives the data through Assign further down.
  comm::TPanelInfo* own = Account->PanelInfo();
  bool answer = false;
  RaiseEvent(DataModuleEvents.OnGetPanelInfo, static_cast<receiver::ISiteManager*>(this), Account, own, answer);
  own->LCDCharSet = foundation::CurrentFontCharset;
  own->Name = platform::Utf16ToUtf8(FPanelList->GetPanelNameFromProducID(PanelInfo->ProductID));
  // Product 0 means there is no known panel to complete. The return comes before Assign, so a
  // separate PanelInfo does not receive the loaded data in that case.
  if (own->ProductID == 0) return answer;
  // Done before Assign, so a separate PanelInfo gets the filled list too. A list that already has
  // entries is kept.
  if (own->ModuleSupportedList.Count() == 0) GetSupportedModules(own);
  if (PanelInfo != own) PanelInfo->Assign(*own);
  // The entry is searched with version and revision as well as product. Without one, the input
  // limits and module details stay as they were loaded.
  if (panel::TPanelInfos* entry =
          FPanelList->GetPanelInfosFromProducID(PanelInfo->ProductID, PanelInfo->Version, PanelInfo->Revision)) {
    PanelInfo->MinInputCount = entry->MinInputCount;
    PanelInfo->MaxInputCount = entry->MaxInputCount;
    // The panel's own module catalogue, when the owner gives one.
    std::unique_ptr<panel::TModuleDefaultList> own_catalogue;
    // The shared module list serves as the fallback. A handler's list replaces it for this load,
    // and own_catalogue is declared outside the branch so that the list lives until the loop below
    // has finished.
    panel::TModuleDefaultList* catalogue = FModuleList.get();
    if (OnGetModulesSupportedByPanel) {
      own_catalogue = std::make_unique<panel::TModuleDefaultList>();
      bool found = false;
      OnGetModulesSupportedByPanel(this, entry, found, *own_catalogue, *FModuleList);
      catalogue = own_catalogue.get();
    }
    for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
      panel::TModuleInfo* module = PanelInfo->ModuleInfoList.GetItems(i);
      // Only the low 16 bits identify the product for the look-ups: 0x10020 is searched as 0x0020.
      // The module's stored ProductID itself is not changed.
      const uint32_t product = module->ProductID & 0xFFFFu;
      // For this product the module name depends on ModelID and comes from the description. The
      // input limits and PGM data below still come from the catalogue.
      if (PanelInfo->ProductID == 173)
        module->Name = PanelInfo->GetModuleNameFromProducID(static_cast<uint16_t>(product), module->ModelID);
      else
        module->Name =
            platform::Utf16ToUtf8(catalogue->GetModuleNameFromProducID(product, module->Version, module->Revision));
      module->MinInputCount =
          catalogue->GetModuleInfosInputMinimumFromProducID(product, module->Version, module->Revision);
      module->MaxInputCount =
          catalogue->GetModuleInfosInputMaximumFromProducID(product, module->Version, module->Revision);
      module->PGMCount = static_cast<uint32_t>(
          catalogue->GetModuleInfosPGMCountFromProducID(product, module->Version, module->Revision));
      std::vector<std::u16string> labels;
      catalogue->GetModuleInfosPGMLabelsFromProducID(product, labels, module->Version, module->Revision);
      // Cleared before filling, because a second load into the same description would otherwise
      // append the labels again.
      module->PGMLabels.clear();
      for (const std::u16string& label : labels) module->PGMLabels.push_back(platform::Utf16ToUtf8(label));
      module->BusAddress = 0;
    }
  }
  return answer;
}

bool TSiteManager::DBSavePanelInfo(comm::TAccount* Account, comm::TPanelInfo* PanelInfo) {
  if (Account == nullptr || PanelInfo == nullptr) return false;
  // The answer is the handler's, so false covers both a refused store and a handler that set
  // nothing.
  bool answer = false;
  RaiseEvent(OnSetPanelInfo, this, Account, PanelInfo, answer);
  return answer;
}

// ---------------------------------------------------------------------------------------
// Panel object

panel::THalvion_Panel* TSiteManager::DBGetPanel(comm::TAccount* Account) {
  if (Account == nullptr) return nullptr;
  comm::TPanelInfo* info = Account->PanelInfo();
  // The adjusted id stays local until a panel exists. 45397 at version 1, revision 0x20 becomes
  // 45412, and 45412 at version 1, revision 0x1F becomes 45397. If creation fails, the description
  // keeps its old id.
  uint32_t product = info->ProductID;
  // The two product ids of the WQ1550 firmware generations.
  if (product == kWQ1550Old && (info->Version > 1 || (info->Version == 1 && info->Revision >= 0x20)))
    product = kWQ1550New;
  else if (product == kWQ1550New && info->Version == 1 && info->Revision < 0x20)
    product = kWQ1550Old;
  panel::TPanelPtr<panel::THalvion_Panel> made =
      panel::CreatePanel(static_cast<int32_t>(product), nullptr, nullptr, static_cast<uint8_t>(info->Version),
                         static_cast<uint8_t>(info->Revision), true);
  if (!made) return nullptr;
  // From here on no smart pointer guards the object. OpenAccountPanel has to bring it under a site
  // or delete it.
  panel::THalvion_Panel* panel = made.release();
  // No serial number marks a description that has not met a real panel, so version and revision
  // come from the new object. OpenAccountPanel later compares against this same string of zeros.
  if (info->SerialNo.empty()) {
    info->SerialNo = "00000000";
    info->Version = panel->Version();
    info->Revision = panel->Revision();
  }
  info->Name = panel->ProductName();
  // Taken from the object and not from the local variable, so an id switched above reaches the
  // description before it is saved.
  info->ProductID = panel->ProductID();
  panel->SetPanelGUID(info->Guid);
  info->LinkedObject = panel;
  // The answer is not used: the panel is returned even when the description could not be stored.
  DBSavePanelInfo(Account, info);
  return panel;
}

panel::THalvion_Panel* TSiteManager::OpenAccountPanel(comm::TAccount* Account) {
  if (Account == nullptr || Account->PanelInfo() == nullptr) return nullptr;
  comm::TPanelInfo* info = Account->PanelInfo();
  // An object that is already linked is used again, so reopening an account does not create a
  // second panel for it.
  panel::THalvion_Panel* panel = info->LinkedPanel();
  if (panel == nullptr) {
    // A known product goes through DBGetPanel, which also saves the description. For product 0 the
    // object is made directly and linked, and nothing is stored at this point.
    if (info->ProductID != 0) {
      panel = DBGetPanel(Account);
    } else if (panel::TPanelPtr<panel::THalvion_Panel> detect =
                   panel::CreatePanel(0, nullptr, nullptr, static_cast<uint8_t>(info->Version),
                                      static_cast<uint8_t>(info->Revision), true)) {
      detect->SetPanelGUID(info->Guid);
      panel = detect.release();
      info->LinkedObject = panel;
    }
  }
  if (panel == nullptr) return nullptr;

  std::string row;
  // The family is looked up before any site is created, so a panel that no family serves leaves no
  // half-built site behind.
  TFamilySiteManagerMaker maker = FindFamilySiteManager(*panel, &row);
  comm::TSite* site = FSites->FindAccount(Account);
  if (!maker) {
    // No family serves this panel: it gets no site, and nothing keeps an object no site owns.
    LogStore("no site manager for a panel of class " + std::string(panel->ClassName()) +
             (row.empty() ? "" : " (" + row + " has none registered)") + "; account " +
             std::to_string(Account->ItemNo) + " gets no panel");
    // There are two ways to dispose of the panel, and using both would delete it twice. A site
    // deletes it on removal; without a site it is deleted here, after the link has been cleared.
    if (site != nullptr) {
      FSites->Remove(site);  // frees the linked panel
    } else {
      info->LinkedObject = nullptr;
      panel::TPanelDeleter{}(panel);
    }
    info->LinkedObject = nullptr;
    return nullptr;
  }

  // The panel must carry the description's serial number and version before the family maker runs
  // and before the zero-serial test further down reads it.
  panel->SetPanelSerialNo(info->SerialNo);
  panel->SetVersion(info->Version);
  panel->SetRevision(info->Revision);
  panel->SetBuild(info->Build);
  // These catalogue ids are a starting point. Non-zero ids loaded with the connection parameters
  // replace them later in this method.
  if (panel::TPanelInfos* entry =
          FPanelList->GetPanelInfosFromProducID(info->ProductID, info->Version, info->Revision)) {
    info->CompatibilityInfo().PCRadicalCompatibilityID = entry->RadicalID;
    info->CompatibilityInfo().PCCompatibilityID = entry->CompatibilityID;
    panel->PanelRadicalCompatibilityID = entry->RadicalID;
    panel->PanelCompatibilityID = entry->CompatibilityID;
  }

  if (site == nullptr) {
    // The account is set before the site enters FSites. The raw pointer stays valid after the move
    // because only ownership passes on, not the object.
    auto made = std::make_unique<comm::TSite>();
    made->SetAccount(Account);
    site = made.get();
    FSites->Add(std::move(made));
  }
  std::unique_ptr<comm::TBaseSiteManager> family = maker(*site, *panel);
  // Set before SetPanel, and for this one family alone. It becomes true when the serial number is
  // all zeros.
  if (family && IsClassNamed(*panel, kFamilyRowOLA)) family->DoReadBlockCounter_Equal_0 = panel->PanelSerialNo() == "00000000";
  if (family) family->SetPanel(panel);
  // Ownership goes to the site on the next line, while AfterCreation and the protocol still need
  // the object. It can be null, hence the tests at each later use.
  comm::TBaseSiteManager* familyRaw = family.get();
  site->SetBaseSiteManager(std::move(family));

  // The direction turns round: the panel was filled from the description above, and now the
  // description takes over what the panel reports.
  info->LinkedObject = panel;
  info->ProductID = panel->ProductID();
  info->Name = platform::Utf16ToUtf8(FPanelList->GetPanelNameFromProducID(info->ProductID));
  // Builds a stand-by serial number from the product id, for example "B1640000" for product 45412.
  if (info->SerialNo.empty()) info->SerialNo = Hex4(info->ProductID) + "0000";
  info->Version = panel->Version();
  info->Revision = panel->Revision();
  info->Build = static_cast<int32_t>(panel->Build());

  // A result of 0 means that the parameters were loaded. A zero id counts as not given, so the
  // catalogue's value stays in force for it.
  if (DBLoadPanelConnectionParams(info) == 0) {
    if (info->CompatibilityInfo().PanelRadicalCompatibilityID != 0)
      panel->PanelRadicalCompatibilityID = info->CompatibilityInfo().PanelRadicalCompatibilityID;
    if (info->CompatibilityInfo().PanelCompatibilityID != 0)
      panel->PanelCompatibilityID = info->CompatibilityInfo().PanelCompatibilityID;
  }
  // Written last so that the description holds the same ids as the panel, whichever source
  // supplied them.
  info->CompatibilityInfo().PCRadicalCompatibilityID = panel->PanelRadicalCompatibilityID;
  info->CompatibilityInfo().PCCompatibilityID = panel->PanelCompatibilityID;

  // Called once the site, the panel and the compatibility ids are in place, so the family manager
  // can rely on them.
  if (familyRaw) familyRaw->AfterCreation(Account);
  info->ModuleInfoList.Owner = Account;
  // An auto-detect panel is kept away from the protocol here; panels of other classes are handed
  // to it.
  if (familyRaw && familyRaw->COMProtocol() && !IsAutoDetect(*panel)) familyRaw->COMProtocol()->SetPanel(panel);

  if (info->ProductID == kWQ1550Language19) {
    if (auto* wq = dynamic_cast<panel::TWQ1550Panel*>(panel)) {
      wq->SetLanguageID(19);
      // Reads the language back from the panel, so the description holds what the panel accepted.
      info->SetLanguageID(wq->LanguageID());
    }
  }
  return panel;
}

panel::THalvion_Panel* TSiteManager::LoadAccountPanel() {
  comm::TAccount* account = SelectedAccount();
  // Raised before opening so that the handler learns which account and panel are meant. The
  // description is not reloaded on this path, unlike in the overload below.
  RaiseEvent(DataModuleEvents.OnSelectAccount, static_cast<receiver::ISiteManager*>(this), account->ItemNo,
             account->PanelInfo()->ItemNo, false);
  return OpenAccountPanel(account);
}

bool TSiteManager::LoadAccountPanel(comm::TAccount* Account) {
  if (Account == nullptr) return false;
  // The account passed in may be another object with the same ItemNo. Work continues on the one
  // found here, because its description is the one linked to the panel.
  comm::TAccount* tree = FindAccount(Account->ItemNo);
  if (tree == nullptr) return false;
  // The answer is ignored; success is judged by whether a panel could be opened.
  DBLoadPanelInfo(tree, tree->PanelInfo());
  return OpenAccountPanel(tree) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Saving

void TSiteManager::AcquireSavingWindow() {
  // Counts overlapping saves, so the window opens with the first and closes with the last. With
  // two saves the count runs 1, 2, 1, 0, and only the steps to 1 from zero and back to 0 touch the
  // window.
  if (FSavingWindowUsers++ == 0) {
    if (IWaitWindows* windows = WaitWindows())
      windows->ShowSavingWindow(foundation::TranslateConst(kTextPleaseWait, "Please Wait..."),
                                foundation::TranslateConst(kTextSavingAccount, "Saving Account"));
  }
}

void TSiteManager::ReleaseSavingWindow() {
  // Keeps an extra release from driving the count below zero, after which the next save would no
  // longer show the window.
  if (FSavingWindowUsers <= 0) return;
  if (--FSavingWindowUsers == 0) {
    if (IWaitWindows* windows = WaitWindows()) windows->CloseSavingWindow();
  }
}

TSiteManager::TSaveOutcome TSiteManager::SavePanelGroups(comm::TAccount* Account, comm::TPanelInfo* PanelInfo,
                                                         panel::THalvion_Panel* Panel, bool ShowSavingForm,
                                                         bool Threaded) {
  if (Account == nullptr || PanelInfo == nullptr || Panel == nullptr) return TSaveOutcome::Failed;
  // The description is saved first, so it is stored even when the panel is in no site or has no
  // groups.
  DBSavePanelInfo(Account, PanelInfo);
  if (FSites->FindPanel(Panel) == nullptr) return TSaveOutcome::Failed;
  panel::TDataStreamManager* dsm = Panel->DSMan();
  // A panel without a stream manager is treated like one with no groups: NothingToStore, which
  // callers can tell apart from Refused.
  const int32_t count = dsm ? dsm->RTGList().Count() : 0;
  if (count == 0) return TSaveOutcome::NothingToStore;

  // Comes after the early returns, because from here on the window must be released exactly once,
  // when the last group is done or one is refused.
  if (ShowSavingForm) AcquireSavingWindow();
  RaiseEvent(OnSaveProgress, this, 0, count, false);

  if (Threaded) {
    // Each group is stored on the main thread when the thread asks for it; the panel may have
    // gone meanwhile, and then the save ends there.
    struct TSave {
      std::shared_ptr<comm::TPanelInfo> Info;
      panel::THalvion_Panel* Panel;
      int32_t Count;
      bool UsesWindow;
    };
    // The state is shared with the callback because the thread goes on after this method has
    // returned.
    auto save = std::make_shared<TSave>(TSave{Account->SharedPanelInfo(), Panel, count, ShowSavingForm});
    // This form of shared_ptr points at PanelInfo but shares the count of the account's
    // description. A separate PanelInfo therefore has to be kept alive by its owner until the save
    // ends.
    if (save->Info.get() != PanelInfo) save->Info = std::shared_ptr<comm::TPanelInfo>(save->Info, PanelInfo);
    auto thread = std::make_unique<panel::TDSMSaveThread>(
        count, Panel, [this](std::function<void()> task) { FMainThread.Post(std::move(task)); });
    thread->OnSaveRecordType = [this, save](void*, int32_t Index, bool& aResult) {
      aResult = false;
      bool stored = false;
      // Checked anew for each group, because the panel can be freed between two of them and
      // save->Panel is a plain pointer. The index is tested as well, since the list may have
      // become shorter since the count was taken.
      if (FSites && FSites->FindPanel(save->Panel) != nullptr) {
        panel::TRecordTypeGroupList& groups = save->Panel->DSMan()->RTGList();
        if (Index < groups.Count()) {
          panel::TRecordTypeList* group = groups.Items(Index);
          foundation::TMemoryStream stream;
          group->SaveToStream(stream);
          stored = SetRecordTypeStream(save->Info.get(), stream, static_cast<uint32_t>(group->RecordType));
        }
      }
      // Index counts from 0 and progress from 1: with three groups, Index 2 reports 3 of 3 and
      // ends the save.
      RaiseEvent(OnSaveProgress, this, Index + 1, save->Count, !stored);
      if (!stored || Index + 1 == save->Count) {
        // std::exchange clears the flag while reading it, so a second ending cannot release the
        // window again.
        if (std::exchange(save->UsesWindow, false)) ReleaseSavingWindow();
        save->Info->Saved = true;
      }
      aResult = stored;
    };
    // The list takes ownership before the thread starts, so a running thread always has an owner.
    panel::TDSMSaveThread* raw = FSaveThreads->Add(std::move(thread));
    raw->Start();
    // Saved here means that the thread was started. A later refusal is reported through
    // OnSaveProgress, not through this result.
    return TSaveOutcome::Saved;
  }

  // Stays true once a group has been refused. Unlike the threaded path, this loop goes on and
  // still offers the remaining groups to the store.
  bool refused = false;
  bool usesWindow = ShowSavingForm;
  panel::TRecordTypeGroupList& groups = dsm->RTGList();
  for (int32_t i = 0; i < count; ++i) {
    panel::TRecordTypeList* group = groups.Items(i);
    foundation::TMemoryStream stream;
    group->SaveToStream(stream);
    const bool stored = SetRecordTypeStream(PanelInfo, stream, static_cast<uint32_t>(group->RecordType));
    refused = refused || !stored;
    RaiseEvent(OnSaveProgress, this, i + 1, count, !stored);
    if (!stored || i + 1 == count) {
      // The window closes at the first refusal or after the last group, whichever comes first. The
      // flag prevents a second release when the loop carries on after a refusal.
      if (std::exchange(usesWindow, false)) ReleaseSavingWindow();
      PanelInfo->Saved = true;
    }
  }
  return refused ? TSaveOutcome::Refused : TSaveOutcome::Saved;
}

foundation::HRESULT TSiteManager::DBSavePanel(comm::TAccount* Account, comm::TPanelInfo* PanelInfo,
                                              panel::THalvion_Panel* Panel, bool ShowSavingForm, bool Threaded) {
  // Refused gives 0 here just as Saved does. DBFreePanel calls SavePanelGroups itself because it
  // has to tell the two apart.
  const TSaveOutcome outcome = SavePanelGroups(Account, PanelInfo, Panel, ShowSavingForm, Threaded);
  return outcome == TSaveOutcome::Failed || outcome == TSaveOutcome::NothingToStore ? foundation::E_FAIL : 0;
}

void TSiteManager::FreeSitePanel(comm::TSite* Site, comm::TPanelInfo* PanelInfo) {
  panel::THalvion_Panel* panel = PanelInfo->LinkedPanel();
  if (panel != nullptr) {
    // The handler may keep the panel (it then owns it): the flag starts true.
    bool canFree = true;
    // The handler gets its own variable, so the comparison and the deletion below still use the
    // pointer read at the start.
    panel::THalvion_Panel* reference = panel;
    if (OnFreePanel) OnFreePanel(reference, PanelInfo, canFree);
    if (canFree) {
      // The site's family manager lets go of the panel and the link is cleared before the
      // deletion, so neither is left pointing at a destroyed object.
      if (Site && Site->BaseSiteManager() && Site->BaseSiteManager()->Panel() == panel)
        Site->BaseSiteManager()->SetPanel(nullptr);
      PanelInfo->LinkedObject = nullptr;
      panel::TPanelDeleter{}(panel);
    }
  }
  // Runs in all cases, including when there was no panel or the handler kept it: the description
  // then no longer refers to modules or to a panel.
  PanelInfo->ModuleInfoList.Clear();
  PanelInfo->ModuleStatusList.Clear();
  PanelInfo->LinkedObject = nullptr;
}

foundation::HRESULT TSiteManager::DBFreePanel(comm::TAccount* Account) {
  if (Account == nullptr || Account->ItemNo == 0) return foundation::E_FAIL;
  comm::TSite* site = FSites->FindSiteFromPanelItemNo(Account->PanelInfo()->ItemNo);
  panel::THalvion_Panel* panel = site ? site->Panel() : nullptr;
  comm::TPanelInfo* info = site ? site->PanelInfo() : nullptr;
  // A panel with a connection status other than 0 is still in use and is not freed.
  if (panel == nullptr || info->ConnectionStatus != 0) return foundation::E_FAIL;
  // A panel whose programming the store refused stays as it is: freeing it would lose the
  // changes, and the next open would make a second one.
  if (SavePanelGroups(site->Account(), info, panel, false, false) == TSaveOutcome::Refused)
    return foundation::E_FAIL;
  // Should freeing throw, the panel may already be partly gone, so the link is dropped before the
  // exception travels on.
  try {
    FreeSitePanel(site, info);
  } catch (...) {
    info->LinkedObject = nullptr;
    throw;
  }
  return 0;
}

void TSiteManager::DoOnBeforeDestroyComLink(void*, comm::TSite* Site) {
  if (Site == nullptr || Site->PanelInfo() == nullptr || !Site->PanelInfo()->FreePanelOnTerminate) return;
  comm::TPanelInfo* info = Site->PanelInfo();
  try {
    // Saves inline, because a save thread would find the panel gone after the next line. The
    // outcome is not examined: the link is being destroyed and the panel is freed either way.
    SavePanelGroups(Site->Account(), info, Site->Panel(), false, false);
    FreeSitePanel(Site, info);
  } catch (...) {
    info->LinkedObject = nullptr;
    throw;
  }
}

void TSiteManager::DeletePanelFromSite(int32_t ItemNo) {
  for (int i = 0; i < FSites->Count(); ++i) {
    comm::TSite* site = FSites->GetItems(i);
    // ItemNo is the account's number, not the panel's. Sites without an account are passed over.
    if (site->Account() == nullptr || site->Account()->ItemNo != ItemNo) continue;
    if (site->PanelInfo()->ConnectionStatus != 0) return;
    // Removal changes the list that the loop is walking, so the method returns right after it.
    FSites->Remove(site);  // frees the site's panel and forgets it
    return;
  }
}

foundation::HRESULT TSiteManager::DBDeletePanel(comm::TAccount* Account, panel::THalvion_Panel*) {
  if (Account == nullptr) return foundation::E_FAIL;
  // Asks the store to delete the record. The panel object and its site stay as they are; taking
  // them out is the job of DeletePanelFromSite.
  bool answer = false;
  RaiseEvent(OnDeletePanel, this, Account, Account->PanelInfo(), answer);
  return answer ? 0 : foundation::E_FAIL;
}

void TSiteManager::FillPanelProgramming(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr || PanelInfo->LinkedPanel() == nullptr) return;
  // The panel is filled before OnPanelUpdate is raised, so handlers see the new contents.
  PanelInfo->LinkedPanel()->FillThePanel();
  RaiseEvent(OnPanelUpdate, this);
}

bool TSiteManager::GetDataStream(panel::TObjectInfo* Info, panel::TDataStreamList& DSL, uint32_t RecordType,
                                 uint32_t RecordNo) {
  // The answer stays false unless the handler sets it, which holds for all four stream methods
  // here.
  bool answer = false;
  RaiseEvent(OnGetDataStream, this, Info, DSL, RecordType, RecordNo, answer);
  return answer;
}

bool TSiteManager::SetDataStream(panel::TObjectInfo* Info, panel::TDataStreamList& DSL, uint32_t RecordType,
                                 uint32_t RecordNo) {
  bool answer = false;
  RaiseEvent(OnSetDataStream, this, Info, DSL, RecordType, RecordNo, answer);
  return answer;
}

bool TSiteManager::GetRecordTypeStream(panel::TObjectInfo* Info, foundation::TStream& MS, uint32_t RecordType) {
  bool answer = false;
  // Whole record types go through DataModuleEvents, while the data streams above use the site
  // manager's own events.
  RaiseEvent(DataModuleEvents.OnGetRecordTypeStream, static_cast<receiver::ISiteManager*>(this), Info, MS,
             RecordType, answer);
  return answer;
}

bool TSiteManager::SetRecordTypeStream(panel::TObjectInfo* Info, foundation::TStream& MS, uint32_t RecordType) {
  bool answer = false;
  // SavePanelGroups sends each group through this call, and a false answer is what it counts as a
  // refusal.
  RaiseEvent(DataModuleEvents.OnSetRecordTypeStream, static_cast<receiver::ISiteManager*>(this), Info, MS,
             RecordType, answer);
  return answer;
}

bool TSiteManager::GetRecordTypeStream(comm::TPanelInfo* PanelInfo, uint32_t RecordType, panel::TDSMemoryStream& MS) {
  // The cast selects the overload on panel::TObjectInfo, which takes the stream and the record
  // type in the opposite order.
  return GetRecordTypeStream(static_cast<panel::TObjectInfo*>(PanelInfo), MS, RecordType);
}

void TSiteManager::OnLoadDSMRecordType(void* Sender, panel::TDSMemoryStream& MS, uint32_t RecordType, bool& aResult) {
  // Set first so that the early return leaves a defined answer. Sender must be a THalvion_Panel
  // pointer, and it is used only to find the site whose description names the data to load.
  aResult = false;
  auto* panel = static_cast<panel::THalvion_Panel*>(Sender);
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  if (site == nullptr || site->PanelInfo() == nullptr) return;
  aResult = GetRecordTypeStream(static_cast<panel::TObjectInfo*>(site->PanelInfo()), MS, RecordType);
}

// ---------------------------------------------------------------------------------------
// Side data

foundation::HRESULT TSiteManager::RaisePanelInfoEvent(
    const TEvent<void(TSiteManager*, comm::TAccount*, comm::TPanelInfo*, bool&)>& Event, comm::TPanelInfo* PanelInfo,
    bool NeedOwner) {
  // With NeedOwner the event is not raised unless the description has an owner account. Without
  // it, handlers can receive a null account.
  if (PanelInfo == nullptr || (NeedOwner && PanelInfo->OwnerAccount() == nullptr)) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(Event, this, PanelInfo->OwnerAccount(), PanelInfo, answer);
  return answer ? 0 : foundation::E_FAIL;
}

foundation::HRESULT TSiteManager::DBLoadPanelGUIStateList(comm::TPanelInfo* PanelInfo) {
  return RaisePanelInfoEvent(OnGetPanelGUIStateList, PanelInfo);
}
foundation::HRESULT TSiteManager::DBSavePanelGUIStateList(comm::TPanelInfo* PanelInfo) {
  return RaisePanelInfoEvent(OnSetPanelGUIStateList, PanelInfo);
}
foundation::HRESULT TSiteManager::DBLoadPanelConnectionParams(comm::TPanelInfo* PanelInfo) {
  // The one relay in this group that insists on an owner account.
  return RaisePanelInfoEvent(OnGetPanelConnectionParams, PanelInfo, true);
}
foundation::HRESULT TSiteManager::DBSavePanelConnectionParams(comm::TPanelInfo* PanelInfo) {
  return RaisePanelInfoEvent(OnSetPanelConnectionParams, PanelInfo);
}
foundation::HRESULT TSiteManager::DBLoadPanelPictureInfo(comm::TPanelInfo* PanelInfo) {
  return RaisePanelInfoEvent(OnGetPanelPictureInfo, PanelInfo);
}
foundation::HRESULT TSiteManager::DBSavePanelPictureInfo(comm::TPanelInfo* PanelInfo) {
  return RaisePanelInfoEvent(OnSetPanelPictureInfo, PanelInfo);
}

foundation::HRESULT TSiteManager::DBSavePanelEventDiscardedList(comm::TPanelInfo* PanelInfo,
                                                                comm::TSEventDiscardedList* EventDiscardedList) {
  if (PanelInfo == nullptr || EventDiscardedList == nullptr) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(OnSetPanelEventDiscardedList, this, PanelInfo->OwnerAccount(), PanelInfo, *EventDiscardedList, answer);
  return answer ? 0 : foundation::E_FAIL;
}

foundation::HRESULT TSiteManager::DBLoadPanelEventDiscardedList(comm::TPanelInfo* PanelInfo,
                                                                comm::TSEventDiscardedList* EventDiscardedList) {
  if (PanelInfo == nullptr || EventDiscardedList == nullptr) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(OnGetPanelEventDiscardedList, this, PanelInfo->OwnerAccount(), PanelInfo, *EventDiscardedList, answer);
  // The result is fixed before the default list is built, so filling in defaults does not turn a
  // failed load into a success.
  const foundation::HRESULT result = answer ? 0 : foundation::E_FAIL;
  // An empty list is filled with two entries per zone, types 0 and 1, so three zones give six
  // entries. Saving them at once lets the next load find them. Without a linked panel the zones
  // are unknown, and the method returns with the list still empty.
  if (EventDiscardedList->Count() == 0) {
    panel::THalvion_Panel* linked = PanelInfo->LinkedPanel();
    if (linked == nullptr) return result;
    if (panel::TZoneList* zones = linked->GetZoneList()) {
      for (int i = 0; i < zones->Count(); ++i) {
        const auto zone = static_cast<int32_t>(zones->GetItem(i)->ZoneNo());
        EventDiscardedList->Add(0, zone);
        EventDiscardedList->Add(1, zone);
      }
    }
    DBSavePanelEventDiscardedList(PanelInfo, EventDiscardedList);
  }
  // Passed on only after a successful load, with the defaults included if they were just added.
  if (result == 0) NXSetEventDiscardedList(PanelInfo, *EventDiscardedList);
  return result;
}

foundation::HRESULT TSiteManager::DBLoadSystemGUIStateList(int32_t LoggedInOperatorId,
                                                           foundation::TGUIStateList& GUIStateList,
                                                           const platform::Guid& GroupGuid) {
  // Operator id 0 is accepted and negative ids are refused before the event. The same rule applies
  // to saving below.
  if (LoggedInOperatorId < 0) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(OnGetSystemGUIStateList, this, LoggedInOperatorId, GroupGuid, GUIStateList, answer);
  return answer ? 0 : foundation::E_FAIL;
}

foundation::HRESULT TSiteManager::DBSaveSystemGUIStateList(int32_t LoggedInOperatorId,
                                                           foundation::TGUIStateList& GUIStateList,
                                                           const platform::Guid& GroupGuid) {
  if (LoggedInOperatorId < 0) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(OnSetSystemGUIStateList, this, LoggedInOperatorId, GroupGuid, GUIStateList, answer);
  return answer ? 0 : foundation::E_FAIL;
}

}  // namespace sites
