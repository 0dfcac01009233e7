// Block-counter replies come from panels: any bytes, taken as the reply to a counter read of
// the Solvanta panels (record type 23) or the WQ1550 panel (record type 28), as the reply of
// the connection, of a heartbeat or of a changed-group read, or as a registered-module
// record, must be taken item by item while whole without crashing or reading past the body.
// The first byte picks the family, the tag and the kind of reply; the rest is the body.
#include <cstdint>
#include <memory>

#include "comm/protocols/solvanta/solvanta_protocols.h"
#include "comm/protocols/wq1550/wq1550_protocol.h"
#include "comm/site_routines/testing/fuzz_site.h"
#include "comm/sites/sites.h"
#include "netmsg/message_units.h"
#include "netmsg/pid0007_messages.h"
#include "panel/families/solvanta/solvanta_classes.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_model_classes.h"

namespace {

using FuzzSite = comm::fuzz_site::TFuzzSite<comm::TRecordBasedCOMProtocol>;

// Only the counters: the panel's fill is not what is under test here.
void CountersOnly(FuzzSite& S) {
  S.site.BaseSiteManager()->CreateAllBlockCounters(&S.info, &S.site.Panel()->DSMan()->RTGList());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSite* sites[2] = {nullptr, nullptr};
  if (!sites[0]) {
    netmsg::RegisterNetmsgUnits();
    panel::RegisterPanelModelClasses();
    panel::RegisterSolvantaPanels();
    panel::RegisterWQ1550Panel();
    sites[0] = new FuzzSite(173, 1, 0, comm::CreateRecordBasedSiteManager, CountersOnly);
    sites[1] = new FuzzSite(45397, 1, 0, comm::CreateRecordBasedSiteManager, CountersOnly);
  }
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  FuzzSite& s = *sites[mode & 1];
  const bool wireless = (mode & 1) != 0;
  s.info.QueryingBlockCounter = (mode & 8) != 0;
  netmsg::TNXPID0007_ReadMessage reply;
  reply.RecordType = wireless ? 28 : 23;
  reply.RecordNoStart = wireless ? 1 : 0;
  reply.Tag = (mode & 2) ? 1 : 3;
  reply.ResultSuccess.Write(data + 1, static_cast<int64_t>(size - 1));
  reply.ResultSuccess.SetPosition(0);
  if (mode & 4) {
    s.P().NXProcess_RecordReadMessage(1, &reply);
  } else {
    s.P().NXProcess_BlockCounter(1, &reply, 3);
  }
  if (mode & 16) {
    netmsg::TNXPID0007_RegisteredModuleInfoMessage modules;
    auto record = std::make_unique<netmsg::TNXPID0007_ReadMessage>();
    record->RecordType = 21;
    record->RecordNoStart = 1;
    record->ResultSuccess.Write(data + 1, static_cast<int64_t>(size - 1));
    modules.Records.Add(std::move(record));
    s.P().NXUpdateRegisteredModulesBlockCounters(&modules);
  }
  return 0;
}
