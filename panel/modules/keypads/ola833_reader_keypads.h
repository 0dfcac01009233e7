// The OLA833R, the OLA833 keypad with a card reader for one door (family 31): TOLA833R with
// the door's partitions, ten door options, two unlock schedules and six door timers;
// TOLA833R_V1_08 with five default label messages in place of the 8 LCD messages; and
// TJ833R_V1_60 with the input zone configuration and the bypass delay of a forced door.
// Every setting and row of the OLA833 line applies unchanged; the door's rows are the
// unit's own list, OLA833ReaderModuleMapList.
//
// The door partitions are sized by InitKeypadSizes, which the line's making steps run before
// the messages are made. Like the J833, the J833R reads and writes its input zone
// configuration and bypass delay only with internal mapping on.
#pragma once

#include "panel/modules/keypads/ola833_keypads.h"

#include <cstdint>
#include <memory>

namespace panel {

const TMapTable& OLA833ReaderModuleMapList();

class TOLA833R : public TBaseOLA833 {
  NX_CLASS(TOLA833R, TBaseOLA833)
 public:
  TOLA833R();
  ~TOLA833R() override;

  HRVS_KEYPAD_DOOR_PROPERTIES

  // The line's sizes, then the door partitions.
  void InitKeypadSizes() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 protected:
  // The line's rows and the door's.
  const TMapTable& MapList() const override;

 private:
  TKeypadDoor FDoor;
};

// From firmware 1.08: five default label messages, and no LCD messages.
class TOLA833R_V1_08 : public TOLA833R {
  NX_CLASS(TOLA833R_V1_08, TOLA833R)
 public:
  TOLA833R_V1_08();
  ~TOLA833R_V1_08() override;

  TModuleLabelsDefaultMessageList& LabelsDefaultMessages() const { return *FLabelsDefaultMessages; }

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // Only the 5 label messages (the LCD message list stays empty).
  void CreateKeypadItems() override;
  void ReadLabelsDefaultMessages() {
    ReadWholeList(*FLabelsDefaultMessages, "Map_OLA833R_V1_08_LabelsDefaultMessages", 16);
  }
  void WriteLabelsDefaultMessages() {
    WriteWholeList(*FLabelsDefaultMessages, "Map_OLA833R_V1_08_LabelsDefaultMessages", 16);
  }

 private:
  std::unique_ptr<TModuleLabelsDefaultMessageList> FLabelsDefaultMessages;
};

// From firmware 1.60: the input zone configuration (any byte kept) and the bypass delay of a
// forced door (no lower bound).
class TJ833R_V1_60 : public TOLA833R_V1_08 {
  NX_CLASS(TJ833R_V1_60, TOLA833R_V1_08)
 public:
  TJ833R_V1_60() = default;

  uint8_t InputZoneConfig() const { return fEOL; }
  HRVS_KEYPAD_BYTE(BypassDoorForcedDelay, "Map_J833R__BypassDoorForcedDelay")

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // A key the list lacks reads 0.
  virtual void ReadInputZoneConfig();
  virtual void WriteInputZoneConfig() { WriteByte("Map_J833R_InputZoneConfig", fEOL); }

 private:
  uint8_t fEOL = 0;
  uint8_t FBypassDoorForcedDelay = 0;
};

}  // namespace panel
