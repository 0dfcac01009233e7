// Outputs and macros of home-automation modules on a record-based panel (protocol id
// 0025): output-control items and their list, output and macro status with their
// asynchronous refresh results, macro control and special modes, new unique macro ids,
// and a batch that groups output commands per module and macro commands per macro.
// A module is addressed by an 8-character serial number.
#pragma once

#include "netmsg/collections.h"
#include "netmsg/custom_message.h"
#include "netmsg/message_lists.h"
#include "netmsg/persistent_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netmsg {

struct INXPID0025_Message : INXStackMessage {};

// ---------------------------------------------------------------------------------------
// Output-control items. Day, Hour, Min and Sec give how long the output keeps its new
// state. The data part of an item is its property block alone.

class TNXPID0025_OutputControl : public TPersistent {
  NX_CLASS(TNXPID0025_OutputControl, TPersistent)
 public:
  TNXPID0025_OutputControl() = default;
  TNXPID0025_OutputControl(uint8_t OutputNo, uint8_t Dimming, uint8_t Days, uint8_t Hours,
                           uint8_t Mins, uint8_t Secs);

  uint8_t OutputNo = 0;
  uint8_t DimmingLevel = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Min = 0;
  uint8_t Sec = 0;

  virtual void Read_Data(TPSReader& reader);
  virtual void Write_Data(TPSWriter& writer) const;
};

// Switches or dims the output with the command in Action.
class TNXPID0025_OutputControlOverride : public TNXPID0025_OutputControl {
  NX_CLASS(TNXPID0025_OutputControlOverride, TNXPID0025_OutputControl)
 public:
  TNXPID0025_OutputControlOverride() = default;
  TNXPID0025_OutputControlOverride(uint8_t OutputNo, uint8_t Dimming, uint8_t Days,
                                   uint8_t Hours, uint8_t Mins, uint8_t Secs, uint8_t Action);

  uint8_t Action = 1;
};

// Ties the output to macro MacroUID.
class TNXPID0025_OutputControlFollowingMacro : public TNXPID0025_OutputControl {
  NX_CLASS(TNXPID0025_OutputControlFollowingMacro, TNXPID0025_OutputControl)
 public:
  TNXPID0025_OutputControlFollowingMacro() = default;
  TNXPID0025_OutputControlFollowingMacro(uint16_t MacroUID, uint8_t OutputNo, uint8_t Dimming);

  uint16_t MacroUID = 0;
};

// A list of output-control items (owning them unless made with OwnObjects false). Data
// part: the item count as an integer value, then per item its class name and its data
// part. Reading skips an entry whose class is not a registered output-control item.
class TNXPID0025_OutputControlList : public TPersistentObjectList {
  NX_CLASS(TNXPID0025_OutputControlList, TPersistentObjectList)
 public:
  TNXPID0025_OutputControlList() : TNXPID0025_OutputControlList(true) {}
  explicit TNXPID0025_OutputControlList(bool OwnObjects) : TPersistentObjectList(OwnObjects) {}

  TNXPID0025_OutputControl* Items(int index) const {
    return static_cast<TNXPID0025_OutputControl*>(GetItem(index));
  }
  int Add(std::unique_ptr<TNXPID0025_OutputControl> item) {
    return TPersistentObjectList::Add(std::move(item));
  }
  // A new item of Source's class, assigned from it; empty for no source.
  static std::unique_ptr<TNXPID0025_OutputControl> Clone(const TNXPID0025_OutputControl* Source);

  // From another output-control list: emptied, then a clone of every source item.
  void Assign(const TPersistent& source) override;

  void Read_Data(TPSReader& reader);
  void Write_Data(TPSWriter& writer) const;
};

// The state of one output. Data part: its property block, then OutputData as an integer
// byte count and the bytes.
class TNXPID0025_OutputStatus : public TPersistent {
  NX_CLASS(TNXPID0025_OutputStatus, TPersistent)
 public:
  uint8_t OutputNo = 0;
  TNXMemoryStream OutputData;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TPSReader& reader);
  void Write_Data(TPSWriter& writer) const;
};

// ---------------------------------------------------------------------------------------
// Serial-number collections of the macro messages.

// One module's macro status; Data travels as the binary property "AStatus" (a 4-byte
// count and the bytes), written only when Data holds something.
class TNXPID0025_MacroStatusSerialItem : public TNXCollectionItem {
  NX_CLASS(TNXPID0025_MacroStatusSerialItem, TNXCollectionItem)
 public:
  std::string SerialNo;
  HRESULT ResultCode = 0;
  TNXMemoryStream Data;

  void AssignData(const TPersistent& source) override;
  void WriteBinaryProperties(TPSWriter& writer) const override;
  bool ReadBinaryProperty(std::string_view name, TPSReader& reader) override;
};

class TNXPID0025_MacroStatusSerialItems : public TNXCollectionOf<TNXPID0025_MacroStatusSerialItem> {
  NX_CLASS(TNXPID0025_MacroStatusSerialItems, TNXCollection)
};

class TNXPID0025_MacroControlSerialItem : public TNXCollectionItem {
  NX_CLASS(TNXPID0025_MacroControlSerialItem, TNXCollectionItem)
 public:
  std::string SerialNo;
  HRESULT ResultCode = 0;
};

class TNXPID0025_MacroControlSerialItems
    : public TNXCollectionOf<TNXPID0025_MacroControlSerialItem> {
  NX_CLASS(TNXPID0025_MacroControlSerialItems, TNXCollection)
};

// ---------------------------------------------------------------------------------------
// Messages.

class TNXPID0025_Message : public TNXCustomMessage, public INXPID0025_Message {
  NX_CLASS(TNXPID0025_Message, TNXCustomMessage)
};

class TNXPID0025_AssyncMessage : public TNXCustomAssyncResult, public INXPID0025_Message {
  NX_CLASS(TNXPID0025_AssyncMessage, TNXCustomAssyncResult)
};

// Applies the output-control items to module SerialNo. After the property block: the
// list's data part.
class TNXPID0025_OutputControlMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_OutputControlMessage, TNXPID0025_Message)
 public:
  TNXPID0025_OutputControlMessage() { SetSerialNo({}); }

  std::string SerialNo;
  TNXPID0025_OutputControlList OutputList;

  // The last 8 characters of eight zero digits followed by Value.
  void SetSerialNo(const std::string& Value);
  static std::string NormalizeSerialNo(const std::string& Value);

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// The output status of module SerialNo; the answer fills List. After the property block:
// the number of status items and each item's data part.
class TNXPID0025_OutputStatusMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_OutputStatusMessage, TNXPID0025_Message)
 public:
  std::string SerialNo;
  std::vector<std::unique_ptr<TNXPID0025_OutputStatus>> List;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID0025_OutputStatusRefreshAllMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_OutputStatusRefreshAllMessage, TNXPID0025_Message)
};

// One status message per module. After the property block: the number of messages and
// each message's object part.
class TNXPID0025_OutputStatusRefreshAllResults : public TNXPID0025_AssyncMessage {
  NX_CLASS(TNXPID0025_OutputStatusRefreshAllResults, TNXPID0025_AssyncMessage)
 public:
  std::vector<std::unique_ptr<TNXPID0025_OutputStatusMessage>> List;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Status of macro MacroUID in each module listed.
class TNXPID0025_MacroStatusMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_MacroStatusMessage, TNXPID0025_Message)
 public:
  uint16_t MacroUID = 0;
  TNXPID0025_MacroStatusSerialItems MacroSerials;
};

class TNXPID0025_MacroStatusRefreshAllMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_MacroStatusRefreshAllMessage, TNXPID0025_Message)
};

// One macro status message per macro, streamed as the output status results are.
class TNXPID0025_MacroStatusRefreshAllResults : public TNXPID0025_AssyncMessage {
  NX_CLASS(TNXPID0025_MacroStatusRefreshAllResults, TNXPID0025_AssyncMessage)
 public:
  std::vector<std::unique_ptr<TNXPID0025_MacroStatusMessage>> List;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Runs Action of macro MacroUID in the modules listed; each item's ResultCode holds that
// module's outcome.
class TNXPID0025_MacroControlMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_MacroControlMessage, TNXPID0025_Message)
 public:
  uint16_t MacroUID = 0;
  uint8_t DimmingLevel = 0;
  uint8_t Action = 0;
  TNXPID0025_MacroControlSerialItems Modules;
};

// Puts macro MacroUID of the modules listed into a special mode.
class TNXPID0025_MacroSpecialModeMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_MacroSpecialModeMessage, TNXPID0025_Message)
 public:
  uint16_t MacroUID = 0;
  uint8_t Action = 0;
  TNXPID0025_MacroControlSerialItems Modules;
};

// Asks for CreateCount new unique macro ids; the answer's 16-bit ids (low byte first)
// fill Data. After the property block: Data as an integer byte count and the bytes.
class TNXPID0025_CreateUniqueMacroIDMessage : public TNXPID0025_Message {
  NX_CLASS(TNXPID0025_CreateUniqueMacroIDMessage, TNXPID0025_Message)
 public:
  uint8_t CreateCount = 0;
  TNXMemoryStream Data;

  int Count() const { return static_cast<int>(Data.Size() / 2); }
  // 0 outside 0..Count-1; writing there does nothing.
  uint16_t Items(int Index) const;
  void SetItems(int Index, uint16_t value);

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// A batch of the family's messages that groups output commands per module and macro
// commands per macro.
class TNXPID0025_BatchMessage : public TNXBatchMessage, public INXPID0025_Message {
  NX_CLASS(TNXPID0025_BatchMessage, TNXBatchMessage)
 public:
  // Appends Msg to the input list; returns it.
  TNXCustomMessage* Add(std::unique_ptr<TNXCustomMessage> Msg);
  // Adds Output to the first output-control message of module SerialNo whose items are of
  // Output's class, or to a new one appended for it; returns that message.
  TNXPID0025_OutputControlMessage* Add(const std::string& SerialNo,
                                       std::unique_ptr<TNXPID0025_OutputControl> Output);
  // The first macro-control message of MacroUID, or a new one appended for it.
  TNXPID0025_MacroControlMessage* Add(uint16_t MacroUID);
};

}  // namespace netmsg
