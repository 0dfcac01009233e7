// Message lists, batch messages (several messages through one transfer), the progress and
// result messages of a running transfer, and the configuration messages of a channel's
// protocol stack and of a panel connection.
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/persistent_list.h"

#include <functional>
#include <memory>
#include <string>

namespace netmsg {

// An owning list of messages (a list made with ownsObjects false only refers to them).
// Stream part: the count as an integer value, then per message its class name and its
// object part.
class TNXCustomMessageList : public TPersistentObjectList {
  NX_CLASS(TNXCustomMessageList, TPersistentObjectList)
 public:
  TNXCustomMessageList() : TNXCustomMessageList(true) {}
  explicit TNXCustomMessageList(bool ownsObjects) : TPersistentObjectList(ownsObjects) {}

  // Fired after Add and Insert.
  std::function<void(TNXCustomMessageList&, TNXCustomMessage&)> OnItemAdded;

  int Add(std::unique_ptr<TNXCustomMessage> msg);
  void Insert(int index, std::unique_ptr<TNXCustomMessage> msg);
  int AddRef(TNXCustomMessage* msg);  // lists that do not own their messages
  std::unique_ptr<TNXCustomMessage> Extract(TNXCustomMessage* msg);
  int Remove(TNXCustomMessage* msg) { return TPersistentObjectList::Remove(msg); }
  int IndexOf(const TNXCustomMessage* msg) const { return TPersistentObjectList::IndexOf(msg); }
  TNXCustomMessage* GetItems(int index) const { return static_cast<TNXCustomMessage*>(Get(index)); }
  void SetItems(int index, std::unique_ptr<TNXCustomMessage> msg) { SetItem(index, std::move(msg)); }
  TNXCustomMessage* First() const { return GetItems(0); }
  TNXCustomMessage* Last() const { return GetItems(Count() - 1); }

  // From another message list: emptied, then a copy of every message whose class is
  // registered (others are skipped).
  void Assign(const TPersistent& source) override;

  // Every message added gets this message as its Parent (a batch's InMsgList).
  void SetItemParent(TNXCustomMessage* parent) { itemParent_ = parent; }

  void Read_Data(TNXReader& reader);
  void Write_Data(TNXWriter& writer) const;

 private:
  void ItemAdded(TNXCustomMessage* msg);
  TNXCustomMessage* itemParent_ = nullptr;
};

class TNXCustomBatchMessage : public TNXCustomMessage {
  NX_CLASS(TNXCustomBatchMessage, TNXCustomMessage)
 public:
  using ItemEvent = std::function<void(TNXCustomBatchMessage&, TNXCustomMessage&)>;

  TNXCustomBatchMessage();

  TNXCustomMessageList InMsgList;   // still to be transferred; its messages' Parent is the batch
  TNXCustomMessageList OutMsgList;  // already processed
  ItemEvent OnItemPrepare;
  ItemEvent OnItemProcess;
  bool AllowFailedItems = false;  // published

  bool Completed() const override { return InMsgList.Count() == 0; }

  virtual void Clear();
  TNXCustomMessage* ItemFind(const TClassInfo& cls) const;
  virtual HRESULT ItemPrepare(TNXCustomMessage* item);
  virtual HRESULT ItemProcess(TNXCustomMessage* item);
  virtual TNXCustomMessage* ItemGetNext();
  void MoveProcessedItems();
  // Raise foundation::EStreamError when the file cannot be created or opened.
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);
  static const TClassInfo* FindClassByName(const std::string& name);
  static const TClassInfo* FindClassOf(const TNXCustomMessage* msg);
  virtual bool LastPacket();
  void SetLastPacket(bool = true) { InternalStates.Include(TNXMessageInternalState::moMsgLastPacket); }
  bool TransferCompleted() const;

  void AssignData(const TPersistent& source) override;
  // After the base part: the class name again, InMsgList, OutMsgList.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXBatchMessage : public TNXCustomBatchMessage {
  NX_CLASS(TNXBatchMessage, TNXCustomBatchMessage)
 public:
  // The messages of InMsgList prepared into the current packet; not owned, not streamed.
  TNXCustomMessageList PackMsgList{false};

  bool Completed() const override { return InMsgList.Count() == 0 && PackMsgList.Count() == 0; }
  void Clear() override;
  HRESULT ItemPrepare(TNXCustomMessage* item) override;
  HRESULT ItemProcess(TNXCustomMessage* item) override;
  TNXCustomMessage* ItemGetNext() override;
  bool LastPacket() override;
  std::string AsString() const override;
  // PackMsgList refers to the copies in this batch's own InMsgList that stand where the
  // source's packed messages stand in the source's InMsgList.
  void AssignData(const TPersistent& source) override;
};

class TNXCustomAssyncResult : public TNXCustomMessage {
  NX_CLASS(TNXCustomAssyncResult, TNXCustomMessage)
 public:
  uint32_t ItemMsgNumber = 0;
};

class TNXCustomProgress : public TNXCustomAssyncResult {
  NX_CLASS(TNXCustomProgress, TNXCustomAssyncResult)
 public:
  uint32_t ItemNumber = 0;
  uint32_t ItemCount = 0;
};

class TNXCustomBatchProgress : public TNXCustomProgress {
  NX_CLASS(TNXCustomBatchProgress, TNXCustomProgress)
 public:
  uint32_t MessageNumberStart = 0;
  uint32_t MessageNumberEnd = 0;
};

class TNXBatchTransferProgress : public TNXCustomBatchProgress {
  NX_CLASS(TNXBatchTransferProgress, TNXCustomBatchProgress)
};

class TNXBatchProcessProgress : public TNXCustomBatchProgress {
  NX_CLASS(TNXBatchProcessProgress, TNXCustomBatchProgress)
 public:
  TNXCustomMessageList Items;

  // MessageNumberStart and MessageNumberEnd from the first and last of Items.
  void Finalize();
  std::string AsString() const override;
  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXConfigMessage : public TNXCustomMessage {
  NX_CLASS(TNXConfigMessage, TNXCustomMessage)
};

class TNXConfigPanelMessage : public TNXConfigMessage {
  NX_CLASS(TNXConfigPanelMessage, TNXConfigMessage)
 public:
  int32_t QueueLowRatio = 10;
  int32_t HeartBeatTimeout = 10000;     // ms
  int32_t DisconnectionTimeout = 2500;  // ms
  bool EnableMultiCommands = true;
  uint32_t SessionTimeOut = 0;
};

enum class TNXConfigSelectStackTypes : uint8_t {
  csConfigSelectStack_Detect, csConfigSelectStack_HalvionNetwork, csConfigSelectStack_Quillor_37,
  csConfigSelectStack_Quillor_Variable, csConfigSelectStack_HVNET,
  csConfigSelectStack_HalvionNetworkOverModem, csConfigSelectStack_QMC8, csConfigSelectStack_SMS,
  csConfigSelectStack_AutSoft, csConfigSelectStack_CSMControl, csConfigSelectStack_DetectModem,
  csConfigSelectStack_Unified_RT,
};
NX_ENUM_NAMES(TNXConfigSelectStackTypes, "csConfigSelectStack_Detect",
              "csConfigSelectStack_HalvionNetwork", "csConfigSelectStack_Quillor_37",
              "csConfigSelectStack_Quillor_Variable", "csConfigSelectStack_HVNET",
              "csConfigSelectStack_HalvionNetworkOverModem", "csConfigSelectStack_QMC8",
              "csConfigSelectStack_SMS", "csConfigSelectStack_AutSoft",
              "csConfigSelectStack_CSMControl", "csConfigSelectStack_DetectModem",
              "csConfigSelectStack_Unified_RT");

enum class TNXMessageStreamingOption : uint8_t {
  csStreaming_NO_ACK_StreamingMode, csStreaming_Use_MSB_InSequence,
};
NX_ENUM_NAMES(TNXMessageStreamingOption, "csStreaming_NO_ACK_StreamingMode",
              "csStreaming_Use_MSB_InSequence");
using TNXMessageStreamingOptions = TNXSet<TNXMessageStreamingOption, uint8_t>;

class TNXConfigSelectStackMessage : public TNXConfigMessage {
  NX_CLASS(TNXConfigSelectStackMessage, TNXConfigMessage)
 public:
  bool StackOverQP903 = true;
  TNXConfigSelectStackTypes StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  uint32_t ChannelType = 0;
  uint32_t MaxPacketSize = 0;
  TNXMessageStreamingOptions StreamingOptions;
  bool EncryptionEnabled = true;

  bool RequiresACK() const {
    return StreamingOptions.Contains(TNXMessageStreamingOption::csStreaming_NO_ACK_StreamingMode);
  }
  void SetRequiresACK(bool on) { SetOption(TNXMessageStreamingOption::csStreaming_NO_ACK_StreamingMode, on); }
  bool UseSequenceMSB() const {
    return StreamingOptions.Contains(TNXMessageStreamingOption::csStreaming_Use_MSB_InSequence);
  }
  void SetUseSequenceMSB(bool on) { SetOption(TNXMessageStreamingOption::csStreaming_Use_MSB_InSequence, on); }

 private:
  void SetOption(TNXMessageStreamingOption option, bool on) {
    if (on) StreamingOptions.Include(option); else StreamingOptions.Exclude(option);
  }
};

class TNXConfigSelectStack_V2_Message : public TNXConfigSelectStackMessage {
  NX_CLASS(TNXConfigSelectStack_V2_Message, TNXConfigSelectStackMessage)
 public:
  TNXMemoryStream PIDList;

  void AssignData(const TPersistent& source) override;
  // After the base part: PIDList's byte count as a 64-bit integer value and its bytes.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

}  // namespace netmsg
