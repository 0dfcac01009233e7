// The listen-in audio module KRN-LQN3 (family 21): four substations with their partition,
// play-status and paging flags and panic buttons, seven option bytes, thirteen timers and
// the call-back access code, the audio-label flags and, from firmware 1.10, the substations'
// mute schedules and the per-partition label flags. Converts between those settings and its
// 256-byte image through the "Map_KRNLQN3_" rows of ExtraModuleMapTable, whatever
// UseInternalMapping says. Main thread only.
#pragma once

#include "panel/items/schedules.h"
#include "panel/modules/extra/extra_modules.h"

#include <array>
#include <cstdint>
#include <memory>

namespace panel {

enum class TPanicBtnOptions : uint8_t { spoDisabled, spoPolice, spoMedical, spoFire };

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TPanicBtnOptions, "spoDisabled", "spoPolice", "spoMedical", "spoFire");
}  // namespace netmsg

namespace panel {

// ---- Option bytes --------------------------------------------------------------------------------

// Eight flags, bit n of one image byte the n-th. Setters follow the setter rule; the module's
// fill stores read flags without a change mark.
class TLQN3_OptionByte : public foundation::THalvionObject {
  NX_CLASS(TLQN3_OptionByte, foundation::THalvionObject)
 public:
  TLQN3_OptionByte() = default;
  explicit TLQN3_OptionByte(foundation::IHvxIntfBase* OwnerObject) : TLQN3_OptionByte() { SetOwner(OwnerObject); }

  bool Flag(int Bit) const { return FFlags.at(static_cast<size_t>(Bit)); }
  void SetFlag(int Bit, bool Value) { StoreAndMark(*this, FFlags.at(static_cast<size_t>(Bit)), Value); }
  // Without a change mark.
  void StoreFlag(int Bit, bool Value) { FFlags.at(static_cast<size_t>(Bit)) = Value; }
  // The row name suffixes of bits 0 to 7 ("Map_KRNLQN3_" + suffix); none in the base.
  virtual const std::array<const char*, 8>& RowNames() const;

 protected:
  // The root's copy; the flags from a record of exactly the same class.
  void AssignFlags(const netmsg::TPersistent& Source, const netmsg::TClassInfo& Class);

 private:
  std::array<bool, 8> FFlags{};
};

#define HRVS_LQN3_FLAG_(Bit, Name) \
  bool Name() const { return Flag(Bit); } \
  void Set##Name(bool Value) { SetFlag(Bit, Value); }

#define HRVS_LQN3_OPTION_BYTE(Class, N0, N1, N2, N3, N4, N5, N6, N7)                             \
  class Class : public TLQN3_OptionByte {                                                         \
    NX_CLASS(Class, TLQN3_OptionByte)                                                             \
   public:                                                                                        \
    Class() = default;                                                                            \
    explicit Class(foundation::IHvxIntfBase* OwnerObject) : TLQN3_OptionByte(OwnerObject) {}      \
    HRVS_LQN3_FLAG_(0, N0) HRVS_LQN3_FLAG_(1, N1) HRVS_LQN3_FLAG_(2, N2) HRVS_LQN3_FLAG_(3, N3)  \
    HRVS_LQN3_FLAG_(4, N4) HRVS_LQN3_FLAG_(5, N5) HRVS_LQN3_FLAG_(6, N6) HRVS_LQN3_FLAG_(7, N7)  \
    const std::array<const char*, 8>& RowNames() const override;                                  \
    void Assign(const netmsg::TPersistent& Source) override { AssignFlags(Source, StaticClassInfo()); } \
  };

HRVS_LQN3_OPTION_BYTE(TLQN3_GeneralOptions1, ModuleTamperInput, TelephoneLineMonitoring, VolumeBypass,
                      ContinuousRecording, CommunicationPanel, LocateFeedback, ConnectionCode, CallBackConnection)
HRVS_LQN3_OPTION_BYTE(TLQN3_GeneralOptions2, Sub1_AntiTamperSwt, Sub2_AntiTamperSwt, Sub3_AntiTamperSwt,
                      Sub4_AntiTamperSwt, BackGroundMusic, UserPhoneline, MonitoringPhoneline, PhonelineDefault)
HRVS_LQN3_OPTION_BYTE(TLQN3_ConnectionOptions1, ZoneAlarmLIMode, FireAlarmLIMode, DuressLIMode, PanicEmergencyLIMode,
                      PanicMedicalLIMode, PanicFireLIMode, ZoneTamperLIMode, ZoneSupervisionLIMode)
HRVS_LQN3_OPTION_BYTE(TLQN3_ConnectionOptions2, ZoneFireLoopLIMode, ModuleTamperLIMode, DoorForceLIMode,
                      BusFaultLIMode, PanicPoliceLIMode, FutureUse5, FutureUse6, FutureUse7)
HRVS_LQN3_OPTION_BYTE(TLQN3_SubstationPanicAudible, Substation1Feedback, Substation2Feedback, Substation3Feedback,
                      Substation4Feedback, PanicAudibleFutureUse4, PanicAudibleFutureUse5, PanicAudibleFutureUse6,
                      PanicAudibleFutureUse7)
HRVS_LQN3_OPTION_BYTE(TLQN3_AudioMessageOptions1, OnExitDelay, OnArming, OnDisarming, OnEntryDelay, Welcome, Goodbye,
                      OnSystemTrouble, InstallerInOut)
HRVS_LQN3_OPTION_BYTE(TLQN3_AudioMessageOptions2, MusicOn, PersonalRecording, PlayArmed, ListenInOn,
                      AudioMessageOptions2FutureUse4, NewAlarmSamePartition, NewAlarmOtherPartition, ToBegin)

// ---- Timers ----------------------------------------------------------------------------------------

// Thirteen raw timer bytes (the module's own units) and the six-digit call-back access code.
class TLQN3_Timers : public foundation::THalvionObject {
  NX_CLASS(TLQN3_Timers, foundation::THalvionObject)
 public:
  static constexpr int kTimers = 13;
  TLQN3_Timers() = default;
  explicit TLQN3_Timers(foundation::IHvxIntfBase* OwnerObject) : TLQN3_Timers() { SetOwner(OwnerObject); }

  // Timer Index 0 (TmrUserAccess, offset 39) to 12 (TmrPostAlarmAudioRecording, offset 51).
  uint8_t Timer(int Index) const { return FTimers.at(static_cast<size_t>(Index)); }
  void SetTimer(int Index, uint8_t Value) { StoreAndMark(*this, FTimers.at(static_cast<size_t>(Index)), Value); }
  // Without a change mark.
  void StoreTimer(int Index, uint8_t Value) { FTimers.at(static_cast<size_t>(Index)) = Value; }

#define HRVS_LQN3_TIMER_(Index, Name) \
  uint8_t Name() const { return Timer(Index); } \
  void Set##Name(uint8_t Value) { SetTimer(Index, Value); }
  HRVS_LQN3_TIMER_(0, TmrUserAccess)
  HRVS_LQN3_TIMER_(1, TmrRingCounter)
  HRVS_LQN3_TIMER_(2, TmrAMORDelay)
  HRVS_LQN3_TIMER_(3, TmrTLMFail)
  HRVS_LQN3_TIMER_(4, TmrCallBackDelay)
  HRVS_LQN3_TIMER_(5, TmrSection029)
  HRVS_LQN3_TIMER_(6, TmrMsgRepeatDelay)
  HRVS_LQN3_TIMER_(7, TmrAlarmMsgRepeat)
  HRVS_LQN3_TIMER_(8, TmrFireAlarmMsgRepeat)
  HRVS_LQN3_TIMER_(9, TmrResponseCodeEntry)
  HRVS_LQN3_TIMER_(10, TmrCallBackCodeEntry)
  HRVS_LQN3_TIMER_(11, TmrPreAlarmAudioRecording)
  HRVS_LQN3_TIMER_(12, TmrPostAlarmAudioRecording)
#undef HRVS_LQN3_TIMER_

  uint32_t TmrCallBackAccessCode() const { return FTmrCallBackAccessCode; }
  void SetTmrCallBackAccessCode(uint32_t Value) { StoreAndMark(*this, FTmrCallBackAccessCode, Value); }
  void StoreTmrCallBackAccessCode(uint32_t Value) { FTmrCallBackAccessCode = Value; }

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::array<uint8_t, kTimers> FTimers{};
  uint32_t FTmrCallBackAccessCode = 0;
};

// The access code's three bytes: six digits as nibbles, the first in the high nibble of the
// first byte; digit 0 as the nibble A. False (Code unchanged) when a nibble is B to F, as in
// an erased image; a nibble 0 reads as digit 0.
bool AccessCodeFromBytes(const TValuesArray& Bytes, uint32_t& Code);
// At least six digits with leading zeros, each 0 as A; digits beyond the sixth are dropped.
TValuesArray AccessCodeToBytes(uint32_t Code);

// ---- Substations -----------------------------------------------------------------------------------

class TLQN3_Substation : public foundation::THalvionObject {
  NX_CLASS(TLQN3_Substation, foundation::THalvionObject)
 public:
  static constexpr int kPartitions = 8;
  static constexpr int kPages = 4;
  TLQN3_Substation() = default;
  explicit TLQN3_Substation(foundation::IHvxIntfBase* OwnerObject) : TLQN3_Substation() { SetOwner(OwnerObject); }

  int32_t NbrPartitions() const { return kPartitions; }
  int32_t CanPageCount() const { return kPages; }
  uint32_t ID() const { return FID; }
  void SetID(uint32_t Value) { StoreAndMark(*this, FID, Value); }
  void StoreID(uint32_t Value) { FID = Value; }
  TPanicBtnOptions PanicBtnOptions() const { return FPanicBtnOptions; }
  void SetPanicBtnOptions(TPanicBtnOptions Value) { StoreAndMark(*this, FPanicBtnOptions, Value); }

  // 1-based; the caller keeps to the range.
  bool GetPartition_Assignment(int32_t Index) const { return FAssignment.at(static_cast<size_t>(Index - 1)); }
  void SetPartition_Assignment(int32_t Index, bool Value) {
    StoreAndMark(*this, FAssignment.at(static_cast<size_t>(Index - 1)), Value);
  }
  bool GetPlayStatus_Partition(int32_t Index) const { return FPlayStatus.at(static_cast<size_t>(Index - 1)); }
  void SetPlayStatus_Partition(int32_t Index, bool Value) {
    StoreAndMark(*this, FPlayStatus.at(static_cast<size_t>(Index - 1)), Value);
  }
  bool GetCanPage(uint32_t Index) const { return FCanPage.at(Index - 1); }
  void SetCanPage(uint32_t Index, bool Value) { StoreAndMark(*this, FCanPage.at(Index - 1), Value); }

  // The module's fill stores without a change mark.
  std::array<bool, kPartitions>& AssignmentFlags() { return FAssignment; }
  std::array<bool, kPartitions>& PlayStatusFlags() { return FPlayStatus; }
  std::array<bool, kPages>& CanPageFlags() { return FCanPage; }
  void StorePanicBtnOptions(TPanicBtnOptions Value) { FPanicBtnOptions = Value; }

  // The root's copy; from another substation ID, panic option and every flag.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint32_t FID = 0;
  TPanicBtnOptions FPanicBtnOptions = TPanicBtnOptions::spoDisabled;
  std::array<bool, kPartitions> FAssignment{};
  std::array<bool, kPartitions> FPlayStatus{};
  std::array<bool, kPages> FCanPage{};
};

// From firmware 1.10: two mute schedules, reporting their changes to the substation.
class TLQN3_Substation_v1_10 : public TLQN3_Substation {
  NX_CLASS(TLQN3_Substation_v1_10, TLQN3_Substation)
 public:
  TLQN3_Substation_v1_10();
  ~TLQN3_Substation_v1_10() override;

  TIntervalSchedule& MuteScheduleA() const { return *FMuteScheduleA; }
  TIntervalSchedule& MuteScheduleB() const { return *FMuteScheduleB; }

  // The substation's copy; the schedules from another substation of this class.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TIntervalSchedule> FMuteScheduleA;
  std::unique_ptr<TIntervalSchedule> FMuteScheduleB;
};

// The four substations. CopyList makes items of the source items' classes and assigns each
// from its namesake; SyncList assigns each item from the source item at its index, over the
// indexes both lists have.
class TSubstationList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TSubstationList, foundation::THalvionObjectList, TLQN3_Substation)
 public:
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

// ---- The module ------------------------------------------------------------------------------------

class TKRNLQN3 : public TExtraModule {
  NX_CLASS(TKRNLQN3, TExtraModule)
 public:
  static constexpr int kPartitions = 8;
  static constexpr int kSubstations = 4;

  // Firmware 1.00 to 1.09 a TKRNLQN3; any other (version 0 included) a TKRNLQN3_V1_10.
  static std::unique_ptr<TKRNLQN3> CreateListenIn(uint8_t AFamily, uint8_t Version, uint8_t Revision);

  TKRNLQN3();
  ~TKRNLQN3() override;

  int32_t NbrPartitions() const { return kPartitions; }
  TLQN3_GeneralOptions1& GeneralOptions1() const { return *FGeneralOptions1; }
  TLQN3_GeneralOptions2& GeneralOptions2() const { return *FGeneralOptions2; }
  TLQN3_ConnectionOptions1& ConnectionOptions1() const { return *FConnectionOptions1; }
  TLQN3_ConnectionOptions2& ConnectionOptions2() const { return *FConnectionOptions2; }
  TLQN3_SubstationPanicAudible& SubstationPanicAudible() const { return *FSubstationPanicAudible; }
  TLQN3_AudioMessageOptions1& AudioMessageOptions1() const { return *FAudioMessageOptions1; }
  TLQN3_AudioMessageOptions2& AudioMessageOptions2() const { return *FAudioMessageOptions2; }
  TLQN3_Timers& Timers() const { return *FTimers; }
  TSubstationList& SubstationList() const { return *FSubstationList; }

  bool SystemAudioLabel() const { return FLabelFlags[0]; }
  void SetSystemAudioLabel(bool Value) { StoreAndMark(*this, FLabelFlags[0], Value); }
  // Bits 1 and 2 of the label byte; firmware 1.10 keeps its two personal labels there.
  virtual bool PersonalizedAudioLabelsFutureUse1() const { return FLabelFlags[1]; }
  virtual void SetPersonalizedAudioLabelsFutureUse1(bool Value) { StoreAndMark(*this, FLabelFlags[1], Value); }
  virtual bool PersonalizedAudioLabelsFutureUse2() const { return FLabelFlags[2]; }
  virtual void SetPersonalizedAudioLabelsFutureUse2(bool Value) { StoreAndMark(*this, FLabelFlags[2], Value); }
#define HRVS_LQN3_LABEL_(Bit)                                                                   \
  bool PersonalizedAudioLabelsFutureUse##Bit() const { return FLabelFlags[Bit]; }              \
  void SetPersonalizedAudioLabelsFutureUse##Bit(bool Value) { StoreAndMark(*this, FLabelFlags[Bit], Value); }
  HRVS_LQN3_LABEL_(3)
  HRVS_LQN3_LABEL_(4)
  HRVS_LQN3_LABEL_(5)
  HRVS_LQN3_LABEL_(6)
  HRVS_LQN3_LABEL_(7)
#undef HRVS_LQN3_LABEL_

  // Partition 1 to 8; the caller keeps to the range.
  bool GetPartitionAudioLabels(uint32_t Index) const { return FPartitionAudioLabels.at(Index - 1); }
  void SetPartitionAudioLabels(uint32_t Index, bool Value) {
    StoreAndMark(*this, FPartitionAudioLabels.at(Index - 1), Value);
  }
  bool GetPartitionUserLabels(uint32_t Index) const { return FPartitionUserLabels.at(Index - 1); }
  void SetPartitionUserLabels(uint32_t Index, bool Value) {
    StoreAndMark(*this, FPartitionUserLabels.at(Index - 1), Value);
  }

  void InitEEpromSize() override;
  // CreateSubstations (the class's own).
  void AfterCreation() override;
  // The inherited step, the substations, the timers, the option bytes and the label flags.
  void FillModule() override;
  void UpdateModule() override;
  // From another listen-in module: the flags, the records, the timers and the substations.
  // The substations keep their own class: each takes the source substation at its index, so
  // a 1.10 module keeps its mute schedules.
  void Assign(const netmsg::TPersistent& Source) override;

  void FillSubstations();
  void UpdateSubstations();
  // Index is 0-based.
  virtual void FillSubstation(int Index);
  virtual void UpdateSubstation(int Index);
  virtual void FillPersonalizedAudioLabels();
  virtual void UpdatePersonalizedAudioLabels();
  virtual void CreateSubstations();

 protected:
  std::array<bool, 8> FLabelFlags{};
  std::array<bool, kPartitions> FPartitionAudioLabels{};
  std::array<bool, kPartitions> FPartitionUserLabels{};

 private:
  std::unique_ptr<TSubstationList> FSubstationList;
  std::unique_ptr<TLQN3_Timers> FTimers;
  std::unique_ptr<TLQN3_GeneralOptions1> FGeneralOptions1;
  std::unique_ptr<TLQN3_GeneralOptions2> FGeneralOptions2;
  std::unique_ptr<TLQN3_ConnectionOptions1> FConnectionOptions1;
  std::unique_ptr<TLQN3_ConnectionOptions2> FConnectionOptions2;
  std::unique_ptr<TLQN3_SubstationPanicAudible> FSubstationPanicAudible;
  std::unique_ptr<TLQN3_AudioMessageOptions1> FAudioMessageOptions1;
  std::unique_ptr<TLQN3_AudioMessageOptions2> FAudioMessageOptions2;
};

// Firmware 1.10 on: substations with mute schedules, the two personal labels, and the
// partition label flags read and written.
class TKRNLQN3_V1_10 : public TKRNLQN3 {
  NX_CLASS(TKRNLQN3_V1_10, TKRNLQN3)
 public:
  TKRNLQN3_V1_10();

  bool AlarmPersonnalAudioLabel() const { return FAlarmPersonnalAudioLabel; }
  void SetAlarmPersonnalAudioLabel(bool Value);
  bool FireAlarmPersonnalAudioLabel() const { return FFireAlarmPersonnalAudioLabel; }
  void SetFireAlarmPersonnalAudioLabel(bool Value);
  // Mirrors of the two labels: the getters give the labels, the setters store into label
  // and mirror without a change mark.
  bool PersonalizedAudioLabelsFutureUse1() const override { return FAlarmPersonnalAudioLabel; }
  void SetPersonalizedAudioLabelsFutureUse1(bool Value) override;
  bool PersonalizedAudioLabelsFutureUse2() const override { return FFireAlarmPersonnalAudioLabel; }
  void SetPersonalizedAudioLabelsFutureUse2(bool Value) override;

  void FillModule() override;
  void UpdateModule() override;
  // Substations without mute schedules (of another class) are skipped by the schedule steps.
  void FillSubstation(int Index) override;
  void UpdateSubstation(int Index) override;
  void FillPersonalizedAudioLabels() override;
  void UpdatePersonalizedAudioLabels() override;
  void CreateSubstations() override;

 private:
  friend class TKRNLQN3;
  bool FAlarmPersonnalAudioLabel = false;
  bool FFireAlarmPersonnalAudioLabel = false;
};

}  // namespace panel
