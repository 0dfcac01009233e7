// The J833LX (family 17): the OLA833-line keypad with a built-in wireless receiver. Beside
// everything of the J833 from firmware 1.60 it carries 32 wireless inputs and one on-board
// hardware input (Inputs), the on-board output and 8 wireless outputs (PGMList), the
// receiver's supervision options and the remote-control option. Its rows are in
// OLA833ModuleMapList().
//
// The OLA833 output loops (ReadPGMs, WritePGMs) handle only the on-board output: with the
// OLA833 output rows the wireless outputs would land on the keypad's other settings (the
// confidential-mode timer at 53, bytes 63 to 70). The wireless outputs go only through
// ReadWirelessPGMs and WriteWirelessPGMs. The five label messages are held and copied, never
// read or written. Zone message 193 and area message 1 share 3856 to 3871: the area list is
// written after the zone list, so the image holds area message 1.
//
// Serial numbers that cannot be written (a group that is not a number) are found before the
// first byte is written: UpdateModule raises EConvertError naming the keypad and the item,
// and the image stays as it was.
#pragma once

#include "panel/modules/keypads/ola833_keypads.h"

#include <memory>

namespace panel {

class TWQTQX4_PGM;

class TJ833LX : public TJ833_V1_60 {
  NX_CLASS(TJ833LX, TJ833_V1_60)
 public:
  TJ833LX();
  ~TJ833LX() override;

  // Positions 0 to 31 TWirelessInput, position 32 the on-board THardwareInput.
  foundation::THalvionObjectList& Inputs() const { return *fInputs; }
  bool CheckIn() const { return fCheckIn; }
  void SetCheckIn(bool Value) { StoreOption(fCheckIn, Value); }
  bool CheckInBaseTime() const { return fCheckInBaseTime; }
  void SetCheckInBaseTime(bool Value) { StoreOption(fCheckInBaseTime, Value); }
  bool RFJammingSupervision() const { return fRFJammingSupervision; }
  void SetRFJammingSupervision(bool Value) { StoreOption(fRFJammingSupervision, Value); }
  bool IgnoreTransmitterTamper() const { return fIgnoreTransmitterTamper; }
  void SetIgnoreTransmitterTamper(bool Value) { StoreOption(fIgnoreTransmitterTamper, Value); }
  bool RemoteControlMode() const { return fRemoteControlMode; }
  void SetRemoteControlMode(bool Value) { StoreOption(fRemoteControlMode, Value); }

  // The line's making steps, then the input count again and the one interval 16 to 432.
  void AfterCreation() override;
  // Nothing for no source; from another J833LX also the inputs (with their values), the
  // five options and the outputs.
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // The line's items, then the 33 inputs and the 9 outputs in place of the OLA833's one.
  void CreateKeypadItems() override;

  void ReadZoneMessages() override { ReadWholeList(FMessages->ZoneMessages(), "Map_OLA_J833LX_ZoneMessages", 16); }
  void ReadUserMessages() override { ReadWholeList(FMessages->UserMessages(), "Map_OLA_J833LX_UserMessages", 16); }
  void ReadExtraMessages() override {
    ReadWholeList(FMessages->ExtraMessages(), "Map_OLA_J833LX_ExtraMessages", 16);
  }
  void ReadAreaMessages() override { ReadWholeList(FMessages->AreaMessages(), "Map_OLA_J833LX_AreaMessages", 16); }
  void ReadDoorMessages() override { ReadWholeList(FMessages->DoorMessages(), "Map_OLA_J833LX_DoorMessages", 16); }
  void WriteZoneMessages() override {
    WriteWholeList(FMessages->ZoneMessages(), "Map_OLA_J833LX_ZoneMessages", 16);
  }
  void WriteUserMessages() override {
    WriteWholeList(FMessages->UserMessages(), "Map_OLA_J833LX_UserMessages", 16);
  }
  void WriteExtraMessages() override {
    WriteWholeList(FMessages->ExtraMessages(), "Map_OLA_J833LX_ExtraMessages", 16);
  }
  void WriteAreaMessages() override {
    WriteWholeList(FMessages->AreaMessages(), "Map_OLA_J833LX_AreaMessages", 16);
  }
  void WriteDoorMessages() override {
    WriteWholeList(FMessages->DoorMessages(), "Map_OLA_J833LX_DoorMessages", 16);
  }
  void ReadTimeFormat() override { ReadEnumBit("Map_OLA_J833LX_TimeFormat", FTimeFormat); }
  void WriteTimeFormat() override { WriteEnumBit("Map_OLA_J833LX_TimeFormat", FTimeFormat); }
  void ReadHalvionSecurityMessage() override { ReadSecurityMessage("Map_OLA_J833LX_HalvionMessage"); }
  void WriteHalvionSecurityMessage() override { WriteSecurityMessage("Map_OLA_J833LX_HalvionMessage"); }
  void ReadLabelsDefaultMessages() override {}
  void WriteLabelsDefaultMessages() override {}
  void ReadInputZoneConfig() override { ReadInputZoneConfigFrom("Map_J833LX_InputZoneConfig"); }
  void WriteInputZoneConfig() override { WriteByte("Map_J833LX_InputZoneConfig", fEOL); }
  // The on-board output only; nothing for a wireless output.
  void ReadPGM(int Index) override;
  void WritePGM(int Index) override;

  // ReadWirelessReceiverOptions, then ReadRemoteControlOptions.
  virtual void ReadWirelessOptions();
  // The wireless outputs from their own rows, the on-board output through ReadPGM.
  virtual void ReadWirelessPGMs();
  virtual void WriteWirelessOptions();
  virtual void WriteWirelessPGMs();
  // The hardware input from the input zone configuration, then the wireless inputs.
  virtual void FillInputList();
  // The hardware input, then the wireless inputs' serial numbers.
  virtual void UpdateInputList();
  // Byte 80, written whole: check-in bit 1, its base time bit 2, jamming bit 3, ignore
  // tamper bit 7.
  void ReadWirelessReceiverOptions();
  void WriteWirelessReceiverOptions();
  // Byte 81, written whole: the remote-control mode bit 0.
  void ReadRemoteControlOptions();
  void WriteRemoteControlOptions();
  // Raises the conversion error of the first serial UpdateModule could not write.
  void CheckSerials() const;

 private:
  // The bytes of wireless output Number's serial (from 1); raises when it cannot be written.
  std::array<uint8_t, 2> PGMSerial(const TWQTQX4_PGM& Pgm, int Number) const;

  std::unique_ptr<foundation::THalvionObjectList> fInputs;
  bool fCheckIn = false;
  bool fCheckInBaseTime = false;
  bool fRFJammingSupervision = false;
  bool fIgnoreTransmitterTamper = false;
  bool fRemoteControlMode = false;
};

}  // namespace panel
