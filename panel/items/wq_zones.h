// The zones of the wireless-and-wired panels (the WQ/RT series with the Y43 and RT44
// models, and the WQ1550 panel): key-switch options, the zone definition templates a zone
// can follow, and the WQ1550 door bells, which are modelled as zones.
//
// Two members keep the object the family declares beside the inherited one of the same
// meaning, each reached through its own class: TWQZoneOptions::WQRFSupervision beside
// TZoneOptions::RFSupervision, and TY43Zone's Y43ZoneOptions and Y43ZoneTimer beside
// TWQZone's ZoneOptions and ZoneTimer. Both are created, copied and freed; the WQ/RT panel
// code uses the Y43 ones.
#pragma once

#include "panel/items/zones.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

#define HRVS_WQ_ZONE_OPTIONS(X) X(bool, WQRFSupervision, false, public, plain)
class TWQZoneOptions : public TZoneOptions {
  HRVS_OPTION_CLASS(TWQZoneOptions, TZoneOptions, HRVS_WQ_ZONE_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQZoneOptions)
};

enum class TWQZoneDefinition : uint8_t {
  sznDisabled, sznEntryDelay1, sznEntryDelay2, sznEntryDelay1Stay, sznEntryDelay2Stay, sznFollow, sznFollowStay,
  sznFollowStayDelay, sznInstant, sznInstantStay, sznInstantStayDelay, sznInstantFire, sznDelayedFire,
  sznInstantFireSilent, sznDelayedFireSilent, szn24HrBuzzer, szn24HrBurglary, szn24HrHoldup, szn24HrGas,
  szn24HrHeat, szn24HrWater, szn24HrFreeze, sznOutdoorMotion, sznDoorBell,
};

enum class TWQZonePartition : uint8_t { aznP1, aznP2, aznBoth };

#define HRVS_WQRT_KEYSWITCH_OPTIONS(X)   \
  X(bool, DisarmZone, false, public, virt) \
  X(bool, ArmOnly, false, public, virt)    \
  X(bool, StayArming, false, public, virt) \
  X(bool, SleepArming, false, public, virt) \
  X(bool, FullArming, false, public, virt)
HRVS_ITEM_GROUP(TWQRTKeyswitchOptions, HRVS_WQRT_KEYSWITCH_OPTIONS)

// The definition codes a zone following the template takes in each arming state.
#define HRVS_WQRT_ZONE_DEFINITION_TEMPLATE(X)               \
  X(uint8_t, ZoneDefinitionTemplateDisarmed, 0, public, plain) \
  X(uint8_t, ZoneDefinitionTemplateStay, 1, public, plain)  \
  X(uint8_t, ZoneDefinitionTemplateSleep, 1, public, plain) \
  X(uint8_t, ZoneDefinitionTemplateFull, 1, public, plain)
#define HRVS_WQ1550_ZONE_DEFINITION_TEMPLATE(X)              \
  X(uint8_t, ZoneDefinitionTemplateDisarmed, 29, public, plain) \
  X(uint8_t, ZoneDefinitionTemplateStay, 1, public, plain)   \
  X(uint8_t, ZoneDefinitionTemplateSleep, 1, public, plain)  \
  X(uint8_t, ZoneDefinitionTemplateFull, 1, public, plain)

class TWQRTZoneDefinitionTemplate : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TWQRTZoneDefinitionTemplate, foundation::TCustomHalvionObject, HRVS_WQRT_ZONE_DEFINITION_TEMPLATE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQRTZoneDefinitionTemplate)
};

class TWQ1550ZoneDefinitionTemplate : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TWQ1550ZoneDefinitionTemplate, foundation::TCustomHalvionObject,
                    HRVS_WQ1550_ZONE_DEFINITION_TEMPLATE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQ1550ZoneDefinitionTemplate)
};

// True for a 6- or 8-character serial whose last six characters are not all "0".
bool IsWQSerialAssigned(const std::string& Serial);

class TWQZone : public TPanelZone {
  NX_CLASS(TWQZone, TPanelZone)
 public:
  TWQZone();
  explicit TWQZone(foundation::IHvxIntfBase* OwnerObject) : TWQZone() { SetOwner(OwnerObject); }

  TWQZoneDefinition WQZoneDefinition() const { return FWQZoneDefinition; }
  void SetWQZoneDefinition(TWQZoneDefinition Value);
  TWQZoneOptions& ZoneOptions() const { return *FZoneOptions; }
  void SetZoneOptions(const TWQZoneOptions* Value);
  uint8_t ZoneTimer() const { return FZoneTimer; }
  void SetZoneTimer(uint8_t Value);
  uint32_t ZoneRSSI() const { return FZoneRSSI; }
  void SetZoneRSSI(uint32_t Value);
  TWQZonePartition WQZonePartition() const { return FWQZonePartition; }
  void SetWQZonePartition(TWQZonePartition Value);

  // On the zone and its options.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TWQZoneDefinition FWQZoneDefinition = TWQZoneDefinition::sznDisabled;
  std::unique_ptr<TWQZoneOptions> FZoneOptions;
  uint8_t FZoneTimer = 0;
  uint32_t FZoneRSSI = 0;
  TWQZonePartition FWQZonePartition = TWQZonePartition::aznP1;
};

// The zone of the WQ/RT panels.
class TY43Zone : public TWQZone {
  NX_CLASS(TY43Zone, TWQZone)
 public:
  TY43Zone();
  explicit TY43Zone(foundation::IHvxIntfBase* OwnerObject) : TY43Zone() { SetOwner(OwnerObject); }

  // The definition code as the panel memory holds it; 0 is disabled.
  uint8_t ZoneDefinition() const { return FZoneDefinition; }
  void SetZoneDefinition(uint8_t Value);
  TWQRTZoneDefinitionTemplate& CustomZone() const { return *FCustomZone; }
  void SetCustomZone(const TWQRTZoneDefinitionTemplate* Value);
  TZoneOptions& Y43ZoneOptions() const { return *FY43ZoneOptions; }
  void SetY43ZoneOptions(const TZoneOptions* Value);
  TWQRTKeyswitchOptions& KeyswitchOptions() const { return *FKeyswitchOptions; }
  void SetKeyswitchOptions(const TWQRTKeyswitchOptions* Value);
  uint8_t Y43ZoneTimer() const { return FY43ZoneTimer; }
  void SetY43ZoneTimer(uint8_t Value);
  TWQZonePartition ZonePartition() const { return FZonePartition; }
  void SetZonePartition(TWQZonePartition Value);
  bool IsWirelessZone() const { return FIsWirelessZone; }
  void SetIsWirelessZone(bool Value);
  const std::string& TransmitterSN() const { return FTransmitterSN; }
  void SetTransmitterSN(const std::string& Value);
  uint32_t ZoneInputSpeed() const { return FZoneInputSpeed; }
  void SetZoneInputSpeed(uint32_t Value);

  // Wired to something (an assigned serial or a module GUID) and not disabled.
  bool GetUsed() const override;
  // On the zone and both option objects.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // The WQ part, then the Y43 fields; the template stays as it was.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint8_t FZoneDefinition = 0;
  std::unique_ptr<TWQRTZoneDefinitionTemplate> FCustomZone;
  std::unique_ptr<TZoneOptions> FY43ZoneOptions;
  std::unique_ptr<TWQRTKeyswitchOptions> FKeyswitchOptions;
  uint8_t FY43ZoneTimer = 0;
  TWQZonePartition FZonePartition = TWQZonePartition::aznP1;
  bool FIsWirelessZone = false;
  std::string FTransmitterSN;
  uint32_t FZoneInputSpeed = 0;
};

class TRT44Zone : public TY43Zone {
  NX_CLASS(TRT44Zone, TY43Zone)
 public:
  using TY43Zone::TY43Zone;
};

class TWQRT_Zone : public TY43Zone {
  NX_CLASS(TWQRT_Zone, TY43Zone)
 public:
  using TY43Zone::TY43Zone;
};

class TWQ1550Zone : public TPanelZone {
  NX_CLASS(TWQ1550Zone, TPanelZone)
 public:
  TWQ1550Zone();
  explicit TWQ1550Zone(foundation::IHvxIntfBase* OwnerObject) : TWQ1550Zone() { SetOwner(OwnerObject); }

  uint8_t ZoneDefinition() const { return FZoneDefinition; }
  void SetZoneDefinition(uint8_t Value);
  TWQ1550ZoneDefinitionTemplate& CustomZone() const { return *FCustomZone; }
  void SetCustomZone(const TWQ1550ZoneDefinitionTemplate* Value);
  TWQZoneOptions& ZoneOptions() const { return *FZoneOptions; }
  void SetZoneOptions(const TWQZoneOptions* Value);
  TWQRTKeyswitchOptions& KeyswitchOptions() const { return *FKeyswitchOptions; }
  void SetKeyswitchOptions(const TWQRTKeyswitchOptions* Value);
  uint32_t ZoneRSSI() const { return FZoneRSSI; }
  void SetZoneRSSI(uint32_t Value);
  TWQZonePartition ZonePartition() const { return FZonePartition; }
  void SetZonePartition(TWQZonePartition Value);

  // Wired to something (an assigned serial or a module GUID), whatever the definition.
  bool GetUsed() const override;
  // On the zone and its options.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint8_t FZoneDefinition = 0;
  std::unique_ptr<TWQ1550ZoneDefinitionTemplate> FCustomZone;
  std::unique_ptr<TWQZoneOptions> FZoneOptions;
  std::unique_ptr<TWQRTKeyswitchOptions> FKeyswitchOptions;
  uint32_t FZoneRSSI = 0;
  TWQZonePartition FZonePartition = TWQZonePartition::aznP1;
};

class TWQ1550DoorBell : public TWQ1550Zone {
  NX_CLASS(TWQ1550DoorBell, TWQ1550Zone)
 public:
  TWQ1550DoorBell() = default;
  explicit TWQ1550DoorBell(foundation::IHvxIntfBase* OwnerObject) : TWQ1550DoorBell() { SetOwner(OwnerObject); }

  int32_t DoorBellChimeNo() const { return FDoorBellChimeNo; }
  void SetDoorBellChimeNo(int32_t Value);
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  int32_t FDoorBellChimeNo = 0;
};

// Fresh items copied from a list of the same class (the list's message when the source runs
// out); SyncList assigns each item from the source item of the item class at its index.
#define HRVS_WQ_ZONE_ITEM_LIST(List, Item)                                  \
  HRVS_ITEM_LIST_BODY(List, foundation::THalvionObjectList, Item)           \
 public:                                                                    \
  void CopyList(const foundation::THalvionObjectList* Source) override;     \
  void SyncList(const foundation::THalvionObjectList* Source) override;

class TWQRTZoneDefinitionTemplateList : public foundation::THalvionObjectList {
  HRVS_WQ_ZONE_ITEM_LIST(TWQRTZoneDefinitionTemplateList, TWQRTZoneDefinitionTemplate)
  // The inherited copy (rebuild, all flags reset), then a second copy, so the items carry
  // their sources' changed flags and the list's own flag is clear.
  void Assign(const netmsg::TPersistent& Source) override;
  int GetWQRTZoneDefinitionTemplateUsedCount() const;
};

class TWQ1550ZoneDefinitionTemplateList : public foundation::THalvionObjectList {
  HRVS_WQ_ZONE_ITEM_LIST(TWQ1550ZoneDefinitionTemplateList, TWQ1550ZoneDefinitionTemplate)
  void Assign(const netmsg::TPersistent& Source) override;
  int GetWQ1550ZoneDefinitionTemplateUsedCount() const;
};

class TWQ1550DoorBellList : public foundation::THalvionObjectList {
  HRVS_WQ_ZONE_ITEM_LIST(TWQ1550DoorBellList, TWQ1550DoorBell)
  int GetWQ1550DoorBellUsedCount() const;
  // The last door bell wired to exactly this serial and input; nil when none.
  TWQ1550DoorBell* GetWQ1550DoorBellHardwareInput(const std::string& SerialNo, int InputNo) const;
};

}  // namespace panel
