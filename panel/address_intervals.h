// The address intervals that tell the communication engine which parts of an EEPROM image
// to transfer: each interval covers EndAddress - StartAddress + 1 bytes, sent in blocks of
// the list's BlockSize (the protocol's own size when 0), the last block possibly shorter,
// each block to every device on the bus when the interval is to be broadcast.
#pragma once

#include "netmsg/object_model/halvion_object.h"

#include <cstdint>

namespace panel {

class TAddressInterval : public foundation::THalvionObject {
  NX_CLASS(TAddressInterval, foundation::THalvionObject)
 public:
  int32_t StartAddress = 0;  // inclusive
  int32_t EndAddress = 0;    // inclusive
  bool ToBroadcast = true;

  // The model object's fields, then the interval's when Source is an interval.
  void Assign(const netmsg::TPersistent& Source) override;
};

class TAddressIntervalList : public foundation::THalvionObjectList {
  NX_CLASS(TAddressIntervalList, foundation::THalvionObjectList)
 public:
  TAddressIntervalList();

  // The transfer block size of this list's intervals; 0 means the protocol's own.
  int32_t BlockSize = 0;

  // Appends ACount new intervals (0 to 0, broadcast), numbered on from the list's count.
  void AddAddressInterval(int ACount);
  void AddAddressInterval(int32_t StartAddress, int32_t EndAddress, bool ToBroadcast);
  TAddressInterval* GetItem(int Index) const override;
  // The list's copy of the source's items, then each interval copies the source's.
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // For each index of this list, a copy of the source's interval there; an index the
  // source lacks, or where it holds no interval, is left as it is.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
