/*
 * Runs the site tool windows against a real site manager without a real panel. A global
 * environment builds one main loop, main thread adapter and site manager for the whole process,
 * and the fixture adds and removes what a single test needs: window registrations, a message hook,
 * a group and its accounts. Because the manager is shared, whatever a test puts into it has to be
 * taken out in TearDown. Accounts get a generated panel image with known bytes, and the counting
 * functions work out from such an image how many rows and device bytes to expect.
 */
#include "forms/site_tools/tests/site_tools_support.h"

#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/com_prog.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/monitoring.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/message_units.h"
#include "panel/data_stream_manager.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"
#include "sites/manager/family_site_managers.h"

#include <cstdlib>
#include <filesystem>

namespace site_tools_test {

namespace {

// These are set in TEnvironment::SetUp, so Loop() and SM() may be called only while tests run, not
// from static initialisers.
platform::MainLoop* gLoop = nullptr;
receiver::TLoopMainThread* gMainThread = nullptr;
TTestSiteManager* gSM = nullptr;

class TEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    netmsg::RegisterNetmsgUnits();
    comm::RegisterCommEventClasses();
    comm::progress::RegisterComProgressClasses();
    monitoring::RegisterMonitoringClasses();
    comm::RegisterComProgClasses();
    comm::RegisterSiteClasses();
    panel::RegisterPanelModelClasses();
    panel::RegisterModuleHolders();
    panel::RegisterWQ1550Panel();
    // The EEPROM viewer's panels: WQ/RT over the Quillor protocol, with the simulated panel.
    monitoring::RegisterTestDecoder();
    panel::RegisterWQRTPanels();
    // Binding to the loopback address keeps the network library's traffic on this machine.
    ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
    sites::RegisterFamilySiteManager(sites::kFamilyRowWQ1550, [](comm::TSite& Site, panel::THalvion_Panel& Panel) {
      return comm::CreateRecordBasedSiteManager(&Site, &Panel);
    });
    sites::RegisterFamilySiteManager(sites::kFamilyRowWQRT, [](comm::TSite& Site, panel::THalvion_Panel& Panel) {
      return comm::CreateQuillorSiteManager(&Site, &Panel);
    });
    // Windows opened through the site manager keep their settings in the per-user folder:
    // a folder of the test's own, not the working folder.
    char folder[] = "/tmp/hrvs_site_tools_XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why the template is a local
    // array and not a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    FUserFolder = folder;
    // The old value is kept because the setting is global to the process; TearDown puts it back.
    FSavedUserIni = foundation::ApplicationEnvironment.FolderUserDocGUIDIni;
    foundation::ApplicationEnvironment.FolderUserDocGUIDIni = FUserFolder + "/";
    // The loop comes first, since the main thread adapter refers to it and the site manager is
    // handed the adapter. TearDown deletes the three in reverse for the same reason.
    gLoop = new platform::MainLoop();
    gMainThread = new receiver::TLoopMainThread(*gLoop);
    sites::TSiteManagerParams params;
    params.MainThread = gMainThread;
    params.CommunicationManager = comm::GetCommunicationManager();
    params.LibraryPath = "./";
    params.Times = {-36'000'000'000, -36'000'000'000};
    comm::GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
    gSM = new TTestSiteManager(params);
  }
  void TearDown() override {
    delete gSM;
    gSM = nullptr;
    delete gMainThread;
    delete gLoop;
    hn_set_bind_address(nullptr);
    foundation::ApplicationEnvironment.FolderUserDocGUIDIni = FSavedUserIni;
    std::error_code ignored;
    // With an error code given, a folder that cannot be removed does not throw out of TearDown.
    std::filesystem::remove_all(FUserFolder, ignored);
  }

 private:
  std::string FUserFolder;
  std::string FSavedUserIni;
};

// The variable exists for its initialiser, which registers the environment before main runs.
// googletest owns the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

int VisibleViewers() { return static_cast<int>(Visible<forms::site_tools::TfrmShowDataStream>().size()); }

}  // namespace

platform::MainLoop& Loop() { return *gLoop; }
TTestSiteManager& SM() { return *gSM; }

void TRecordingWaitWindows::ShowLoadingWindow(const std::string& Title, const std::string& Text) {
  // Counted before the window is shown, so a test can tell whether a viewer was already on screen
  // when the wait began.
  ViewersWhenShown.push_back(VisibleViewers());
  Titles.push_back(Title);
  Texts.push_back(Text);
  Loading.Show(Title, Text);
  ShownAndVisible = Loading.Window() && Loading.Window()->isVisible();
}

void TRecordingWaitWindows::CloseLoadingWindow() {
  Loading.Close();
  // Counts calls, including any made with no window open, so tests can match closes against shows.
  ++Closed;
}

void SiteTools::SetUp() {
  forms::site_tools::RegisterSiteToolWindows();
  sites::RegisterWaitWindows(&Waits);
  // Messages are recorded and answered with OK, so no modal box stops the run. The hook captures
  // this fixture, so it must be cleared before the fixture goes.
  foundation::SetAppMessageHook([this](const std::string& Msg, const std::string& Caption, foundation::TMsgDlgType,
                                       const std::vector<foundation::TMsgDlgBtn>&, const std::vector<std::string>&) {
    Messages.push_back(Caption + ": " + Msg);
    return foundation::mrOk;
  });
  SM().Refreshes.clear();
  auto group = std::make_unique<comm::TGroup>();
  group->GUID = platform::CreateGuid();
  group->Name = "site tools";
  // The plain pointer is taken before the move. The manager's list owns the group from then on,
  // and the pointer is good until TearDown clears that list.
  Group = group.get();
  SM().Groups().Add(std::move(group));
}

void SiteTools::TearDown() {
  // Windows go first, while the sites and accounts they show still exist.
  CloseToolWindows();
  foundation::SetAppMessageHook({});
  sites::RegisterWaitWindows(nullptr);
  forms::site_tools::UnregisterSiteToolWindows();
  TTestSiteManager& sm = SM();
  while (sm.Sites().Count() > 0) {
    comm::TSite* site = sm.Sites().GetItems(0);
    // The link is destroyed while the site is still in the list, and then the site is removed.
    // Taking item 0 each time suits a list that shrinks as the loop goes.
    comm::GetCommunicationManager()->DestroyComLink(site);
    sm.Sites().Remove(site);
  }
  sm.Groups().Clear();
  // Reindexing after the clear keeps the index from pointing at accounts that went with their
  // group.
  sm.ReindexAccounts();
  RunUntil([] { return false; }, 50);
}

void SiteTools::CloseToolWindows() {
  forms::site_tools::CloseSiteToolWindows();
  QApplication::processEvents();
}

// Serves two event loops at once: each turn of the platform loop also processes Qt's events before
// asking Done. A condition that is always false makes it a plain wait of TimeoutMs.
bool SiteTools::RunUntil(const std::function<bool()>& Done, uint32_t TimeoutMs) {
  return Loop().RunUntil(
      [&] {
        QApplication::processEvents();
        return Done();
      },
      TimeoutMs);
}

// Finds or creates the group and fills both its images. The returned pointer belongs to the
// record's list, so it ends when the image is cleared.
panel::TDataStream* SetGroup(panel::TRecordTypeGroupList& Image, int32_t RecordType, int32_t RecordNo, int32_t GroupID,
                             uint8_t Seed, int Length) {
  bool isNew = false;
  panel::TDataStreamList* record = Image.GetRecordTypeList(RecordType, isNew)->GetDataStreamList(RecordNo, isNew);
  panel::TDataStream* group = record->GetDataStream(GroupID);
  if (group == nullptr) {
    auto made = std::make_unique<panel::TDataStream>();
    made->GroupID = GroupID;
    group = made.get();
    record->Add(std::move(made));
  }
  std::vector<uint8_t> file(static_cast<size_t>(Length)), device(static_cast<size_t>(Length));
  for (int i = 0; i < Length; ++i) {
    file[static_cast<size_t>(i)] = static_cast<uint8_t>(Seed + i);
    // The device bytes climb twice as fast, so only the first byte agrees in groups of up to 256
    // bytes. Seed 0x10 and length 3 give 10 11 12 in the file and 10 12 14 on the device. A
    // one-byte group is therefore equal on both sides.
    device[static_cast<size_t>(i)] = static_cast<uint8_t>(Seed + 2 * i);
  }
  // A length of 0 leaves the group without new bytes, and a group that was already there keeps its
  // old ones.
  if (Length > 0) {
    group->EepromData()->FileData().SetBytes(file.data(), file.size());
    group->EepromData()->DeviceData().SetBytes(device.data(), device.size());
  }
  return group;
}

comm::TAccount* SiteTools::AddWQ1550Account(int32_t No, uint32_t Product, uint16_t Revision) {
  auto account = std::make_unique<comm::TAccount>();
  account->ItemNo = No;
  account->Name = "account " + std::to_string(No);
  account->AccountGuid = platform::CreateGuid();
  account->GroupGUID = Group->GUID;
  comm::TPanelInfo* info = account->PanelInfo();
  info->ItemNo = 1000 + No;
  info->Guid = platform::CreateGuid();
  info->ProductID = Product;
  info->SerialNo = "10A2B3C4";
  info->Version = 1;
  info->Revision = Revision;
  info->Build = 5;
  comm::TAccount* raw = account.get();
  Group->Accounts().Add(std::move(account));
  SM().ReindexAccounts();
  panel::THalvion_Panel* panel = SM().OpenAccountPanel(raw);
  // Without a panel or its data stream manager the account is still returned, but with no
  // generated image, so tests that count rows need the panel to have opened.
  if (panel == nullptr || panel->DSMan() == nullptr) return raw;

  // The generated image: zones (record type 1, records 1-5, groups 0, 1 and 7), zone report
  // codes (2), areas (26) and the program's wireless-module lists (0x11000, groups above 65535).
  panel::TRecordTypeGroupList& image = panel->DSMan()->RTGList();
  image.Clear();
  for (int32_t record = 1; record <= 5; ++record) {
    SetGroup(image, 1, record, 0, static_cast<uint8_t>(0x10 * record), 6);
    SetGroup(image, 1, record, 1, static_cast<uint8_t>(0x41 + record), 16);
    SetGroup(image, 1, record, 7, static_cast<uint8_t>(record), 1);
  }
  SetGroup(image, 2, 1, 0, 0x20, 4);
  SetGroup(image, 2, 1, 1, 0x24, 4);
  SetGroup(image, 26, 1, 0, 0x30, 3);
  SetGroup(image, 26, 2, 0, 0x33, 3);
  for (int32_t group = 69632; group <= 69634; ++group) SetGroup(image, 69632, 1, group, 0x7A, 8);
  panel::TRecordTypeGroupList& defaults = panel->DSMan()->RTGDefaultList();
  defaults.Clear();
  // The defaults cover only group 0 of record type 1; the other groups of the image have no
  // default to compare with.
  for (int32_t record = 1; record <= 5; ++record) SetGroup(defaults, 1, record, 0, 0x00, 6);
  return raw;
}

// One row for each type, one for each record and four for each group. The image from
// AddWQ1550Account gives 4 + 65 + 9 + 10 + 13 = 101.
int64_t CountRows(const panel::TRecordTypeGroupList& Image) {
  int64_t rows = 0;
  for (const auto& type : Image.List()) {
    ++rows;
    for (const auto& record : type->List()) rows += 1 + 4 * record->Count();
  }
  return rows;
}

// Groups numbered above 0xFFFF are left out, so the 24 bytes of type 69632 do not count. The
// generated image gives 115 + 8 + 6 = 129.
int64_t CountDeviceBytes(const panel::TRecordTypeGroupList& Image) {
  int64_t bytes = 0;
  for (const auto& type : Image.List())
    for (const auto& record : type->List())
      for (const auto& group : record->List())
        if (group->GroupID >= 0 && group->GroupID <= 0xFFFF) bytes += group->EepromData()->DeviceData().Size();
  return bytes;
}

}  // namespace site_tools_test
