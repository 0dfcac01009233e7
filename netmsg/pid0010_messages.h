// Protocol 0010: the IP receiver's registration of records. A message carries a table of
// record entries (type, number, status, result) after its object part.
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/persistent_list.h"

#include <memory>
#include <string>

namespace netmsg {

std::string PID0010ErrorString(HRESULT value);

class TNXPID0010_RegisterItem : public TPersistent {
  NX_CLASS(TNXPID0010_RegisterItem, TPersistent)
 public:
  uint16_t RecordType = 0;
  uint16_t RecordNumber = 0;
  uint8_t RecordStatus = 0;
  uint8_t RecordResult = 0;
};

// The owning list of entries; it publishes nothing.
class TNXPID0010_RegisterItems : public TPersistentObjectList {
  NX_CLASS(TNXPID0010_RegisterItems, TPersistentObjectList)
 public:
  int Add(std::unique_ptr<TNXPID0010_RegisterItem> item) {
    return TPersistentObjectList::Add(std::move(item));
  }
  void Insert(int index, std::unique_ptr<TNXPID0010_RegisterItem> item) {
    TPersistentObjectList::Insert(index, std::move(item));
  }
  int Remove(TNXPID0010_RegisterItem* item) { return TPersistentObjectList::Remove(item); }
  std::unique_ptr<TNXPID0010_RegisterItem> Extract(TNXPID0010_RegisterItem* item);
  int IndexOf(const TNXPID0010_RegisterItem* item) const {
    return TPersistentObjectList::IndexOf(item);
  }
  TNXPID0010_RegisterItem* GetItems(int index) const {
    return static_cast<TNXPID0010_RegisterItem*>(GetItem(index));
  }
  void SetItems(int index, std::unique_ptr<TNXPID0010_RegisterItem> item) {
    SetItem(index, std::move(item));
  }

  // From another entry list: emptied, then one new entry per source entry, in order.
  // (The pointer-sharing list operators are not offered: both lists would own an entry.)
  void Assign(const TPersistent& source) override;
};

class TNXPID0010_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0010_Message, TNXStreamMessage)
 public:
  TNXPID0010_RegisterItems RecordTable;  // published; carries no property records

  std::string ErrorString(HRESULT value) const override { return PID0010ErrorString(value); }
  // After the stream message's part: the entry count as an integer value, then per entry
  // its class name and its property records (vaList, properties, vaNull).
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID0010_RegisterMessage : public TNXPID0010_Message {
  NX_CLASS(TNXPID0010_RegisterMessage, TNXPID0010_Message)
};
class TNXPID0010_StatusMessage : public TNXPID0010_Message {
  NX_CLASS(TNXPID0010_StatusMessage, TNXPID0010_Message)
};
class TNXPID0010_UnRegisterMessage : public TNXPID0010_Message {
  NX_CLASS(TNXPID0010_UnRegisterMessage, TNXPID0010_Message)
};
class TNXPID0010_StatusUpdateMessage : public TNXPID0010_Message {
  NX_CLASS(TNXPID0010_StatusUpdateMessage, TNXPID0010_Message)
};

}  // namespace netmsg
