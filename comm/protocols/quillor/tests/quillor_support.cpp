#include "comm/protocols/quillor/tests/quillor_support.h"

#include "halvion_network/hn_manager.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

namespace comm::quillor_test {

void QuillorTest::SetUp() {
  ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK);
  panel::RegisterPanelModelClasses();
  panel::RegisterModuleHolders();
  panel::RegisterVentrimaPanelClasses();
  panel::RegisterWQRTPanels();
  RegisterSiteManager(&fake_);
}

void QuillorTest::TearDown() {
  RegisterSiteManager(&SiteManager());
  hn_set_bind_address(nullptr);
}

QuillorSite::QuillorSite(FakeSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision,
                         const std::string& Name)
    : fake(Fake) {
  info.Name = Name;
  info.ProductID = static_cast<uint32_t>(Product);
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanel(Product, nullptr, nullptr, Version, Revision);
  EXPECT_TRUE(made) << Product;
  if (made) info.LinkedObject = made.release();  // the site frees it
  site = std::make_unique<TSite>();
  site->SetAccount(&account);
  fake.site = site.get();
  std::unique_ptr<TBaseSiteManager> manager = CreateQuillorSiteManager(site.get(), site->Panel());
  EXPECT_TRUE(manager) << Product;
  site->SetBaseSiteManager(std::move(manager));
  if (!site->BaseSiteManager()) return;
  site->BaseSiteManager()->AfterCreation(&account);
  site->BaseSiteManager()->COMProtocol()->SetPanel(site->Panel());
  SiteManager().AddSite(site.get());
}

QuillorSite::~QuillorSite() {
  SiteManager().RemoveSite(site.get());
  if (site && site->ComLinkCreated()) GetCommunicationManager()->DestroyComLink(site.get());
  if (fake.site == site.get()) fake.site = nullptr;
}

ConnectionDriver::ConnectionDriver(QuillorSite& Site, TSMConnectionSequence Sequence, std::string Password1,
                                   std::string Password2, bool Installer)
    : s_(Site),
      sequence_(Sequence),
      password1_(std::move(Password1)),
      password2_(std::move(Password2)),
      installer_(Installer) {}

void ConnectionDriver::Start() {
  windowCursor_ = SiteManager().WindowMark();
  threadCursor_ = SiteManager().thread().Received().size();
  TCommunicationManager* manager = GetCommunicationManager();
  ASSERT_EQ(manager->CreateComLink(s_.site.get()), 0);
  s_.site->SetComLinkCreated(true);
  s_.info.ConnectJobID = job_;
  s_.info.DisconnectJobID = 0;
  foundation::TMemoryStream ms;
  ASSERT_EQ(s_.P().NXConnectionParamsValidated(&s_.info, job_, &ms, password1_, password2_, installer_, sequence_), 0);
  ms.SetPosition(0);
  ASSERT_EQ(manager->Connect(s_.site.get(), ms, job_), 0);
}

std::unique_ptr<netmsg::TNXCustomMessage> ConnectionDriver::LastReply() {
  netmsg::TNXMemoryStream ms;
  int32_t in = 0, out = 0;
  if (GetCommunicationManager()->GetConnectionMessagesResult(s_.site.get(), ms, in, out) < 0) return nullptr;
  progress::THNPConnection seq;
  seq.LoadFromStream(ms);
  netmsg::TNXCustomMessage* last = seq.Batch.OutMsgList.Last();
  return last ? last->Clone() : nullptr;
}

bool ConnectionDriver::RunSteps() {
  namespace sc = em::step;
  TCommunicationManager* manager = GetCommunicationManager();
  for (;;) {
    platform::ThreadMessage m;
    const uintptr_t id = s_.Id();
    if (!SiteManager().NextWindow(
            windowCursor_, [&](const platform::ThreadMessage& x) { return x.message == em::kLinkStep && x.wParam == id; },
            m)) {
      return false;
    }
    switch (static_cast<int32_t>(m.lParam)) {
      case sc::kIdentifyDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        int32_t status = 2;
        identifyResult = s_.P().NXHandleSuccessfullPanelIdentification(reply.get(), job_, status);
        identifyStatus = status;
        if (identifyResult != 0 || status == 0) return false;
        break;
      }
      case sc::kInitiateDone:
        EXPECT_EQ(manager->ContinueConnectionLogin(s_.site.get()), 0);
        break;
      case sc::kPanelLoginDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        s_.P().NXHandleLoginSuccessfull(job_, reply.get());
        s_.info.QueryingBlockCounter = true;
        EXPECT_EQ(manager->ContinueConnectionLoadBlockCounter(s_.site.get()), 0);
        return true;
      }
      case sc::kIdentifyFailed:
      case sc::kInitiateFailed:
      case sc::kPanelLoginFailed:
      case sc::kConnectionParamsFailed:
      case sc::kIPModuleFailed:
      case sc::kPushFailed:
      case sc::kConnectionLost:
      case sc::kSocketFailed:
      case sc::kSerialFailed:
        failedStep = static_cast<int32_t>(m.lParam);
        return false;
      default:
        break;
    }
  }
}

bool ConnectionDriver::RunJobs(const std::function<bool()>& Done) {
  while (!Done()) {
    if (!RunJobCount(1)) return false;
  }
  return true;
}

bool ConnectionDriver::RunJobCount(int Count) {
  const uintptr_t id = s_.Id();
  for (int i = 0; i < Count; ++i) {
    const long at = SiteManager().thread().WaitForMatch(threadCursor_, [&](const platform::ThreadMessage& x) {
      return x.message == em::kLinkJobResult && x.wParam == id;
    });
    if (at < 0) return false;
    const platform::ThreadMessage m = SiteManager().thread().Received()[static_cast<size_t>(at)];
    threadCursor_ = static_cast<size_t>(at) + 1;
    TMessage message;
    message.Msg = m.message;
    message.WParam = m.wParam;
    message.LParam = m.lParam;
    EXPECT_TRUE(s_.P().NXHandleBatchMessageReceived(message));
  }
  return true;
}

}  // namespace comm::quillor_test
