// The transfer groups of a panel: named sets of image address ranges that a programming
// transfer reads or writes (all zones, zones with labels, one user, one door ...). Each
// range says how its bytes are moved. The panel owns one TPanelGroupAddressList, which owns
// its groups, which own their ranges; the families that transfer by groups fill it.
#pragma once

#include <cstdint>
#include <memory>

#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"

namespace panel {

enum TCommand : uint8_t {
  cmdProg,         // plain programming bytes
  cmdUserLabel,    // user labels, 16 bytes each
  cmdZoneLabel,    // zone labels, 16 bytes each
  cmdDoorLabel,    // door labels, 16 bytes each
  cmdAreaLabel,    // area labels, 16 bytes each
  cmdModuleLabel,  // module labels, 16 bytes each
  cmdUserOptions,  // user records, 10 bytes each
};

// One inclusive range of image addresses. MsgID: for a label range the 0-based id of its
// first label (0: numbered on from the group's earlier ranges of that kind); for a user
// range the 0-based index of its first user; 0 for programming bytes.
class TPanelAddressRange : public netmsg::TPersistent {
  NX_CLASS(TPanelAddressRange, netmsg::TPersistent)
 public:
  TPanelAddressRange() = default;
  TPanelAddressRange(uint32_t AStartAdd, uint32_t AEndAdd, TCommand ACommand, int32_t AMsgID)
      : StartAdd(AStartAdd), EndAdd(AEndAdd), Command(ACommand), MsgID(AMsgID) {}

  uint32_t StartAdd = 0;
  uint32_t EndAdd = 0;
  TCommand Command = cmdProg;
  int32_t MsgID = 0;
  int32_t LabelType = -1;
};

// The ranges of one transfer group, in the order they were added.
class TPanelAddressList : public netmsg::TPersistentObjectList {
  NX_CLASS(TPanelAddressList, netmsg::TPersistentObjectList)
 public:
  TPanelAddressList() = default;
  explicit TPanelAddressList(uint32_t AID) : FID(AID) {}

  uint32_t ID() const { return FID; }
  // Appends a range as given (no check of values, overlaps or duplicates); its index.
  int AddRange(uint32_t StartAdd, uint32_t EndAdd, TCommand Command, int32_t MsgID);
  // The range at Index; an index outside the list raises the list-index error.
  TPanelAddressRange* GetItem(int Index) const;
  void SetItem(int Index, std::unique_ptr<TPanelAddressRange> AObject);

 private:
  uint32_t FID = 0;
};

// The transfer groups of one panel, in the order they were added.
class TPanelGroupAddressList : public netmsg::TPersistentObjectList {
  NX_CLASS(TPanelGroupAddressList, netmsg::TPersistentObjectList)
 public:
  TPanelGroupAddressList() = default;

  // The first group with this ID; null when none.
  TPanelAddressList* Exists(uint32_t ID) const;
  // The group with this ID, appended empty when there is none.
  TPanelAddressList* AddGroup(uint32_t ID);
  TPanelAddressList* GetItem(int Index) const;
  void SetItem(int Index, std::unique_ptr<TPanelAddressList> AObject);
};

}  // namespace panel
