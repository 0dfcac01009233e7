/*
 * Test support that registers the panel and decoder classes by hand, ties a simulated site to the
 * site manager for its lifetime, and drives a connection by answering its step events.
 * Registration fills shared registries. A login runs from identification through initiation to the
 * panel login, and each handled step starts the next one, so the driver only reacts to steps in
 * the order they arrive.
 */
#include "comm/protocols/quillor/tests/quillor_support.h"

#include "comm/site_routines/site_routines.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

namespace comm::quillor_test::module_decoders {

// The OLA and WQ/RT/Y status decoders as the module lists need them: the test decoder.
class THNPMonitoringOLA : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringOLA, monitoring::THNPMonitoringTest)
};
class THNPMonitoringYClass : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringYClass, monitoring::THNPMonitoringTest)
};
NX_DEFINE_CLASS(THNPMonitoringOLA)
NX_DEFINE_CLASS(THNPMonitoringYClass)

}  // namespace comm::quillor_test::module_decoders

namespace comm::quillor_test {

void RegisterQuillorPanelClasses() {
  panel::RegisterPanelModelClasses();
  panel::RegisterModuleHolders();
  panel::RegisterVentrimaPanelClasses();
  panel::RegisterWQRTPanels();
}

// Order and duplicates are kept, and an empty list gives an empty result.
std::vector<peers::PanelSimModule> SimModules(const std::vector<std::pair<uint16_t, std::string>>& List) {
  std::vector<peers::PanelSimModule> out;
  for (const auto& [address, serial] : List) out.push_back({address, serial});
  return out;
}

// Each name is looked up first, so repeated calls add nothing and a decoder already registered
// under that name stays in place.
void RegisterModuleListDecoders() {
  if (!netmsg::FindClass("THNPMonitoringOLA"))
    netmsg::RegisterClass(module_decoders::THNPMonitoringOLA::StaticClassInfo());
  if (!netmsg::FindClass("THNPMonitoringYClass"))
    netmsg::RegisterClass(module_decoders::THNPMonitoringYClass::StaticClassInfo());
}

// The job carries a single monitoring message at priority 1. A failed assertion returns from this
// helper only, so a caller that must stop has to check for fatal failures itself.
void QueueMarkerJob(QuillorSite& S) {
  netmsg::TNXBatchMessage marker;
  marker.Priority = 1;
  auto ram = std::make_unique<netmsg::TNXPID0004_MonitoringMessage>();
  ram->Priority = 1;
  marker.InMsgList.Add(std::move(ram));
  uint32_t job = 0;
  S.info.AutoMaticJobeCloseConnection = false;
  ASSERT_GE(SiteWriteMessage(S.site.get(), &marker, job, true, quillor_data_type::kAutomaticEnd, true, nullptr, false,
                             false),
            0);
}

void QuillorTest::RegisterPanels() { RegisterQuillorPanelClasses(); }

QuillorSite::QuillorSite(FakeSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision,
                         const std::string& Name)
    : ProtocolSite(Fake, Product, Version, Revision, Name, CreateQuillorSiteManager) {
  if (site->BaseSiteManager()) SiteManager().AddSite(site.get());
}

// This body runs before the base class is destroyed, so the site pointer is still valid when the
// manager drops it.
QuillorSite::~QuillorSite() { SiteManager().RemoveSite(site.get()); }

ConnectionDriver::ConnectionDriver(QuillorSite& Site, TSMConnectionSequence Sequence, std::string Password1,
                                   std::string Password2, bool Installer)
    : ProtocolConnectionDriver(Site, Sequence, std::move(Password1), std::move(Password2), Installer, 7), s_(Site) {}

// True means the panel login completed and the block counter load was requested. On false,
// failedStep is set only if a failure step arrived; running out of steps or a failed
// identification leaves it untouched.
bool ConnectionDriver::RunSteps() {
  namespace sc = em::step;
  TCommunicationManager* manager = GetCommunicationManager();
  for (;;) {
    int32_t step = 0;
    if (!NextStep(step)) return false;
    switch (step) {
      case sc::kIdentifyDone: {
        Identify();
        // A zero status ends the run even when the result is 0.
        if (identifyResult != 0 || identifyStatus == 0) return false;
        break;
      }
      case sc::kInitiateDone:
        // A fatal assertion cannot be used in a function returning bool, so a mismatch is recorded
        // and the loop goes on.
        EXPECT_EQ(manager->ContinueConnectionLogin(s_.site.get()), 0);
        break;
      case sc::kPanelLoginDone: {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        s_.P().NXHandleLoginSuccessfull(job_, reply.get());
        // Set after the protocol has taken the login reply and before the load is requested.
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
      // Other steps need no answer, so the loop waits for the next one.
      default:
        break;
    }
  }
}

}  // namespace comm::quillor_test
