// Zones: the detection inputs of a panel as its programming sees them. The zone base with
// its label, status, module wiring and numbering; the common option flags; the list a panel
// keeps its zones in; and the zones of the KRN, OLA and Solvanta panels. The wireless
// families' zones (wq_zones.h) build on the same base.
//
// A zone never keeps an option object it is given: when the given object is marked
// changed, its values are copied into the zone's own and the zone is marked changed.
// ZoneModule is a reference, never owned: whoever frees a module clears the references its
// zones hold.
#pragma once

#include "panel/items/family_areas.h"
#include "panel/items/item_lists.h"
#include "panel/items/panel_module.h"
#include "panel/items/status_sets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace panel {

enum class TZoneAlarmType : uint8_t { znSteadyAlarm, znPulsedAlarm, znSilentAlarm, znReportOnly };

#define HRVS_ZONE_OPTIONS(X)                                                    \
  X(bool, AutoShutdown, false, public, virt)                                    \
  X(bool, Bypass, false, public, virt)                                          \
  X(bool, RFSupervision, false, public, virt)                                   \
  X(bool, Force, false, public, virt)                                           \
  X(TZoneAlarmType, ZoneAlarmType, TZoneAlarmType::znSteadyAlarm, public, virt) \
  X(bool, Duozone, false, public, virt)                                         \
  X(bool, DelayBeforeTransmission, false, public, virt)
HRVS_ITEM_GROUP(TZoneOptions, HRVS_ZONE_OPTIONS)

#define HRVS_KRN_ZONE_OPTIONS(X) X(bool, Stay, false, public, plain)
class TKRNZoneOptions : public TZoneOptions {
  HRVS_OPTION_CLASS(TKRNZoneOptions, TZoneOptions, HRVS_KRN_ZONE_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNZoneOptions)
};

// The finder of a zone's module by serial number; it sets Module (possibly to nil).
using TOnGetZoneModule = std::function<void(const std::string& ZoneSerialNo, TPanelModule*& ZoneModule)>;

class TPanelZone : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelZone, foundation::TCustomHalvionObject)
 public:
  // No labels, status {member 0}, serial "FFFFFFFF", no module.
  TPanelZone();
  explicit TPanelZone(foundation::IHvxIntfBase* OwnerObject) : TPanelZone() { SetOwner(OwnerObject); }

  uint32_t ZoneNo() const { return No; }
  // The number is the zone's No; storing it is not a change of the programming.
  virtual void SetZoneNo(uint32_t Value) { No = Value; }
  const std::u16string& ZoneLabel() const { return FZoneLabel; }
  // Stored (as given) and marked only when it differs with blanks and control characters
  // trimmed from both ends of both texts.
  virtual void SetZoneLabel(const std::u16string& Value);
  const std::string& LCDZoneLabel() const { return FLCDZoneLabel; }
  // Compared as the label is; stored without marking the zone.
  virtual void SetLCDZoneLabel(const std::string& Value);
  const TZonesStatus& ZoneStatus() const { return FZoneStatus; }
  virtual void SetZoneStatus(const TZonesStatus& Value);
  const std::string& ZoneSerialNo() const { return FZoneSerialNo; }
  // A different serial is stored, the module looked up (OnGetZoneModule) and its label
  // taken, then the zone is marked.
  virtual void SetZoneSerialNo(const std::string& Value);
  uint32_t ZoneInputNo() const { return FZoneInputNo; }
  virtual void SetZoneInputNo(uint32_t Value);
  TPanelModule* ZoneModule() const { return FZoneModule; }
  virtual void SetZoneModule(TPanelModule* Value);
  const std::u16string& ZoneModuleLabel() const { return FZoneModuleLabel; }
  // Compared trimmed; a different label is stored, handed to the module the serial leads
  // to (which marks itself and announces it) and marks the zone.
  virtual void SetZoneModuleLabel(const std::u16string& Value);
  const platform::Guid& ModuleGuid() const { return FModuleGuid; }
  void SetModuleGuid(const platform::Guid& Value);

  TOnGetZoneModule OnGetZoneModule;

  // Takes another zone's programming while this zone keeps its identity; false when
  // nothing was copied (always here).
  virtual bool CopyFrom(const TPanelZone* Source) { return false; }

  // The custom part, then from another zone the labels, status, serial, input, module GUID,
  // module reference and finder; the module label is not copied.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  std::u16string FZoneLabel;
  std::string FLCDZoneLabel;
  TZonesStatus FZoneStatus;
  std::string FZoneSerialNo = "FFFFFFFF";
  std::u16string FZoneModuleLabel;
  uint32_t FZoneInputNo = 0;
  TPanelModule* FZoneModule = nullptr;
  platform::Guid FModuleGuid;
};

enum class TKRNZoneDefinition : uint8_t {
  znDisabled, znEntryDelay1, znEntryDelay2, znFollow, znInstant, znBuzzer24Hrs, znBurglary24Hrs, znHoldUp24Hrs,
  znGas24Hrs, znHeat24Hrs, znWater24Hrs, znFreeze24Hrs, znDelayed24HrFire, znStandard24HrFire, znStayDelay1,
  znStayDelay2, znVirtualZone, znBurglary24Hrs2,
};

// The area of a KRN zone: not used (0) or one of areas 1 to 32.
enum class TKRNZonePartitions : uint8_t {
  znNoteUsed, znPartition1, znPartition2, znPartition3, znPartition4, znPartition5, znPartition6,
  znPartition7, znPartition8, znPartition9, znPartition10, znPartition11, znPartition12,
  znPartition13, znPartition14, znPartition15, znPartition16, znPartition17, znPartition18,
  znPartition19, znPartition20, znPartition21, znPartition22, znPartition23, znPartition24,
  znPartition25, znPartition26, znPartition27, znPartition28, znPartition29, znPartition30,
  znPartition31, znPartition32,
};

class TKRNZone : public TPanelZone {
  NX_CLASS(TKRNZone, TPanelZone)
 public:
  TKRNZone();
  explicit TKRNZone(foundation::IHvxIntfBase* OwnerObject) : TKRNZone() { SetOwner(OwnerObject); }

  TKRNZoneOptions& ZoneOptions() const { return *FZoneOptions; }
  virtual void SetZoneOptions(const TKRNZoneOptions* Value);
  TKRNZoneDefinition ZoneDefinition() const { return FZoneDefinition; }
  // A different definition is stored and marks the zone; Used then follows it (a
  // definition other than disabled) without OnAdd or OnDeleted.
  virtual void SetZoneDefinition(TKRNZoneDefinition Value);
  TKRNZonePartitions ZonePartition() const { return FZonePartition; }
  virtual void SetZonePartition(TKRNZonePartitions Value);

  // On the zone and its options.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TKRNZoneOptions> FZoneOptions;
  TKRNZoneDefinition FZoneDefinition = TKRNZoneDefinition::znDisabled;
  TKRNZonePartitions FZonePartition = TKRNZonePartitions::znNoteUsed;
};

#define HRVS_OLA_ZONE(X)                                                \
  X(bool, ZoneTamperFollowGlobalSetting, true, public, plain)           \
  X(bool, ATZ, false, public, plain)                                    \
  X(bool, EOL, false, public, plain)                                    \
  X(uint8_t, ZoneTamperSupervision, 0, public, plain)                   \
  X(uint8_t, ZoneAntimsakSupervision, 0, public, plain)                 \
  X(bool, ZoneAntimaskTroubleFollowGlobalSetting, true, public, plain)  \
  X(bool, ZoneBuzzerAlarmWhenDisarm, false, public, plain)              \
  X(bool, ZoneBuzzerAlarmReported, false, public, plain)

// The zone of the 192-zone OLA model from firmware V2.60 on.
class TOLAZone : public TKRNZone {
  HRVS_OPTION_CLASS(TOLAZone, TKRNZone, HRVS_OLA_ZONE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TOLAZone)
};

enum class TTamperRecognitionLevel : uint8_t { trl_Disabled, trl_TroubleOnly, trl_AlarmArmed, trl_AlarmZoneConfig };

#define HRVS_SOLVANTA_ZONE_OPTIONS_B(X) \
  X(bool, EOL, false, public, virt)     \
  X(TTamperRecognitionLevel, TamperRecognitionLevel, TTamperRecognitionLevel::trl_Disabled, public, virt)
HRVS_ITEM_GROUP(TSolvanta_ZoneOptionsB, HRVS_SOLVANTA_ZONE_OPTIONS_B)

class TSolvanta_Zone : public TKRNZone {
  NX_CLASS(TSolvanta_Zone, TKRNZone)
 public:
  TSolvanta_Zone();
  explicit TSolvanta_Zone(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_Zone() { SetOwner(OwnerObject); }

  TSolvanta_ZoneOptionsB& ZoneOptionsB() const { return *FZoneOptionsB; }
  virtual void SetZoneOptionsB(const TSolvanta_ZoneOptionsB* Value);
  uint8_t InactivityMonitorTimer() const { return FInactivityMonitorTimer; }
  void SetInactivityMonitorTimer(uint8_t Value);
  const std::string& TransmitterSN() const { return FTransmitterSN; }
  void SetTransmitterSN(const std::string& Value);

  // From another Solvanta zone: everything but the GUID, number, position, record number
  // and label, which stay (the label through its setter).
  bool CopyFrom(const TPanelZone* Source) override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::unique_ptr<TSolvanta_ZoneOptionsB> FZoneOptionsB;
  uint8_t FInactivityMonitorTimer = 0;
  std::string FTransmitterSN;
};

class TZoneList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TZoneList, foundation::THalvionObjectList, TPanelZone)
 public:
  // The longest label the panel accepts (16 on the OLA panels); kept for the panel.
  int32_t LabelLength = 0;

  // Fresh items of the source items' classes; from another zone list each then takes the
  // source zone at its index ("TZoneList.CopyList count" when the source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each zone takes the source zone at its index; a shorter source raises the list's
  // index error after the zones it has were taken.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  int GetSolvantaZoneUsedCount() const;
  // The last KRN-family or WQ zone wired to exactly this serial and input; nil when none.
  TPanelZone* GetZoneHardwareInput(const std::string& SerialNo, int InputNo) const;
};

}  // namespace panel
