// The KRN6 door controllers of firmware 1.00 to 4.39 (family 24): the base TKRN6_ACM with the
// door timers, partitions, the on-board output, the unlock schedules and the two general-
// option objects; the BXN2/BXN2P (TKRN6_BXN2P), the safe-mode base with its four safe-mode
// cards (TKRN6_BXN2_SafeModeBase), firmware 2.00 (TKRN6_BXN2P_V2_00), the BXN31, the BXN32
// and its firmware 4.21 and 4.30 with four unlock schedules. They read and write their fields
// through the "Map_KRN_ACM_", "Map_KRN6BXN2P_", "Map_KRN6BXN2P_V2_00_", "Map_KRN6BXN31_",
// "Map_KRN6BXN32_" and "Map_KRN_BXN32_V4_21_" keys.
//
// Readers store the controller's own fields directly, without a change mark; the option
// objects, the output, the schedules and CardAndPinRequiredToDisarm take their values
// through their setters (so a value that differs marks the controller), except the
// output's FlexibleDeactivation and the safe-mode cards' texts, which are stored directly.
// Safe-mode card numbers are secrets of the site: they are never logged.
#pragma once

#include "panel/items/schedules.h"
#include "panel/items/user_cards.h"
#include "panel/modules/bus/access_module.h"
#include "panel/modules/mapped_fields.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace panel {

enum class TCardPINOption : uint8_t { cpo_PINonKeyboard, cpo_PINonTavrek };
enum class TSafeModeDoor : uint8_t { smd_DoorSecure, smd_DoorUnlocked };
enum class TSafeModeCards : uint8_t { smc_SafemodeCards, smc_AnyCard };

class TKRN6_ACM : public TAccessModule {
  NX_CLASS(TKRN6_ACM, TAccessModule)
 public:
  TKRN6_ACM();
  ~TKRN6_ACM() override;

  TUnlockDoorScheduleList& AccessScheduleList() const { return *FAccessScheduleList; }
  TACM_EventList& EventList() const { return *FEventList; }
  TKRN6_ACM_GeneralOption1& GeneralOption1() const { return *FGeneralOption1; }
  TKRN6_ACM_GeneralOption2& GeneralOption2() const { return *FGeneralOption2; }
  int32_t NbrPartitions() const { return static_cast<int32_t>(FPartitions.size()); }
  // Partition Index from 1; outside 1 to NbrPartitions false, and a write there changes
  // nothing.
  bool GetPartition_Assignment(int64_t Index) const;
  void SetPartition_Assignment(int64_t Index, bool Value);

  HRVS_ACM_OPTION(uint8_t, ACFailureReportDelay)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockedPeriod)
  HRVS_ACM_OPTION(uint8_t, DoorUnlockedPeriodExtension)
  HRVS_ACM_OPTION(uint8_t, DoorLeftOpenInterval)
  HRVS_ACM_OPTION(uint8_t, DoorLeftOpenPreAlarmTimer)
  HRVS_ACM_OPTION(uint8_t, BeepTimerForDoorLeftOpenAlarm)
  HRVS_ACM_OPTION(uint8_t, BeepTimerForDoorForcedOpenAlarm)
  HRVS_ACM_OPTION(TFeedBackMode, LocateFeedbackOnReader)
  HRVS_ACM_OPTION(bool, UnlockDoorOnFireAlarm)
  HRVS_ACM_OPTION(bool, ACBatterySupervision)

  // InitPartitions, then CreateModuleItems.
  void AfterCreation() override;
  // The module part; from another KRN6 controller the schedules, the event list, the door
  // timers, the three flags, both option objects and its partitions (the common part),
  // without change marks.
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  // ---- The controllers' own operations.
  // Eight partitions.
  virtual void InitPartitions();
  // One unlock schedule and one output.
  virtual void CreateModuleItems();
  // Schedule Index (from 0) of AccessScheduleList: its six entries at occurrence Index + 1,
  // each read only after the one before gave bytes; hours above 23 read 23, minutes above
  // 59 read 59.
  virtual void FillUnlockSchedule(int Index);
  virtual void UpdateUnlockSchedule(int Index);
  virtual void FillTamperInput();
  virtual void UpdateTamperInput();
  virtual void FillBatteryChargingCurrent();
  virtual void UpdateBatteryChargingCurrent();
  // Every model gives its own; the base raises the abstract-call error.
  virtual void FillCardPINOption() { throw EAbstractError(); }
  virtual void UpdateCardPINOption() { throw EAbstractError(); }

 protected:
  // Output Index (from 0) of PGMList at occurrence Index + 1, through its setters.
  void FillPGM(int Index);
  void UpdatePGM(int Index);
  // The same through the keys given.
  void FillTimedPGM(int Index, const TTimedPGMKeys& Keys);
  void UpdateTimedPGM(int Index, const TTimedPGMKeys& Keys);
  // The six entries of Schedule at occurrence Index of the keys Prefix + the entry's name;
  // without WithSecondDays the last one (the second interval's days) is neither read nor
  // written.
  void FillScheduleEntries(std::string_view Prefix, int32_t Index, TPanelSchedule& Schedule,
                           bool WithSecondDays = true);
  void UpdateScheduleEntries(std::string_view Prefix, int32_t Index, const TPanelSchedule& Schedule,
                             bool WithSecondDays = true);

  std::vector<bool> FPartitions;
  uint8_t FACFailureReportDelay = 0;
  uint8_t FDoorUnlockedPeriod = 0;
  uint8_t FDoorUnlockedPeriodExtension = 0;
  uint8_t FDoorLeftOpenInterval = 0;
  uint8_t FDoorLeftOpenPreAlarmTimer = 0;
  uint8_t FBeepTimerForDoorLeftOpenAlarm = 0;
  uint8_t FBeepTimerForDoorForcedOpenAlarm = 0;
  TFeedBackMode FLocateFeedbackOnReader = TFeedBackMode::fm_Visual;
  bool FUnlockDoorOnFireAlarm = false;
  bool FACBatterySupervision = false;

 private:
  std::unique_ptr<TUnlockDoorScheduleList> FAccessScheduleList;
  std::unique_ptr<TACM_EventList> FEventList;
  std::unique_ptr<TKRN6_ACM_GeneralOption1> FGeneralOption1;
  std::unique_ptr<TKRN6_ACM_GeneralOption2> FGeneralOption2;
};

// The BXN2/BXN2P: 64 bytes; the PIN on the keyboard or on the reader (bit 4 of byte 19).
class TKRN6_BXN2P : public TKRN6_ACM {
  NX_CLASS(TKRN6_BXN2P, TKRN6_ACM)
 public:
  TKRN6_BXN2P() = default;

  HRVS_ACM_OPTION(TCardPINOption, CardPINOption)

  void InitEEpromSize() override { EepromManager().SetEEpromSize(64); }
  // The parent's steps, then the default file, the module name and one module input.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillCardPINOption() override { ReadEnumBit("Map_KRN6BXN2P_CardPINOption", FCardPINOption); }
  void UpdateCardPINOption() override { WriteEnumBit("Map_KRN6BXN2P_CardPINOption", FCardPINOption); }

 private:
  TCardPINOption FCardPINOption = TCardPINOption::cpo_PINonKeyboard;
};

// The controllers with a safe mode and four safe-mode cards. The card list exists from the
// C++ constructor on; CreateModuleItems fills it.
class TKRN6_BXN2_SafeModeBase : public TKRN6_ACM {
  NX_CLASS(TKRN6_BXN2_SafeModeBase, TKRN6_ACM)
 public:
  TKRN6_BXN2_SafeModeBase();
  ~TKRN6_BXN2_SafeModeBase() override;

  TUserAccessCardList& AccessCardList() const { return *FAccessCardList; }
  HRVS_ACM_OPTION(uint8_t, SafeModeDoorUnlockedPeriod)
  HRVS_ACM_OPTION(bool, SafeModeEnabled)
  HRVS_ACM_OPTION(bool, SafeModeAccess)
  HRVS_ACM_OPTION(TFeedBackMode, SafeModeFeedback)

  // The inherited items, then four safe-mode cards.
  void CreateModuleItems() override;
  // The controller part, then the four safe-mode options; the cards are never copied.
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

  // Card Index (from 0) of AccessCardList from its three-byte record at occurrence Index + 1:
  // the family as three decimal digits, the number (high byte first) as five. The writer
  // takes a text that is not a whole number as 0.
  virtual void FillAccessCard(int Index) { FillCardRecord("Map_KRN6BXN2P_V2_00_CardAccess", Index); }
  virtual void UpdateAccessCard(int Index) { UpdateCardRecord("Map_KRN6BXN2P_V2_00_CardAccess", Index); }

 protected:
  void FillCardRecord(std::string_view Key, int Index);
  void UpdateCardRecord(std::string_view Key, int Index);

  uint8_t FSafeModeDoorUnlockedPeriod = 0;
  bool FSafeModeEnabled = false;
  bool FSafeModeAccess = false;
  TFeedBackMode FSafeModeFeedback = TFeedBackMode::fm_Visual;

 private:
  std::unique_ptr<TUserAccessCardList> FAccessCardList;
};

// Firmware 2.00 of the BXN2P: no image size, name or default file of its own (its image
// comes only from the stored images the module factory copies in); five spare flags.
class TKRN6_BXN2P_V2_00 : public TKRN6_BXN2_SafeModeBase {
  NX_CLASS(TKRN6_BXN2P_V2_00, TKRN6_BXN2_SafeModeBase)
 public:
  TKRN6_BXN2P_V2_00() = default;

  HRVS_ACM_OPTION(TCardPINOption, CardPINOption)
  HRVS_ACM_OPTION(bool, FutureUse3)
  HRVS_ACM_OPTION(bool, FutureUse4)
  HRVS_ACM_OPTION(bool, FutureUse5)
  HRVS_ACM_OPTION(bool, FutureUse6)
  HRVS_ACM_OPTION(bool, FutureUse7)

  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  void FillCardPINOption() override { ReadEnumBit("Map_KRN6BXN2P_CardPINOption", FCardPINOption); }
  void UpdateCardPINOption() override { WriteEnumBit("Map_KRN6BXN2P_CardPINOption", FCardPINOption); }

 private:
  TCardPINOption FCardPINOption = TCardPINOption::cpo_PINonKeyboard;
  bool FFutureUse3 = false;
  bool FFutureUse4 = false;
  bool FFutureUse5 = false;
  bool FFutureUse6 = false;
  bool FFutureUse7 = false;
};

// The BXN31: 96 bytes; the safe-mode door and cards, LED brightness, buzzer, the four-way
// card-and-PIN option (bits 3 and 4 of byte 19), the cards in bytes 64 to 79.
class TKRN6_BXN31 : public TKRN6_BXN2_SafeModeBase {
  NX_CLASS(TKRN6_BXN31, TKRN6_BXN2_SafeModeBase)
 public:
  TKRN6_BXN31() = default;

  HRVS_ACM_OPTION(TSafeModeDoor, SafeModeDoor)
  HRVS_ACM_OPTION(TSafeModeCards, SafeModeCards)
  HRVS_ACM_OPTION(bool, FutureUse5)
  HRVS_ACM_OPTION(bool, FutureUse6)
  HRVS_ACM_OPTION(bool, FutureUse7)
  HRVS_ACM_OPTION(uint8_t, REXUnlockedPeriod)
  HRVS_ACM_OPTION(uint8_t, RedLEDBrightness)
  HRVS_ACM_OPTION(uint8_t, GreenLEDBrightness)
  HRVS_ACM_OPTION(uint8_t, BuzzerFrequency)
  HRVS_ACM_OPTION(TCardPINOption_V3_00, CardPINOption)

  void InitEEpromSize() override { EepromManager().SetEEpromSize(96); }
  // The parent's steps, then the default file and the module name.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // Bits 3 and 4 as the number of the value.
  void FillCardPINOption() override;
  void UpdateCardPINOption() override;
  void FillAccessCard(int Index) override { FillCardRecord("Map_KRN6BXN31_CardAccess", Index); }
  void UpdateAccessCard(int Index) override { UpdateCardRecord("Map_KRN6BXN31_CardAccess", Index); }

 protected:
  TSafeModeDoor FSafeModeDoor = TSafeModeDoor::smd_DoorSecure;
  TSafeModeCards FSafeModeCards = TSafeModeCards::smc_SafemodeCards;
  bool FFutureUse5 = false;
  bool FFutureUse6 = false;
  bool FFutureUse7 = false;
  uint8_t FREXUnlockedPeriod = 0;
  uint8_t FRedLEDBrightness = 0;
  uint8_t FGreenLEDBrightness = 0;
  uint8_t FBuzzerFrequency = 0;
  TCardPINOption_V3_00 FCardPINOption = TCardPINOption_V3_00::cpo_CardOnly;
};

// The BXN32: the output options of byte 54 and 55, three more delays; its programming is
// broadcast from bytes 16 to 63.
class TKRN6_BXN32 : public TKRN6_BXN31 {
  NX_CLASS(TKRN6_BXN32, TKRN6_BXN31)
 public:
  TKRN6_BXN32();
  ~TKRN6_BXN32() override;

  TBXN32_PGM& PGM() const { return *FPGM; }
  HRVS_ACM_OPTION(uint8_t, ACRestoreReportDelay)
  HRVS_ACM_OPTION(uint8_t, StayLockDelay)
  HRVS_ACM_OPTION(uint8_t, BypassDoorForcedDelay)

  void InitEEpromSize() override { EepromManager().SetEEpromSize(96); }
  // The parent's steps, then the default file and module name, and the broadcast interval.
  void AfterCreation() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;

 protected:
  uint8_t FACRestoreReportDelay = 0;
  uint8_t FStayLockDelay = 0;
  uint8_t FBypassDoorForcedDelay = 0;

 private:
  std::unique_ptr<TBXN32_PGM> FPGM;
};

// Firmware 4.21: 112 bytes, four unlock schedules (2 to 4 in bytes 80 to 109), the
// card-and-PIN requirement to disarm; broadcast from bytes 16 to 111.
class TKRN6_BXN32_V4_21 : public TKRN6_BXN32 {
  NX_CLASS(TKRN6_BXN32_V4_21, TKRN6_BXN32)
 public:
  TKRN6_BXN32_V4_21() = default;

  bool CardAndPinRequiredToDisarm() const { return FCardAndPinRequiredToDisarm; }
  void SetCardAndPinRequiredToDisarm(bool Value) { StoreAndMark(*this, FCardAndPinRequiredToDisarm, Value); }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(112); }
  // The parent's steps, then the broadcast interval.
  void AfterCreation() override;
  // Four cards, four schedules and one output.
  void CreateModuleItems() override;
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // Index 0 the inherited schedule, 1 to 3 the later three; any other nothing.
  void FillUnlockSchedule(int Index) override;
  void UpdateUnlockSchedule(int Index) override;

 private:
  bool FCardAndPinRequiredToDisarm = false;
};

// Firmware 4.30: as 4.21.
class TKRN6_BXN32_V4_30 : public TKRN6_BXN32_V4_21 {
  NX_CLASS(TKRN6_BXN32_V4_30, TKRN6_BXN32_V4_21)
 public:
  TKRN6_BXN32_V4_30() = default;
};

}  // namespace panel
