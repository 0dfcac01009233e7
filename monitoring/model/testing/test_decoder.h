// THNPMonitoringTest: the status decoder of the simulated panel (tools/peers/panel_sim),
// made by its class name through CreateMonitoring like any family's decoder. It decodes:
//  - data type 0, an event report (a TNXPID0003_Message descendant): Data holds 8-byte
//    entries, each the event id (32-bit), the group id (16-bit) and the item number
//    (16-bit), little-endian; each becomes a live event, then OnNewLiveEvents is raised
//    with the count (a TNXPID0020_Message_BufferedEvents block: each item's ItemData is one
//    such entry and becomes a buffered event of the item's bank, then OnNewBufferedEvents);
//    an entry of group id 0xFFFF is instead the panel's notice that it took
//    the programming token back (OnNotifyTokenReleasedEvent, released);
//  - data type 2, the module list (TNXPID000D_GetListMessage): Data holds 18-byte entries,
//    each the bus address (16-bit, little-endian) and the 16-character serial number; the
//    module list is replaced (each module msOK), then OnModuleListUploadFinished is raised.
//  - data types 288 and 316, the simulated Quillor panel's module list
//    (tools/peers/quillor_panel_sim.h): a batch whose registered-module blocks give a module
//    for every bus address with a serial number (four bytes from 31162, or from 3937 on a
//    37-byte panel; all-zero: none), missing when the state of its type-8 record has bit 1
//    (288), or whose module records of types 2 and 13 (14 bytes, 13 on a 37-byte panel) give
//    the modules with their states and versions (316); the module list is replaced, then
//    OnModuleListUploadFinished is raised.
// A cut trailing entry is ignored. Anything else: 1 (not handled).
#pragma once

#include "monitoring/model/monitoring.h"

namespace monitoring {

class THNPMonitoringTest : public TMonitoring {
  NX_CLASS(THNPMonitoringTest, TMonitoring)
 public:
  static constexpr size_t kEventEntrySize = 8;
  static constexpr size_t kModuleEntrySize = 18;
  static constexpr uint16_t kTokenReleasedGroup = 0xFFFF;

  static constexpr uint32_t kQuillorVariableModuleArea = 31162;
  static constexpr uint32_t kQuillor37ModuleArea = 3937;

  HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) override;

 private:
  HRESULT ParseQuillorModules(const netmsg::TPersistent* NXMsg, uint32_t DataType);
};

// Registers the model's classes and this one (once).
void RegisterTestDecoder();

}  // namespace monitoring
