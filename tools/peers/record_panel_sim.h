// A simulated record-based panel (the Solvanta panels, the WQ1550 wireless panel) on top of
// PanelSim: the same frames, transports, record store, block counters, scripts and
// recorded frames, with what these panels add. Its identification carries the firmware,
// boot and hardware numbers, the compatibility ids and the extra data (language, voice
// language, radio band of the wireless panel); record reads answer in ResultSuccess as well
// as in Data; record writes are answered with the written data; the registered-module read answers one record (record type 21) per module
// registered with RegisterModule, holding its group 5; the keep-alive (a raw command frame) is answered
// and kept. Both logins (the first and the second version) are the panel's.
//
// The bus modules' face (AddModule, LoadModuleImage): each module an image with its serial
// number (as the status list names it), bus address and programmed state. Module
// programming by serial number: physical reads and writes of the image, read-all (a
// read-all without reads of its own answers the whole image in 16-byte reads), delete and
// delete with block counters (the image back to 0xFF, not programmed), begin, end and end
// with block counters (the new counters in BlockCounterLevel1, the modules' counter, and
// BlockCounterLevel2, the module's), sync, and the list (bus address and the serial number
// padded on the left with "0" to 16 characters); raw reads and writes by bus address
// (PID0009). Faults: FailModuleBlock answers the physical write (or read) of one block with
// an error; PanelSim's Script with `answered` gives silence in the middle of a module.
//
// Outputs and macros (PID0025): a request for new unique macro ids is answered with that
// many ids, 16-bit and low byte first, counting up from NextMacroID (the ids handed out are
// kept, in order); output and macro controls are answered 0 and recorded like every frame.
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

// A module's block the panel could not write or read.
inline constexpr int32_t kModuleBlockFailed = static_cast<int32_t>(0x820D0010);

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
  // A module on the bus with its image (empty: 0xFF bytes up to its size).
  void AddModule(const std::string& SerialNo, uint16_t BusAddress, std::vector<uint8_t> Image, bool Programmed = true);
  // The module's image from a fixture file: hexadecimal bytes, blanks and line ends between
  // them, lines starting with # skipped; false with the reason in *error.
  bool LoadModuleImage(const std::string& SerialNo, const std::string& Path, std::string* error = nullptr);
  std::vector<uint8_t> ModuleImage(const std::string& SerialNo) const;
  bool ModuleProgrammed(const std::string& SerialNo) const;
  // Physical writes and reads of the block at Address are answered with kModuleBlockFailed.
  void FailModuleBlock(const std::string& SerialNo, uint32_t Address);
  // The counters the panel keeps for its modules: the modules' one, each module's own.
  uint8_t ModulesCounter() const;
  uint8_t ModuleCounter(const std::string& SerialNo) const;
  // The data of each keep-alive received, in order.
  std::vector<std::vector<uint8_t>> KeepAlives() const;
  // The first id the next request for new macro ids gets (then counting up).
  void SetNextMacroID(uint16_t ID);
  // Every macro id handed out, in order.
  std::vector<uint16_t> MacroIDsCreated() const;
  // The recorded frames of that class, in order.
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> FramesOf(const std::string& className) const;

 private:
  struct Module {
    uint16_t busAddress = 0;
    std::vector<uint8_t> image;
    bool programmed = true;
    uint8_t counter = 0;
    std::vector<uint32_t> failedBlocks;
  };
  void Amend(netmsg::TNXCustomMessage& answer);
  // Under lock_: the module of a serial number (16 characters or its last 8), or null.
  Module* ModuleBySerial(const std::string& serial);
  Module* ModuleByAddress(uint16_t busAddress);
  bool AmendModule(netmsg::TNXCustomMessage& answer);

  RecordPanelSimOptions options_;
  mutable std::mutex lock_;  // keepAlives_, registered_, the macro ids
  std::vector<std::vector<uint8_t>> keepAlives_;
  std::map<uint16_t, std::vector<uint8_t>> registered_;
  std::map<std::string, Module> modules_;
  uint8_t modulesCounter_ = 0;
  uint16_t nextMacroID_ = 0x0101;     // under lock_
  std::vector<uint16_t> macroIDs_;    // under lock_
  std::unique_ptr<PanelSim> sim_;
};

}  // namespace peers
