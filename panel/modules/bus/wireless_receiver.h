// The wireless receivers and transceivers: bus modules that bring wireless transmitters
// (wireless zones) and remote controls onto a panel's bus. TZQNRCV4 (family 57) and TWQRCV4
// (family 58) carry 16 inputs and 16 remote controls in a 256-byte image; the transceivers
// (family 59 on the record-based and OLA panels) add eight wireless outputs in a 2048-byte
// image: TWQTQX4 (firmware up to 1.19), TWQTQX4_120 (1.20 to 1.99, a second option byte),
// TWQTQX4_200 (two output mode bits, no remote controls) and TWQTQX4_500 (version 5). On the
// WQ/RT panels family 59 is TRT_TQX4, a holder the panel classes fill.
//
// What the modules with wireless inputs share lives here too: the wireless input and its
// list, the remote-control list, the transceiver's output TWQTQX4_PGM and the serial codings
// (the J833LX keypad's wireless inputs and outputs use them).
//
// Item n (from 1) of a field is map occurrence n of its key in WirelessReceiverMapList(); an
// option bit is occurrence 1. A read that gives nothing ends the walk over a list; what was
// read stays. Serial numbers that cannot be written (a group that is not a number) are found
// before the first byte is written: UpdateModule raises EConvertError naming the module and
// the item, and the image stays as it was.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/pgms.h"
#include "panel/items/remote_controls.h"
#include "panel/module_factory.h"
#include "panel/options/option_group.h"

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace panel {

// The unit's map list: 15 rows of each receiver and 58 of the transceiver.
const TMapTable& WirelessReceiverMapList();

// ---- Serial codings ---------------------------------------------------------------------------------

// The receivers' three bytes, last byte first, two decimal digits each: 01 02 03 reads
// "030201" (a larger byte keeps its last two digits).
std::string ReceiverSerialText(uint8_t Byte0, uint8_t Byte1, uint8_t Byte2);
// Byte i from characters 5 - 2i and 6 - 2i (from 1) as its low byte; an empty text gives
// zeros; nothing when a group is not a number.
std::optional<std::array<uint8_t, 3>> ReceiverSerialBytes(std::string_view Text);

// The transceivers' (and the J833LX's) two bytes, byte 1 first, three decimal digits each:
// 0x2D 0x01 reads "001045".
std::string TransceiverSerialText(uint8_t Byte0, uint8_t Byte1);
// Byte 0 from characters 4 to 6, byte 1 from 1 to 3. An empty text gives zeros. A group
// above 255 gives 0 with Above255AsZero, its low byte otherwise. Nothing when a group is
// not a number (NotANumberAsZero: that group gives 0).
std::optional<std::array<uint8_t, 2>> TransceiverSerialBytes(std::string_view Text, bool Above255AsZero,
                                                             bool NotANumberAsZero = false);
// The conversion error of a serial that cannot be written, naming the module and the item.
[[noreturn]] void RaiseSerialError(const TPanelModule& Module, const std::string& Item, const std::string& Serial);

// ---- The wireless input, the output, the lists -------------------------------------------------------

#define HRVS_WIRELESS_INPUT(X)                          \
  X(std::string, SerialNumber, "", public, plain)      \
  X(uint8_t, SignalStrength, 0, public, plain)         \
  X(uint8_t, CurrentBatteryLife, 0, public, plain)     \
  X(uint8_t, PreviousBatteryLife, 0, public, plain)
HRVS_ITEM_GROUP(TWirelessInput, HRVS_WIRELESS_INPUT)

class TWirelessInputList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWirelessInputList, foundation::THalvionObjectList, TWirelessInput)
 public:
  void AddInputs(int ACount) { CreateItems(&TWirelessInput::StaticClassInfo(), ACount); }
  // Fresh items, then each takes the source input at its index.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Only source inputs marked changed are taken; their mark is cleared.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

class TWirelessRemoteControlList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWirelessRemoteControlList, foundation::THalvionObjectList, TRemoteControlModule)
 public:
  virtual void AddRemoteControls(int ACount) { CreateItems(&TRemoteControlModule::StaticClassInfo(), ACount); }
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Every source remote control is taken, changed or not; no mark is cleared.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// The transceiver's output: a wireless output that may be timed and reports its signal.
#define HRVS_WQTQX4_PGM(X)                        \
  X(bool, PGMIsTimed, false, public, plain)      \
  X(uint8_t, PGMSignalStrength, 0, public, plain)
HRVS_PGM_LEVEL(TWQTQX4_PGM, TWireless_PGM, HRVS_WQTQX4_PGM)

// The keys of a wireless output's fields. The flexible deactivation is optional (nullptr:
// none); BaseTimeFirst: the base time is read and written before the timed flag.
struct TWirelessPGMKeys {
  std::array<const char*, 8> Events;  // activation event, sub-event, start, end; deactivation the same
  const char* Delay;
  const char* IsTimed;
  const char* BaseTime;
  const char* Flexible;
  bool BaseTimeFirst;
  const char* Serial;
  const char* Signal;
};
// Reads one field by key into Values (the bytes read; 0: nothing); writes one.
using TWirelessFieldReader = std::function<int32_t(const char* Key, TValuesArray& Values)>;
using TWirelessFieldWriter = std::function<void(const char* Key, const TValuesArray& Values)>;
// An input's signal strength, battery life and previous battery life through the setters;
// false at the first read that gives nothing.
bool ReadWirelessInputLevels(TWirelessInput& Input, const char* SignalKey, const char* BatteryKey,
                             const char* PreviousKey, const TWirelessFieldReader& Read);
// Events, delay, flags, serial and signal strength through the setters, in that order;
// false at the first read that gives nothing (what was read stays).
bool ReadWirelessPGMFields(TWQTQX4_PGM& Pgm, const TWirelessPGMKeys& Keys, const TWirelessFieldReader& Read);
// Event values as their low byte, the delay, each flag alone under its mask, then the
// serial's two bytes; the signal strength is only read.
void WriteWirelessPGMFields(const TWQTQX4_PGM& Pgm, const TWirelessPGMKeys& Keys,
                            const std::array<uint8_t, 2>& Serial, const TWirelessFieldWriter& Write);

// ---- The receivers ------------------------------------------------------------------------------------

class TWirelessReceiver : public TPanelModule {
  NX_CLASS(TWirelessReceiver, TPanelModule)
 public:
  TWirelessReceiver();
  ~TWirelessReceiver() override;

  TWirelessInputList& Inputs() const { return *FInputs; }
  TWirelessRemoteControlList& RemoteControls() const { return *FRemoteControls; }

  // The models' operations (the abstract-call error here).
  virtual void FillInputList() { throw EAbstractError(); }
  virtual void FillRemoteControlList() { throw EAbstractError(); }
  virtual void FillSystemOptions() { throw EAbstractError(); }
  virtual void UpdateRemoteControlList() { throw EAbstractError(); }
  virtual void UpdateSystemOptions() { throw EAbstractError(); }
  virtual void CreateReceiverItems() { throw EAbstractError(); }
  virtual void UpdateInputList() { throw EAbstractError(); }
  // Raises the conversion error of the first serial UpdateModule could not write; nothing
  // in the base.
  virtual void CheckSerials() const {}

  // The module part; from another receiver its inputs and remote controls.
  void Assign(const netmsg::TPersistent& Source) override;

  // Bit Bit of occurrence 1 of Key; false when the read gives nothing.
  bool ReadOptionBit(int Bit, std::string_view Key);
  // Only bit Bit (set when Value) under the key's mask.
  void WriteOptionBit(int Bit, bool Value, std::string_view Key);

  // Family 57 TZQNRCV4, 58 TWQRCV4, 59 the transceiver of the firmware (version 5
  // TWQTQX4_500; version word 0x100 to 0x119 TWQTQX4, 0x120 to 0x199 TWQTQX4_120, any other
  // TWQTQX4_200); nil for any other family.
  static TModulePtr CreateReceiver(uint8_t AFamily, uint8_t Version, uint8_t Revision);

 protected:
  // Field Key of item Index; 0 when nothing was read.
  int32_t ReadItem(std::string_view Key, TValuesArray& Values, int32_t Index = 1);
  void WriteItem(std::string_view Key, const TValuesArray& Values, int32_t Index = 1);
  // A remote control's user byte and four button bytes (two actions each, high nibble
  // first); false when a read gave nothing.
  bool FillRemoteControlFields(TRemoteControlModule& Remote, std::string_view UserKey, std::string_view ButtonsKey,
                               int32_t Index);
  void UpdateRemoteControlFields(const TRemoteControlModule& Remote, std::string_view UserKey,
                                 std::string_view ButtonsKey, int32_t Index);
  // An input's signal strength, battery life and previous battery life; false when a read
  // gave nothing.
  bool FillInputLevels(TWirelessInput& Input, const std::string& SignalKey, const std::string& BatteryKey,
                       const std::string& PreviousKey, int32_t Index);
  // Eight option bits through their keys, bit 0 first (ThroughSetters: each a change).
  void FillOptionBits(const std::array<const char*, 8>& Keys, std::array<bool, 8>& Options, bool ThroughSetters);
  void UpdateOptionBits(const std::array<const char*, 8>& Keys, const std::array<bool, 8>& Options);
  // The receivers' lists over the keys Prefix + the field's name: three-byte input serials
  // and their levels, remote users and buttons.
  void FillReceiverInputs(const std::string& Prefix);
  void UpdateReceiverInputs(const std::string& Prefix);
  void FillReceiverRemotes(const std::string& Prefix);
  void UpdateReceiverRemotes(const std::string& Prefix);
  std::array<uint8_t, 3> ReceiverInputSerial(const TWirelessInput& Input, int Number) const;
  void CheckReceiverSerials() const;

 private:
  std::unique_ptr<TWirelessInputList> FInputs;
  std::unique_ptr<TWirelessRemoteControlList> FRemoteControls;
};

// Eight option flags in the bits of one option byte: getter and setter (the setter rule)
// of flag Bit.
#define HRVS_RECEIVER_OPTION(Name, Options, Bit)            \
  bool Name() const { return Options[Bit]; }                \
  void Set##Name(bool Value) { StoreOptionFlag(Options, Bit, Value); }

// The operations both receivers give: option byte 16 through the class's eight keys, 16
// inputs with three-byte serials, 16 remote controls, a 256-byte image. One body serves
// both (over the class's key prefix).
#define HRVS_RCV4_OPERATIONS                                                   \
  void InitEEpromSize() override { EepromManager().SetEEpromSize(256); }       \
  /* CreateReceiverItems. */                                                   \
  void AfterCreation() override;                                               \
  /* 16 inputs and 16 remote controls. */                                      \
  void CreateReceiverItems() override;                                         \
  void FillModule() override;                                                  \
  void UpdateModule() override;                                                \
  void FillInputList() override;                                               \
  void UpdateInputList() override;                                             \
  void FillRemoteControlList() override;                                       \
  void UpdateRemoteControlList() override;                                     \
  void FillSystemOptions() override;                                           \
  void UpdateSystemOptions() override;                                         \
  void CheckSerials() const override;                                          \
  /* From a receiver of the same class also the eight options (no mark). */    \
  void Assign(const netmsg::TPersistent& Source) override;                     \
                                                                               \
 private:                                                                      \
  void StoreOptionFlag(std::array<bool, 8>& Options, int Bit, bool Value) {    \
    StoreAndMark(*this, Options[static_cast<size_t>(Bit)], Value);             \
  }                                                                            \
  std::array<bool, 8> FOptions{};                                              \
                                                                               \
 public:

// Its option reader stores through the setters (a change marks the receiver).
class TZQNRCV4 : public TWirelessReceiver {
  NX_CLASS(TZQNRCV4, TWirelessReceiver)
 public:
  TZQNRCV4() = default;
  HRVS_RCV4_OPERATIONS
  HRVS_RECEIVER_OPTION(LowBattery, FOptions, 0)
  HRVS_RECEIVER_OPTION(CheckIn, FOptions, 1)
  HRVS_RECEIVER_OPTION(FutureUseBit3, FOptions, 2)
  HRVS_RECEIVER_OPTION(FutureUseBit4, FOptions, 3)
  HRVS_RECEIVER_OPTION(ReceiverOnBoardTamper, FOptions, 4)
  HRVS_RECEIVER_OPTION(PGM1Deactivation, FOptions, 5)
  HRVS_RECEIVER_OPTION(PGM2Deactivation, FOptions, 6)
  HRVS_RECEIVER_OPTION(FutureUseBit7, FOptions, 7)
};

// Its option reader stores straight into the fields, without a change mark.
class TWQRCV4 : public TWirelessReceiver {
  NX_CLASS(TWQRCV4, TWirelessReceiver)
 public:
  TWQRCV4() = default;
  HRVS_RCV4_OPERATIONS
  HRVS_RECEIVER_OPTION(LowBattery, FOptions, 0)
  HRVS_RECEIVER_OPTION(CheckIn, FOptions, 1)
  HRVS_RECEIVER_OPTION(CheckInBaseTime, FOptions, 2)
  HRVS_RECEIVER_OPTION(FutureUseBit4, FOptions, 3)
  HRVS_RECEIVER_OPTION(ReceiverOnBoardTamper, FOptions, 4)
  HRVS_RECEIVER_OPTION(PGM3Deactivation, FOptions, 5)
  HRVS_RECEIVER_OPTION(PGM4Deactivation, FOptions, 6)
  HRVS_RECEIVER_OPTION(IgnoreTransmitterTamper, FOptions, 7)
};

#undef HRVS_RCV4_OPERATIONS

// ---- The transceivers ---------------------------------------------------------------------------------

// The transceiver's own event catalogue: empty.
class TTQX4_EventList : public TKRN_PGMEventList {
  NX_CLASS(TTQX4_EventList, TKRN_PGMEventList)
 public:
  TTQX4_EventList() = default;
  explicit TTQX4_EventList(foundation::IHvxIntfBase* OwnerObject) : TTQX4_EventList() { SetOwner(OwnerObject); }
  void FillList() override {}
};

class TWQTQX4 : public TWirelessReceiver {
  NX_CLASS(TWQTQX4, TWirelessReceiver)
 public:
  TWQTQX4();
  ~TWQTQX4() override;

  TTQX4_EventList& EventList() const { return *FEventList; }
  HRVS_RECEIVER_OPTION(LowBattery, FOptions, 0)
  HRVS_RECEIVER_OPTION(CheckIn, FOptions, 1)
  HRVS_RECEIVER_OPTION(CheckInBaseTime, FOptions, 2)
  HRVS_RECEIVER_OPTION(RFJammingSupervision, FOptions, 3)
  HRVS_RECEIVER_OPTION(ReceiverOnBoardTamper, FOptions, 4)
  HRVS_RECEIVER_OPTION(FutureUseBit5, FOptions, 5)
  HRVS_RECEIVER_OPTION(FutureUseBit6, FOptions, 6)
  HRVS_RECEIVER_OPTION(IgnoreTransmitterTamper, FOptions, 7)

  void InitEEpromSize() override { EepromManager().SetEEpromSize(2048); }
  // CreateReceiverItems.
  void AfterCreation() override;
  // 32 inputs, 32 remote controls and 8 outputs.
  void CreateReceiverItems() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  void FillSystemOptions() override;
  void UpdateSystemOptions() override;
  void FillInputList() override;
  void UpdateInputList() override;
  void FillRemoteControlList() override;
  void UpdateRemoteControlList() override;
  virtual void FillPGMList();
  virtual void UpdatePGMList();
  void CheckSerials() const override;

 protected:
  void StoreOptionFlag(std::array<bool, 8>& Options, int Bit, bool Value) {
    StoreAndMark(*this, Options[static_cast<size_t>(Bit)], Value);
  }
  // The output at Index (from 0), nil when the list lacks it or it is no TWQTQX4_PGM.
  TWQTQX4_PGM* PGMAt(int Index) const;
  // The two bytes an output's serial is written as; raises when it cannot be written.
  virtual std::array<uint8_t, 2> PGMSerialBytes(const TWQTQX4_PGM& Pgm, int Index) const;

  std::array<bool, 8> FOptions{};

 private:
  std::unique_ptr<TTQX4_EventList> FEventList;
};

class TWQTQX4_120 : public TWQTQX4 {
  NX_CLASS(TWQTQX4_120, TWQTQX4)
 public:
  TWQTQX4_120() = default;
  HRVS_RECEIVER_OPTION(RemoteControlMode, FOptions2, 0)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit1, FOptions2, 1)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit2, FOptions2, 2)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit3, FOptions2, 3)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit4, FOptions2, 4)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit5, FOptions2, 5)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit6, FOptions2, 6)
  HRVS_RECEIVER_OPTION(FutureUseS2_Bit7, FOptions2, 7)

  void Assign(const netmsg::TPersistent& Source) override;
  // The second option byte first, then the transceiver's steps.
  void FillModule() override;
  void UpdateModule() override;
  // Straight into the fields, without a change mark.
  virtual void FillSystemOptions2();
  virtual void UpdateSystemOptions2();

 protected:
  std::array<bool, 8> FOptions2{};
};

class TWQTQX4_200 : public TWQTQX4_120 {
  NX_CLASS(TWQTQX4_200, TWQTQX4_120)
 public:
  TWQTQX4_200();
  bool PGM1Mode() const { return FPGM1Mode; }
  virtual void SetPGM1Mode(bool Value) { StoreAndMark(*this, FPGM1Mode, Value); }
  bool PGM2Mode() const { return FPGM2Mode; }
  virtual void SetPGM2Mode(bool Value) { StoreAndMark(*this, FPGM2Mode, Value); }

  // 32 inputs and 8 outputs labelled "PGM #0" to "PGM #7"; no remote control.
  void CreateReceiverItems() override;
  void Assign(const netmsg::TPersistent& Source) override;
  // Bits 5 and 6 are PGM1Mode and PGM2Mode.
  void FillSystemOptions() override;
  void UpdateSystemOptions() override;

 protected:
  // The labels' first number.
  virtual int FirstPGMLabel() const { return 0; }

 private:
  bool FPGM1Mode = false;
  bool FPGM2Mode = false;
};

class TWQTQX4_500 : public TWQTQX4_200 {
  NX_CLASS(TWQTQX4_500, TWQTQX4_200)
 public:
  TWQTQX4_500() = default;

 protected:
  // "PGM #1" to "PGM #8".
  int FirstPGMLabel() const override { return 1; }
  // An empty serial is two zero bytes; a group that is not a number cannot be written.
  std::array<uint8_t, 2> PGMSerialBytes(const TWQTQX4_PGM& Pgm, int Index) const override;
};

// ---- The WQ/RT panels' holder -------------------------------------------------------------------------

class TRTWirelessReceiver : public TPanelModule {
  NX_CLASS(TRTWirelessReceiver, TPanelModule)
 public:
  TRTWirelessReceiver() { UseInternalMapping = false; }
  // Family 59 TRT_TQX4 whatever the firmware; nil otherwise.
  static TModulePtr CreateReceiver(uint8_t AFamily, uint8_t Version, uint8_t Revision);
};

class TRT_TQX4 : public TRTWirelessReceiver {
  NX_CLASS(TRT_TQX4, TRTWirelessReceiver)
 public:
  TRT_TQX4() = default;
};

#undef HRVS_RECEIVER_OPTION

}  // namespace panel
