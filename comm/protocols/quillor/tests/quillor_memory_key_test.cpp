// The memory key and the firmware upgrade, over the process's communication manager: the
// key through a request link of the site and the stand-in network library to the simulated
// panel's key face on a pseudo-terminal; the firmware messages over the site's own link to
// the simulated panel. What reaches the key or the panel, and what the protocol reports.
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/protocols/quillor/tests/quillor_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/eeprom_map.h"
#include "tools/peers/quillor_panel_sim.h"

namespace comm::quillor_test::memory_key {

namespace {

namespace em = engine_messages;
using namespace netmsg;
using Bytes = std::vector<uint8_t>;
constexpr int32_t kKeyPort = 66;
constexpr int32_t kPanelPort = 67;
constexpr auto kWait = std::chrono::seconds(30);
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);

struct Report {
  int32_t tag;
  HRESULT result;
  uint32_t data;
  bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << "(" << r.tag << ", " << std::hex << r.result << std::dec << ", " << r.data << ")";
}

class KeySiteManager : public FakeSiteManager {
 public:
  std::vector<Report> reports;
  std::vector<std::pair<uint8_t, HRESULT>> starts;
  std::vector<uint16_t> timers;
  int reloads = 0;
  HRESULT NXNotifyEx(uint32_t, int32_t Tag, HRESULT Result, uint32_t Data) override {
    reports.push_back({Tag, Result, Data});
    return 0;
  }
  void RaiseRequestToStartFirmwareUpgrade(TAccount*, uint8_t RequestResult, HRESULT ResultCode) override {
    starts.emplace_back(RequestResult, ResultCode);
  }
  void RaiseFirmwareUpgradeAuthorization(TAccount*, uint16_t Timer) override { timers.push_back(Timer); }
  void RaiseReloadEeproms(const platform::Guid&, foundation::TStream&, foundation::TStream&) override { ++reloads; }
};

Bytes Pattern(size_t Size, uint8_t Seed) {
  Bytes b(Size);
  for (size_t i = 0; i < Size; ++i) b[i] = static_cast<uint8_t>((i * 13 + Seed) | 1);
  return b;
}

// Consecutive equal reports once (a refused write reports each refused block).
std::vector<Report> Condensed(const std::vector<Report>& In) {
  std::vector<Report> out;
  for (const Report& r : In)
    if (out.empty() || !(out.back() == r)) out.push_back(r);
  return out;
}

class QuillorMemoryKey : public ProtocolTest<KeySiteManager> {
 protected:
  void RegisterPanels() override { RegisterQuillorPanelClasses(); }
  void SetUp() override {
    ProtocolTest::SetUp();
    GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  }
  void TearDown() override {
    site_.reset();
    key_.reset();
    panel_.reset();
    hn_set_serial_port_path(kKeyPort, nullptr);
    hn_set_serial_port_path(kPanelPort, nullptr);
    ProtocolTest::TearDown();
  }

  // A site of the product and a key on its memory-key serial port.
  void Open(int32_t Product, peers::QuillorPanelSimOptions Key = KeyOptions()) {
    key_ = std::make_unique<peers::QuillorPanelSim>(Key);
    // The model has no panel of its own for the 41250 (it reads as another OLA): its image
    // is the OLA889's, its product the account's.
    site_ = std::make_unique<QuillorSite>(fake_, Product == 41250 ? 41251 : Product, Product >= 42000 ? 4 : 2, 0x80,
                                          Product >= 42000 ? "wqrt" : "ola");
    site_->info.ProductID = static_cast<uint32_t>(Product);
    std::string error;
    ASSERT_TRUE(key_->Panel().OpenPty(&error)) << error;
    ASSERT_EQ(hn_set_serial_port_path(kKeyPort, key_->Panel().SlavePath().c_str()), HN_OK);
    site_->info.MemKeyConnectSerialParams().SerialPort = kKeyPort;
    cursor_ = SiteManager().thread().Received().size();
  }
  static peers::QuillorPanelSimOptions KeyOptions() {
    peers::QuillorPanelSimOptions o = peers::OlaPanelOptions();
    o.memoryKey = true;
    return o;
  }
  panel::TDSMemoryStream& File() { return site_->Panel()->EEpromManager()->EEpromFile(); }

  // Hands the site's notices of one kind to the protocol (Hand) until Done.
  bool PumpKind(uint32_t Kind, const std::function<void(TMessage&)>& Hand, const std::function<bool()>& Done) {
    const uintptr_t id = site_->Id();
    while (!Done()) {
      const long at = SiteManager().thread().WaitForMatch(cursor_, [&](const platform::ThreadMessage& x) {
        return x.wParam == id && x.message == Kind;
      });
      if (at < 0) return false;
      const platform::ThreadMessage x = SiteManager().thread().Received()[static_cast<size_t>(at)];
      cursor_ = static_cast<size_t>(at) + 1;
      TMessage m{x.message, x.wParam, x.lParam, 0};
      Hand(m);
    }
    return true;
  }
  // The request link's completions.
  bool Pump(const std::function<bool()>& Done) {
    return PumpKind(em::kRequestResult, [&](TMessage& m) { site_->P().NXHandleMsgCompleted(m); }, Done);
  }
  bool PumpUntilClosed() {
    return Pump([&] { return site_->site->ThreadIDList().Count() == 0; });
  }

  std::unique_ptr<peers::QuillorPanelSim> key_;
  std::unique_ptr<peers::QuillorPanelSim> panel_;
  std::unique_ptr<QuillorSite> site_;
  size_t cursor_ = 0;
};

// ---- Transfer plans ------------------------------------------------------------------------

TEST(QuillorMemoryKeyPlan, BlocksPerProduct) {
  struct Case {
    uint32_t product;
    bool write, customZones;
    size_t blocks;
    uint32_t first, lastAddress, lastLength;
  };
  for (const Case& c : {Case{41250, false, false, 121, 16, 39168, 273}, Case{41251, true, false, 147, 16, 65168, 48},
                        Case{41325, false, false, 147, 16, 65168, 48}, Case{42014, true, false, 14, 16, 7840, 304},
                        Case{42278, false, false, 14, 16, 7840, 304}, Case{44627, true, false, 16, 16, 8096, 48},
                        Case{44627, true, true, 17, 16, 3634, 32}, Case{44628, false, false, 17, 16, 3634, 32},
                        Case{41845, false, false, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.product);
    const auto plan = TQuillorCOMProtocol::MemKeyPlan(c.product, c.write, c.customZones);
    ASSERT_EQ(plan.size(), c.blocks);
    if (plan.empty()) continue;
    EXPECT_EQ(plan.front().Address, c.first);
    EXPECT_EQ(plan.back().Address, c.lastAddress);
    EXPECT_EQ(plan.back().Length, c.lastLength);
  }
  EXPECT_EQ(TQuillorCOMProtocol::MemKeyFamilyLetter(41250), 'J');
  EXPECT_EQ(TQuillorCOMProtocol::MemKeyFamilyLetter(41325), 'L');
  EXPECT_EQ(TQuillorCOMProtocol::MemKeyFamilyLetter(44628), 'D');
  EXPECT_EQ(TQuillorCOMProtocol::MemKeyFamilyLetter(44627), 'O');
  EXPECT_EQ(TQuillorCOMProtocol::MemKeyFamilyLetter(41845), 0);
}

// ---- Through the key -----------------------------------------------------------------------

// A write of a 41325's image: the erase, 147 blocks, then "LL"; the key holds the image's
// blocks; connected, written (with the mark) and disconnected are reported; the link goes.
TEST_F(QuillorMemoryKey, WritingAKeyCopiesThePlanAndMarksIt) {
  ASSERT_NO_FATAL_FAILURE(Open(41325));
  const Bytes image = Pattern(static_cast<size_t>(File().Size()), 3);
  ASSERT_GE(image.size(), 65216u);
  File().SetBytes(image);
  uint32_t job = 0;
  ASSERT_GE(site_->P().NXMemKeyWriteData(&site_->info, job), 0);
  EXPECT_NE(job, 0u);
  ASSERT_EQ(site_->site->ThreadIDList().Count(), 1);
  ASSERT_TRUE(PumpUntilClosed());
  const auto writes = key_->FramesOf("TNXPID0004_WriteCPProgrammingMessage");
  ASSERT_EQ(writes.size(), 149u);
  const Bytes key = key_->KeyMemory();
  EXPECT_EQ(key[0], 'L');
  EXPECT_EQ(key[1], 'L');
  for (const auto& b : TQuillorCOMProtocol::MemKeyPlan(41325, true, false))
    for (uint32_t i = 0; i < b.Length; ++i) ASSERT_EQ(key[b.Address + i], image[b.Address + i]) << b.Address + i;
  EXPECT_EQ(fake_.reports, (std::vector<Report>{{42, 0, 0}, {50, 0, 49}, {45, 0, 0}}));
}

// What each refusal reports, in order, and that the link is closed after each.
TEST_F(QuillorMemoryKey, RefusalsReportAndDisconnect) {
  struct Case {
    const char* what;
    int32_t product;
    bool write;
    std::function<void(peers::QuillorPanelSimOptions&)> option;
    std::function<void(peers::QuillorPanelSim&)> script;
    std::vector<Report> reports;
  };
  const std::vector<Case> cases = {
      {"wrong family mark", 41250, false, nullptr, [](peers::QuillorPanelSim& k) { k.SetKeyMemory(0, {'D', 'D'}); },
       {{42, 0, 0}, {48, kFail, 52}, {45, 0, 0}}},
      {"256-byte buffers", 41250, false, [](peers::QuillorPanelSimOptions& o) { o.keyBufferLength = 256; }, nullptr,
       {{42, 0, 0}, {48, kFail, 54}, {45, 0, 0}}},
      {"another product", 41325, true, [](peers::QuillorPanelSimOptions& o) { o.keyProductId = 7; }, nullptr,
       {{42, 0, 0}, {50, kFail, 54}, {45, 0, 0}}},
      {"short identification", 41325, false,
       [](peers::QuillorPanelSimOptions& o) { o.keyIdentificationLength = 9; }, nullptr,
       {{42, 0, 0}, {48, kFail, 53}, {45, 0, 0}}},
      {"write-protected blocks", 42014, true, nullptr,
       [](peers::QuillorPanelSim& k) {
         peers::PanelReply reply;
         reply.answered = 3;
         reply.result = static_cast<int32_t>(0x82000482);
         k.Panel().Script("TNXPID0004_WriteCPProgrammingMessage", reply);
       },
       {{42, 0, 0}, {50, kFail, 51}, {50, kFail, 0}, {45, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_.reports.clear();
    peers::QuillorPanelSimOptions o = KeyOptions();
    if (c.option) c.option(o);
    ASSERT_NO_FATAL_FAILURE(Open(c.product, o));
    if (c.script) c.script(*key_);
    const Bytes before = key_->KeyMemory();
    uint32_t job = 0;
    ASSERT_GE(c.write ? site_->P().NXMemKeyWriteData(&site_->info, job) : site_->P().NXMemKeyReadData(&site_->info, job),
              0);
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Condensed(fake_.reports), c.reports);
    EXPECT_EQ(fake_.panelSaves, 0);
    if (c.write && c.reports[1].data != 51) {
      EXPECT_EQ(key_->KeyMemory(), before);
    }
    site_.reset();
    key_.reset();
  }
}

// A good read of a "DD" key into a WQ/RT account: the plan's blocks reach the file image and
// its record 4096; the panel is refilled and saved.
TEST_F(QuillorMemoryKey, ReadingAKeyFillsTheImage) {
  ASSERT_NO_FATAL_FAILURE(Open(42014));
  const Bytes keyBytes = Pattern(65536, 9);
  key_->SetKeyMemory(0, keyBytes);
  key_->SetKeyMemory(0, {'D', 'D'});
  const int fills = fake_.fills;
  uint32_t job = 0;
  ASSERT_GE(site_->P().NXMemKeyReadData(&site_->info, job), 0);
  ASSERT_TRUE(PumpUntilClosed());
  EXPECT_EQ(fake_.reports, (std::vector<Report>{{42, 0, 0}, {48, 0, 0}, {45, 0, 0}}));
  const Bytes file = File().Bytes();
  for (const auto& b : TQuillorCOMProtocol::MemKeyPlan(42014, false, false))
    for (uint32_t i = 0; i < b.Length; ++i) ASSERT_EQ(file[b.Address + i], keyBytes[b.Address + i]) << b.Address + i;
  panel::TDynArray stored;
  site_->Panel()->DSMan()->GetRecordDSL(4096, 0)->GetDataStream(0)->EepromData()->GetFileEeprom(stored);
  EXPECT_EQ(Bytes(stored.begin(), stored.end()), file);
  EXPECT_EQ(fake_.fills, fills + 1);
  EXPECT_EQ(fake_.panelSaves, 1);
  EXPECT_EQ(fake_.reloads, 1);
}

// A second start while a read runs closes the first link through the manager: one link is
// left, and the first is gone from the manager.
TEST_F(QuillorMemoryKey, ASecondStartClosesTheFirstLink) {
  ASSERT_NO_FATAL_FAILURE(Open(41250));
  key_->SetKeyMemory(0, {'J', 'J'});
  uint32_t job = 0;
  ASSERT_GE(site_->P().NXMemKeyReadData(&site_->info, job), 0);
  const auto first = static_cast<uint32_t>(site_->site->ThreadIDList()[0]);
  ASSERT_GE(site_->P().NXMemKeyReadData(&site_->info, job), 0);
  ASSERT_EQ(site_->site->ThreadIDList().Count(), 1);
  EXPECT_NE(static_cast<uint32_t>(site_->site->ThreadIDList()[0]), first);
  EXPECT_EQ(GetCommunicationManager()->DestroyComLinkEx(site_->site.get(), first), kFail);
  ASSERT_TRUE(PumpUntilClosed());
  EXPECT_EQ(fake_.reports.back(), (Report{45, 0, 0}));
}

// Closing from outside: during a write to a key that has gone silent the closing sequence
// runs (the write fails, the link is disconnected and destroyed); with no key link E_FAIL.
TEST_F(QuillorMemoryKey, DisconnectExClosesARunningOperation) {
  ASSERT_NO_FATAL_FAILURE(Open(42014));
  EXPECT_EQ(site_->P().NXDisconnectEx(&site_->info), kFail);
  peers::PanelReply silent;
  silent.silences = 1000;
  key_->Panel().Script("TNXPID0004_WriteCPProgrammingMessage", silent);
  uint32_t job = 0;
  ASSERT_GE(site_->P().NXMemKeyWriteData(&site_->info, job), 0);
  // The key identified itself: the write batch is on its way.
  ASSERT_TRUE(Pump([&] { return site_->P().MemKeyProductID() == 128; }));
  ASSERT_TRUE(key_->Panel().WaitForFrames("TNXPID0004_WriteCPProgrammingMessage", 1, kWait));
  ASSERT_GE(site_->P().NXDisconnectEx(&site_->info), 0);
  ASSERT_TRUE(PumpUntilClosed());
  ASSERT_FALSE(fake_.reports.empty());
  EXPECT_EQ(fake_.reports.back().tag, 45);
  EXPECT_EQ(std::count(fake_.reports.begin(), fake_.reports.end(), Report{50, 0, 49}), 0);
  EXPECT_EQ(site_->P().NXDisconnectEx(&site_->info), kFail);
}

// ---- Firmware upgrade -----------------------------------------------------------------------

class QuillorFirmware : public QuillorMemoryKey {
 protected:
  // A logged-in OLA QD (41325) over its serial line.
  void Connect() {
    RegisterModuleListDecoders();
    peers::QuillorPanelSimOptions o = peers::OlaPanelOptions();
    o.productId = 0x6D;
    o.firmVersion = 1;
    o.firmRevision = 0x30;
    panel_ = std::make_unique<peers::QuillorPanelSim>(o);
    site_ = std::make_unique<QuillorSite>(fake_, 41325, 1, 0x30, "ola qd");
    QuillorSite& s = *site_;
    s.info.ReadMinimunPanelProgramming = true;
    ASSERT_NO_FATAL_FAILURE(UsePtyLine(panel_->Panel(), s.info, kPanelPort));
    int completed = 0;
    fake_.OnConnectionCompleted = [&completed](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
      ++completed;
    };
    driver_ = std::make_unique<ConnectionDriver>(s, TSMConnectionSequence::csConnectAndLogin, o.panelId, o.pcPassword,
                                                 true);
    ASSERT_NO_FATAL_FAILURE(driver_->Start());
    ASSERT_TRUE(driver_->RunSteps()) << "step " << driver_->failedStep;
    ASSERT_TRUE(driver_->RunJobs([&completed] { return completed > 0; }));
    fake_.OnConnectionCompleted = nullptr;
    cursor_ = SiteManager().thread().Received().size();
  }
  void TearDown() override {
    driver_.reset();
    QuillorMemoryKey::TearDown();
  }
  // The site link's completed jobs.
  bool PumpJobs(const std::function<bool()>& Done) {
    return PumpKind(em::kLinkJobResult, [&](TMessage& m) { site_->P().NXHandleBatchMessageReceived(m); }, Done);
  }
  std::unique_ptr<ConnectionDriver> driver_;
};

// A 100-character address goes as two starts, the 37-character tail first (option 129,
// marked first), then the first 64 (option 128); the panel's result 129 reaches the site
// manager.
TEST_F(QuillorFirmware, AnAddressGoesInPartsLastFirstAndTheResultComesBack) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  panel_->SetFirmwareStartResult(129);
  std::string url = "http://fw.example.net/";
  url += std::string(100 - url.size(), 'a');
  ASSERT_EQ(site_->P().NXRequestToStartFirmwareUpgrade(&site_->info, 0x6D, url), 0);
  ASSERT_TRUE(PumpJobs([&] { return !fake_.starts.empty(); }));
  const auto starts = panel_->FramesOf("TNXPID0004_RequestToStartFirmwareUpgradeMessage");
  ASSERT_EQ(starts.size(), 2u);
  auto* tail = dynamic_cast<TNXPID0004_RequestToStartFirmwareUpgradeMessage*>(starts[0].get());
  auto* head = dynamic_cast<TNXPID0004_RequestToStartFirmwareUpgradeMessage*>(starts[1].get());
  ASSERT_TRUE(tail && head);
  EXPECT_EQ(tail->URL, url.substr(64) + '\0');
  EXPECT_EQ(tail->Option, 129);
  EXPECT_TRUE(tail->FirstMsgInBatch);
  EXPECT_EQ(head->URL, url.substr(0, 64));
  EXPECT_EQ(head->Option, 128);
  EXPECT_FALSE(head->FirstMsgInBatch);
  EXPECT_EQ(head->ProductID, 0x6D);
  EXPECT_EQ(fake_.starts, (std::vector<std::pair<uint8_t, HRESULT>>{{129, 0}}));

  // Refused addresses send nothing.
  for (const std::string& bad : {std::string(248, 'a') + "b", std::string("http://a b/"), std::string("http://a\x01/")}) {
    EXPECT_EQ(site_->P().NXRequestToStartFirmwareUpgrade(&site_->info, 0x6D, bad), kFail);
  }
  EXPECT_EQ(panel_->FramesOf("TNXPID0004_RequestToStartFirmwareUpgradeMessage").size(), 2u);
}

// The installer-authorization timer: bytes 0x2C 0x01 report 300; the status reads go out as
// four RAM reads at priority 3; a cancel reaches the panel.
TEST_F(QuillorFirmware, StatusAuthorizationAndCancelReachThePanel) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  panel_->SetAuthorizationTimer(300);
  ASSERT_GE(site_->P().NXRequestFirmwareInstallerAuthorization(&site_->info), 0);
  ASSERT_TRUE(PumpJobs([&] { return !fake_.timers.empty(); }));
  EXPECT_EQ(fake_.timers, (std::vector<uint16_t>{300}));
  ASSERT_GE(site_->P().NXRequestFirmwareUpgradeStatus(&site_->info), 0);
  ASSERT_GE(site_->P().NXCancelFirmwareUpgrade(&site_->info), 0);
  EXPECT_TRUE(panel_->Panel().WaitForFrames("TNXPID0004_CancelFirmwareUpgradeMessage", 1, kWait));
  bool all = false;
  for (int round = 0; round < 300 && !all; ++round) {
    std::vector<uint16_t> blocks;
    // The status reads go at priority 3, apart from the heartbeat's RAM reads.
    for (const auto& f : panel_->FramesOf("TNXPID0004_MonitoringMessage"))
      if (f->Priority == 3) blocks.push_back(dynamic_cast<TNXPID0004_MonitoringMessage&>(*f).BlockNo);
    all = true;
    for (uint16_t b : {52, 53, 54, 55}) all = all && std::count(blocks.begin(), blocks.end(), b) > 0;
    if (!all) panel_->Panel().WaitForFrames("TNXPID0004_MonitoringMessage", blocks.size() + 1,
                                            std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(all);
}

// Without the site's link a start answers the queue's failure; the status and authorization
// reads refuse a modem link and other panels; the 37-byte class has none of it.
TEST_F(QuillorFirmware, RefusalsAnswerEFail) {
  site_ = std::make_unique<QuillorSite>(fake_, 41325, 1, 0x30, "ola qd");
  EXPECT_EQ(site_->P().NXRequestToStartFirmwareUpgrade(&site_->info, 0x6D, "http://fw/"), kFail);
  EXPECT_EQ(site_->P().NXCancelFirmwareUpgrade(&site_->info), kFail);
  site_->info.SelectedConnectionType = TConnectionType::ctModem;
  EXPECT_EQ(site_->P().NXRequestFirmwareUpgradeStatus(&site_->info), kFail);
  EXPECT_EQ(site_->P().NXRequestFirmwareInstallerAuthorization(&site_->info), kFail);
  site_ = std::make_unique<QuillorSite>(fake_, 41251, 2, 0x10, "ola889");
  site_->info.SelectedConnectionType = TConnectionType::ctSerial;
  EXPECT_EQ(site_->P().NXRequestFirmwareUpgradeStatus(&site_->info), kFail);
  EXPECT_EQ(site_->P().NXRequestFirmwareInstallerAuthorization(&site_->info), kFail);
  site_ = std::make_unique<QuillorSite>(fake_, 42014, 2, 0x30, "wqrt");
  EXPECT_EQ(site_->P().NXRequestToStartFirmwareUpgrade(&site_->info, 1, "http://fw/"), kFail);
  EXPECT_EQ(site_->P().NXCancelFirmwareUpgrade(&site_->info), kFail);
  EXPECT_EQ(site_->P().NXRequestFirmwareUpgradeStatus(&site_->info), kFail);
  EXPECT_EQ(site_->P().NXRequestFirmwareInstallerAuthorization(&site_->info), kFail);
}

}  // namespace

}  // namespace comm::quillor_test::memory_key
