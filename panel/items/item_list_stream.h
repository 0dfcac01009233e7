// The stored form of the item lists that save themselves (door groups, access permissions,
// alarm permissions): the filer signature, the list's class name, a list start, then per
// item its class name and its object part (one block per class level that writes one), and
// a list end. Also the numbering rule these lists share.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"

#include <cstdint>
#include <functional>
#include <string>

// For a class that adds an object block of its own after its parent's (the parent's blocks,
// then the object's published properties once more): its Write_Data and Read_Data.
#define HRVS_DEFINE_OWN_BLOCK(Class)                                     \
  void Class::Write_Data(netmsg::TPSWriter& writer) const {              \
    inherited::Write_Data(writer);                                       \
    foundation::WriteObjectProperties(writer, *this);                    \
  }                                                                      \
  void Class::Read_Data(netmsg::TPSReader& reader) {                     \
    inherited::Read_Data(reader);                                        \
    foundation::ReadObjectProperties(reader, *this);                     \
  }

namespace panel {

// The smallest number from 1 that no item of the list holds, counting only numbers from 1
// to Count - 1 (an item being added is already counted); 0 for an empty list.
uint32_t NextFreeItemNumber(const foundation::THalvionObjectList& List);

// The second half of CopyList for a source of the list's own class: every item takes the
// source item at its index; "<ListName>.CopyList count" when the source runs out first.
void AssignCopiedItems(foundation::THalvionObjectList& List, const foundation::THalvionObjectList& Source,
                       const std::string& ListName);

void SaveItemList(const foundation::THalvionObjectList& List, foundation::TStream& Stream);

// Clears the list and reads it back. A stored list class name other than the list's loads
// nothing. Items are made only of registered classes that derive from ItemClass; any other
// name ends the load with the reader's error (netmsg::EReadError), which names the class.
// What was read before an error stays. Prepare, when given, runs on each new item before it
// reads its blocks. Each item is added through the list's Add, which numbers it.
void LoadItemList(foundation::THalvionObjectList& List, foundation::TStream& Stream,
                  const netmsg::TClassInfo& ItemClass,
                  const std::function<void(netmsg::TPersistent&)>& Prepare = {});

// Writes the saved form through a temporary file renamed into place, so that a failed save
// leaves the old file whole; raises foundation::EStreamError when it cannot.
void SaveItemListToFile(const foundation::THalvionObjectList& List, const std::string& FileName);
// Reads the whole file, then loads it as LoadItemList does; a file that cannot be read
// raises foundation::EStreamError.
void LoadItemListFromFile(foundation::THalvionObjectList& List, const std::string& FileName,
                          const netmsg::TClassInfo& ItemClass,
                          const std::function<void(netmsg::TPersistent&)>& Prepare = {});

}  // namespace panel
