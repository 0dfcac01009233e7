// The outputs of the wireless-and-wired panels: the WQ event value (group, sub-event, area),
// the WQ/RT outputs and the WQ1550 output, whose programming option and durations set its
// timer.
#pragma once

#include "panel/items/pgms.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace panel {

// An event as the WQ families store it; EventVal is the group. Texts are UTF-8.
#define HRVS_WQ_PGM_EVENT(X)                                 \
  X(std::string, SubEventDesc, "", public, quiet)            \
  X(uint8_t, SubEventVal, 0, public, plain)                  \
  X(uint8_t, EventPartition, 99, public, plain)              \
  X(uint8_t, PartitionCount, 2, public, quiet)               \
  X(int32_t, SubEventMaxVal, -1, public, quiet)
class TWQ_PGMEvent : public TPGMEvent {
  HRVS_OPTION_CLASS(TWQ_PGMEvent, TPGMEvent, HRVS_WQ_PGM_EVENT)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ_PGMEvent)
  // The group's text as a catalogue lookup last gave it; neither copied nor compared.
  std::string EventDescription;
};

// The area members of an output's event (not the three-member zone area).
enum class TWQPartitionArea : uint8_t { aznNone, aznP1, aznP2, aznBoth };
using TWQZonePartitions = netmsg::TNXSet<TWQPartitionArea, uint8_t>;

#define HRVS_WQ_PGM(X)                                                                             \
  X(TWQZonePartitions, PGM_PartitionActivation, TWQZonePartitions{TWQPartitionArea::aznNone}, public, plain)   \
  X(TWQZonePartitions, PGM_PartitionDeActivation, TWQZonePartitions{TWQPartitionArea::aznNone}, public, plain) \
  X(bool, OnBoardPGM, false, public, plain)                                                        \
  X(uint8_t, PGM_SignalStrength, 0, public, plain)                                                 \
  X(bool, PGMInitialState, false, public, plain)                                                   \
  X(bool, PGMSupervision, false, public, plain)                                                    \
  X(bool, PGMActivationMode, false, public, plain)                                                 \
  X(bool, PGMPulseEvery_30SecIfArm, false, public, plain)                                          \
  X(bool, PGMPulseOnAnyAlarm, false, public, plain)                                                \
  X(bool, PGMPulseOnAnyAlarmPartition, false, public, plain)                                       \
  X(bool, PGMFlexibleDeactivationEvent, false, public, plain)

// The output of the WQ/RT panels. Its events have no owner link: their changes reach the
// output through the change handler only.
class TWQ_PGM : public TPanel_PGM {
  HRVS_OPTION_CLASS(TWQ_PGM, TPanel_PGM, HRVS_WQ_PGM)
 public:
  // Timer 5.
  TWQ_PGM();
  explicit TWQ_PGM(foundation::IHvxIntfBase* OwnerObject) : TWQ_PGM() { SetOwner(OwnerObject); }

  TWQ_PGMEvent& PGM_EventActivation() const { return *FEventActivation; }
  TWQ_PGMEvent& PGM_EventDeActivation() const { return *FEventDeActivation; }
  void SetPGM_EventActivation(const TWQ_PGMEvent* Value);
  void SetPGM_EventDeActivation(const TWQ_PGMEvent* Value);

  // Written directly; not copied.
  std::string ModuleInfo;

  // On the output and both events.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;

 private:
  std::unique_ptr<TWQ_PGMEvent> FEventActivation;
  std::unique_ptr<TWQ_PGMEvent> FEventDeActivation;
};

// IsWirelessPGM is stored without marking the output.
#define HRVS_WQRT_PGM(X)                                  \
  X(bool, VoltageOutput, false, public, plain)            \
  X(bool, IsWirelessPGM, false, public, quiet)            \
  X(std::string, RFModuleSerialNo, "000000", public, plain)
class TWQRT_PGM : public TWQ_PGM {
  HRVS_OPTION_CLASS(TWQRT_PGM, TWQ_PGM, HRVS_WQRT_PGM)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQRT_PGM)
};

enum class TWQ1550PGMProgrammingOption : uint8_t {
  aeDisabled, aeRemoteActivation, aeFollowBell, aeAlarmActivation, aeZoneOpen, aeFollowFullArm, aeFollowSleepArm,
  aeFollowStayArm, aeLatchIfSupervisionLost, aeCustumSetup,
};
enum class TWQ1550PGMDurationAlarm : uint8_t {
  daDisabled, daFollowAlarmSteady, daFollowPulseOnAlarm, daOnFor1S, daOnFor5S, daOnFor15S, daOnFor30S, daOnFor1M,
  daOnFor5M, daOnFor15M, daOnFor30M,
};
enum class TWQ1550PGMDurationZone : uint8_t {
  dzDisabled, dzFollowZone, dzOnFor1S, dzOnFor5S, dzOnFor15S, dzOnFor30S, dzOnFor1M, dzOnFor5M, dzOnFor15M,
  dzOnFor30M,
};
enum class TWQ1550PGMDurationRemote : uint8_t {
  drDisabled, drToggleOnOff, drOnFor1S, drOnFor5S, drOnFor15S, drOnFor30S, drOnFor1M, drOnFor5M, drOnFor15M,
  drOnFor30M,
};
enum class TWQ1550PGMDurationCustom : uint8_t {
  dcDisabled, dcFollowDeactivationEvent, dcOnFor1S, dcOnFor5S, dcOnFor15S, dcOnFor30S, dcOnFor1M, dcOnFor5M,
  dcOnFor15M, dcOnFor30M, dcCustom,
};
enum class TWQ1550PGMRemoteButton : uint8_t {
  rbDisabled, rbRemButtonA, rbRemButtonB, rbRemButtonC, rbRemButtonBC, rbRemButtonI, rbRemButtonDisarm,
  rbKlq4ButtonD, rbKlq4ButtonE, rbKlq4ButtonF, rbKlq4ButtonCD, rbKlq4ButtonEF,
};
enum class TRemoteBaseTime : uint8_t { tbtRemoteSecond, tbtRemoteMinute };

// The output of the WQ1550 panel.
class TWQ1550_PGM : public TPanel_PGM {
  NX_CLASS(TWQ1550_PGM, TPanel_PGM)
 public:
  // Timer 5, RF supervision and voice control on, area assignment 1, empty assignments.
  TWQ1550_PGM();
  explicit TWQ1550_PGM(foundation::IHvxIntfBase* OwnerObject) : TWQ1550_PGM() { SetOwner(OwnerObject); }

  // A new count resizes the assignment array to that many zero entries; no change mark.
  uint32_t NbrZones() const { return FNbrZones; }
  void SetNbrZones(uint32_t Value);
  uint32_t NbrUsers() const { return FNbrUsers; }
  void SetNbrUsers(uint32_t Value);
  uint32_t NbrAreas() const { return FNbrAreas; }
  void SetNbrAreas(uint32_t Value) { FNbrAreas = Value; }

  TWQ1550PGMProgrammingOption PGMProgrammingOption() const { return FPGMProgrammingOption; }
  // A new option clears the durations that do not belong to it.
  void SetPGMProgrammingOption(TWQ1550PGMProgrammingOption Value);
  // A new duration sets the timing it implies ("on for" values: time and base time).
  TWQ1550PGMDurationAlarm DurationAlarm() const { return FDurationAlarm; }
  void SetDurationAlarm(TWQ1550PGMDurationAlarm Value);
  TWQ1550PGMDurationZone DurationZone() const { return FDurationZone; }
  void SetDurationZone(TWQ1550PGMDurationZone Value);
  // Puts the time into PGMDelayRemote and the base time into PGMBaseTime (the remote base
  // time stays as it is).
  TWQ1550PGMDurationRemote DurationRemote() const { return FDurationRemote; }
  void SetDurationRemote(TWQ1550PGMDurationRemote Value);
  TWQ1550PGMDurationCustom DurationCustom() const { return FDurationCustom; }
  void SetDurationCustom(TWQ1550PGMDurationCustom Value);

  TWQ_PGMEvent& PGM_EventActivation() const { return *FEventActivation; }
  TWQ_PGMEvent& PGM_EventDeActivation() const { return *FEventDeActivation; }
  // An event that differs from the held one is copied into it; the output's flag then
  // becomes the given event's flag (which may clear it).
  void SetPGM_EventActivation(const TWQ_PGMEvent* Value) { TakeEvent(*FEventActivation, Value); }
  void SetPGM_EventDeActivation(const TWQ_PGMEvent* Value) { TakeEvent(*FEventDeActivation, Value); }

  uint8_t PGM_SignalStrength() const { return FPGM_SignalStrength; }
  void SetPGM_SignalStrength(uint8_t Value);
  bool PGMConsoleSupervision() const { return FPGMConsoleSupervision; }
  void SetPGMConsoleSupervision(bool Value);
  bool PGMRFSupervision() const { return FPGMRFSupervision; }
  void SetPGMRFSupervision(bool Value);
  bool PGMVoiceControl() const { return FPGMVoiceControl; }
  void SetPGMVoiceControl(bool Value);
  TWQ1550PGMRemoteButton PGMRemoteButton() const { return FPGMRemoteButton; }
  void SetPGMRemoteButton(TWQ1550PGMRemoteButton Value);
  uint8_t PGMDelayRemote() const { return FPGMDelayRemote; }
  void SetPGMDelayRemote(uint8_t Value);
  uint8_t PGMAreaAssignment() const { return FPGMAreaAssignment; }
  void SetPGMAreaAssignment(uint8_t Value);
  const std::string& ModuleInfo() const { return FModuleInfo; }
  void SetModuleInfo(const std::string& Value);
  TRemoteBaseTime PGMRemoteBaseTime() const { return FPGMRemoteBaseTime; }
  void SetPGMRemoteBaseTime(TRemoteBaseTime Value);

  // The entry, or 0 outside the array.
  uint8_t GetPGMZoneAssignment(int64_t Index) const { return Entry(FPGMZoneAssignment, Index); }
  uint8_t GetPGMUserAssignment(int64_t Index) const { return Entry(FPGMUserAssignment, Index); }
  // Ignored outside the array; a different entry is stored and marks the output.
  void SetPGMZoneAssignment(int64_t Index, uint8_t Value) { SetEntry(FPGMZoneAssignment, Index, Value); }
  void SetPGMUserAssignment(int64_t Index, uint8_t Value) { SetEntry(FPGMUserAssignment, Index, Value); }
  const std::vector<uint8_t>& PGMZoneAssignment() const { return FPGMZoneAssignment; }
  const std::vector<uint8_t>& PGMUserAssignment() const { return FPGMUserAssignment; }

  // On the output and both events.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // The assignment arrays grow to the source's length when shorter; they never shrink.
  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  void TakeEvent(TWQ_PGMEvent& Held, const TWQ_PGMEvent* Value);
  static uint8_t Entry(const std::vector<uint8_t>& Array, int64_t Index);
  void SetEntry(std::vector<uint8_t>& Array, int64_t Index, uint8_t Value);

  uint32_t FNbrZones = 0;
  uint32_t FNbrUsers = 0;
  uint32_t FNbrAreas = 0;
  TWQ1550PGMProgrammingOption FPGMProgrammingOption = TWQ1550PGMProgrammingOption::aeDisabled;
  TWQ1550PGMDurationAlarm FDurationAlarm = TWQ1550PGMDurationAlarm::daDisabled;
  TWQ1550PGMDurationZone FDurationZone = TWQ1550PGMDurationZone::dzDisabled;
  TWQ1550PGMDurationRemote FDurationRemote = TWQ1550PGMDurationRemote::drDisabled;
  TWQ1550PGMDurationCustom FDurationCustom = TWQ1550PGMDurationCustom::dcDisabled;
  std::unique_ptr<TWQ_PGMEvent> FEventActivation;
  std::unique_ptr<TWQ_PGMEvent> FEventDeActivation;
  uint8_t FPGM_SignalStrength = 0;
  bool FPGMConsoleSupervision = false;
  bool FPGMRFSupervision = true;
  bool FPGMVoiceControl = true;
  TWQ1550PGMRemoteButton FPGMRemoteButton = TWQ1550PGMRemoteButton::rbDisabled;
  uint8_t FPGMDelayRemote = 0;
  std::vector<uint8_t> FPGMZoneAssignment;
  std::vector<uint8_t> FPGMUserAssignment;
  uint8_t FPGMAreaAssignment = 1;
  std::string FModuleInfo;
  TRemoteBaseTime FPGMRemoteBaseTime = TRemoteBaseTime::tbtRemoteSecond;
};

}  // namespace panel
