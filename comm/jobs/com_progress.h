// The progress record of a job (how far a transfer has come, per record type and per
// module, with the state of the message last reported) and the container of a connection
// or disconnection sequence. Both cross from the link thread to their readers as streams,
// so their stream form is an interface between threads. The lists here take no locks;
// TComProgress and THNPConnection lock only their loading and saving.
#pragma once

#include "comm/events/event_stream_io.h"
#include "netmsg/message_lists.h"
#include "netmsg/persistent_list.h"
#include "platform/critical_section.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace comm::progress {

enum class TComMsgStatus : uint8_t {
  rmsPending, rmsFailed, rmsRetry, rmsStarted, rmsProgress, rmsDone, rmsDoneWithError, rmsSent,
};
enum class TComMsgOperation : uint8_t { rmoUnknown, rmoRead, rmoWrite, rmoDelete, rmoGetMacroUID };
enum class TComMsgDataType : uint8_t { rmdRecordType, rmdRawData };

}  // namespace comm::progress

namespace netmsg {
NX_ENUM_NAMES(comm::progress::TComMsgStatus, "rmsPending", "rmsFailed", "rmsRetry", "rmsStarted",
              "rmsProgress", "rmsDone", "rmsDoneWithError", "rmsSent");
NX_ENUM_NAMES(comm::progress::TComMsgOperation, "rmoUnknown", "rmoRead", "rmoWrite", "rmoDelete",
              "rmoGetMacroUID");
NX_ENUM_NAMES(comm::progress::TComMsgDataType, "rmdRecordType", "rmdRawData");
}  // namespace netmsg

namespace comm::progress {

// The owning lists of this module. Stream form: the list's own class name, the count, then
// per item its class name and its data. Reading: a class name other than the list's own
// reads nothing more of the list; otherwise the list is cleared and the items are read,
// ending quietly early at a value that is not a text. A count beyond the bytes left, or an
// item class that is not registered or not the list's item class, raises the reader's
// error; the items read before it stay.
template <class Item>
class TComObjectList : public netmsg::TPersistentObjectList {
 public:
  int Add(std::unique_ptr<Item> item) {
    return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(item)));
  }
  Item* GetItems(int index) const { return static_cast<Item*>(GetItem(index)); }
  Item* First() const { return GetItems(0); }
  Item* Last() const { return GetItems(Count() - 1); }

  void ReadList(netmsg::TPSReader& reader) {
    if (reader.ReadString() != ClassName()) return;
    Clear();
    ReadObjects(
        reader, Item::StaticClassInfo(),
        [this](std::unique_ptr<netmsg::TPSPersistent> item) { Add(TakeAs<Item>(std::move(item))); },
        /*stopAtNonText=*/true);
  }
  void WriteList(netmsg::TPSWriter& writer) const {
    writer.WriteString(ClassName());
    WriteObjects(writer, *this);
  }
};

// One bus module taking part in a transfer.
class TComTransferInfo : public netmsg::TPSPersistent {
  NX_CLASS(TComTransferInfo, netmsg::TPSPersistent)
 public:
  std::string Name;       // UTF-8
  std::string LabelName;  // UTF-8
  std::string Location;   // UTF-8
  std::string SerialNo;
  uint32_t ProductID = 0;
  uint16_t BusAddress = 0;
  uint16_t Version = 0;
  uint16_t Revision = 0;
  uint16_t Build = 0;
  int32_t ItemID = 0;
};

class TComTransferInfoList : public TComObjectList<TComTransferInfo> {
  NX_CLASS(TComTransferInfoList, TComObjectList<TComTransferInfo>)
 public:
  TComTransferInfo* GetItemFromBusAddress(uint16_t busAddress) const;
  // Exact, case-sensitive.
  TComTransferInfo* GetItemFromSerialNumber(const std::string& serialNumber) const;
  // The signature and the list at the stream's position.
  void SaveToStream(foundation::TStream& Stream) const;
  // From position 0: the signature and the list, replacing the content.
  void LoadFromStream(foundation::TStream& Stream);
};

// The progress of one record message.
class TComRecordNo : public netmsg::TPSPersistent {
  NX_CLASS(TComRecordNo, netmsg::TPSPersistent)
 public:
  TComMsgOperation Operation = TComMsgOperation::rmoUnknown;
  TComMsgStatus Status = TComMsgStatus::rmsPending;
  int32_t RecordNo = -1;
  uint32_t MsgNumber = 0;
  int32_t RecordType = -1;
  int32_t MsgResult = 0;

  // Appends the entry's stream form as the list writes it (class name, then Write_Data).
  // The bytes are kept with the values they were made from: a job's progress is streamed
  // whole at every result, while only the entries of the messages under way change, so an
  // unchanged entry is copied instead of going through the property table again. Called
  // under the progress record's lock (TComProgress streams only under it).
  void AppendStreamForm(std::vector<uint8_t>& Out) const;

 private:
  struct Values {
    TComMsgOperation Operation;
    TComMsgStatus Status;
    int32_t RecordNo;
    uint32_t MsgNumber;
    int32_t RecordType;
    int32_t MsgResult;
    bool operator==(const Values&) const = default;
  };
  Values Current() const { return {Operation, Status, RecordNo, MsgNumber, RecordType, MsgResult}; }
  mutable Values written_{};
  mutable std::vector<uint8_t> streamForm_;  // empty until first written
};

class TComRecordNoList : public TComObjectList<TComRecordNo> {
  NX_CLASS(TComRecordNoList, TComObjectList<TComRecordNo>)
 public:
  int AddRecordNo(TComMsgOperation aOperation, TComMsgStatus aStatus, int32_t aRecordType, int32_t aRecordNo,
                  uint32_t aMsgNumber);
  // The bytes of TComObjectList::WriteList, the entries through their kept stream forms.
  void WriteList(netmsg::TPSWriter& writer) const;
};

// The progress of all messages of one record type within a job; streamed with its
// transfer-info list and then its record-number list after the published properties.
class TComRecordType : public netmsg::TPSPersistent {
  NX_CLASS(TComRecordType, netmsg::TPSPersistent)
 public:
  int32_t RecordType = 0;
  int32_t TotalStep = 0;
  int32_t StepNo = 0;
  TComMsgOperation Operation = TComMsgOperation::rmoUnknown;
  TComMsgStatus Status = TComMsgStatus::rmsPending;
  uint32_t PacketFailed = 0;

  TComRecordNoList RecordNoList;
  TComTransferInfoList TransferInfoList;

  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;
};

// The record types of a job's progress. Not the job queue of the same name
// (comm::TComJobList): this one is registered under the name and streamed with it.
class TComJobList : public TComObjectList<TComRecordType> {
  NX_CLASS(TComJobList, TComObjectList<TComRecordType>)
 public:
  // Find or create.
  TComRecordType* GetRecordType(int32_t aRecordType);
  TComRecordNo* GetRecordNo(uint32_t aMsgNumber) const;

 private:
  // Where the last entry was found: reports come in message order, so the next one asked
  // for is mostly the entry after it. Checked against the number before it is used.
  mutable std::atomic<int> lastType_{0};
  mutable std::atomic<int> lastEntry_{0};
};

// The progress of one raw-data or module-programming message.
class TComRawData : public netmsg::TPSPersistent {
  NX_CLASS(TComRawData, netmsg::TPSPersistent)
 public:
  TComMsgOperation Operation = TComMsgOperation::rmoUnknown;
  TComMsgStatus Status = TComMsgStatus::rmsPending;
  int32_t ItemNo = -1;
  uint32_t MsgNumber = 0;
  int32_t BusAddress = -1;
  std::string SerialNo;
  int32_t MsgResult = 0;
};

class TComRawDataList : public TComObjectList<TComRawData> {
  NX_CLASS(TComRawDataList, TComObjectList<TComRawData>)
 public:
  // ItemNo of the new entry is its index; the bus address is taken as 16-bit unsigned.
  int AddItem(TComMsgOperation aOperation, TComMsgStatus aStatus, int32_t aBusAddress, const std::string& aSerialNo,
              uint32_t aMsgNumber);
};

// The progress of all raw-data messages to one module; streamed with its transfer-info
// list and then its item list after the published properties.
class TComRawDataBatch : public netmsg::TPSPersistent {
  NX_CLASS(TComRawDataBatch, netmsg::TPSPersistent)
 public:
  int32_t BusAddress = -1;
  int32_t TotalStep = 0;
  int32_t StepNo = 0;
  TComMsgOperation Operation = TComMsgOperation::rmoUnknown;
  TComMsgStatus Status = TComMsgStatus::rmsPending;
  uint32_t PacketFailed = 0;
  std::string SerialNo;

  TComRawDataList ItemList;
  TComTransferInfoList TransferInfoList;

  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;
};

class TComRawDataBatchList : public TComObjectList<TComRawDataBatch> {
  NX_CLASS(TComRawDataBatchList, TComObjectList<TComRawDataBatch>)
 public:
  // The first batch that matches, else a new one appended with the values given.
  TComRawDataBatch* GetBusAddress(int32_t aBusAddress);
  TComRawDataBatch* GetBusAddress(int32_t aBusAddress, TComMsgOperation aOperation);
  // Serial numbers match exactly (case-sensitive).
  TComRawDataBatch* GetSerialNo(const std::string& aSerialNo);
  TComRawDataBatch* GetSerialNo(const std::string& aSerialNo, TComMsgOperation aOperation);
  // The raw-data entry with that message number across all batches, or nullptr.
  TComRawData* GetItemNo(uint32_t aMsgNumber) const;
};

// The progress of one job, as the windows read it.
class TComProgress : public netmsg::TPSPersistent {
  NX_CLASS(TComProgress, netmsg::TPSPersistent)
 public:
  int32_t GlobalTotalStep = 0;
  int32_t GlobalStepNo = 0;
  bool JobDone = false;
  uint32_t JobID = 0;
  uint32_t MaxPacketFailedPerBatch = 3;
  uint32_t CurrentMsgNumber = 0;
  std::string CurrentMsgClassName;
  TComMsgStatus CurrentMsgStatus = TComMsgStatus::rmsPending;
  TComMsgOperation CurrentMSgOperation = TComMsgOperation::rmoUnknown;
  int32_t CurrentMSgResult = 0;
  TComMsgDataType CurrentDataType = TComMsgDataType::rmdRecordType;
  bool CurrentNotificationNeeded = false;
  int32_t CurrentRecordType = -1;
  TComMsgStatus CurrentRecordTypeStatus = TComMsgStatus::rmsPending;
  int32_t CurrentRecordNo = -1;
  int32_t CurrentRecordTypeStepNo = 0;
  int32_t CurrentRecordTypeTotalStep = 0;
  int32_t CurrentItemNo = -1;
  int32_t CurrentBusAddress = -1;
  std::string CurrentSerialNo;
  TComMsgStatus CurrentBusAddressStatus = TComMsgStatus::rmsPending;
  int32_t CurrentBusAddressStepNo = 0;
  int32_t CurrentBusAddressTotalStep = 0;
  uint64_t WindowHandle = 0;  // the window target that shows the progress; streamed as 64 bits
  bool DoAcquireToken = false;
  bool DoGetMacroUId = false;

  TComJobList JobList;
  TComRawDataBatchList RawDataBatchList;

  // Published properties, then JobList and RawDataBatchList.
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;
  // Under the record's lock: the signature and the record at the stream's position / from
  // position 0.
  void SaveToStream(foundation::TStream& Stream) const override;
  void LoadFromStream(foundation::TStream& Stream) override;

  int64_t GetWindowHandle() const { return static_cast<int64_t>(WindowHandle); }
  void SetWindowHandle(int64_t value) { WindowHandle = static_cast<uint64_t>(value); }

 private:
  mutable platform::CriticalSection lock_;
};

// A connection or disconnection sequence: a message only by type (it is never pushed;
// its batches' messages are). It takes no message number and keeps its base settings 0.
class THNPConnection : public netmsg::TNXCustomMessage {
  NX_CLASS(THNPConnection, netmsg::TNXCustomMessage)
 public:
  THNPConnection();

  uint32_t JobID = 0;
  uint64_t WindowHandle = 0;  // not streamed
  netmsg::TNXBatchMessage Batch;  // the connection steps proper
  netmsg::TNXBatchMessage ModuleBatch;
  netmsg::TNXBatchMessage BlockCounterBatch;
  netmsg::TNXBatchMessage AreaBatch;
  netmsg::TNXBatchMessage ZoneBatch;
  netmsg::TNXBatchMessage VirtualInputBatch;
  netmsg::TNXBatchMessage PGMBatch;
  netmsg::TNXBatchMessage DoorBatch;
  netmsg::TNXBatchMessage SystemOptionsBatch;
  netmsg::TNXBatchMessage FastRefreshBatch;
  netmsg::TNXBatchMessage HardwareSettingsBatch;
  netmsg::TNXBatchMessage AutoDetectBatch;
  bool AMOEnabled = false;  // answering-machine override for modem connections

  // Under the lock: the signature, then the data below / from position 0.
  void SaveToStream(foundation::TStream& Stream) override;
  void LoadFromStream(foundation::TStream& Stream) override;
  // The base message's part, the class name again, JobID, the twelve batches (the
  // block-counter batch eleventh), AMOEnabled. A class name other than this one stops the
  // read after it, keeping the rest as it was.
  void Read_Data(netmsg::TNXReader& Reader) override;
  void Write_Data(netmsg::TNXWriter& Writer) override;

  // Job id 0 and every batch emptied.
  void Reset();
  // Appends the message to Batch's processed messages unless one with its message number
  // is there already (the message given is then dropped); the index in that list.
  int AddToOutList(std::unique_ptr<netmsg::TNXCustomMessage> NxMsg);

 private:
  platform::CriticalSection lock_;
};

// Enters the registered classes of this module into the class registry (all but
// TComProgress); a second call changes nothing.
void RegisterComProgressClasses();

}  // namespace comm::progress
