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
// (PID0009); a raw read at bus address 0 without a module there reads the panel's own
// memory (0xFF bytes). Faults: FailModuleBlock answers the physical write (or read) of one block with
// an error; PanelSim's Script with `answered` gives silence in the middle of a module.
//
// Outputs and macros (PID0025): a request for new unique macro ids is answered with that
// many ids, 16-bit and low byte first, counting up from NextMacroID (the ids handed out are
// kept, in order); output and macro controls are answered 0 and recorded like every frame.
//
// Events: each bank (0 to 7; the WQ1550 keeps its events in bank 1) holds the ids of
// SetEventBuffer, every event of group 1 and item (id mod 384) + 1. The first syncs answer
// the part of a bank from the lower id asked (TNXPID0003_FirstSyncMessage, whose lower id is
// the last one known: from the id after it, for its BankParams, TNXPID0003_FirstSyncExMessage for each bank info, TNXPID0020_Message_FirstSyncZero
// for each bank item): that lower id, the bank's highest id and the count; a bank with
// nothing new answers count 0 (PID0003: lower and upper the id asked; PID0020: upper one
// below it). A buffered-event request is answered in chunks written before its answer,
// ChunkSize events each: V1 (TNXPID0003_BufferEvent_V1_Message, the last Count events of the
// banks named, LowerID to UpperID) and V2 (TNXPID0003_BufferEvent_V2_Message, LowerID to
// UpperID of its bank) in the Solvanta decoder's record layouts, with ChunkParentMsgNumber
// the request's number; the WQ1550's (TNXPID0020_Message_RequestBuffered) as
// TNXPID0020_Message_BufferedEvents blocks whose items hold the 8-byte entries of the test
// decoder (event id, group, item). Faults: LoseChunk leaves a chunk out (counted over the
// simulator's life from 0); LimitChunks writes no more than that many chunks from now on;
// a failed first sync or a closed link come from Script.
//
// The call-back server's face: ListenCallBackServer takes the request link's connection;
// a TNXPID0000_IPCallBackRequestMessage is answered 0 and recorded, and the panel then
// connects (ConnectTcp) to the address and port it names. RefuseCallBackServer closes the
// listener first, so the request link's connection is refused.
//
// Commands (PID0008, every kind) and the diagnostic registrations (PID000C) are answered 0
// and recorded with their fields (FramesOf); the clock writes (record types 14 and 36) are
// stored like any record write; RAM-status and module-status reads (record types 0 to 24,
// 30 to 37) answer the groups SetRecord gave them.
//
// Receiver registration: TNXPID0008_ForceReceiverRegisterMessage is answered 0 and recorded
// (ForcedReceivers); the record type 20 groups written are stored like any record write.
//
// Faults come from PanelSim: Script gives a result code (0x0200070E among them), silence or
// a closed link per message class; SetRecord of all-zero counters makes an empty panel;
// ChangeRecord changes a record behind the program's back.
#pragma once

#include <cstdint>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

  // ---- Events.
  void SetEventBuffer(uint8_t Bank, uint32_t LowerID, uint32_t UpperID);
  void SetChunkSize(size_t Events);
  void LoseChunk(size_t Index);
  void LimitChunks(size_t Count);
  // The ids written in chunks so far, in order.
  std::vector<uint32_t> EventIDsSent() const;
  size_t ChunksSent() const;

  // ---- The call-back server's face (a second listener of its own).
  bool ListenCallBackServer(uint16_t* Port, std::string* Error = nullptr);
  void RefuseCallBackServer();
  // The call-back requests received, in order.
  std::vector<std::pair<std::string, int32_t>> CallBackRequests() const;
  PanelSim& CallBackServer() { return *callBack_; }

  // ---- Receiver registration.
  std::vector<uint8_t> ForcedReceivers() const;

 private:
  struct Module {
    uint16_t busAddress = 0;
    std::vector<uint8_t> image;
    bool programmed = true;
    uint8_t counter = 0;
    std::vector<uint32_t> failedBlocks;
  };
  void Amend(netmsg::TNXCustomMessage& answer);
  // Under lock_: the first-sync answers and the chunks of a buffered-event request.
  void AmendEvents(netmsg::TNXCustomMessage& answer);
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> EventFrames(const netmsg::TNXCustomMessage& answer);
  // Under lock_: the ids of Bank from Lower to Upper the buffer holds.
  std::vector<uint32_t> IdsOf(uint8_t Bank, uint32_t Lower, uint32_t Upper) const;
  // Under lock_: whether the next chunk is written (the faults), counting it.
  bool TakeChunk();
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
  std::map<uint8_t, std::pair<uint32_t, uint32_t>> eventBuffers_;  // under lock_
  size_t chunkSize_ = 4;
  size_t chunkIndex_ = 0;
  std::vector<size_t> lostChunks_;
  size_t chunkLimit_ = SIZE_MAX;
  size_t chunksSent_ = 0;
  uint32_t nextChunkNumber_ = 0x7E000001;
  std::vector<uint32_t> idsSent_;
  std::vector<std::pair<std::string, int32_t>> callBackRequests_;
  std::vector<uint8_t> forcedReceivers_;
  std::vector<std::thread> connectors_;  // the panel's calls back, joined at the end
  std::atomic<bool> stopping_{false};
  std::unique_ptr<PanelSim> callBack_;  // the call-back server's face
  std::unique_ptr<PanelSim> sim_;
};

}  // namespace peers
