// Report codes: the byte a panel sends to the central station for each event of a zone, a
// key switch or virtual input, or a user, with the programming section that holds them, and
// the lists that create, number and place them. Families fill and write the codes.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"

#include <cstdint>
#include <functional>
#include <string>

namespace panel {

using TOnGetZoneName = std::function<void(uint32_t ZoneNumber, std::string& ZoneName)>;
using TOnGetUserName = std::function<void(uint32_t UserNumber, std::string& UserName)>;

// A report-code byte: stored when it differs, marking the object changed.
#define HRVS_REPORT_CODE(N)                                                  \
 public:                                                                     \
  uint8_t N() const { return F##N; }                                         \
  void Set##N(uint8_t Value) { ::panel::StoreAndMark(*this, F##N, Value); }  \
                                                                             \
 private:                                                                    \
  uint8_t F##N = 0;

// Base for report codes that live in one programming section. Being a common base lets
// TZoneReportCodeslist renumber sections through it without knowing the derived class.
class TPanelReportCode : public foundation::THalvionObject {
  NX_CLASS(TPanelReportCode, foundation::THalvionObject)
 public:
  TPanelReportCode() = default;
  // The owner is handed to SetOwner rather than to a base constructor; derived classes pass theirs
  // down to here.
  explicit TPanelReportCode(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }

  const std::string& SectionNo() const { return FSectionNo; }
  // Stored when it differs; the object is not marked changed.
  virtual void SetSectionNo(const std::string& Value) { StoreIfDifferent(FSectionNo, Value); }
  // Copies the section directly, so an overridden SetSectionNo is not called during a copy.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  // Held as text, although the lists here build it from numbers; empty until SetSectionNo or
  // Assign fills it.
  std::string FSectionNo;
};

// One zone's alarm and tamper codes with their restore codes, all in the single section inherited
// from TPanelReportCode.
class TZoneReportCode : public TPanelReportCode {
  NX_CLASS(TZoneReportCode, TPanelReportCode)
 public:
  TZoneReportCode() = default;
  explicit TZoneReportCode(foundation::IHvxIntfBase* OwnerObject) : TPanelReportCode(OwnerObject) {}

  uint32_t ZoneNo() const { return FZoneNo; }
  // A different number is stored and the name refreshed through OnGetZoneName; not marked.
  void SetZoneNo(uint32_t Value);
  const std::string& ZoneName() const { return FZoneName; }
  // Marks the item changed on a real difference, unlike a name written by OnGetZoneName, which
  // goes into the field directly.
  void SetZoneName(const std::string& Value) { StoreAndMark(*this, FZoneName, Value); }
  // May be left empty, which SetZoneNo checks before calling. Setting it does not look up a name
  // by itself; the next different zone number does.
  TOnGetZoneName OnGetZoneName;
  void Assign(const netmsg::TPersistent& Source) override;

  // The codes start at 0, so writing 0 to a fresh item is no difference and does not mark it
  // changed.
  HRVS_REPORT_CODE(AlarmReportCode)
  HRVS_REPORT_CODE(AlarmRestoreReportCode)
  HRVS_REPORT_CODE(TamperReportCode)
  HRVS_REPORT_CODE(TamperRestoreReportCode)

 private:
  // Because it starts at 0, SetZoneNo(0) on a fresh item stores nothing and does not run the name
  // handler.
  uint32_t FZoneNo = 0;
  std::string FZoneName;
};

// Extends the zone codes with four event and recovery pairs. A list that casts its items to
// TZoneReportCode numbers and names these items too.
class TSolvanta_ZoneReportCode : public TZoneReportCode {
  NX_CLASS(TSolvanta_ZoneReportCode, TZoneReportCode)
 public:
  TSolvanta_ZoneReportCode() = default;
  explicit TSolvanta_ZoneReportCode(foundation::IHvxIntfBase* OwnerObject) : TZoneReportCode(OwnerObject) {}
  void Assign(const netmsg::TPersistent& Source) override;

  // Each code here needs a matching line in this class's Assign, since the inherited one knows
  // only the alarm and tamper codes.
  HRVS_REPORT_CODE(ZoneLowBatteryReportCode)
  HRVS_REPORT_CODE(ZoneBatteryOKReportCode)
  HRVS_REPORT_CODE(ZoneSupervisionLossReportCode)
  HRVS_REPORT_CODE(ZoneSupervisionOKReportCode)
  HRVS_REPORT_CODE(ZoneMaskingReportCode)
  HRVS_REPORT_CODE(ZoneMaskingOKReportCode)
  HRVS_REPORT_CODE(ZoneMissingReportCode)
  HRVS_REPORT_CODE(ZoneMissingOKReportCode)
};

// A zone whose four codes each have a section of their own. It derives straight from
// THalvionObject, so casts to TPanelReportCode or TZoneReportCode fail on it, and code written for
// those classes passes it by.
class TWQ1550ZoneReportCode : public foundation::THalvionObject {
  NX_CLASS(TWQ1550ZoneReportCode, foundation::THalvionObject)
 public:
  TWQ1550ZoneReportCode() = default;
  explicit TWQ1550ZoneReportCode(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }

  // The four sections: stored when they differ; not marked changed.
  const std::string& AlarmSectionNo() const { return FAlarmSectionNo; }
  void SetAlarmSectionNo(const std::string& Value) { StoreIfDifferent(FAlarmSectionNo, Value); }
  const std::string& AlarmRestoreSectionNo() const { return FAlarmRestoreSectionNo; }
  void SetAlarmRestoreSectionNo(const std::string& Value) { StoreIfDifferent(FAlarmRestoreSectionNo, Value); }
  const std::string& TamperSectionNo() const { return FTamperSectionNo; }
  void SetTamperSectionNo(const std::string& Value) { StoreIfDifferent(FTamperSectionNo, Value); }
  const std::string& TamperRestoreSectionNo() const { return FTamperRestoreSectionNo; }
  void SetTamperRestoreSectionNo(const std::string& Value) { StoreIfDifferent(FTamperRestoreSectionNo, Value); }

  uint32_t ZoneNo() const { return FZoneNo; }
  // Acts only on a different number: stores it, then lets OnGetZoneName update the name. Neither
  // step marks the item changed.
  void SetZoneNo(uint32_t Value);
  const std::string& ZoneName() const { return FZoneName; }
  void SetZoneName(const std::string& Value) { StoreAndMark(*this, FZoneName, Value); }
  TOnGetZoneName OnGetZoneName;
  void Assign(const netmsg::TPersistent& Source) override;

  HRVS_REPORT_CODE(AlarmReportCode)
  HRVS_REPORT_CODE(AlarmRestoreReportCode)
  HRVS_REPORT_CODE(TamperReportCode)
  HRVS_REPORT_CODE(TamperRestoreReportCode)

 private:
  // Filled by TWQ1550ZoneReportCodeslist::AddNewItem, each from its own start plus a shared group
  // index; empty on an item created outside a list.
  std::string FAlarmSectionNo, FAlarmRestoreSectionNo, FTamperSectionNo, FTamperRestoreSectionNo;
  uint32_t FZoneNo = 0;
  std::string FZoneName;
};

// The arming and disarming codes of one key switch. There is no name handler here: the label
// changes only through SetKeySwitchLabel or Assign.
class TKeyswitchReportCode : public TPanelReportCode {
  NX_CLASS(TKeyswitchReportCode, TPanelReportCode)
 public:
  TKeyswitchReportCode() = default;
  explicit TKeyswitchReportCode(foundation::IHvxIntfBase* OwnerObject) : TPanelReportCode(OwnerObject) {}

  uint32_t KeyswitchNo() const { return FKeyswitchNo; }
  // Stored when it differs; not marked changed.
  void SetKeyswitchNo(uint32_t Value) { StoreIfDifferent(FKeyswitchNo, Value); }
  const std::string& KeySwitchLabel() const { return FKeySwitchLabel; }
  void SetKeySwitchLabel(const std::string& Value) { StoreAndMark(*this, FKeySwitchLabel, Value); }
  void Assign(const netmsg::TPersistent& Source) override;

  HRVS_REPORT_CODE(ArmingReportCode)
  HRVS_REPORT_CODE(DisarmingReportCode)

 private:
  uint32_t FKeyswitchNo = 0;
  std::string FKeySwitchLabel;
};

// Deriving from the key switch class gives a virtual input its number, label and arming codes, and
// lets it be used wherever a TKeyswitchReportCode is expected.
class TSolvanta_VirtualInputReportCode : public TKeyswitchReportCode {
  NX_CLASS(TSolvanta_VirtualInputReportCode, TKeyswitchReportCode)
 public:
  TSolvanta_VirtualInputReportCode() = default;
  explicit TSolvanta_VirtualInputReportCode(foundation::IHvxIntfBase* OwnerObject)
      : TKeyswitchReportCode(OwnerObject) {}
  void Assign(const netmsg::TPersistent& Source) override;

  // Several of these names also occur in the zone classes, but the fields are separate: this class
  // shares no zone base, so a copy between a zone and a virtual input does not carry them over.
  HRVS_REPORT_CODE(TamperReportCode)
  HRVS_REPORT_CODE(TamperRestoreReportCode)
  HRVS_REPORT_CODE(ZoneLowBatteryReportCode)
  HRVS_REPORT_CODE(ZoneBatteryOKReportCode)
  HRVS_REPORT_CODE(ZoneSupervisionLossReportCode)
  HRVS_REPORT_CODE(ZoneSupervisionOKReportCode)
  HRVS_REPORT_CODE(ZoneMaskingReportCode)
  HRVS_REPORT_CODE(ZoneMaskingOKReportCode)
  HRVS_REPORT_CODE(ZoneMissingReportCode)
  HRVS_REPORT_CODE(ZoneMissingOKReportCode)
};

// The arming and disarming codes of one user, both in the one inherited section.
class TUserReportCode : public TPanelReportCode {
  NX_CLASS(TUserReportCode, TPanelReportCode)
 public:
  TUserReportCode() = default;
  explicit TUserReportCode(foundation::IHvxIntfBase* OwnerObject) : TPanelReportCode(OwnerObject) {}

  uint32_t UserNo() const { return FUserNo; }
  // A different number is stored and the name refreshed through OnGetUserName; not marked.
  void SetUserNo(uint32_t Value);
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& Value) { StoreAndMark(*this, FUserName, Value); }
  // Consulted only when SetUserNo stores a different number. Assign copies it along with the name
  // already held.
  TOnGetUserName OnGetUserName;
  void Assign(const netmsg::TPersistent& Source) override;

  HRVS_REPORT_CODE(ArmingReportCode)
  HRVS_REPORT_CODE(DisarmingReportCode)

 private:
  uint32_t FUserNo = 0;
  std::string FUserName;
};

// A user whose arming and disarming codes sit in two separate sections. It shares only
// THalvionObject with TUserReportCode, so neither class can be cast to the other.
class TWQ1550UserReportCode : public foundation::THalvionObject {
  NX_CLASS(TWQ1550UserReportCode, foundation::THalvionObject)
 public:
  TWQ1550UserReportCode() = default;
  explicit TWQ1550UserReportCode(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }

  uint32_t UserNo() const { return FUserNo; }
  // Always stored, the name refreshed through OnGetUserName; not marked.
  void SetUserNo(uint32_t Value);
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& Value) { StoreAndMark(*this, FUserName, Value); }
  const std::string& ArmingSectionNo() const { return FArmingSectionNo; }
  // Like the other section setters, this does not mark the item changed, so placing new items in
  // sections does not by itself count as an edit.
  void SetArmingSectionNo(const std::string& Value) { StoreIfDifferent(FArmingSectionNo, Value); }
  const std::string& DisarmingSectionNo() const { return FDisarmingSectionNo; }
  void SetDisarmingSectionNo(const std::string& Value) { StoreIfDifferent(FDisarmingSectionNo, Value); }
  TOnGetUserName OnGetUserName;
  void Assign(const netmsg::TPersistent& Source) override;

  HRVS_REPORT_CODE(ArmingReportCode)
  HRVS_REPORT_CODE(DisarmingReportCode)

 private:
  uint32_t FUserNo = 0;
  std::string FUserName, FArmingSectionNo, FDisarmingSectionNo;
};

#undef HRVS_REPORT_CODE

// The list body shared by the report-code lists: the numbering factory and the typed copies.
// SyncList raises the list's index error when the source is shorter than the list.
#define HRVS_REPORT_CODE_LIST_BODY(List, Item)                                 \
  HRVS_ITEM_LIST_BODY(List, foundation::THalvionObjectList, Item)              \
  foundation::THalvionObject* AddNewItem() override;                           \
  void CopyList(const foundation::THalvionObjectList* Source) override;        \
  void SyncList(const foundation::THalvionObjectList* Source) override;

// Zones numbered from 1 in consecutive sections, one section per zone, counted up from a start
// that can be moved later.
class TZoneReportCodeslist : public foundation::THalvionObjectList {
  HRVS_REPORT_CODE_LIST_BODY(TZoneReportCodeslist, TZoneReportCode)
  int32_t StartSectionNo() const { return FStartSectionNo; }
  // Stores the start and renumbers the sections of the items already there.
  virtual void SetStartSectionNo(int32_t Value);

 private:
  // With the initial 0 the first item created gets section "0"; set the start before adding items,
  // or afterwards to renumber them.
  int32_t FStartSectionNo = 0;
};

// Zones that may share sections in groups. The class has four starts, because each zone carries
// four section texts.
class TWQ1550ZoneReportCodeslist : public foundation::THalvionObjectList {
  HRVS_REPORT_CODE_LIST_BODY(TWQ1550ZoneReportCodeslist, TWQ1550ZoneReportCode)
  // The starts take effect for items created later.
  int32_t StartAlarmSectionNo = 0;
  // The starts are plain fields added to one shared group index. With starts 100, 200, 300 and
  // 400, a zone in the second group gets "101", "201", "301" and "401".
  int32_t StartAlarmRestoreSectionNo = 0;
  int32_t StartTamperSectionNo = 0;
  int32_t StartTamperrestoreSectionNo = 0;
  int32_t ZonesGroupBy() const { return FZonesGroupBy; }
  // Like the starts, this affects only items created afterwards; existing items keep the sections
  // they were given. Any value is accepted, and one below 1 behaves like 1.
  virtual void SetZonesGroupBy(int32_t Value) { FZonesGroupBy = Value; }

 private:
  // The default of 1 gives each zone its own set of sections.
  int32_t FZonesGroupBy = 1;
};

class TKeyswitchReportCodeslist : public foundation::THalvionObjectList {
  HRVS_REPORT_CODE_LIST_BODY(TKeyswitchReportCodeslist, TKeyswitchReportCode)
};

// Numbers its items but gives them no section, unlike the key switch list, although the item class
// inherits one.
class TSolvanta_VirtualInputReportCodeList : public foundation::THalvionObjectList {
  HRVS_REPORT_CODE_LIST_BODY(TSolvanta_VirtualInputReportCodeList, TSolvanta_VirtualInputReportCode)
};

class TUserReportCodeslist : public foundation::THalvionObjectList {
  HRVS_REPORT_CODE_LIST_BODY(TUserReportCodeslist, TUserReportCode)
  int32_t StartSectionNo() const { return FStartSectionNo; }
  // Takes effect for items created later.
  virtual void SetStartSectionNo(int32_t Value) { FStartSectionNo = Value; }

 private:
  // Section of the first user; the n-th user gets this plus n - 1.
  int32_t FStartSectionNo = 2001;
};

// Creates TUserReportCode items unless CreateItems names TWQ1550UserReportCode; only those
// are named and placed.
class TWQ1550UserReportCodeslist : public foundation::THalvionObjectList {
  // The item type is the plain THalvionObject because the list can hold either of two user classes
  // that have no closer base in common.
  HRVS_REPORT_CODE_LIST_BODY(TWQ1550UserReportCodeslist, foundation::THalvionObject)
  int32_t StartArmingSectionNo() const { return FStartArmingSectionNo; }
  virtual void SetStartArmingSectionNo(int32_t Value) { FStartArmingSectionNo = Value; }
  int32_t StartDisarmingSectionNo() const { return FStartDisarmingSectionNo; }
  virtual void SetStartDisarmingSectionNo(int32_t Value) { FStartDisarmingSectionNo = Value; }
  int32_t UsersGroupBy() const { return FUsersGroupBy; }
  // With a group size of 8, users 1 to 8 share one arming and one disarming section, and user 9
  // moves on to the next of each.
  virtual void SetUsersGroupBy(int32_t Value) { FUsersGroupBy = Value; }

 private:
  int32_t FStartArmingSectionNo = 1601;
  int32_t FStartDisarmingSectionNo = 1609;
  int32_t FUsersGroupBy = 1;
};

#undef HRVS_REPORT_CODE_LIST_BODY

}  // namespace panel
