// Programmable outputs (PGMs): the output base with its timer, module wiring and labels;
// the event values an output carries; the list a panel or module keeps its outputs in; and
// the outputs of the KRN panels, the bus modules and keypads, and the Solvanta panels. The
// wireless families' outputs (wq_pgms.h) build on the same base.
//
// An output owns its event objects; a setter given an event copies it into the held one
// when the given one is marked changed, and marks the output.
#pragma once

#include "panel/items/family_areas.h"
#include "panel/items/item_lists.h"
#include "panel/items/status_sets.h"
#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace panel {

enum class TBaseTime : uint8_t { tbtSecond, tbtMinute };

// An event as an output stores it: the event group.
#define HRVS_PGM_EVENT(X) X(uint8_t, EventVal, 0, public, virt)
HRVS_ITEM_GROUP(TPGMEvent, HRVS_PGM_EVENT)

#define HRVS_KRN_PGM_EVENT(X)                        \
  X(int32_t, EventFeatureVal, 0, public, plain)      \
  X(uint16_t, EventRangeStart, 0, public, plain)     \
  X(uint16_t, EventRangeEnd, 0, public, plain)       \
  X(bool, Disabled, false, public, plain)
class TKRN_PGMEvent : public TPGMEvent {
  HRVS_OPTION_CLASS(TKRN_PGMEvent, TPGMEvent, HRVS_KRN_PGM_EVENT)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRN_PGMEvent)
};

class TPanel_PGM : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanel_PGM, foundation::TCustomHalvionObject)
 public:
  TPanel_PGM() = default;
  explicit TPanel_PGM(foundation::IHvxIntfBase* OwnerObject) : TPanel_PGM() { SetOwner(OwnerObject); }

  const platform::Guid& ModuleGuid() const { return FModuleGuid; }
  virtual void SetModuleGuid(const platform::Guid& Value);
  const std::string& ModuleSerialNo() const { return FModuleSerialNo; }
  virtual void SetModuleSerialNo(const std::string& Value);
  // The output number is its No; a new number marks the output.
  uint32_t PGM_ID() const { return No; }
  virtual void SetPGM_ID(uint32_t Value);
  uint8_t PGM_Timer() const { return FPGM_Timer; }
  virtual void SetPGM_Timer(uint8_t Value);
  TBaseTime PGMBaseTime() const { return FPGMBaseTime; }
  virtual void SetPGMBaseTime(TBaseTime Value);
  int32_t RelayNo() const { return FRelayNo; }
  virtual void SetRelayNo(int32_t Value);
  const std::u16string& PGM_Label() const { return FPGM_Label; }
  virtual void SetPGM_Label(const std::u16string& Value);
  const std::string& LCDPGM_Label() const { return FLCDPGM_Label; }
  // Stored without marking the output.
  virtual void SetLCDPGM_Label(const std::string& Value);

  // The live status the panel reports; written directly.
  TPGMsStatus PGMStatus;

  // The custom part, then labels, timer, base time, status and module wiring; not RelayNo.
  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers, then label, timer, base time, status and module wiring.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 protected:
  // The timer as a panel reports it back; not a change of the programming.
  void StoreTimer(uint8_t Value) { FPGM_Timer = Value; }
  friend class TPGMList;

  uint8_t FPGM_Timer = 0;
  TBaseTime FPGMBaseTime = TBaseTime::tbtSecond;
  platform::Guid FModuleGuid;
  std::string FModuleSerialNo = "FFFFFFFF";
  int32_t FRelayNo = 0;
  std::u16string FPGM_Label;
  std::string FLCDPGM_Label;
};

// An output with an activation and a deactivation event of the KRN family.
class TKRNCustom_PGM : public TPanel_PGM {
  NX_CLASS(TKRNCustom_PGM, TPanel_PGM)
 public:
  TKRNCustom_PGM();
  explicit TKRNCustom_PGM(foundation::IHvxIntfBase* OwnerObject) : TKRNCustom_PGM() { SetOwner(OwnerObject); }

  TKRN_PGMEvent& PGM_EventActivation() const { return *FEvents[0]; }
  TKRN_PGMEvent& PGM_EventDeActivation() const { return *FEvents[1]; }
  void SetPGM_EventActivation(const TKRN_PGMEvent* Value) { TakeEvent(0, Value); }
  void SetPGM_EventDeActivation(const TKRN_PGMEvent* Value) { TakeEvent(1, Value); }

  // On the output and every event it owns.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 protected:
  // Events in pairs: activation 1, deactivation 1, activation 2, ...
  explicit TKRNCustom_PGM(int EventCount);
  void TakeEvent(int Index, const TKRN_PGMEvent* Value);
  std::vector<std::unique_ptr<TKRN_PGMEvent>> FEvents;
};

#define HRVS_NORMALLY_CLOSED_PGM(X) X(bool, PGM_Normally_closed, false, public, plain)
#define HRVS_TIMED_PGM(X) X(bool, PGM_Timed, false, public, quiet)
#define HRVS_UPGRADE_PGM(X)                     \
  X(uint8_t, OutputType, 0, public, plain)      \
  X(bool, RekickTimer, false, public, plain)
#define HRVS_KRN6_CUSTOM_PGM(X) X(bool, PGM_DeactivationMode, false, public, plain)
#define HRVS_KRN6_PGM(X) X(bool, PGM_Override, false, public, plain)

// An output level of the option-group pattern whose constructors run the parent's.
#define HRVS_PGM_LEVEL(Class, Parent, LIST)        \
  class Class : public Parent {                    \
    HRVS_OPTION_CLASS(Class, Parent, LIST)         \
   public:                                         \
    Class() = default;                             \
    explicit Class(foundation::IHvxIntfBase* OwnerObject) : Class() { SetOwner(OwnerObject); } \
                                                   \
   protected:                                      \
    explicit Class(int EventCount) : Parent(EventCount) {} \
  };

HRVS_PGM_LEVEL(TNormallyClosed_PGM, TKRNCustom_PGM, HRVS_NORMALLY_CLOSED_PGM)
// PGM_Timed is copied but neither marks the output nor counts as a difference.
HRVS_PGM_LEVEL(TTimed_PGM, TNormallyClosed_PGM, HRVS_TIMED_PGM)
HRVS_PGM_LEVEL(TUpgrade_PGM, TTimed_PGM, HRVS_UPGRADE_PGM)
HRVS_PGM_LEVEL(TKRN6Custom_PGM, TUpgrade_PGM, HRVS_KRN6_CUSTOM_PGM)
HRVS_PGM_LEVEL(TKRN6_PGM, TKRN6Custom_PGM, HRVS_KRN6_PGM)

enum class TPGMDay : uint8_t {
  _pdaySunday, _pdayMonday, _pdayTuesday, _pdayWednesday, _pdayThursday, _pdayFriday, _pdaySaturday, _pdayHoliday,
};
using TPGMDaysSchedules = netmsg::TNXSet<TPGMDay, uint8_t>;

#define HRVS_KRN6EX_PGM(X)                                                     \
  X(platform::DateTime, PGM_Schedule_StartTimeA, 0, public, plain)             \
  X(platform::DateTime, PGM_Schedule_EndTimeA, 0, public, plain)               \
  X(TPGMDaysSchedules, PGM_DaysSchedulesA, TPGMDaysSchedules{}, public, plain) \
  X(platform::DateTime, PGM_Schedule_StartTimeB, 0, public, plain)             \
  X(platform::DateTime, PGM_Schedule_EndTimeB, 0, public, plain)               \
  X(TPGMDaysSchedules, PGM_DaysSchedulesB, TPGMDaysSchedules{}, public, plain) \
  X(bool, PGM_FollowSchedule, false, public, plain)                            \
  X(bool, PGM_ActivationEventAnd1And2, false, public, plain)                   \
  X(bool, PGM_ActivationEventAnd2And3, false, public, plain)                   \
  X(bool, PGM_ActivationEventAnd3And4, false, public, plain)                   \
  X(bool, PGM_DeactivationEventAnd1And2, false, public, plain)                 \
  X(bool, PGM_DeactivationEventAnd2And3, false, public, plain)                 \
  X(bool, PGM_DeactivationEventAnd3And4, false, public, plain)

// The 4-output module from V5.1 on: four event pairs, two schedules, AND links.
class TKRN6Ex_PGM : public TKRN6_PGM {
  HRVS_OPTION_CLASS(TKRN6Ex_PGM, TKRN6_PGM, HRVS_KRN6EX_PGM)
 public:
  TKRN6Ex_PGM() : TKRN6_PGM(8) {}
  explicit TKRN6Ex_PGM(foundation::IHvxIntfBase* OwnerObject) : TKRN6Ex_PGM() { SetOwner(OwnerObject); }

  // Pair 2 to 4 (pair 1 is the inherited activation and deactivation).
  TKRN_PGMEvent& PGM_EventActivationN(int Pair) const { return *FEvents.at(2 * (Pair - 1)); }
  TKRN_PGMEvent& PGM_EventDeActivationN(int Pair) const { return *FEvents.at(2 * (Pair - 1) + 1); }
  TKRN_PGMEvent& PGM_EventActivation2() const { return PGM_EventActivationN(2); }
  TKRN_PGMEvent& PGM_EventDeActivation2() const { return PGM_EventDeActivationN(2); }
  TKRN_PGMEvent& PGM_EventActivation3() const { return PGM_EventActivationN(3); }
  TKRN_PGMEvent& PGM_EventDeActivation3() const { return PGM_EventDeActivationN(3); }
  TKRN_PGMEvent& PGM_EventActivation4() const { return PGM_EventActivationN(4); }
  TKRN_PGMEvent& PGM_EventDeActivation4() const { return PGM_EventDeActivationN(4); }
  void SetPGM_EventActivation2(const TKRN_PGMEvent* Value) { TakeEvent(2, Value); }
  void SetPGM_EventDeActivation2(const TKRN_PGMEvent* Value) { TakeEvent(3, Value); }
  void SetPGM_EventActivation3(const TKRN_PGMEvent* Value) { TakeEvent(4, Value); }
  void SetPGM_EventDeActivation3(const TKRN_PGMEvent* Value) { TakeEvent(5, Value); }
  void SetPGM_EventActivation4(const TKRN_PGMEvent* Value) { TakeEvent(6, Value); }
  void SetPGM_EventDeActivation4(const TKRN_PGMEvent* Value) { TakeEvent(7, Value); }
};

enum class TFlexiblePGMDeactivation : uint8_t { fpd_PGMTimerOnly, fpd_PGMTimerAndDeactivation };
enum class TPGMVoltageOutput : uint8_t { pov_NegativeTrigger, pov_PositiveTrigger };

#define HRVS_KRN_PGM(X)                                                                               \
  X(bool, PGMInitialState, false, public, plain)                                                      \
  X(bool, PGM_DeactivationAfter, false, public, plain)                                                \
  X(TFlexiblePGMDeactivation, FlexiblePGMDeacOption, TFlexiblePGMDeactivation::fpd_PGMTimerOnly, public, plain) \
  X(TPGMVoltageOutput, VoltageOutput, TPGMVoltageOutput::pov_NegativeTrigger, public, plain)          \
  X(bool, NA1, false, public, plain)                                                                  \
  X(bool, NA2, false, public, plain)                                                                  \
  X(bool, NA3, false, public, plain)                                                                  \
  X(bool, NA4, false, public, plain)
HRVS_PGM_LEVEL(TKRN_PGM, TKRNCustom_PGM, HRVS_KRN_PGM)

#define HRVS_WIRELESS_PGM(X) X(std::string, SerialNumber, "", public, virt)
HRVS_PGM_LEVEL(TWireless_PGM, TKRN_PGM, HRVS_WIRELESS_PGM)

enum class TDeactivation : uint8_t { daNoDeactivation, daEvent, daTimer, daEventOrTimer };
#define HRVS_VIRTUAL_PGM(X)                                                          \
  X(TDeactivation, DeactivationOn, TDeactivation::daNoDeactivation, public, plain)   \
  X(bool, Resend, false, public, plain)
HRVS_PGM_LEVEL(TVirtual_PGM, TKRNCustom_PGM, HRVS_VIRTUAL_PGM)

#define HRVS_SOLVANTA_PGM(X)                             \
  X(int32_t, PGM_OutputPulseDelay, 0, public, virt)      \
  X(bool, PGM_RekickTimer, false, public, virt)          \
  X(bool, PGM_ACFailShutdown, false, public, virt)
HRVS_PGM_LEVEL(TSolvanta_PGM, TKRN_PGM, HRVS_SOLVANTA_PGM)

class TPGMList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TPGMList, foundation::THalvionObjectList, TPanel_PGM)
 public:
  // The inherited factory; a WQ-family output is then numbered by the count and labelled
  // "PGM <n>" (translated).
  foundation::THalvionObject* AddNewItem() override;
  // Fresh items of the source items' classes; from another output list each then takes the
  // source output at its index ("TPGMList.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Takes only the timer of every source output marked changed (not a change here) and
  // clears that output's flag; the others are left alone on both sides. A source shorter
  // than this list raises the list's index error.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
