// The system-options containers: one object per panel that owns the option groups of its
// family, is their owner for change reporting, copies and compares them as a whole and
// passes a change handler on to them.
//
// The groups are members created with the container as owner, so a change in a group marks
// the group, then the container, then the container's owner (the panel). They are never
// replaced: a group setter copies the given group into the held one (Assign) when they
// differ and then marks the container changed; the given object is never kept, so its
// creator may free it at once. Containers are not C++-copyable: copying is Assign.
//
// A group list is an X-macro with one entry per group, in the order of construction, copy,
// comparison and handler hand-out:   G(GroupClass, Name, plain|virt)
// (virt: the group setter is virtual). Each entry gives the getter Name() (the held group),
// the setter SetName(const GroupClass*) and the member FName. Byte and text values of a
// container are an option field list (option_group.h).
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"
#include "panel/options/system_options_solvanta_groups.h"
#include "panel/options/system_options_wq_groups.h"
#include "panel/options/ventrima_options.h"

#include <string>

namespace panel {

// Copies Value into Held when Value is given and Held finds it different; true when it did.
template <class Group>
bool AssignGroupIfDifferent(Group& Held, const Group* Value) {
  if (!Value || !Held.IsDifferent(Value)) return false;
  Held.Assign(*Value);
  return true;
}

}  // namespace panel

#define HRVS_SYSOPT_ACCESS_(T, N, S)                  \
  T* N() { return &F##N; }                            \
  const T* N() const { return &F##N; }                \
  HRVS_SYSOPT_SET_##S(T, N)
#define HRVS_SYSOPT_SET_plain(T, N) \
  void Set##N(const T* Value) {     \
    if (::panel::AssignGroupIfDifferent(F##N, Value)) SetChanged(true); \
  }
#define HRVS_SYSOPT_SET_virt(T, N)      \
  virtual void Set##N(const T* Value) { \
    if (::panel::AssignGroupIfDifferent(F##N, Value)) SetChanged(true); \
  }
#define HRVS_SYSOPT_FIELD_(T, N, S) T F##N{this};
#define HRVS_SYSOPT_HANDLER_(T, N, S) F##N.SetOnChanged(Handler);
#define HRVS_SYSOPT_COPY_(T, N, S) F##N.Assign(source->F##N);
#define HRVS_SYSOPT_DIFF_(T, N, S) || F##N.IsDifferent(&source->F##N)

namespace panel {

// The common base of the Ventrima, WQ/RT and WQ1550 containers: no data of its own.
class TPanelSysOption : public foundation::THalvionObject {
  NX_CLASS(TPanelSysOption, foundation::THalvionObject)
 public:
  TPanelSysOption() = default;
  explicit TPanelSysOption(foundation::IHvxIntfBase* OwnerObject) : TPanelSysOption() { SetOwner(OwnerObject); }
  TPanelSysOption(const TPanelSysOption&) = delete;
  TPanelSysOption& operator=(const TPanelSysOption&) = delete;
};

#define HRVS_KRN_SYSTEM_OPTIONS_GROUPS(G)          \
  G(TKRNPanelExtraOptions, PanelExtraOptions, plain) \
  G(TKRNSystemOptions1, SystemOptions1, plain)     \
  G(TKRNPartitionOptions1, PartitionOptions1, plain) \
  G(TKRNPartitionOptions2, PartitionOptions2, plain) \
  G(TKRNSystemOptions2, SystemOptions2, plain)     \
  G(TKRNSystemOptions3, SystemOptions3, plain)     \
  G(TKRNRestrictOptions, RestrictOptions, plain)   \
  G(TKRNDialerOptions1, DialerOptions1, plain)     \
  G(TKRNDialerOptions2, DialerOptions2, plain)     \
  G(TKRNAccessOptions, AccessOptions, virt)
#define HRVS_KRN_SYSTEM_OPTIONS_VALUES(X)

// The Ventrima access-control panels' container.
class TKRNSystemOptions : public TPanelSysOption {
  HRVS_OPTION_CLASS(TKRNSystemOptions, TPanelSysOption, HRVS_KRN_SYSTEM_OPTIONS_VALUES)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNSystemOptions)
  // The container's own handler, then the same handler to each group.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  HRVS_KRN_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_ACCESS_)

 protected:
  HRVS_KRN_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_FIELD_)
};

#define HRVS_MG_SYSTEM_OPTIONS_GROUPS(G)                       \
  G(TMGGeneralSystemOptions, GeneralSystemOptions, plain)      \
  G(TMGGeneralCodeOptions, GeneralCodeOptions, plain)          \
  G(TMGPanicOptions, PanicOptions, plain)                      \
  G(TMGDialerOptions, DialerOptions, plain)                    \
  G(TMGQuillorOptions, QuillorOptions, plain)                  \
  G(TMGArmingDisarmingOptions1, ArmingDisarmingOptions1, plain) \
  G(TMGArmingDisarmingOptions2, ArmingDisarmingOptions2, plain) \
  G(TMGGeneralZoneOptions1, GeneralZoneOptions1, plain)        \
  G(TMGGeneralZoneOptions2, GeneralZoneOptions2, plain)        \
  G(TMGDaylightOptions, DaylightOptions, plain)                \
  G(TMGEventCallDirection1, EventCallDirection1, plain)        \
  G(TMGEventCallDirection2, EventCallDirection2, plain)        \
  G(TMGEventCallDirection3, EventCallDirection3, plain)        \
  G(TFB35_Options, FB35_Options, plain)                        \
  G(TEN50131Options, EN50131Options, plain)
#define HRVS_MG_SYSTEM_OPTIONS_VALUES(X) X(std::string, FB35_DisableCallWaiting, std::string(), public, plain)

// The WQ/RT panels' container (the RT panels use its descendants).
class TMGSystemOptions : public TPanelSysOption {
  HRVS_OPTION_CLASS(TMGSystemOptions, TPanelSysOption, HRVS_MG_SYSTEM_OPTIONS_VALUES)
 public:
  HRVS_OPTION_CONSTRUCTORS(TMGSystemOptions)
  // The container's own handler, then the same handler to each of the fifteen groups.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  HRVS_MG_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_ACCESS_)

 protected:
  HRVS_MG_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_FIELD_)
};

// The groups the Solvanta container copies, compares and hands its handler to.
#define HRVS_SOLVANTA_SYSTEM_OPTIONS_GROUPS(G)                 \
  G(TSolvanta_HardwareOptions, HardwareOptions, plain)         \
  G(TSolvanta_ZoneOptions1, ZoneOptions1, plain)               \
  G(TSolvanta_ZoneOptions2, ZoneOptions2, plain)               \
  G(TSolvanta_ArmInhibitOptions, ArmInhibitOptions, plain)     \
  G(TSolvanta_UserOptions, UserOptions, plain)                 \
  G(TSolvanta_AccessOptions, AccessOptions, plain)             \
  G(TSolvanta_PhoneOptions1, PhoneLineOptions1, plain)         \
  G(TSolvanta_ReportingOptions1, ReportingOptions1, plain)     \
  G(TSolvanta_PCModemOptions, PCModemOptions, plain)
// The values it copies and compares.
#define HRVS_SOLVANTA_SYSTEM_OPTIONS_VALUES(X)                  \
  X(uint32_t, Solvanta_SysOptionsID, 0, public, plain)          \
  X(uint8_t, DSTCountryCode, 0, public, plain)                  \
  X(uint8_t, PhoneLineOptions2, 0, public, plain)               \
  X(uint8_t, ReportingOptions2, 0, public, plain)               \
  X(uint8_t, DelayBeforeMessage, 0, public, plain)              \
  X(uint8_t, EventCallSystemTroubleRestore, 0, public, plain)   \
  X(uint8_t, EventCallSpecialReporting, 0, public, plain)       \
  X(std::string, PanelAreaLabel, std::string(), public, plain)
// The values it neither copies nor compares.
#define HRVS_SOLVANTA_SYSTEM_OPTIONS_KEPT_VALUES(X)   \
  X(uint8_t, BDMQ3PGMControl, 0, public, plain)       \
  X(uint8_t, MessageRepeat, 0, public, plain)         \
  X(uint8_t, SMSBackup, 0, public, plain)             \
  X(uint8_t, SMSCallDirection1, 0, public, plain)     \
  X(uint8_t, SMSCallDirection2, 0, public, plain)     \
  X(uint8_t, SMSCallDirection3, 0, public, plain)     \
  X(uint8_t, SMSCallDirection4, 0, public, plain)

// The record-based Solvanta panels' container. Assign and IsDifferent leave out the event
// options, the BDMQ3 voice-module group and the kept values above: a copy made with Assign
// does not carry them, and a difference in them alone is not a difference.
class TSolvanta_SystemOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TSolvanta_SystemOptions, foundation::THalvionObject, HRVS_SOLVANTA_SYSTEM_OPTIONS_VALUES)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_SystemOptions)
  TSolvanta_SystemOptions(const TSolvanta_SystemOptions&) = delete;
  TSolvanta_SystemOptions& operator=(const TSolvanta_SystemOptions&) = delete;
  HRVS_SOLVANTA_SYSTEM_OPTIONS_KEPT_VALUES(HRVS_OPT_ACCESS_)
  // The container's own handler, then the same handler to every group but EventOptions: a
  // change in the event options is heard only from the container.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  HRVS_SOLVANTA_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_ACCESS_)
  TSolvanta_EventOptions* EventOptions() { return &FEventOptions; }
  const TSolvanta_EventOptions* EventOptions() const { return &FEventOptions; }
  void SetEventOptions(const TSolvanta_EventOptions* Value) {
    if (AssignGroupIfDifferent(FEventOptions, Value)) SetChanged(true);
  }
  TSolvanta_BDMQ3Options* BDMQ3Functions() { return &FBDMQ3Functions; }
  const TSolvanta_BDMQ3Options* BDMQ3Functions() const { return &FBDMQ3Functions; }
  // Copies any other group object, equal or not, and marks the container changed.
  void SetBDMQ3Functions(const TSolvanta_BDMQ3Options* Value);

 protected:
  HRVS_SOLVANTA_SYSTEM_OPTIONS_GROUPS(HRVS_SYSOPT_FIELD_)
  TSolvanta_EventOptions FEventOptions{this};
  TSolvanta_BDMQ3Options FBDMQ3Functions{this};
  HRVS_SOLVANTA_SYSTEM_OPTIONS_KEPT_VALUES(HRVS_OPT_FIELD_)
};

}  // namespace panel
