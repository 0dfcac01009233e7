// Alarm permissions: the named profiles of what a user code may do at the panel and in which
// areas, for the KRN/OLA (TKRNAlarmPermission), WQ/RT (TWQAlarmPermission) and Solvanta
// (TSolvanta_AlarmPermission, a user group) families, and the list a panel keeps them in,
// which numbers, labels and stores them. A stored profile carries one object block per
// class level that writes one: two for the neutral profile, three for the family ones.
// Only the neutral profile's and the KRN profile's fields travel in the blocks.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "panel/items/access_permissions.h"
#include "panel/options/option_group.h"
#include "platform/guid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace panel {

enum class TMasterFeature : uint8_t { uMasterDisable, uMaster, uFullMaster };
enum class TUserPartition : uint8_t { upPart1, upPart2, upPart3, upPart4, upPart5, upPart6, upPart7, upPart8 };
// Bit 0 for area 1.
using TUserPartitions = netmsg::TNXSet<TUserPartition, uint8_t>;

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TMasterFeature, "uMasterDisable", "uMaster", "uFullMaster");
NX_ENUM_NAMES(panel::TUserPartition, "upPart1", "upPart2", "upPart3", "upPart4", "upPart5", "upPart6", "upPart7",
              "upPart8");
}  // namespace netmsg

namespace panel {

#define HRVS_KRN_CODE_OPTIONS(X)                                                   \
  X(TMasterFeature, MasterFeature, TMasterFeature::uMasterDisable, published, plain) \
  X(bool, Duress, false, published, plain)                                         \
  X(bool, Arm_Only, false, published, plain)                                       \
  X(bool, Force_Arming, false, published, plain)                                   \
  X(bool, Bypass, false, published, plain)                                         \
  X(bool, Stay_Instant, false, published, plain)                                   \
  X(bool, Keypad_Follows_Code_Assignment, false, published, plain)

class TKRNCodeOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TKRNCodeOptions, foundation::THalvionObject, HRVS_KRN_CODE_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNCodeOptions)
};

// Not streamed: the WQ/RT panels keep these in their own memory.
#define HRVS_WQ_CODE_OPTIONS(X)                       \
  X(bool, Partition1Access, true, public, plain)      \
  X(bool, Partition2Access, true, public, plain)      \
  X(bool, BypassProgramming, true, public, plain)     \
  X(bool, StaySleepArming, true, public, plain)       \
  X(bool, ForceArming, true, public, plain)           \
  X(bool, ArmOnly, false, public, plain)              \
  X(bool, PGMActivationOnly, false, public, plain)    \
  X(bool, Duress, false, public, plain)

class TWQCodeOptions : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TWQCodeOptions, foundation::THalvionObject, HRVS_WQ_CODE_OPTIONS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TWQCodeOptions)
};

class TPanelAlarmPermission : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelAlarmPermission, foundation::TCustomHalvionObject)
 public:
  // The null GUID and its text.
  TPanelAlarmPermission();
  explicit TPanelAlarmPermission(foundation::IHvxIntfBase* OwnerObject) : TPanelAlarmPermission() {
    SetOwner(OwnerObject);
  }

  uint32_t AlarmPermissionID() const { return No; }
  // Stores a different number without marking.
  virtual void SetAlarmPermissionID(uint32_t Value);
  const std::string& AlarmPermissionLabel() const { return FAlarmPermissionLabel; }
  virtual void SetAlarmPermissionLabel(const std::string& Value);
  bool Status() const { return Active(); }
  // A value other than Active sets Active and marks the profile.
  virtual void SetStatus(bool Value);
  const platform::Guid& AlarmPermissionGUID() const { return FAlarmPermissionGUID; }
  // A different GUID is stored with its text form; marked.
  virtual void SetAlarmPermissionGUID(const platform::Guid& Value);
  // The text given to SetAlarmPermissionStrGUID, or else the GUID's spelling, made when first
  // asked for: a fill links hundreds of new profiles whose text nobody reads.
  const std::string& AlarmPermissionStrGUID() const {
    if (FStrGUIDToSpell) SpellStrGUID();
    return FAlarmPermissionStrGUID;
  }
  // A different text is parsed first: one that is not a GUID raises EConvertError and
  // leaves text and GUID as they were; otherwise both are stored and the profile marked.
  virtual void SetAlarmPermissionStrGUID(const std::string& Value);

  // The custom part, then GUID, its text and the label.
  void Assign(const netmsg::TPersistent& Source) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  void SpellStrGUID() const;

  std::string FAlarmPermissionLabel;
  platform::Guid FAlarmPermissionGUID{};
  // Model objects are used on the main thread only, so the getter may spell in place.
  mutable std::string FAlarmPermissionStrGUID;
  mutable bool FStrGUIDToSpell = true;  // the text is FAlarmPermissionGUID's, not spelt yet
};

// The VU and OLA profile.
class TKRNAlarmPermission : public TPanelAlarmPermission {
  NX_CLASS(TKRNAlarmPermission, TPanelAlarmPermission)
 public:
  TKRNAlarmPermission();
  explicit TKRNAlarmPermission(foundation::IHvxIntfBase* OwnerObject) : TKRNAlarmPermission() {
    SetOwner(OwnerObject);
  }

  TUserPartitions UserPartitions() const { return FUserPartitions; }
  virtual void SetUserPartitions(TUserPartitions Value);
  TKRNCodeOptions& KRNCodeOptions() const { return *FKRNCodeOptions; }
  // Copied in when the given options are marked changed.
  void SetKRNCodeOptions(const TKRNCodeOptions* Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers, the areas and the code options.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  TUserPartitions FUserPartitions;
  std::unique_ptr<TKRNCodeOptions> FKRNCodeOptions;
};

// The WQ/RT profile.
class TWQAlarmPermission : public TPanelAlarmPermission {
  NX_CLASS(TWQAlarmPermission, TPanelAlarmPermission)
 public:
  TWQAlarmPermission();
  explicit TWQAlarmPermission(foundation::IHvxIntfBase* OwnerObject) : TWQAlarmPermission() { SetOwner(OwnerObject); }

  TWQCodeOptions& WQCodeOptions() const { return *FWQCodeOptions; }
  void SetWQCodeOptions(const TWQCodeOptions* Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  std::unique_ptr<TWQCodeOptions> FWQCodeOptions;
};

// 32 area flags, area 1 first.
using TSolvantaPartitionOptions = std::array<bool, 32>;

#define HRVS_SOLVANTA_USER_GROUP(X)                   \
  X(uint8_t, UserGroupOptions2, 0, public, plain)     \
  X(uint8_t, UserGroupOptions3, 0, public, plain)     \
  X(uint8_t, UserGroupOptions4, 0, public, plain)     \
  X(uint8_t, ScheduleToleranceWindow, 0, public, plain) \
  X(uint32_t, CodeEntrySchedule, 0, public, plain)

// The Solvanta profile (a user group).
class TSolvanta_AlarmPermission : public TPanelAlarmPermission {
  HRVS_OPTION_CLASS(TSolvanta_AlarmPermission, TPanelAlarmPermission, HRVS_SOLVANTA_USER_GROUP)
 public:
  TSolvanta_AlarmPermission();
  explicit TSolvanta_AlarmPermission(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_AlarmPermission() {
    SetOwner(OwnerObject);
  }

  TKRNCodeOptions& UserGroupOptions1() const { return *FUserGroupOptions1; }
  void SetUserGroupOptions1(const TKRNCodeOptions* Value);
  const TSolvantaPartitionOptions& AreaAssignment() const { return FAreaAssignment; }
  // Each differing flag is stored and marks the profile.
  void SetAreaAssignment(const TSolvantaPartitionOptions& Value);
  // Area index 0 to 31; any other index reads false and is not written.
  bool GetAreaAssignmentItem(int Index) const;
  void SetAreaAssignmentItem(int Index, bool Value);
  TSolvantaAccessPermission& AccessPermission() const { return *FAccessPermission; }
  void SetAccessPermission(const TSolvantaAccessPermission* Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  void Read_Data(netmsg::TPSReader& reader) override;

 private:
  std::unique_ptr<TKRNCodeOptions> FUserGroupOptions1;
  TSolvantaPartitionOptions FAreaAssignment{};
  std::unique_ptr<TSolvantaAccessPermission> FAccessPermission;
};

class TAlarmPermissionList : public foundation::THalvionObjectList {
  NX_CLASS(TAlarmPermissionList, foundation::THalvionObjectList)
 public:
  TAlarmPermissionList();
  explicit TAlarmPermissionList(foundation::IHvxIntfBase* OwnerObject) : TAlarmPermissionList() {
    SetOwner(OwnerObject);
  }

  // A Solvanta profile is numbered GetNextID - 1 (from 0: "Not used", "Master Security
  // Rights", then "Security Rights <n>"); any other GetNextID ("Security Rights <n>").
  foundation::THalvionObject* AddNewItem() override;
  TPanelAlarmPermission* GetItem(int Index) const override {
    return dynamic_cast<TPanelAlarmPermission*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  uint32_t GetNextID() const override;
  // The number the next added item takes, from a caller that keeps the items' numbers in an
  // index while it adds many: the next GetNextID answers it once instead of walking the
  // list. 0 tells nothing.
  void SetNextIDHint(uint32_t No) { FNextIDHint = No; }

  TPanelAlarmPermission* GetAlarmPermission(const platform::Guid& Guid) const;
  // Appends a TPanelAlarmPermission that takes the source (its number and GUID too),
  // labelled "Alarm Permission <new count>"; nothing for no source.
  TPanelAlarmPermission* DuplcateProfile(const TPanelAlarmPermission* Source);

  // The item-list stream (item_list_stream.h); loading numbers the profiles anew from 1.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);

 private:
  mutable uint32_t FNextIDHint = 0;
};

}  // namespace panel
