#include "comm/protocols/quillor/tests/quillor_support.h"

#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

namespace comm::quillor_test {

void RegisterQuillorPanelClasses() {
  panel::RegisterPanelModelClasses();
  panel::RegisterModuleHolders();
  panel::RegisterVentrimaPanelClasses();
  panel::RegisterWQRTPanels();
}

void QuillorTest::RegisterPanels() { RegisterQuillorPanelClasses(); }

QuillorSite::QuillorSite(FakeSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision,
                         const std::string& Name)
    : ProtocolSite(Fake, Product, Version, Revision, Name, CreateQuillorSiteManager) {
  if (site->BaseSiteManager()) SiteManager().AddSite(site.get());
}

QuillorSite::~QuillorSite() { SiteManager().RemoveSite(site.get()); }

ConnectionDriver::ConnectionDriver(QuillorSite& Site, TSMConnectionSequence Sequence, std::string Password1,
                                   std::string Password2, bool Installer)
    : ProtocolConnectionDriver(Site, Sequence, std::move(Password1), std::move(Password2), Installer, 7), s_(Site) {}

bool ConnectionDriver::RunSteps() {
  namespace sc = em::step;
  TCommunicationManager* manager = GetCommunicationManager();
  for (;;) {
    int32_t step = 0;
    if (!NextStep(step)) return false;
    switch (step) {
      case sc::kIdentifyDone: {
        Identify();
        if (identifyResult != 0 || identifyStatus == 0) return false;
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
        failedStep = step;
        return false;
      default:
        break;
    }
  }
}

}  // namespace comm::quillor_test
