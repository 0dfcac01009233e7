// The site routines through the process's communication manager, a site's real link and the
// simulated panel over TCP: a record read queued with a new job id and read back, an
// exchange over a request link, and the reload of a site's module list.
#include <gtest/gtest.h>

#include "comm/link/engine_messages.h"
#include "comm/site_routines/site_routines.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/module_status.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid000d_messages.h"
#include "tools/peers/panel_sim.h"

namespace comm::site_link_test {

using namespace engine_fixture;
namespace em = engine_messages;

// Keeps the network library and the simulated panel on the loopback address for the length of one
// test. The assertion in SetUp is fatal, so gtest skips the test body when the bind address is
// refused.
class SiteLink : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override { hn_set_bind_address(nullptr); }

  // EXPECT is used because gtest's ASSERT macros need a function that returns void. If listening
  // fails, the test is already marked as failed and the caller still gets a port value, 0 unless
  // ListenTcp has written one.
  static uint16_t Listen(peers::PanelSim& sim) {
    uint16_t port = 0;
    std::string error;
    EXPECT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
    return port;
  }
  // Where the site manager's thread messages stand now: a site of an earlier test may have
  // had the same address.
  static size_t Mark() { return SiteManager().thread().Received().size(); }
  // The first thread message of that kind for the site from `from` on (a hang guard of 60 s).
  static platform::ThreadMessage WaitThread(SiteUnderTest& s, uint32_t kind, size_t from) {
    // The result is an index into the whole received list, not an offset from `from`, so it can be
    // used directly on Received(). Messages of the same kind for other sites are passed over
    // because wParam must equal this site's id.
    const long at = SiteManager().thread().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == kind && m.wParam == s.Id();
    });
    // With no match the caller gets a value-initialised message, which is why the tests compare
    // its `message` field with the expected kind before they use lParam.
    if (at < 0) return {};
    return SiteManager().thread().Received()[static_cast<size_t>(at)];
  }
};

TEST_F(SiteLink, ARecordReadWithANewJobIdIsAnnouncedAndReadBack) {
  peers::PanelSim sim;
  // The read below asks for the same type 14, start number 1 and group 2, so its reply must end
  // with the bytes A1 B2.
  sim.SetRecord(14, 1, 2, {0xA1, 0xB2});
  SiteUnderTest s("TWQ1550Panel", 45397, "read");
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));

  netmsg::TNXPID0007_ReadMessage read;
  read.RecordType = 14;
  read.RecordNoStart = 1;
  read.AddGroup(2);
  SetMessageRetryParams(&read, &s.info, 0, 0, 0);
  uint32_t job = 0;
  // The mark is taken before the write. Taken afterwards, it could already lie past the
  // announcement, and the wait would then run until its guard expires.
  const size_t from = Mark();
  ASSERT_EQ(SiteWriteMessage(s.site.get(), &read, job, true, 0, true, nullptr, false, false), 0);
  EXPECT_NE(job, 0u);

  // The announcement carries no data, only the message number in lParam. That number is the key
  // with which SiteReadData fetches the stored answer.
  const platform::ThreadMessage stored = WaitThread(s, em::kLinkPID0007ReadStored, from);
  ASSERT_EQ(stored.message, em::kLinkPID0007ReadStored);
  EXPECT_EQ(static_cast<uint32_t>(stored.lParam), read.MsgNumber);

  std::unique_ptr<netmsg::TNXCustomMessage> answer;
  // Starting dataType at 99 shows that the 0 checked below was written by SiteReadData and is not
  // left over.
  uint32_t answerJob = 0, dataType = 99;
  bool endOfJob = false;
  ASSERT_EQ(SiteReadData(s.site.get(), static_cast<uint32_t>(stored.lParam), nullptr, answer, answerJob, endOfJob,
                         dataType, true),
            0);
  auto* reply = dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(answer.get());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->MsgNumber, read.MsgNumber);
  EXPECT_EQ(reply->RecordType, 14);
  EXPECT_GE(reply->ResultCode, 0);
  std::vector<uint8_t> data;
  reply->GetData(data);
  EXPECT_EQ(data, (std::vector<uint8_t>{0x02, 0x00, 0x02, 0xA1, 0xB2}));
  EXPECT_EQ(answerJob, job);
  EXPECT_EQ(dataType, 0u);

  // A message number the link does not hold.
  EXPECT_EQ(SiteReadData(s.site.get(), read.MsgNumber + 1000, nullptr, answer, answerJob, endOfJob, dataType, false),
            foundation::E_FAIL);
}

TEST_F(SiteLink, ARequestLinkExchangeIsPushedAndPoppedAsMessages) {
  peers::PanelSim sim;
  const uint16_t port = Listen(sim);
  SiteUnderTest s("TOtherPanel", 0, "request");
  uint32_t link = 0;
  ASSERT_EQ(GetCommunicationManager()->CreateComLinkEx(s.site.get(), link), 0);
  std::unique_ptr<netmsg::TNXCustomMessage> none;
  // Nothing has been pushed on the new link yet, so there is no result to pop.
  EXPECT_EQ(SitePopResult(s.site.get(), link, none), foundation::E_FAIL);

  size_t from = Mark();
  // The steps run strictly one at a time: push, wait for the notice, pop. Each popped result can
  // therefore be matched with the step just sent by its message number and class.
  for (auto& step : peers::TcpLoginSteps(port)) {
    ASSERT_EQ(SitePushRequest(s.site.get(), link, step.get(), true), 0);
    const long at = SiteManager().thread().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
      return m.message == em::kRequestResult && m.wParam == s.Id() && m.lParam == static_cast<intptr_t>(link);
    });
    ASSERT_GE(at, 0);
    // Every step produces a notice with the same kind, site and link. Without moving past the one
    // just matched, the next wait would find it again and pop before the new result is there.
    from = static_cast<size_t>(at) + 1;
    std::unique_ptr<netmsg::TNXCustomMessage> result;
    ASSERT_EQ(SitePopResult(s.site.get(), link, result), 0);
    EXPECT_EQ(result->MsgNumber, step->MsgNumber);
    EXPECT_EQ(result->ClassName(), step->ClassName());
    EXPECT_GE(result->ResultCode, 0) << result->ClassName();
  }
  EXPECT_TRUE(sim.LoggedIn());
  // The login results were all taken through SitePopResult, and none of them turns up among the
  // unrequested messages.
  EXPECT_EQ(SitePopUnrequested(s.site.get(), link, none), foundation::E_FAIL);
  EXPECT_EQ(GetCommunicationManager()->DestroyComLinkEx(s.site.get(), link), 0);
}

TEST_F(SiteLink, TheReloadedModuleListUpdatesTheAccountAndReportsAModuleWhoseVersionChanged) {
  const std::string changed = "0501A2B3C4D5E6F7", same = "0502000000000001", unknown = "7701000000000002";
  peers::PanelSimOptions options;
  // Set against the stored addresses 9, 5 and 1 below, the panel lists its modules at 3, 5 and 6.
  // The first must move from 9 to 3, while the third must stay at 1 although the panel says 6.
  options.modules = {{3, changed}, {5, same}, {6, unknown}};
  peers::PanelSim sim(options);
  SiteUnderTest s("TWQ1550Panel", 45397, "modules");
  for (const auto& [serial, bus, version] : {std::tuple{changed, 9, 3u}, std::tuple{same, 5, 0u},
                                             std::tuple{unknown, 1, 4u}}) {
    auto module = std::make_unique<panel::TModuleInfo>();
    module->SerialNo = serial;
    module->BusAddress = bus;
    module->Version = version;
    module->LabelName = "Label of " + serial;
    s.info.ModuleInfoList.Add(std::move(module));
  }
  RecordingSiteManager& siteManager = SiteManager();
  // Supplies the catalogue. Product 0x0105 is the entry that the module with serial
  // 0501A2B3C4D5E6F7 takes its name from: the serial's first two bytes, 05 and 01, read low byte
  // first.
  siteManager.OnGetModulesSupportedByPanel = [](IEngineSiteManager*, panel::TPanelInfos*, bool& result,
                                                panel::TModuleDefaultList& list, panel::TModuleDefaultList&) {
    for (const auto& [product, name] : {std::pair{0x0105, u"Keypad"}, std::pair{0x0102, u"Zone expander"}}) {
      auto infos = std::make_unique<panel::TModuleInfos>();
      infos->ProductID = static_cast<uint16_t>(product);
      infos->name = name;
      list.Add(std::move(infos));
    }
    result = true;
  };
  std::vector<std::string> reported;
  siteManager.OnModuleStatus = [&](IEngineSiteManager*, TPanelInfo* info, monitoring::TModuleStatus& status) {
    EXPECT_EQ(info, &s.info);
    reported.push_back(status.SerialNo);
  };

  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(s, Listen(sim)));
  netmsg::TNXPID000D_GetListMessage list;
  uint32_t job = 0;
  // The list request only brings the modules to the link. The account is updated by
  // LoadSiteModuleStatusList, which is called once the loaded notice for this site has arrived
  // after the mark.
  const size_t from = Mark();
  ASSERT_EQ(SiteWriteMessage(s.site.get(), &list, job, false, 2, true, nullptr, false, false), 0);
  ASSERT_EQ(WaitThread(s, em::kLinkModulesLoaded, from).message, em::kLinkModulesLoaded);

  EXPECT_GE(LoadSiteModuleStatusList(s.site.get()), 0);
  // The site manager is shared by the tests and outlives this one, while OnModuleStatus holds
  // references to `reported` and `s`, so both handlers are removed before these locals go away.
  siteManager.OnGetModulesSupportedByPanel = nullptr;
  siteManager.OnModuleStatus = nullptr;

  EXPECT_EQ(reported, std::vector<std::string>{changed});
  // All three modules get an entry in the status list, though only one was reported through
  // OnModuleStatus.
  ASSERT_EQ(s.info.ModuleStatusList.Count(), 3);
  const panel::TModuleInfo* module = s.info.ModuleInfoList.GetModuleInfo(changed);
  EXPECT_EQ(module->BusAddress, 3);
  EXPECT_EQ(module->Version, 3u);  // the status read no version: the stored one stays
  const monitoring::TModuleStatus* status = s.info.ModuleStatusList.GetModule(changed);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->ModuleName, "Keypad");
  EXPECT_EQ(status->ProductID, 0x0105u);
  EXPECT_EQ(status->ModuleLabel, "Label of " + changed);
  // A module the catalogue does not know is left as it was.
  EXPECT_EQ(s.info.ModuleInfoList.GetModuleInfo(unknown)->BusAddress, 1);
}

// Without a link both a real and a null message are refused, and the caller's job id keeps its 5
// instead of being replaced by a new one. Loading the module statuses reports failure with a
// negative result.
TEST_F(SiteLink, ASiteWithoutALinkFails) {
  SiteUnderTest s("TOtherPanel", 0, "none");
  netmsg::TNXPID0007_ReadMessage read;
  uint32_t job = 5;
  EXPECT_EQ(SiteWriteMessage(s.site.get(), &read, job, true, 0, true, nullptr, false, false), foundation::E_FAIL);
  EXPECT_EQ(job, 5u);
  EXPECT_EQ(SiteWriteMessage(s.site.get(), nullptr, job, true, 0, true, nullptr, false, false), foundation::E_FAIL);
  EXPECT_LT(LoadSiteModuleStatusList(s.site.get()), 0);
}

}  // namespace comm::site_link_test
