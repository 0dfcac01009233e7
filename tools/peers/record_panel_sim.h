// A simulated record-based panel (the Solvanta panels, the WQ1550 wireless panel) on top of
// PanelSim: the same frames, transports, record store, block counters, scripts and
// recorded frames, with what these panels add. Its identification carries the firmware,
// boot and hardware numbers, the compatibility ids and the extra data (language, voice
// language, radio band of the wireless panel); record reads answer in ResultSuccess as well
// as in Data; the registered-module read answers one record (record type 21) per module
// registered with RegisterModule, holding its group 5; the keep-alive (a raw command frame) is answered
// and kept. Both logins (the first and the second version) are the panel's.
//
// Faults come from PanelSim: Script gives a result code (0x0200070E among them), silence or
// a closed link per message class; SetRecord of all-zero counters makes an empty panel;
// ChangeRecord changes a record behind the program's back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/peers/panel_sim.h"

namespace peers {

struct RecordPanelSimOptions {
  PanelSimOptions panel;  // family, product, serial, protocol ids, login, counters
  uint8_t firmVersion = 1, firmRevision = 2, firmBuild = 3;
  uint8_t bootVersion = 1, bootRevision = 0, bootBuild = 0;
  uint8_t hardwareVersion = 1, hardwareRevision = 0, hardwareBuild = 0;
  uint16_t compatibilityId = 3;
  uint16_t radicalCompatibilityId = 1;
  uint8_t extraDataType = 0;
  std::vector<uint8_t> extraData;
};

// The panels the tests meet: a Solvanta panel (product 173) and a WQ1550 panel (45397,
// family 0xB1, product 0x55) with its counters in record type 28.
RecordPanelSimOptions SolvantaPanelOptions();
RecordPanelSimOptions WQ1550PanelOptions();

class RecordPanelSim {
 public:
  explicit RecordPanelSim(RecordPanelSimOptions options);
  ~RecordPanelSim();
  RecordPanelSim(const RecordPanelSim&) = delete;
  RecordPanelSim& operator=(const RecordPanelSim&) = delete;

  // The panel underneath: transports, record store, scripts, recorded frames.
  PanelSim& Panel() { return *sim_; }

  // A module registered on the panel: record RecordNo of record type 21 and its group 5
  // (bus address, then the module's counter).
  void RegisterModule(uint16_t RecordNo, std::vector<uint8_t> Group5);
  // The data of each keep-alive received, in order.
  std::vector<std::vector<uint8_t>> KeepAlives() const;
  // The recorded frames of that class, in order.
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> FramesOf(const std::string& className) const;

 private:
  void Amend(netmsg::TNXCustomMessage& answer);

  RecordPanelSimOptions options_;
  mutable std::mutex lock_;  // keepAlives_, registered_
  std::vector<std::vector<uint8_t>> keepAlives_;
  std::map<uint16_t, std::vector<uint8_t>> registered_;
  std::unique_ptr<PanelSim> sim_;
};

}  // namespace peers
