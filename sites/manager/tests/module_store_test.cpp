// The module store, the data-store hooks, the default programming files and the tool-window
// entry points of the site manager, on a WQ/RT panel: the panel's programming goes to table
// PanelRecord of a real database file through the data module's handlers, module
// descriptions and module records to a recording store that outlives the site manager, and
// the tool windows are recording windows made by a test factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "monitoring/model/panel_wide_status.h"
#include "panel/data_stream_manager.h"
#include "panel/default_file.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/module_factory.h"
#include "panel/panel_factory.h"
#include "panel/modules/module_holders.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/site_manager_callbacks.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "sites/manager/family_site_managers.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/tool_windows.h"

namespace module_store_test {

using comm::TAccount;
using sites::TSiteManager;
namespace fs = std::filesystem;

// The catalogue writes the same number as the text 0015, which is read as hexadecimal.
constexpr uint16_t kTestProduct = 0x15;  // an extension module
// Four blocks of 16 bytes, the unit in which a save counts its changes.
constexpr int kImageSize = 64;

// ---- The test module: a bus module with a 64-byte image and no address intervals.
class TTestModule : public panel::TPanelModule {
  NX_CLASS(TTestModule, panel::TPanelModule)
};
HRVS_DEFINE_CREATED_CLASS(TTestModule)

panel::TModulePtr MakeTestModule(uint8_t, uint8_t, uint8_t, uint32_t) {
  // The four arguments are ignored, so whatever extra module is asked for, the answer is the test
  // module.
  return panel::CreatePanelModule<TTestModule>();
}

class TTestProtocol : public comm::TCOMProtocol {};
class TTestWQRTSiteManager : public comm::TBaseSiteManager {
 public:
  // The protocol is set on construction, so each site the WQ/RT factory serves has one from the
  // start, with no behaviour beyond the base class.
  TTestWQRTSiteManager() { SetCOMProtocol(std::make_unique<TTestProtocol>()); }
};

// ---- The recording store of module descriptions and module records.
struct TModuleStore {
  // The fields are copied by value, so a row stays good when the description it came from is freed
  // with its site manager.
  struct TRow {
    std::string Serial;
    uint32_t ProductID, Version, Revision;
    platform::Guid Guid;
    std::string Name;
  };
  std::map<int32_t, TRow> Infos;
  std::map<std::tuple<int32_t, uint32_t>, std::string> Records;  // (item no, record type)
  // Numbers start at 100, away from the account numbers 42 and 43.
  int32_t NextItemNo = 100;
  // When false, the handler returns without setting its result, which is how the store refuses a
  // description.
  bool AcceptInfos = true;
};

// ---- The recording tool windows.
class TRecordingEepromViewer : public sites::IEepromViewer {
 public:
  explicit TRecordingEepromViewer(sites::IEepromViewerHost& Host) : Host(Host) {}
  std::string Caption() const override { return FCaption; }
  void SetCaption(const std::string& Caption) override { FCaption = Caption; }
  // The count goes up for every call, but the images are taken only when the GUID is the one this
  // viewer was set up with. A reload meant for another module thus shows in Reloads and not in
  // File or Device.
  void ReloadEeproms(const platform::Guid& Guid, foundation::TStream& FileMS, foundation::TStream& DeviceMS) override {
    ++Reloads;
    if (Guid != Setup().GuidRef) return;
    File = Read(FileMS);
    Device = Read(DeviceMS);
  }
  void Show() override { Shown = true; }
  static std::string Read(foundation::TStream& S) {
    std::string bytes(static_cast<size_t>(S.Size()), '\0');
    // A stream that has just been written stands at its end, so it is rewound before reading;
    // otherwise nothing would be read.
    S.SetPosition(0);
    S.Read(bytes.data(), S.Size());
    return bytes;
  }
  sites::IEepromViewerHost& Host;
  std::string FCaption = "Eeprom Viewer";
  std::string File, Device;
  int Reloads = 0;
  bool Shown = false;
};

struct TRecordingFactories {
  sites::TToolWindowFactories Factories;
  // The viewers are held through pointers, so references to them stay valid when the vector grows.
  // They are kept until the test ends, even after a viewer was reported closed.
  std::vector<std::unique_ptr<TRecordingEepromViewer>> Viewers;
  TRecordingFactories() {
    // The factory captures this object, so it must stay where it is for as long as the factories
    // are registered. The site manager gets a plain pointer, and ownership stays with Viewers.
    Factories.MakeEepromViewer = [this](sites::IEepromViewerHost& Host, const sites::TToolWindowSetup&) {
      Viewers.push_back(std::make_unique<TRecordingEepromViewer>(Host));
      return Viewers.back().get();
    };
  }
};

foundation::TMemoryStream StreamOf(const std::string& Bytes) { return foundation::TMemoryStream(Bytes); }

// Byte i is the seed plus seven times i, cut to eight bits: seed 0x30 gives 0x30, 0x37, 0x3E and
// so on. Patterns with different seeds differ in every byte, so one image cannot pass for another.
std::string Pattern(uint8_t Seed, int Size = kImageSize) {
  std::string bytes(static_cast<size_t>(Size), '\0');
  for (int i = 0; i < Size; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(Seed + i * 7);
  return bytes;
}

// The length is taken from the stream and not from a terminating zero, since images may contain
// zero bytes.
std::string BytesOf(const panel::TDSMemoryStream& S) {
  return {reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())};
}

// A file that cannot be opened gives an empty string, so a comparison with an image then fails
// rather than crashes.
std::string FileBytes(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data module, its database and the recording store belong to the fixture and not to the site
// manager. DropSiteManager followed by MakeSiteManager therefore acts as a restart of the program
// on the same stored data.
class ModuleStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The classes must be known before the first panel or module is made, so all registration
    // comes ahead of the data module and the site manager.
    comm::RegisterSiteClasses();
    panel::RegisterPanelModelClasses();
    panel::RegisterModuleHolders();
    panel::RegisterWQRTPanels();
    netmsg::RegisterClass(TTestModule::StaticClassInfo());
    // The hook is shared by the whole process; the former one is kept so that TearDown can put it
    // back.
    savedExtraFactory_ = panel::ModuleFactories().CreateExtraModule;
    panel::ModuleFactories().CreateExtraModule = &MakeTestModule;
    sites::RegisterFamilySiteManager(sites::kFamilyRowWQRT, [](comm::TSite&, panel::THalvion_Panel&) {
      return std::make_unique<TTestWQRTSiteManager>();
    });
    // The registry gets the address of a member of this fixture, so TearDown must clear it before
    // the fixture is destroyed.
    sites::RegisterToolWindowFactories(&Windows.Factories);
    root_ = test_installation::MakeTestInstallation("module_store");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    // A failure here ends SetUp and skips the test body, while TearDown still runs.
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    // Two accounts, so that a test can switch the selection from one to the other.
    AddReceiverAccount(42);
    AddReceiverAccount(43);
    // The callbacks must exist before the site manager is made, because MakeSiteManager connects
    // them to it.
    callbacks_ = std::make_unique<receiver::TSiteManagerCallbacks>(*dm_);
    MakeSiteManager();
  }
  void TearDown() override {
    // Taken down in the reverse order of use: the site manager calls into the data module, and the
    // data module works on the database.
    DropSiteManager();
    dm_.reset();
    db_.CloseAllTables();
    sites::RegisterToolWindowFactories(nullptr);
    sites::RegisterFamilySiteManager(sites::kFamilyRowWQRT, {});
    panel::ModuleFactories().CreateExtraModule = savedExtraFactory_;
    fs::remove_all(root_);
  }

  void AddReceiverAccount(int32_t ItemID) {
    auto account = std::make_unique<receiver::THVXReceiverAccount>();
    account->ItemID = ItemID;
    account->AccountGUID = platform::CreateGuid();
    // The length is given because the text begins with a zero byte; without it the string would
    // end there and be empty.
    foundation::TMemoryStream number(std::string("\x00\x42\x00\x00", 4));
    account->SetAccountNo(&number);
    const std::string model = "WQ1430";
    // The panel name fills a field of 16 bytes: the six characters of the model and ten zeros.
    foundation::TMemoryStream name(model + std::string(16 - model.size(), '\0'));
    account->SetAccountPanelInfo(&name);
    dm_->HVXReceiverAccountList()->Add(std::move(account));
  }

  void MakeSiteManager() {
    manager_ = std::make_unique<comm::TCommunicationManager>();
    sites::TSiteManagerParams params;
    params.MainThread = &main_;
    params.CommunicationManager = manager_.get();
    params.LibraryPath = "./";
    params.Times = {-36'000'000'000, -36'000'000'000};
    SM = std::make_unique<TSiteManager>(params);
    // The data module's callbacks are connected first, and ConnectModuleStore sets the test's own
    // handlers at the end, so those are the ones in force for modules.
    callbacks_->Connect(SM->DataModuleEvents);
    dm_->SiteManager = SM.get();
    // The name matches the model given to the receiver accounts, and 42276 is the product number
    // the saved default file must carry.
    SM->PanelList().Add(u"WQ1430", 0, 42276, 0, 0, 0, u"", u"", u"", u"", u"", 0, 0, 0, 0);
    ConnectModuleStore();
  }
  void DropSiteManager() {
    // The data module's pointer is cleared before the site manager it names is freed. The
    // communication manager goes last, as the site manager was built on it.
    if (dm_) dm_->SiteManager = nullptr;
    SM.reset();
    manager_.reset();
  }

  // The catalogue names the test module; its factory default is DefaultImage.
  void ConnectModuleStore() {
    // The row's version 2 is the one the catalogue test selects, and its last number is the PGM
    // count that AddModule must copy into the description.
    SM->OnGetModulesSupportedByPanel = [](comm::IEngineSiteManager*, panel::TPanelInfos*, bool& Result,
                                          panel::TModuleDefaultList& List, panel::TModuleDefaultList&) {
      List.Add(u"Test module", 0, kTestProduct, 2, 0, 0, u"", u"", u"", u"", u"", 1, 4, 0, u"", 2);
      Result = true;
    };
    SM->OnGetModuleDefault = [this](TSiteManager*, panel::TModuleInfos*, foundation::TStream& MS, bool& aResult) {
      // An empty image means there is no factory default: the result is left as the caller set it
      // and the stream is not touched.
      if (DefaultImage.empty()) return;
      // Whatever the stream held is dropped first, so that a longer old content cannot leave bytes
      // behind the image.
      MS.SetSize(0);
      MS.WriteBuffer(DefaultImage.data(), static_cast<int64_t>(DefaultImage.size()));
      aResult = true;
    };
    SM->OnSetModuleInfo = [this](TSiteManager*, TAccount*, panel::TModuleInfo* Info, bool& aResult) {
      if (!Store.AcceptInfos) return;
      // A number and a GUID are given out only where none is set, so storing a description again
      // replaces its row instead of adding a second one.
      if (Info->ItemNo == 0) Info->ItemNo = Store.NextItemNo++;
      if (platform::IsNullGuid(Info->Guid)) Info->Guid = platform::CreateGuid();
      Store.Infos[Info->ItemNo] = {Info->SerialNo, Info->ProductID, Info->Version, Info->Revision, Info->Guid, Info->Name};
      aResult = true;
    };
    SM->OnGetModuleInfo = [this](TSiteManager*, TAccount*, panel::TModuleInfo* Info, bool& aResult) {
      auto it = Store.Infos.find(Info->ItemNo);
      if (it == Store.Infos.end()) return;
      Info->SerialNo = it->second.Serial;
      Info->ProductID = it->second.ProductID;
      Info->Version = it->second.Version;
      Info->Revision = it->second.Revision;
      Info->Guid = it->second.Guid;
      aResult = true;
    };
    SM->OnSetDataStream = [this](TSiteManager*, panel::TObjectInfo* Info, panel::TDataStreamList& DSL,
                                 uint32_t RecordType, uint32_t, bool& aResult) {
      // The records are kept as saved bytes and not as objects, so reading them back goes through
      // a real save and load.
      foundation::TMemoryStream bytes;
      DSL.SaveToStream(bytes);
      Store.Records[{Info->ItemNo, RecordType}] = std::string(bytes.View());
      aResult = true;
    };
    SM->OnGetDataStream = [this](TSiteManager*, panel::TObjectInfo* Info, panel::TDataStreamList& DSL,
                                 uint32_t RecordType, uint32_t, bool& aResult) {
      auto it = Store.Records.find({Info->ItemNo, RecordType});
      // For an unknown record the result and the list stay as they were, which tells the caller
      // that nothing is stored.
      if (it == Store.Records.end()) return;
      foundation::TMemoryStream bytes(it->second);
      DSL.LoadFromStream(bytes);
      aResult = true;
    };
  }

  panel::THalvion_Panel* OpenPanel(int32_t No) {
    TAccount* account = SM->GetAccount(No, true);
    // The panel is loaded for the selected account, so the selection has to come first. The panel
    // belongs to that account and is gone once another account is selected.
    SM->SetSelectedAccount(account);
    return SM->LoadAccountPanel();
  }

  // The stored module images of a description: (file, device).
  std::pair<std::string, std::string> StoredImages(int32_t ItemNo) {
    auto it = Store.Records.find({ItemNo, TSiteManager::kModuleEepromRecordType});
    // A pair of empty strings stands for no stored record, and the same is returned below for a
    // record without streams.
    if (it == Store.Records.end()) return {};
    panel::TDataStreamList dsl;
    foundation::TMemoryStream bytes(it->second);
    dsl.LoadFromStream(bytes);
    if (dsl.Count() == 0) return {};
    panel::TEepromData* data = dsl.Items(0)->EepromData();
    return {BytesOf(data->FileData()), BytesOf(data->DeviceData())};
  }

  // A description of the test module stored for the account, with its module made.
  panel::TModuleInfo* StoredTestModule(TAccount* Account, const std::string& Serial, uint32_t Version,
                                       uint32_t Revision) {
    auto info = std::make_unique<panel::TModuleInfo>();
    // The number comes from the store's counter, but the description goes into the account's list
    // alone. A test that needs a row in Store writes it there itself. The module object is made
    // when it is first asked for.
    info->ItemNo = Store.NextItemNo++;
    info->ProductID = kTestProduct;
    info->SerialNo = Serial;
    info->Version = Version;
    info->Revision = Revision;
    info->Guid = platform::CreateGuid();
    info->Name = "Test module";
    info->BusAddress = 5;
    info->Owner = Account;
    // Taken before the list becomes the owner; the pointer is good until the description is purged
    // or its account goes.
    panel::TModuleInfo* raw = info.get();
    Account->PanelInfo()->ModuleInfoList.Add(std::move(info));
    return raw;
  }

  // Members are destroyed from the last to the first, so each is declared after what it refers to:
  // main_ after loop_, the callbacks after the data module, and the site manager at the very end.
  TRecordingFactories Windows;
  TModuleStore Store;
  // The factory default handed out for the test module. A test empties it to have no default at
  // all.
  std::string DefaultImage = Pattern(0x30);
  panel::TModuleFactories::TByPanel savedExtraFactory_ = nullptr;
  fs::path root_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::unique_ptr<receiver::TSiteManagerCallbacks> callbacks_;
  std::unique_ptr<comm::TCommunicationManager> manager_;
  std::unique_ptr<TSiteManager> SM;
};


// ---- Default programming files of a panel.

TEST_F(ModuleStore, APanelDefaultFileRoundTripsIntoAFreshPanelAndRefusesOtherProductsAndCutFiles) {
  panel::THalvion_Panel* source = OpenPanel(42);
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(panel::IsClassNamed(*source, "TWQ_RT_BasePanel"));
  panel::TEEpromManager& images = *source->EEpromManager();
  // Two different patterns, so that file and device images swapped on the way would be noticed.
  const std::string file = Pattern(0x11, 8192), device = Pattern(0x55, 8192);
  images.EEpromFile().SetBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  images.EEpromDevice().SetBytes(reinterpret_cast<const uint8_t*>(device.data()), device.size());
  const fs::path saved = root_ / "export" / "mine.DefBin";
  ASSERT_EQ(SM->SavePanelDefaultToFile(source, saved.string()), 0);
  EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The file holds the writable records, group 0 with the panel's whole images.
  panel::TDefaultFileWrapper wrapper;
  ASSERT_TRUE(wrapper.LoadFromFile(saved.string()));
  EXPECT_EQ(wrapper.ProductID, "42276");
  panel::TRecordTypeGroupList records;
  records.LoadFromStream(wrapper.Data());
  int groupsZero = 0;
  for (int t = 0; t < records.Count(); ++t)
    for (int r = 0; r < records.Items(t)->Count(); ++r)
      for (int g = 0; g < records.Items(t)->Items(r)->Count(); ++g) {
        panel::TDataStream* group = records.Items(t)->Items(r)->Items(g);
        // Only group 0 carries the whole images, so the other groups are passed over.
        if (group->GroupID != 0) continue;
        ++groupsZero;
        EXPECT_EQ(BytesOf(group->EepromData()->FileData()), file);
        EXPECT_EQ(BytesOf(group->EepromData()->DeviceData()), device);
      }
  // Without this the loops could find no group 0, compare nothing and still pass.
  EXPECT_GE(groupsZero, 1);

  // Selecting account 43 frees account 42's panel, whose room the new one may take: the
  // image tells them apart, not the address.
  panel::THalvion_Panel* fresh = OpenPanel(43);
  ASSERT_NE(fresh, nullptr);
  // Reads the file image back as a record through the data stream manager, the way the rest of the
  // program sees it, rather than from the image object that was filled.
  const auto imageRecord = [&](panel::THalvion_Panel* p) {
    panel::TDynArray bytes;
    p->DSMan()->GetRecord(4096, 0, 0, bytes, 8192, 0, panel::TDataType::dtFile);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string before = imageRecord(fresh);
  // The fresh panel must start with another image, or the comparison after the load would prove
  // nothing.
  ASSERT_NE(before, file);

  // Another product's file and a cut file change nothing.
  panel::TDefaultFileWrapper other;
  // The data is copied unchanged and only the product number differs, so a refusal can have no
  // other cause.
  other.AssignData(wrapper);
  other.ProductID = "44627";
  const fs::path otherFile = root_ / "export" / "other.DefBin";
  other.SaveToFile(otherFile.string());
  // The code has its top bit set and is written as unsigned, hence the cast; as a signed result it
  // is negative. Another product, a cut file and a missing file each give a different code.
  EXPECT_EQ(SM->LoadPanelDefaultFromFile(fresh, otherFile.string()), static_cast<int32_t>(0x81000002u));
  const std::string whole = FileBytes(saved);
  const fs::path cut = root_ / "export" / "cut.DefBin";
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(SM->LoadPanelDefaultFromFile(fresh, cut.string()), static_cast<int32_t>(0x81000001u));
  EXPECT_EQ(SM->LoadPanelDefaultFromFile(fresh, (root_ / "none.DefBin").string()), foundation::E_FAIL);
  // Checked after all three refusals: none of them may have written part of its data into the
  // panel before giving up.
  EXPECT_EQ(imageRecord(fresh), before);

  ASSERT_EQ(SM->LoadPanelDefaultFromFile(fresh, saved.string()), 0);
  EXPECT_EQ(imageRecord(fresh), file);
}

TEST_F(ModuleStore, OnlyAFamilyWithADefaultWritesRecords) {
  panel::THalvion_Panel* wq = OpenPanel(42);
  ASSERT_NE(wq, nullptr);
  struct TCase {
    const char* Name;
    panel::THalvion_Panel* Panel;
    bool Written;
  };
  auto plain = panel::CreatePanel(0, nullptr, nullptr, 0, 0, true);  // the auto-detect panel
  const TCase cases[] = {{"WQ/RT", wq, true}, {"no family", plain.get(), false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new stream for each panel, so that its size tells what this panel wrote and nothing else.
    foundation::TMemoryStream stream;
    SM->SaveWritableDefaultRecords(c.Panel, stream);
    EXPECT_EQ(stream.Size() > 0, c.Written);
  }
}

// ---- Modules.

TEST_F(ModuleStore, AModuleFromTheCatalogueTakesItsFactoryDefaultAndReloadsFromTheStore) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  panel::TItemInfo item;
  item.Id = "0015";
  item.Name = "Test module";
  panel::TItemVersion version;
  version.Version = "2";
  version.Revision = "0";
  version.Build = "0";
  item.SetVersionSelected(&version);
  // The Id 0015 is read as hexadecimal, which gives product 0x15, and the version comes from the
  // selected entry. The serial is given here, so none has to be made up.
  panel::TModuleInfo* info = SM->AddModule(account, &item, "15A1B2C3", 7);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ProductID, kTestProduct);
  EXPECT_EQ(info->PGMCount, 2u);
  panel::TPanelModule* module = info->LinkedModule();
  ASSERT_NE(module, nullptr);
  // A new module has no device image read from the bus yet, so the factory default fills both
  // images and they start out equal.
  EXPECT_EQ(BytesOf(module->EepromManager().EEpromFile()), DefaultImage);
  EXPECT_EQ(BytesOf(module->EepromManager().EEpromDevice()), DefaultImage);
  EXPECT_EQ(StoredImages(info->ItemNo), std::make_pair(DefaultImage, DefaultImage));
  // The description is freed with the site manager on the next line, so its number is copied now.
  const int32_t itemNo = info->ItemNo;

  DropSiteManager();
  MakeSiteManager();
  // With no factory default left, the image checked below can only have come from the store.
  DefaultImage.clear();
  ASSERT_NE(OpenPanel(42), nullptr);
  account = SM->FindAccount(42);
  info = SM->DBLoadModuleInfo(account, itemNo);
  ASSERT_NE(info, nullptr);
  module = SM->DBGetPanelModule(account, info);
  ASSERT_NE(module, nullptr);
  // The expected bytes are built anew, since DefaultImage is empty by now.
  EXPECT_EQ(BytesOf(module->EepromManager().EEpromFile()), Pattern(0x30));

  // Three 16-byte blocks differ; the module is on the bus.
  for (int at : {1, 20, 63}) module->EepromManager().EEpromFile().Memory()[at] ^= 0xFF;
  auto status = std::make_unique<monitoring::TModuleStatus>();
  status->SerialNo = "15A1B2C3";
  status->SetStatus(panel::TModulesStatus{panel::TModule_Status::msOK});
  account->PanelInfo()->ModuleStatusList.Add(std::move(status));
  int programmingChanged = 0, different = 0;
  // The handlers only count. Both must be in place before the save, which is expected to raise
  // each of them once.
  SM->OnModuleProgrammingChanged = [&](TSiteManager*, TAccount*, panel::TModuleInfo*, bool&) { ++programmingChanged; };
  SM->OnDataDifferent = [&](TSiteManager*, comm::TPanelInfo*) { ++different; };
  EXPECT_EQ(SM->DBSaveModule(account, info, module), 0);
  // The changed bytes 1, 20 and 63 lie in blocks 0, 1 and 3 of 16 bytes each, so three of the four
  // blocks count as changed. What counts is the difference between file and device image.
  EXPECT_EQ(info->Changed, 3);
  EXPECT_EQ(programmingChanged, 1);
  EXPECT_EQ(different, 1);
  EXPECT_EQ(StoredImages(itemNo).first, BytesOf(module->EepromManager().EEpromFile()));
}

TEST_F(ModuleStore, NewModuleSerialNumbersAndAStoreThatRefuses) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  struct TCase {
    const char* Id;
    std::string Given;
    std::string Serial;
  };
  // A blank serial, white space included, is made up from the Id. 0042 fits in two digits and
  // gives 42 followed by six zeros, while the larger 2A05 gives six zeros alone. A serial that was
  // given is kept as it is.
  const TCase cases[] = {{"2A05", " \t", "000000"}, {"0042", "", "42000000"}, {"0015", "1500AA01", "1500AA01"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    panel::TItemInfo item;
    item.Id = c.Id;
    panel::TModuleInfo* info = SM->AddModule(account, &item, c.Given, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->SerialNo, c.Serial);
  }
  const int count = account->PanelInfo()->ModuleInfoList.Count();
  Store.AcceptInfos = false;
  panel::TItemInfo item;
  item.Id = "0015";
  EXPECT_EQ(SM->AddModule(account, &item, "", 0), nullptr);
  // When the store refuses, the description must not stay behind in the account's list: the count
  // is the same as before the call.
  EXPECT_EQ(account->PanelInfo()->ModuleInfoList.Count(), count);
}

TEST_F(ModuleStore, AKnownDescriptionIsAnsweredWithoutTheStoreAndARestoredCopyIsListedBeforeTheHandlerRuns) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  panel::TModuleInfo* known = StoredTestModule(account, "15000006", 2, 0);
  int asked = 0;
  // The handler would answer yes if it were asked, so the count of zero, not the returned pointer
  // alone, shows that the store was left out.
  SM->OnGetModuleInfo = [&](TSiteManager*, TAccount*, panel::TModuleInfo*, bool& aResult) {
    ++asked;
    aResult = true;
  };
  EXPECT_EQ(SM->DBLoadModuleInfo(account, known->ItemNo), known);
  EXPECT_EQ(asked, 0);

  // The row goes straight into the list, because this test needs only the PGM count of 2 that the
  // restore looks up.
  SM->ModuleDefaultList().Add(u"Test module", 0, kTestProduct, 2, 0, 0, u"", u"", u"", u"", u"", 1, 4, 0, u"", 2);
  panel::TModuleInfo restored;
  restored.ItemNo = 900;
  restored.ProductID = kTestProduct;
  restored.Version = 2;
  // The value -1 tells a handler that never ran from one that ran and did not find the
  // description.
  int listedWhenAsked = -1;
  SM->OnRestoreModuleInfo = [&](TSiteManager*, TAccount* Account, panel::TModuleInfo*) {
    listedWhenAsked = Account->PanelInfo()->ModuleInfoList.GetModuleInfo(900) != nullptr;
  };
  EXPECT_EQ(SM->RestoreModule(account, &restored), 0);
  EXPECT_EQ(listedWhenAsked, 1);
  EXPECT_EQ(restored.PGMCount, 2u);
  // The list holds a copy made before the count was looked up: the caller's object has 2, the
  // listed copy still has 0. Code that needs the count must not expect it in the list.
  EXPECT_EQ(account->PanelInfo()->ModuleInfoList.GetModuleInfo(900)->PGMCount, 0u);
}

TEST_F(ModuleStore, PurgingRemovesTheDescriptionWhateverTheStoreAnswers) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  for (const bool answer : {false, true}) {
    panel::TModuleInfo* info = StoredTestModule(account, "15000001", 2, 0);
    SM->OnPurgeModule = [&](TSiteManager*, TAccount*, panel::TModuleInfo*, bool& aResult) { aResult = answer; };
    // The purge frees the description, so its number is kept for the lookup afterwards. A refusal
    // by the store shows in the result only; the description is gone either way.
    const int32_t itemNo = info->ItemNo;
    EXPECT_EQ(SM->DBPurgeModule(account, info, nullptr), answer ? 0 : foundation::E_FAIL);
    EXPECT_EQ(account->PanelInfo()->ModuleInfoList.GetModuleInfo(itemNo), nullptr);
  }
}

TEST_F(ModuleStore, AModuleIsOnlineOnlyWhileItsPanelIsConnectedAndItIsOnTheBus) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  panel::TPanelModule* module = SM->DBGetPanelModule(account, StoredTestModule(account, "15000002", 2, 0));
  ASSERT_NE(module, nullptr);
  auto status = std::make_unique<monitoring::TModuleStatus>();
  status->SerialNo = "15000002";
  status->SetStatus(panel::TModulesStatus{panel::TModule_Status::msOK});
  account->PanelInfo()->ModuleStatusList.Add(std::move(status));
  // The module's own status is OK in all three cases, so only the account's status decides: 0 and
  // 1 are not connected, 2 is.
  const std::pair<int32_t, bool> cases[] = {{0, false}, {1, false}, {2, true}};
  for (const auto& [accountStatus, online] : cases) {
    account->Status = accountStatus;
    EXPECT_EQ(module->IsModuleConnected(), online) << accountStatus;
  }
  // The account is set back to not connected before TearDown drops the site manager.
  account->Status = 0;
}

TEST_F(ModuleStore, SavingARecordTypeBeyondTheImageDoesNothing) {
  panel::THalvion_Panel* panel = OpenPanel(42);
  ASSERT_NE(panel, nullptr);
  int progress = 0;
  SM->OnSaveProgress = [&](TSiteManager*, int32_t, int32_t, bool) { ++progress; };
  // Starts as true, so that the false expected below must have been written by the call.
  bool result = true;
  // Count is one past the last index, the first value out of range. The call must stop before any
  // progress is reported, while type 0 below reports exactly one step.
  SM->OnSaveDSMRecordTypeEx(panel, panel->DSMan()->RTGList().Count(), result);
  EXPECT_FALSE(result);
  EXPECT_EQ(progress, 0);
  SM->OnSaveDSMRecordTypeEx(panel, 0, result);
  EXPECT_TRUE(result);
  EXPECT_EQ(progress, 1);
}

// ---- Tool windows.

TEST_F(ModuleStore, TheModuleViewerShowsBothImagesSavesThemAndWritesAFactoryDefault) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  // Revision 0x1E appears in two forms below: as decimal 30 in the caption V2.30, and as
  // hexadecimal 1E in the file name.
  panel::TModuleInfo* info = StoredTestModule(account, "10FF0A02", 2, 0x1E);
  ASSERT_EQ(SM->ShowModuleEeproms(account, info), 0);
  ASSERT_EQ(Windows.Viewers.size(), 1u);
  TRecordingEepromViewer& viewer = *Windows.Viewers[0];
  EXPECT_EQ(viewer.Caption(), "Eeprom Viewer- [Test module V2.30 10FF0A02 Bus Address = 5]");
  EXPECT_TRUE(viewer.Shown);
  panel::TPanelModule* module = info->LinkedModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(viewer.File, BytesOf(module->EepromManager().EEpromFile()));
  EXPECT_EQ(viewer.Device, BytesOf(module->EepromManager().EEpromDevice()));

  // Reference and GUID are handed back as the viewer got them; the host finds the module again by
  // these and not through the window.
  const sites::TViewerObjectRef ref = viewer.Setup().ObjectRef;
  const platform::Guid guid = viewer.Setup().GuidRef;
  foundation::TMemoryStream file = StreamOf(Pattern(0x01)), device = StreamOf(Pattern(0x02));
  // A save from the viewer replaces both images of the module, file and device, each from its own
  // stream.
  viewer.Host.OnSaveEeproms(&viewer, ref, guid, file, device);
  EXPECT_EQ(BytesOf(module->EepromManager().EEpromFile()), Pattern(0x01));
  EXPECT_EQ(BytesOf(module->EepromManager().EEpromDevice()), Pattern(0x02));

  foundation::TMemoryStream viewFile = StreamOf(Pattern(0x03)), viewDevice = StreamOf(Pattern(0x04));
  viewer.Host.OnSaveEepromsDefaultToFile(&viewer, ref, guid, viewFile, viewDevice);
  // The name is put together from serial, version, revision and a fixed ending, in the Defaults
  // folder of the installation.
  const fs::path written = root_ / "inst" / "Defaults" / "10FF0A02_2_1E_000.DefBin";
  ASSERT_TRUE(fs::exists(written));
  // The factory default is the device image from the viewer, as bare bytes: pattern 4 and not
  // pattern 3.
  EXPECT_EQ(FileBytes(written), Pattern(0x04));
  EXPECT_EQ(fs::status(written).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A serial that would lead out of the folder names no file.
  module->SetSerialNo("../x");
  viewer.Host.OnSaveEepromsDefaultToFile(&viewer, ref, guid, viewFile, viewDevice);
  EXPECT_EQ(SM->SaveModuleFactoryDefaultToFile(module, ""), foundation::E_FAIL);
  // Counting all files below the installation shows that the refused serial wrote nothing
  // anywhere; the single file is the one from before.
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_ / "inst")) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
  // The serial must not be shortened to a harmless x and then used either.
  EXPECT_FALSE(fs::exists(root_ / "inst" / "x_2_1E_000.DefBin"));
}

TEST_F(ModuleStore, TwoViewersOfOneModuleBothReloadAndAClosedOneLeavesTheOtherRegistered) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  panel::TModuleInfo* info = StoredTestModule(account, "15000003", 2, 0);
  ASSERT_EQ(SM->ShowModuleEeproms(account, info), 0);
  ASSERT_EQ(SM->ShowModuleEeproms(account, info), 0);
  ASSERT_EQ(Windows.Viewers.size(), 2u);
  TRecordingEepromViewer& first = *Windows.Viewers[0];
  TRecordingEepromViewer& second = *Windows.Viewers[1];
  panel::TPanelModule* module = info->LinkedModule();
  module->EepromManager().EEpromFile().SetBytes(reinterpret_cast<const uint8_t*>(Pattern(0x09).data()), kImageSize);
  // Opening a viewer may already count as a reload, so the checks below compare with the counts at
  // this point.
  const int firstBefore = first.Reloads, secondBefore = second.Reloads;
  EXPECT_EQ(SM->DBSaveModule(account, info, module), 0);
  EXPECT_EQ(first.Reloads, firstBefore + 1);
  EXPECT_EQ(second.Reloads, secondBefore + 1);
  EXPECT_EQ(second.File, Pattern(0x09));

  // The closed window still exists in Windows.Viewers, so its unchanged count can be read after
  // the next save, while the second one goes up by another step.
  first.Host.EepromViewerClosed(&first);
  EXPECT_EQ(SM->OpenEepromViewerCount(), 1u);
  EXPECT_EQ(SM->DBSaveModule(account, info, module), 0);
  EXPECT_EQ(first.Reloads, firstBefore + 1);
  EXPECT_EQ(second.Reloads, secondBefore + 2);
}

TEST_F(ModuleStore, AViewerWhoseAccountWentChangesNothing) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  panel::TModuleInfo* info = StoredTestModule(account, "15000004", 2, 0);
  ASSERT_EQ(SM->ShowModuleEeproms(account, info), 0);
  TRecordingEepromViewer& viewer = *Windows.Viewers[0];
  // The account is purged only when the handler agrees, so this one does.
  SM->OnPurgeAccount = [](TSiteManager*, TAccount*, bool& aResult) { aResult = true; };
  ASSERT_TRUE(SM->PurgeAccount(account));
  foundation::TMemoryStream file = StreamOf(Pattern(0x01)), device = StreamOf(Pattern(0x02));
  // Reference and GUID now name a module that went with its account. Save and refresh must both
  // find nothing and return without writing through the old reference.
  viewer.Host.OnSaveEeproms(&viewer, viewer.Setup().ObjectRef, viewer.Setup().GuidRef, file, device);
  viewer.Host.OnRefreshEeproms(&viewer, viewer.Setup().ObjectRef, viewer.Setup().GuidRef, file, device);
  EXPECT_EQ(StreamOf(Pattern(0x01)).View(), file.View());
}

TEST_F(ModuleStore, WithoutAFactoryNoWindowIsShown) {
  panel::THalvion_Panel* panel = OpenPanel(42);
  ASSERT_NE(panel, nullptr);
  TAccount* account = SM->FindAccount(42);
  // With no factories registered, each of the three entry points must fail by its result and not
  // by calling an empty factory.
  sites::RegisterToolWindowFactories(nullptr);
  EXPECT_EQ(SM->ShowDataStream(account->PanelInfo()), foundation::E_FAIL);
  EXPECT_EQ(SM->ShowModuleEeproms(account, StoredTestModule(account, "15000005", 2, 0)), foundation::E_FAIL);
  EXPECT_EQ(SM->ShowPerformanceTestWindow(account->PanelInfo()), foundation::E_FAIL);
  sites::RegisterToolWindowFactories(&Windows.Factories);
  ASSERT_EQ(SM->ShowDataStream(account->PanelInfo()), 0);
  // One viewer in all: the attempts made without a factory left none behind.
  ASSERT_EQ(Windows.Viewers.size(), 1u);
  const std::string caption = Windows.Viewers[0]->Caption();
  // A search backwards from position 0 can match only at the start, so this checks that the
  // caption begins with the text.
  EXPECT_EQ(caption.rfind("Eeprom Viewer- [Serial #: ", 0), 0u) << caption;
  EXPECT_EQ(caption.back(), ']');
  EXPECT_EQ(Windows.Viewers[0]->File, BytesOf(panel->EEpromManager()->EEpromFile()));
}

// ---- What a panel protocol hands the site manager through its engine interface.

TEST_F(ModuleStore, AProtocolsStatusLabelsAndModuleNoticesReachTheEventsAndTheStore) {
  ASSERT_NE(OpenPanel(42), nullptr);
  TAccount* account = SM->FindAccount(42);
  comm::TPanelInfo* info = account->PanelInfo();
  // The calls go through the interface a protocol holds, so the forwarding is tested along with
  // the events.
  comm::IEngineSiteManager& engine = *SM;

  std::vector<std::string> raised;
  SM->OnZoneStatus = [&](TSiteManager*, comm::TPanelInfo* PanelInfo, uint32_t ZoneNo, panel::TZonesStatus, bool Ram) {
    // The zone handler records only when it gets the same panel description that was handed in.
    if (PanelInfo == info) raised.push_back("zone " + std::to_string(ZoneNo) + (Ram ? " ram" : ""));
  };
  SM->OnPartitionStatus = [&](TSiteManager*, comm::TPanelInfo*, uint32_t No, panel::TPartitionsStatus) {
    raised.push_back("area " + std::to_string(No));
  };
  SM->OnDoorStatus = [&](TSiteManager*, comm::TPanelInfo*, uint32_t No, panel::TDoorsStatus, int32_t Timer) {
    raised.push_back("door " + std::to_string(No) + " " + std::to_string(Timer));
  };
  SM->OnGlobalSystemTrblDialerStatus = [&](TSiteManager*, comm::TPanelInfo*, panel::TTroublesDialer Troubles) {
    raised.push_back(std::string("dialer") + (Troubles.Contains(panel::TTroubleDialer::trblPC) ? " pc" : ""));
  };
  SM->OnGlobalSystemTrblIPStatus = [&](TSiteManager*, comm::TPanelInfo*, panel::TTroublesIP) { raised.push_back("ip"); };
  engine.RaiseZoneStatus(info, 7, panel::TZonesStatus{}, true);
  engine.RaisePartitionStatus(info, 2, panel::TPartitionsStatus{});
  engine.RaiseDoorStatus(info, 3, panel::TDoorsStatus{}, 15);
  monitoring::TMGlobalSystemStatus troubles;
  panel::TTroublesDialer dialer;
  dialer.Include(panel::TTroubleDialer::trblPC);
  troubles.SetTroublesDialer(dialer);
  // The number picks the set: 3 raises the dialer troubles and 7 the IP troubles, although the
  // same object is passed each time. Since all handlers write to one list, the order of the events
  // is checked too.
  engine.RaiseGlobalSystemTroubles(info, 3, troubles);
  engine.RaiseGlobalSystemTroubles(info, 7, troubles);
  engine.RaiseGlobalSystemTroubles(info, 8, troubles);  // no such set: nothing
  EXPECT_EQ(raised, (std::vector<std::string>{"zone 7 ram", "area 2", "door 3 15", "dialer pc", "ip"}));

  // A trouble names its item by the label the windows show: the numbered default here.
  EXPECT_EQ(engine.ZoneLabel(info, 5), SM->GetZoneLabel(info, "", 5));
  // Two empty labels would also be equal in the check above, so it is tested separately that there
  // is a text.
  EXPECT_FALSE(engine.ZoneLabel(info, 5).empty());
  EXPECT_FALSE(engine.AreaLabel(info, 1).empty());
  EXPECT_FALSE(engine.PGMLabel(info, 2).empty());

  // A located camera: its description is stored, the windows hear of its parameters, and
  // the module object is given back.
  panel::TModuleInfo* module = StoredTestModule(account, "15000001", 1, 0);
  // The description so far is only in the account's list, so its row is written by hand for the
  // engine call to update.
  Store.Infos[module->ItemNo] = {module->SerialNo, module->ProductID, 1, 0, module->Guid, module->Name};
  module->LabelName = "Front door camera";
  engine.StoreModuleInfo(account, module);
  EXPECT_EQ(Store.Infos.at(module->ItemNo).Serial, "15000001");
  int infoChanged = 0;
  SM->OnModuleInfoChanged = [&](TSiteManager*, TAccount* Account, panel::TModuleInfo* Info, bool& aResult) {
    // Counts only when the handler gets the very same account and description objects, not equal
    // copies.
    infoChanged += Account == account && Info == module;
    aResult = true;
  };
  engine.RaiseModuleInfoChanged(account, module);
  EXPECT_EQ(infoChanged, 1);
  panel::TPanelModule* object = SM->DBGetPanelModule(account, module);
  ASSERT_NE(object, nullptr);
  int paramsChanged = 0;
  SM->OnModuleParamsChanged = [&](TSiteManager*, comm::TPanelInfo* PanelInfo, panel::TModuleInfo* Info,
                                  panel::TPanelModule* PanelModule) {
    paramsChanged += PanelInfo == info && Info == module && PanelModule == object;
  };
  engine.RaiseModuleParamsChanged(nullptr, account, module, object);
  EXPECT_EQ(paramsChanged, 1);
  EXPECT_EQ(engine.DisposeAccountModule(account, object), 0);
  // The module object is freed and the description stays in the list, with its link cleared so
  // that nothing follows it to the freed object.
  EXPECT_EQ(module->LinkedObject, nullptr);
  EXPECT_EQ(engine.DisposeAccountModule(account, nullptr), foundation::E_FAIL);
}

}  // namespace module_store_test
