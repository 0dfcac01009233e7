// A simulated Quillor panel (a Ventrima OLA access panel, variable-length frames, or a
// WQ/RT/Y panel, 37-byte frames) on top of PanelSim: the same frames, transports, scripts
// and recorded frames, with the PID0004 session these panels speak instead of PanelSim's
// record store:
//  - TNXPID0004_PanelIdentifyMessage: the descriptor of the options (any descriptor, a
//    zero one included); TNXPID0004_InitiateConnectionMessage: 0, Data the 37-byte
//    identification frame (firmware at bytes 5-7, the serial's first four bytes at 17-20);
//  - TNXPID0004_ConfigureConnectionParams: the login the next login message checks;
//    TNXPID0004_InstallerLoginMessage: a session when the panel id and PC password match the
//    options', else kQuillorInvalidLogin; TNXPID0004_EndUserLoginMessage: a session when the
//    user code matches, answering the options' user number and rights;
//    TNXPID0004_TerminateConnectionMessage ends the session;
//  - within a session (each outside one: kQuillorNoSession): programming reads
//    (TNXPID0004_ReadCPProgrammingMessage and its kinds, TNXPID0004_GetAllBlockCounters
//    among them: BlockSize bytes of the image from chunk * 65536 + BlockStart, past the image
//    0xFF), programming writes (bytes into the image, the counters bumped), RAM blocks
//    (TNXPID0004_MonitoringMessage: 32 bytes, the block number first);
//  - the keep-alives: TNXQP903_PanelKeepAliveMessage (through the IP module) and
//    TNXChannel_RawCommandMessage, answered 0 and kept; a frame whose last byte is not the
//    sum of the others (modulo 256) is counted as bad.
// The image: 131072 bytes with the 208 one-byte block counters at 0x9F00 (counter g covers
// 256 bytes from (g - 1) * 256 for g up to 160, from g * 256 + 45200 above), or 8192 bytes
// with the counter in the last byte. Each write bumps the counters it touches.
//
// Faults beyond PanelSim's scripts: a read answered with fewer bytes than asked
// (SetShortReads), counters changed behind the program (ChangeImage, SetCounter), any
// descriptor. Panel ids, passwords and user codes are never logged.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/peers/panel_sim.h"

namespace peers {

inline constexpr int32_t kQuillorInvalidLogin = static_cast<int32_t>(0x82040001);
inline constexpr int32_t kQuillorNoSession = static_cast<int32_t>(0x82040002);

struct QuillorPanelSimOptions {
  PanelSimOptions panel;  // transports and the IP module in front
  bool variable = true;   // an OLA panel; false: a WQ/RT/Y panel
  uint8_t familyId = 0xA1, productId = 0x23;
  std::string serialNo = "0A1B2C3D";
  uint8_t firmVersion = 2, firmRevision = 0x10, firmBuild = 0;
  uint8_t bootVersion = 1, bootRevision = 0, bootBuild = 0;
  uint8_t hardwareVersion = 1, hardwareRevision = 0, hardwareBuild = 0;
  std::string panelId = "1234";     // the installer's panel id
  std::string pcPassword = "5678";  // the installer's PC password
  std::string userCode = "1111";    // the end user's code
  uint16_t userNumber = 1;
  uint8_t userOptions = 0x03;
  // ---- The LP896 communicator (quillor_panel_sim_communicator.cpp): an 8192-byte image
  // with its change counter at 33, status block 1 with the event ring's position, the ring
  // of eventBufferSize events of 16 bytes, and the communicator's commands.
  bool communicator = false;
  uint16_t eventBufferSize = 348;
  uint16_t eventsPerRequest = 4;
  // ---- A memory key on the QMC8 stack instead of a panel (quillor_panel_sim_memkey.cpp).
  bool memoryKey = false;
  uint8_t keyProductId = 128;
  uint16_t keyBufferLength = 320;
  size_t keyIdentificationLength = 37;  // bytes of the identification answer
};

// An OLA889 at firmware 2.10 (family 0xA1, product 0x23: 41251) and a WQ/RT panel (RT1630,
// 42014 at 2.30).
QuillorPanelSimOptions OlaPanelOptions();
QuillorPanelSimOptions WQRTPanelOptions();
// The LP896 communicator (family 0xA3, product 0x75: 41845) at 1.10, its image the fixture
// image of LP896FixtureImage.
QuillorPanelSimOptions LP896CommunicatorOptions();
// The communicator's fixture image: a pattern over the programming, the counter 1 at 33,
// panel ID 12 34 at 53 and PC password 56 78 at 55.
std::vector<uint8_t> LP896FixtureImage();
// Byte `at / 2` of a serial number in hex digits ("00E10001"), 0 past its end.
uint8_t SerialNoByte(const std::string& serialNo, size_t at);

class QuillorPanelSim {
 public:
  explicit QuillorPanelSim(QuillorPanelSimOptions options);
  ~QuillorPanelSim();
  QuillorPanelSim(const QuillorPanelSim&) = delete;
  QuillorPanelSim& operator=(const QuillorPanelSim&) = delete;

  PanelSim& Panel() { return *sim_; }

  // The image; ChangeImage writes at the panel itself (the counters follow), SetCounter sets
  // counter g (variable: 1-208; 37-byte: the last byte, any g) without touching the rest.
  std::vector<uint8_t> Image() const;
  void ChangeImage(uint32_t address, const std::vector<uint8_t>& bytes);
  void SetCounter(int g, uint8_t value);
  uint8_t Counter(int g) const;
  // Reads answer this many bytes fewer than asked (0: whole).
  void SetShortReads(size_t missing);
  // A panel that answered a telephone call opens the session itself: writes a
  // TNXPID0004_InitiateConnectionMessage of its own (ResultCode 0, Data the identification
  // frame its answer to that request carries); false when nothing could be written.
  bool InitiateConnection();

  bool LoggedIn() const;
  int Logins() const;  // successful logins
  std::vector<std::vector<uint8_t>> KeepAlives() const;
  int BadKeepAliveSums() const;
  std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> FramesOf(const std::string& className) const;

  // ---- The LP896 communicator (quillor_panel_sim_communicator.cpp).
  // Records Count new events in the ring (each a 16-byte entry whose first four bytes are
  // its absolute number, little-endian), moving the event pointer and, past the ring's end,
  // the cycle counter.
  void AddEvents(uint32_t Count);
  // Puts the ring at slot Pointer of cycle Cycle (events already there are numbered so).
  void SetEventPosition(uint16_t Pointer, uint16_t Cycle);
  uint16_t EventPointer() const;
  uint16_t EventCycle() const;
  // The clock the last time message set (0 before any), as UnixTime.
  int32_t LastUnixTime() const;

 private:
  // The communicator's answers; false for a message it leaves to the common code.
  bool AmendCommunicator(netmsg::TNXCustomMessage& answer);
  void WriteCommunicatorLocked(uint32_t address, const std::vector<uint8_t>& bytes, const std::vector<int32_t>& mask);
  std::vector<uint8_t> EventEntryLocked(uint32_t slot) const;
  uint16_t eventPointer_ = 0;
  uint16_t eventCycle_ = 0;
  int32_t lastUnixTime_ = 0;

 public:
  // ---- The event memories (quillor_panel_sim_events.cpp).
  // OLA: RAM block 4 (64 bytes) carries the security list's (or the one list's) next-event
  // pointer P at bytes 17-18 (little-endian), the 12-bit oldest pointer S at byte 19 and the
  // low nibble of byte 20, the wrap counter in its high nibble; the access list's the same at
  // bytes 50-53. TNXPID0004_BufferedEventsMessage reads Count records of 12 bytes from
  // StartAt (qualifier 2: the access list). WQ/RT/Y: TNXPID0004_SyncFirstEvent of block 4097
  // (byte 0 the next record) or 4215 (the next record p at bytes 0-1 and the wrap counter C at
  // bytes 6-7, big-endian); TNXPID0004_BufferedEventsMessage at a record's address gives its
  // 13 bytes (records from 4288) or 12 bytes (from 4352). Module events:
  // TNXPID0004_ReadModuleBufferedEventMessage gives 32 bytes of 8-byte records from 31744.
  // Every record reads 0xA5, its index (16 bits, little-endian), its list (0 security or the
  // one list, 2 access, 0x37 the WQ/RT/Y memory, 0x4D a module), then zeros. The pointers
  // are whatever the test sets, wrong ones included; the pointer saves are kept.
  struct EventPointerSave {
    uint16_t next = 0, nextAccess = 0;
    bool all = false;
  };
  void SetOlaEventPointers(uint16_t p, uint16_t s, uint8_t cycle);
  void SetOlaAccessEventPointers(uint16_t p, uint16_t s, uint8_t cycle);
  // 37-byte: the next record and the wrap counter (block 4215), the next record (block 4097).
  void SetEventPointer37(uint16_t p, uint16_t cycle);
  // How many event records the panel gave (modules included), and the pointer saves.
  int EventRecordsRead() const;
  std::vector<EventPointerSave> EventPointerSaves() const;
  static constexpr uint8_t kEventRecordMark = 0xA5;

 private:
  // An event request answered; false for anything else. Called under lock_.
  bool AmendEvents(netmsg::TNXCustomMessage& answer);
  std::vector<uint8_t> EventRecord(uint32_t index, uint8_t list, size_t size) const;
  uint16_t olaP_ = 0, olaS_ = 0, accessP_ = 0, accessS_ = 0, p37_ = 0, cycle37_ = 0;
  uint8_t olaCycle_ = 0, accessCycle_ = 0;
  int eventRecordsRead_ = 0;
  std::vector<EventPointerSave> pointerSaves_;
  // ---- (end of the event memories)

 public:
  // ---- Programming transfers (quillor_panel_sim_programming.cpp).
  // Within a session: programming writes with a mask (TNXPID0004_WriteMessage's DataMask of
  // 32 four-byte values: a byte whose value has all bits set stays as the panel holds it),
  // user programming (TNXPID0004_UserProgrammingMessage: per user 15 bytes, the first 10 at
  // 3056 + 10 * user, the next 4 at 32768 + 4 * user; the fifth is ignored; users the Data
  // does not hold whole are left), label broadcasts (16 bytes at the label's address), the
  // keypad-zone update and bus actions (answered 0, counted). Module programming
  // (TNXPID0004_ReadModuleProgrammingMessage: BlockSize bytes from BlockStart, 0xFF past the
  // memory; TNXPID0004_WriteSingleModuleProgrammingMessage: the first 16 bytes of its Data)
  // goes to the memory of the module at the message's bus address (options.panel.modules;
  // none there: kNoModuleAtAddress); a zone transmitter is a module whose serial number
  // begins with 11 or 3B. Addresses are
  // chunk * 65536 + the low 16 bits of BlockStart. Every write bumps the counters it touches.
  int BusActions() const;
  void SetModuleMemory(const std::string& serialNo, std::vector<uint8_t> bytes);
  std::vector<uint8_t> ModuleMemory(const std::string& serialNo) const;
  int KeypadZoneUpdates() const;

 private:
  // Module programming: PanelSim's answer stands (true when the answer was one).
  bool AmendModuleLocked(netmsg::TNXCustomMessage& answer);
  // The programming messages above within a session (true when the answer was one).
  bool AmendProgrammingLocked(netmsg::TNXCustomMessage& answer);
  int busActions_ = 0;
  std::map<std::string, std::vector<uint8_t>> moduleMemory_;
  int keypadZoneUpdates_ = 0;

 public:
  // ---- Bus modules (quillor_panel_sim_modules.cpp): the modules of options.panel.modules
  // (8-character serial numbers) as the panel has registered them, within a session:
  //  - the registered-module blocks (TNXPID0004_ReadRegisteredBusModules, BlockSize bytes
  //    from BlockStart): from 31162 (variable) or 3937 (37-byte) the four serial-number
  //    bytes of the module at bus address a lie at 4 * (a - 1), zeros where none is;
  //  - RAM block 16 of a variable panel with modules: 64 bytes, bit a % 8 of byte a / 8 set
  //    for the module at bus address a (SetRAMModuleBitmap replaces it);
  //  - record transfers (TNXPID0004_RecordTransferMessage): type 2 record a (and type 13
  //    with action 7) the module at bus address a: its serial number (4 bytes), its state
  //    (bit 0 OK, bit 1 missing), 0, hardware version and revision, firmware version,
  //    revision and build, boot version, revision and build: 14 bytes; in the 37-byte class
  //    13 bytes, the state and the hardware version and revision at 4-6, the firmware at
  //    7-9, the boot version at 10-12; type 12 record a: the serial number; type 8 record r:
  //    32 bytes, byte k the state of the module at address 32 r + k (0: none); type 11
  //    record 0: the number of modules. No module at a record's address: kNoModuleAtAddress.
  // A module starts OK at firmware 1.2.3, boot 1.0.0, hardware 1.0.
  void SetModuleState(const std::string& serialNo, uint8_t state);
  void SetModuleFirmware(const std::string& serialNo, uint8_t version, uint8_t revision, uint8_t build);
  void SetRAMModuleBitmap(std::vector<uint8_t> bitmap);
  // Record transfers answered, by record type.
  int RecordReads(uint16_t recordType) const;

 private:
  struct BusModuleSim {
    uint8_t state = 1;
    uint8_t version = 1, revision = 2, build = 3;
  };
  // The module requests above (true when the answer was one). Called under lock_.
  bool AmendBusModulesLocked(netmsg::TNXCustomMessage& answer);
  const PanelSimModule* ModuleAtLocked(int busAddress) const;
  std::map<std::string, BusModuleSim> busModules_;
  std::vector<uint8_t> ramModuleBitmap_;
  std::map<uint16_t, int> recordReads_;
  // ---- (end of the bus modules)

 public:
  // ---- The memory key (quillor_panel_sim_memkey.cpp), with options.memoryKey: 64 KiB of key
  // memory (0xFF at start); TNXPID0004_InitiateConnectionMessage answers the identification
  // (product at byte 4, version 1.0.0 at 5-7, the buffer length big-endian at 8-9, as long as
  // the options say); TNXPID0004_ReadQMC8CPProgrammingMessage reads BlockSize bytes from
  // chunk * 65536 + BlockStart (0xFF past the memory); TNXPID0004_WriteCPProgrammingMessage
  // writes its data there; the terminate message is answered 0. No session is needed.
  // Faults: the options' identification, a wrong family mark (SetKeyMemory), and PanelSim's
  // scripts (a write answered 0x82000482, silence).
  //
  // The firmware messages (panels): TNXPID0004_RequestToStartFirmwareUpgradeMessage is kept
  // and answered with the scripted result byte (SetFirmwareStartResult, 0 at start),
  // TNXPID0004_CancelFirmwareUpgradeMessage is kept and answered 0; RAM block 4 carries the
  // authorization timer, once one is set, at bytes 48-49 (little-endian, SetAuthorizationTimer)
  // of at least 64 bytes; the status blocks 52-55 are RAM blocks like the others.
  void SetKeyMemory(uint32_t address, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> KeyMemory() const;
  void SetFirmwareStartResult(uint8_t result);
  void SetAuthorizationTimer(uint16_t timer);

 private:
  bool AmendMemoryKeyLocked(netmsg::TNXCustomMessage& answer);
  bool AmendFirmwareLocked(netmsg::TNXCustomMessage& answer);
  // RAM block 4 (of at least 64 bytes) takes the authorization timer at 48-49, once one is set.
  void PatchAuthorizationLocked(netmsg::TNXCustomMessage& answer) const;
  std::vector<uint8_t> keyMemory_;
  uint8_t firmwareStartResult_ = 0;
  uint16_t authorizationTimer_ = 0;

 public:
  // ---- Commands and the clock (quillor_panel_sim_commands.cpp): within a session every
  // command (area, zone, door and PGM controls, special actions, the IP-receiver control)
  // is answered 0 and kept in Frames(); the clock message (TNXPID0004_SetPanelTimeMessage)
  // sets the panel's clock to its fields and is answered with the clock: the fields it
  // took, or those SetClockReply scripted (any values, dates that do not exist included).
  struct PanelClock {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0;
  };
  void SetClockReply(std::optional<PanelClock> reply);
  PanelClock Clock() const;

 private:
  // The clock message answered (true); false for anything else. Called under lock_.
  bool AmendClockLocked(netmsg::TNXCustomMessage& answer);
  PanelClock clock_;
  std::optional<PanelClock> clockReply_;
  // ---- (end of the commands and the clock)

 private:

  void Amend(netmsg::TNXCustomMessage& answer);
  void WriteLocked(uint32_t address, const std::vector<uint8_t>& bytes);
  size_t CounterIndex(int g) const;

  QuillorPanelSimOptions options_;
  mutable std::mutex lock_;  // everything below
  std::vector<uint8_t> image_;
  size_t shortReads_ = 0;
  bool session_ = false;
  int logins_ = 0;
  bool installerLogin_ = true;
  std::string loginPanelId_, loginPCPassword_;
  std::vector<std::vector<uint8_t>> keepAlives_;
  int badSums_ = 0;
  std::unique_ptr<PanelSim> sim_;
};

}  // namespace peers
