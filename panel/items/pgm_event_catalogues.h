// The catalogues of events an output can be programmed with, and the three queries that
// turn a catalogue into picker entries: the groups, the features or start items of one
// group, and the possible end items. The KRN and Solvanta catalogues hold one line per
// group, feature and range; the WQ catalogues hold WQ event values, possibly grouped.
//
// The families fill their catalogues in FillList; nothing here supplies contents. The
// "Zone" lines of a KRN catalogue offer as many items as the panel selected in the site
// manager has zones, through a hook the site manager registers.
#pragma once

#include "panel/items/wq_pgms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panel {

// Calling an operation a catalogue class does not implement ("Abstract Error").
class EAbstractError : public foundation::Exception {
 public:
  EAbstractError() : foundation::Exception("Abstract Error") {}
};

// One picker entry; the caller owns the list of them.
struct TEventObject {
  int32_t Value = 0;
  std::string Description;
  int32_t Range = 0;
  int32_t IndexRepeater = 0;
};
using TEventObjectList = std::vector<TEventObject>;

// The zone count of the panel selected in the site manager; nothing when no panel is
// selected. Registered by the site manager; an empty function removes the hook.
using TSelectedPanelZoneCount = std::function<std::optional<int32_t>()>;
void SetSelectedPanelZoneCountHook(TSelectedPanelZoneCount Hook);
std::optional<int32_t> SelectedPanelZoneCount();

// A text translator the catalogue keeps for its families; not called here.
using TTextLanguageEvent = std::function<std::string(int32_t TextId, const std::string& DefaultText)>;

#define HRVS_PGM_EVENT_GROUP(X)                              \
  X(uint8_t, EventVal, 0, public, virt)                      \
  X(std::string, EventDescription, "", public, virt)         \
  X(int32_t, EventRangeStartMin, 0, public, virt)            \
  X(int32_t, EventRangeStartMax, 0, public, virt)
HRVS_ITEM_GROUP(TPGMEventGroup, HRVS_PGM_EVENT_GROUP)

#define HRVS_KRN_PGM_EVENT_GROUP(X)                          \
  X(int32_t, EventGroupFeatureVal, 0, public, plain)         \
  X(std::string, EventFeatureDesc, "", public, plain)        \
  X(int32_t, EventRangeEndMin, 0, public, plain)             \
  X(int32_t, EventRangeEndMax, 0, public, plain)             \
  X(int32_t, EventPartition, 0, public, plain)
// A KRN catalogue line; feature code 255 marks a line that never offers end items, area -1
// a line without area.
class TKRN_PGMEventGroup : public TPGMEventGroup {
  HRVS_OPTION_CLASS(TKRN_PGMEventGroup, TPGMEventGroup, HRVS_KRN_PGM_EVENT_GROUP)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRN_PGMEventGroup)
  // The numbers shown to the user; written directly, neither copied nor compared.
  int32_t DisplayValueMin = 0;
  int32_t DisplayValueMax = 0;
};

#define HRVS_SOLVANTA_PGM_EVENT_GROUP(X)                     \
  X(std::string, EventFeatureDesc, "", public, plain)        \
  X(int32_t, EventRangeEndMin, 0, public, plain)             \
  X(int32_t, EventRangeEndMax, 0, public, plain)             \
  X(int32_t, EventPartition, 0, public, plain)
class TSolvanta_PGMEventGroup : public TPGMEventGroup {
  HRVS_OPTION_CLASS(TSolvanta_PGMEventGroup, TPGMEventGroup, HRVS_SOLVANTA_PGM_EVENT_GROUP)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_PGMEventGroup)
};

class TPGMEventList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TPGMEventList, foundation::THalvionObjectList, TPGMEventGroup)
 public:
  TTextLanguageEvent OnTextLanguage;
  int32_t NbrZones = 0;
  int32_t NbrDoors = 0;
  int32_t NbrKeyswitches = 0;

  // Nothing in the base catalogue.
  virtual void AddEvent(uint8_t EventVal, const std::string& EventDesc, int32_t FeatureVal,
                        const std::string& FeatureDesc, int32_t StartMin, int32_t StartMax, int32_t EndMin,
                        int32_t EndMax, int32_t Partition, int32_t DisplayMin, int32_t DisplayMax) {}
  virtual void RemoveEvent(uint8_t EventVal, int32_t FeatureVal, int32_t StartMin, int32_t StartMax, int32_t EndMin,
                           int32_t EndMax) {}
  // 0 zones, doors and key switches in the base catalogue.
  virtual void InitializeCounts();
  virtual void FillList() {}
  // True when an entry of Destination has this Value (a byte: item numbers above 255
  // compare by their low byte); false in the base catalogue.
  virtual bool HasEventValue(const TEventObjectList& Destination, uint8_t Value) const { return false; }
  // The queries rebuild Destination; the base catalogue raises EAbstractError.
  virtual void GetEventListGroup(TEventObjectList& Destination);
  virtual void GetEventListFeature(TEventObjectList& Destination, std::vector<std::string>& PartitionTexts,
                                   uint8_t EventGroup);
  virtual void GetEventListEnd(TEventObjectList& Destination, uint8_t EventGroup, int32_t StartRange,
                               int32_t FeatureValue, bool UsePartitions);
  void FillKRN_PGMEventList() {}
  void FillWQ_PGMEventList() {}
  void FillAccessModule_PGMEventList() {}

  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Each line takes the source line at its index when that is marked changed and of the
  // list's line class; the source line's flag is then cleared.
  void SyncList(const foundation::THalvionObjectList* Source) override;

 protected:
  const char* FCountMessage = "TPGMEventList.CopyList count";
};

class TKRN_PGMEventList : public TPGMEventList {
  NX_CLASS(TKRN_PGMEventList, TPGMEventList)
 public:
  TKRN_PGMEventList();
  explicit TKRN_PGMEventList(foundation::IHvxIntfBase* OwnerObject) : TKRN_PGMEventList() { SetOwner(OwnerObject); }
  TKRN_PGMEventGroup* GetItem(int Index) const override {
    return dynamic_cast<TKRN_PGMEventGroup*>(foundation::THalvionObjectList::GetItem(Index));
  }

  // A display bound given as -1 is derived from the start bound (feature × 256 + bound for
  // a feature code above 0).
  void AddEvent(uint8_t EventVal, const std::string& EventDesc, int32_t FeatureVal, const std::string& FeatureDesc,
                int32_t StartMin, int32_t StartMax, int32_t EndMin, int32_t EndMax, int32_t Partition,
                int32_t DisplayMin, int32_t DisplayMax) override;
  // Deletes the first line with all six values equal.
  void RemoveEvent(uint8_t EventVal, int32_t FeatureVal, int32_t StartMin, int32_t StartMax, int32_t EndMin,
                   int32_t EndMax) override;
  void FillList() override {}
  bool HasEventValue(const TEventObjectList& Destination, uint8_t Value) const override;
  void GetEventListGroup(TEventObjectList& Destination) override;
  void GetEventListFeature(TEventObjectList& Destination, std::vector<std::string>& PartitionTexts,
                           uint8_t EventGroup) override;
  // FeatureValue 255 means every item (and with UsePartitions false, nothing at all).
  void GetEventListEnd(TEventObjectList& Destination, uint8_t EventGroup, int32_t StartRange, int32_t FeatureValue,
                       bool UsePartitions) override;
};

class TSolvanta_PGMEventList : public TPGMEventList {
  NX_CLASS(TSolvanta_PGMEventList, TPGMEventList)
 public:
  TSolvanta_PGMEventList();
  explicit TSolvanta_PGMEventList(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_PGMEventList() {
    SetOwner(OwnerObject);
  }
  TSolvanta_PGMEventGroup* GetItem(int Index) const override {
    return dynamic_cast<TSolvanta_PGMEventGroup*>(foundation::THalvionObjectList::GetItem(Index));
  }

  void FillList() override {}
  bool HasEventValue(const TEventObjectList& Destination, uint8_t Value) const override;
  void GetEventListGroup(TEventObjectList& Destination) override;
  void GetEventListFeature(TEventObjectList& Destination, std::vector<std::string>& PartitionTexts,
                           uint8_t EventGroup) override;
  // FeatureValue 65535 means every item of every group (and with UsePartitions false,
  // nothing at all).
  void GetEventListEnd(TEventObjectList& Destination, uint8_t EventGroup, int32_t StartRange, int32_t FeatureValue,
                       bool UsePartitions) override;
};

// ---- WQ catalogues ----------------------------------------------------------------------------------

class TWQ_PGMEventList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWQ_PGMEventList, foundation::THalvionObjectList, TWQ_PGMEvent)
 public:
  // The group of the last AddToList.
  uint8_t GlobalPGMEvent = 0;

  // One event per sub-event number of the range, described by FeatureDesc and, for a range
  // of more than one number, the number (3 digits from a maximum of 100 on, plain up to 9,
  // else 2 digits), before the text with ReverseSubEventDesc.
  void AddToList(uint8_t EventGroup, const std::string& FeatureDesc, int32_t RangeStartMin, int32_t RangeStartMax,
                 uint8_t PartitionCount, uint8_t PartitionValue, bool ReverseSubEventDesc);
  // The first event of this group and sub-event; nil when none.
  TWQ_PGMEvent* GetPGMEvent(uint8_t EventVal, uint8_t SubEventVal) const;
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

class TWQ_GroupPGMEvent : public foundation::THalvionObject {
  NX_CLASS(TWQ_GroupPGMEvent, foundation::THalvionObject)
 public:
  TWQ_GroupPGMEvent();
  explicit TWQ_GroupPGMEvent(foundation::IHvxIntfBase* OwnerObject) : TWQ_GroupPGMEvent() { SetOwner(OwnerObject); }

  std::string name;
  int32_t SelectedPGMEventIndx = -1;
  TWQ_PGMEventList* PGMEventList() const { return FPGMEventList.get(); }

  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  std::unique_ptr<TWQ_PGMEventList> FPGMEventList;
};

class TWQ_GroupPGMEventList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWQ_GroupPGMEventList, foundation::THalvionObjectList, TWQ_GroupPGMEvent)
 public:
  // A grouped event named EventGroupDesc holding the range and, for AllItemNo 0 or more,
  // the single "all" item after it.
  void AddToList(uint8_t EventGroup, const std::string& EventGroupDesc, const std::string& FeatureDesc,
                 int32_t RangeStartMin, int32_t RangeStartMax, const std::string& AllItemDesc, int32_t AllItemNo,
                 uint8_t EventPartitionVal, bool ReverseSubEventDesc);
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

class TWQ_PGMGroup : public foundation::THalvionObject {
  NX_CLASS(TWQ_PGMGroup, foundation::THalvionObject)
 public:
  TWQ_PGMGroup() = default;
  explicit TWQ_PGMGroup(foundation::IHvxIntfBase* OwnerObject) : TWQ_PGMGroup() { SetOwner(OwnerObject); }

  std::string name;
  // A TWQ_PGMEventList or a TWQ_GroupPGMEventList, or nil.
  foundation::THalvionObjectList* PGMObjectList() const { return FPGMObjectList.get(); }
  void SetPGMObjectList(std::unique_ptr<foundation::THalvionObjectList> Value) { FPGMObjectList = std::move(Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  std::unique_ptr<foundation::THalvionObjectList> FPGMObjectList;
};

class TWQ_PGMGroupList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TWQ_PGMGroupList, foundation::THalvionObjectList, TWQ_PGMGroup)
 public:
  foundation::THalvionObject* Panel() const { return FPanel; }
  // A missing panel is ignored.
  void SetPanel(foundation::THalvionObject* Value) {
    if (Value) FPanel = Value;
  }
  virtual void FillList() {}
  // A group named GroupName whose list is a new one of ClassType (one of the two WQ event
  // list classes; none for any other).
  TWQ_PGMGroup* AddGroup(const netmsg::TClassInfo* ClassType, const std::string& GroupName);
  // The first event of this group and sub-event in the groups' lists, its description set
  // to the group's name (and " - " and the grouped event's name); nil when none.
  TWQ_PGMEvent* GetPGMEvent(uint8_t EventVal, uint8_t SubEventVal) const;
  void CopyList(const foundation::THalvionObjectList* Source) override;

 private:
  foundation::THalvionObject* FPanel = nullptr;
};

class TWQ1550_PGMGroupList : public TWQ_PGMGroupList {
  NX_CLASS(TWQ1550_PGMGroupList, TWQ_PGMGroupList)
 public:
  TWQ1550_PGMGroupList() { FillList(); }
  explicit TWQ1550_PGMGroupList(foundation::IHvxIntfBase* OwnerObject) : TWQ1550_PGMGroupList() {
    SetOwner(OwnerObject);
  }
  void FillList() override {}
};

}  // namespace panel
