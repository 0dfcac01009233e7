// The site tree: groups of accounts, each account with the description of its panel, each
// panel description with those of its bus modules, and the per-account bookkeeping the
// communication code needs while a panel is connected (job ids, session state, buffered-event
// progress, connection and network parameters). Data only: the tree is filled and written
// back through the site manager's store events. One definition for the data module, the site
// manager and the engine; the links and the communication manager read it on the main thread.
//
// Ownership, top down: the groups own their groups, a group its accounts, an account its panel
// description (shared, so that a queued delivery keeps it alive until it is saved), its
// scheduled task and its batch operation; a panel description its module list, its connect
// messages and every list and stream below. The live panel and module objects are reached
// through LinkedObject and are never owned by the tree.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/site_info/account_batch_schedule.h"
#include "comm/site_info/connection_params.h"
#include "foundation/integer_list.h"
#include "monitoring/model/module_status.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/object_model/gui_state.h"
#include "netmsg/service_messages.h"
#include "panel/items/item_catalogue.h"
#include "panel/items/site_numbers.h"
#include "panel/module_info.h"
#include "platform/clock.h"
#include "platform/guid.h"

namespace comm {

class TAccount;
class TGroup;

// What a progress window message carries in wParam.
enum class TProgressWindowDataType : uint8_t { pwdt_NXDataType, pwdt_JobID };

enum class TSessionTokenStatus : uint8_t {
  stTokenReleased,
  stTokenWaitingForReleasedConfirmation,
  stTokenReleasedError,
  stTokenWaitingToBeAcquired,
  stTokenAcquired,
  stTokenAcquiredError,
  stTokenInUse,
  stTokenAcquiredRetry,
};
enum class TSystemConnectionOption : uint8_t {
  co_StandardConnection,
  co_RecoverProgramming,
  co_WriteAllProgramming,
  co_ResetPanelToDefault,
};
// Unscoped: "in automatic mode" reads as the value itself.
enum TAutomaticMode : uint8_t { amNone, amBatch, amSchedule };
enum class TCurrentAutomaticTask : uint8_t { caoNone, caoEvent, caoProg };

// Who is logged in on the connected panel.
struct TConnectedUserOptions {
  bool SystemMaster = false;
  bool Master = false;
  bool FullMaster = false;
  std::array<bool, 8> PartitionAccess{};  // areas 1-8
  bool BypassProgramming = false;
  bool StaySleepArming = false;
  bool ForceArming = false;
  bool ArmOnly = false;
  bool PGMActivationOnly = false;
  bool Duress = false;
  bool operator==(const TConnectedUserOptions&) const = default;
};

// The stored module descriptions of an account; owns its entries. Adding or placing an entry
// gives it the list's owner.
class TModuleInfoList {
 public:
  TAccount* Owner = nullptr;  // not owned

  int Add(std::unique_ptr<panel::TModuleInfo> Item);
  void Insert(int Index, std::unique_ptr<panel::TModuleInfo> Item);
  void SetItems(int Index, std::unique_ptr<panel::TModuleInfo> Item);
  std::unique_ptr<panel::TModuleInfo> Extract(panel::TModuleInfo* Item);
  void Delete(int Index);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Null outside the list.
  panel::TModuleInfo* GetItems(int Index) const;
  void Clear() { FItems.clear(); }

  // The first entry in list order that matches, or null (-1).
  panel::TModuleInfo* GetModuleInfo(int32_t ItemNo) const;
  panel::TModuleInfo* GetModuleInfo(const platform::Guid& Guid) const;
  panel::TModuleInfo* GetModuleInfo(const std::string& SerialNo) const;  // compared byte for byte
  panel::TModuleInfo* GetModuleInfo(const foundation::THalvionObject* LinkedObject) const;
  panel::TModuleInfo* GetModule(int32_t BusAddress) const;
  panel::TModuleInfo* GetModuleByID(int32_t ModuleID) const;  // a negative id matches nothing
  int IndexOf(const platform::Guid& Guid) const;
  int IndexOf(const panel::TModuleInfo* Item) const;

  // Null or itself: nothing; else emptied and a copy of every source entry added, in order.
  void CopyFrom(const TModuleInfoList* Source);
  // The next free number for a new label of that product: labels ending in digits count.
  int32_t GetNextNumber(int32_t ProductID) const;

 private:
  void Adopt(panel::TModuleInfo& Item) const;
  std::vector<std::unique_ptr<panel::TModuleInfo>> FItems;
};

// Progress of the upload of a panel's buffered events.
class TBufferEventProgress {
 public:
  uint32_t TotalSecurityEvent = 0;
  uint32_t TotalAccessEvent = 0;
  uint32_t TotalEvent = 0;
  uint32_t SavedCount = 0;
  uint32_t TotalCount = 0;
  uint32_t NXBufferEventJobID = 0;
  foundation::TIntegerList NXBufferEventJobIDList;
  bool NewEventsReceived = true;
  bool AllBufferedEventsReceived = true;

  uint32_t EventCount() const { return FEventCount; }
  // A new count sets AllBufferedEventsReceived: beyond TotalEvent, or (TotalEvent > 0) at
  // least TotalEvent - 1.
  void SetEventCount(uint32_t Value);
  uint32_t IgnoredCount() const { return FIgnoredCount; }
  // A new count sets NewEventsReceived to (count < TotalEvent).
  void SetIgnoredCount(uint32_t Value);

  void Assign(const TBufferEventProgress& Source);
  // Zeroes the totals and counts of one upload and its job ids; every event counts as
  // received.
  void ResetValues();

 private:
  uint32_t FEventCount = 0;
  uint32_t FIgnoredCount = 0;
};

// One range of buffered-event ids still to fetch.
struct TBufferedEventObjectRange {
  int32_t EventLowID = 0;
  int32_t EventHighID = 0;
  int32_t EventBank = 0;
  int64_t EventCount() const { return int64_t{EventHighID} - EventLowID + 1; }
};

class TBufferedEventObjectRangeList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TBufferedEventObjectRange* GetItem(int Index) const;  // null outside the list
  void SetItem(int Index, const TBufferedEventObjectRange& Value);
  void AddRange(int32_t LowID, int32_t HighID, int32_t Bank);
  void Clear() { FItems.clear(); }
  int64_t EventCount() const;
  // Source item i onto own item i, for the items both lists hold.
  void AssignItems(const TBufferedEventObjectRangeList& Source);

 private:
  std::vector<std::unique_ptr<TBufferedEventObjectRange>> FItems;
};

// The identification of a panel read while connecting.
struct TTemporaryInfo {
  std::string SerialNo;
  uint32_t ProductID = 0;
  uint16_t Version = 0, Revision = 0, Build = 0;
  uint16_t BootVersion = 0, BootRevision = 0, BootBuild = 0;
  uint16_t HardwareVersion = 0, HardwareRevision = 0, HardwareBuild = 0;
};

// The object in Slot, made by Make on the first call from any thread (a thread that loses
// the race frees its own).
template <class T, class Make>
T& MadeOnFirstUse(std::atomic<T*>& Slot, Make&& MakeNew) {
  if (T* made = Slot.load(std::memory_order_acquire)) return *made;
  T* fresh = MakeNew();
  T* expected = nullptr;
  if (Slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;
  return *expected;
}

// The connection parameters of a panel description.
struct TPanelConnectParams {
  TPanelConnectParams();
  netmsg::TNXChannel_ConnectSerialMessage ConnectSerialParams;
  netmsg::TNXChannel_ConnectSerialMessage MemKeyConnectSerialParams;  // the link to a memory key
  netmsg::TNXChannel_ModemConnectMessage ConnectModemParams;
  netmsg::TNXChannel_ConnectSocketMessage ConnectSocketParams;  // port 10000
  netmsg::TNXQP903_ConnectMessage ConnectQP903Params;  // the IP module; its password is never logged
  netmsg::TNXQueryDNSMessage ConnectDNSParams;
  netmsg::TNXChannel_ConnectGPRSSocketMessage ConnectGPRSParams;
  netmsg::TNXMDX_ConnectMessage ConnectMDXParams;
  TNetworkParamList NetworkParamList;  // LAN, WAN and Custom; none selected
  TNXCompatibilityInfo CompatibilityInfo;
};

// Everything kept about the panel of one account.
class TPanelInfo : public panel::TObjectInfo {
 public:
  TPanelInfo();
  ~TPanelInfo() override;

  // The account, or null (Owner names none or another kind of owner).
  TAccount* OwnerAccount() const;

  TModuleInfoList ModuleInfoList;  // its Owner is set when the account's panel is opened
  monitoring::TModuleStatusList ModuleStatusList;
  // The stored connection parameters (below): made on first use, for most accounts of a
  // large site are never reached.
  netmsg::TNXChannel_ConnectSerialMessage& ConnectSerialParams() { return Connect().ConnectSerialParams; }
  const netmsg::TNXChannel_ConnectSerialMessage& ConnectSerialParams() const { return Connect().ConnectSerialParams; }
  netmsg::TNXChannel_ConnectSerialMessage& MemKeyConnectSerialParams() { return Connect().MemKeyConnectSerialParams; }
  const netmsg::TNXChannel_ConnectSerialMessage& MemKeyConnectSerialParams() const {
    return Connect().MemKeyConnectSerialParams;
  }
  netmsg::TNXChannel_ModemConnectMessage& ConnectModemParams() { return Connect().ConnectModemParams; }
  const netmsg::TNXChannel_ModemConnectMessage& ConnectModemParams() const { return Connect().ConnectModemParams; }
  netmsg::TNXChannel_ConnectSocketMessage& ConnectSocketParams() { return Connect().ConnectSocketParams; }
  const netmsg::TNXChannel_ConnectSocketMessage& ConnectSocketParams() const { return Connect().ConnectSocketParams; }
  netmsg::TNXQP903_ConnectMessage& ConnectQP903Params() { return Connect().ConnectQP903Params; }
  const netmsg::TNXQP903_ConnectMessage& ConnectQP903Params() const { return Connect().ConnectQP903Params; }
  netmsg::TNXQueryDNSMessage& ConnectDNSParams() { return Connect().ConnectDNSParams; }
  const netmsg::TNXQueryDNSMessage& ConnectDNSParams() const { return Connect().ConnectDNSParams; }
  netmsg::TNXChannel_ConnectGPRSSocketMessage& ConnectGPRSParams() { return Connect().ConnectGPRSParams; }
  const netmsg::TNXChannel_ConnectGPRSSocketMessage& ConnectGPRSParams() const { return Connect().ConnectGPRSParams; }
  netmsg::TNXMDX_ConnectMessage& ConnectMDXParams() { return Connect().ConnectMDXParams; }
  const netmsg::TNXMDX_ConnectMessage& ConnectMDXParams() const { return Connect().ConnectMDXParams; }
  TNetworkParamList& NetworkParamList() { return Connect().NetworkParamList; }
  const TNetworkParamList& NetworkParamList() const { return Connect().NetworkParamList; }
  TNXCompatibilityInfo& CompatibilityInfo() { return Connect().CompatibilityInfo; }
  const TNXCompatibilityInfo& CompatibilityInfo() const { return Connect().CompatibilityInfo; }
  foundation::TGUIStateList GUIStateList;
  panel::TGroupItemsInfoList ModuleSupportedList;  // empty until first needed
  TConnectionType SelectedConnectionType = TConnectionType::ctNone;
  TConnectionOptions ConnectionOptions = kAllConnectionOptions;
  bool MonitoringEnabled = false;
  bool MonitoringAutoStart = false;
  int32_t ConnectionStatus = 0;  // 0 not connected, 1 link active, 2 logged in
  uint32_t SessionID = 0;
  // Ids of the pending jobs of those kinds.
  uint32_t ChangedBlockCounterJobID = 0;
  uint32_t ModuleStatusListJobID = 0;
  uint32_t MonitoringStartJobID = 0;
  uint32_t MonitoringStopJobID = 0;
  uint32_t ConnectJobID = 0;
  uint32_t DisconnectJobID = 0;
  uint32_t RetryTimeout = 1000;  // ms; when no network parameter set is selected
  platform::Guid FHeartBeatMsgGuid;
  bool DiagRegDumpEnabled = false;
  platform::DateTime CurrentDateTime;  // the time of creation
  bool QueryingBlockCounter = false;
  bool QueryingSubBlockCounter = false;
  bool EmptyPanelDetected = false;
  bool BlockCounterChanged = false;
  bool ConnectionCompleted = false;
  bool LoadingModuleList = false;
  TSessionTokenStatus SessionTokenStatus = TSessionTokenStatus::stTokenReleased;
  uint32_t CallFillThePanel = 0;
  TSystemConnectionOption SystemConnectionOption = TSystemConnectionOption::co_StandardConnection;
  TBufferEventProgress BufferEventProgress;
  uint16_t HardwareVersion = 0, HardwareRevision = 0, HardwareBuild = 0;
  TBufferedEventObjectRangeList BufferEventRangeList;
  uint8_t FCOMProtocolVersion = 0;  // the version of the panel protocol the panel speaks
  // The last event id of each of the eight banks; made on first use.
  foundation::TIntegerList& LastEventIDs() { return MadeOnFirstUse(FLastEventID, &NewLastEventIDs); }
  const foundation::TIntegerList& LastEventIDs() const { return MadeOnFirstUse(FLastEventID, &NewLastEventIDs); }
  bool EnableRetrieveMissingEvents = true;
  bool HandleLiveEvents = true;
  panel::TRiloOutputNoList RiloOutputNoList;
  panel::THalvionItemUIDList ItemUIDList;
  TTemporaryInfo TemporaryInfo;
  std::array<bool, 5> UploadingBufferedEventsBank{};  // banks 0-4
  bool WaitForCall = false;
  TAutomaticMode FAutomaticMode = amNone;
  uint32_t FAutomaticOpJobID = 0;
  TScheduleProgrammingType AutomaticOpProgTask = TScheduleProgrammingType::pt_None;
  TScheduleEventType AutomaticOpEventTask = TScheduleEventType::et_None;
  bool AutoMaticJobeCloseConnection = true;
  TCurrentAutomaticTask CurrentAutomaticTask = TCurrentAutomaticTask::caoNone;
  bool ResetFileAndDevicetoDefault = false;
  uint8_t LCDCharSet = 0;  // a Windows character set number
  bool ReadMinimunPanelProgramming = false;
  bool ShowBufferedEvents = false;
  uint32_t SoftEventPointer = 0;
  uint32_t SoftEventBufferCycleCounter = 0;
  std::vector<std::string> AccessCardList;
  int64_t NewBufferedEvents = 0;
  uint32_t ConnectedUserNo = 0;
  TConnectedUserOptions ConnectedUserOptions;
  TProgressWindowDataType FProgressWindowDataType = TProgressWindowDataType::pwdt_NXDataType;
  bool PollRAMStatusOnHeartBeat = true;
  bool UsePanelKeepAlive = false;
  bool FreePanelOnTerminate = false;

  int32_t LanguageID() const { return FLanguageID; }
  // Stores the id and sets LCDCharSet to the character set of the language.
  void SetLanguageID(int32_t Value);
  // The Windows character set of a language id (0 for any other id and every negative one).
  static uint8_t CharSetOfLanguage(int32_t LanguageID);

  const foundation::TMemoryStream& ProfileData() const { return FProfileData; }
  // Replaces the content by a copy of the given stream's whole content (null: empty).
  void SetProfileData(foundation::TStream* Value);
  const netmsg::TNXMemoryStream& InitializationData() const { return FInitializationData; }
  void SetInitializationData(foundation::TStream* Value);

  // The name of the first supported module whose id is the product id as four upper-case
  // hexadecimal digits and whose model id is the given one; empty when none.
  std::string GetModuleNameFromProducID(uint16_t ProductID, uint32_t ModelID) const;

  // The stored form of the connection parameters, at the stream's position: the format mark,
  // the compatibility ids, the connect messages with the link type and options, the network
  // sets, the language, the character set and the access cards.
  void SaveConnectParamsToStream(foundation::TStream& Stream) const;
  // Reads that form, or the older one that begins with the connect-message list itself.
  void LoadConnectParamsFromStream(foundation::TStream& Stream);

  // The common part, then from a panel description the stored data and the session flags:
  // no owner; the run-time fields (session id, protocol version, automatic-operation fields,
  // buffered-event ranges, supported modules) stay as they are. Itself: nothing.
  void Assign(const panel::TObjectInfo& Source) override;

 private:
  // The connection parameters, made on the first call from any thread; their messages take
  // the time the description was made.
  TPanelConnectParams& Connect() const {
    if (TPanelConnectParams* made = FConnect.load(std::memory_order_acquire)) return *made;
    return MakeConnect();
  }
  TPanelConnectParams& MakeConnect() const;
  static foundation::TIntegerList* NewLastEventIDs();

  int32_t FLanguageID = 0;
  foundation::TMemoryStream FProfileData;
  netmsg::TNXMemoryStream FInitializationData;
  platform::DateTime FMadeAt;
  mutable std::atomic<TPanelConnectParams*> FConnect{nullptr};  // owned
  mutable std::atomic<foundation::TIntegerList*> FLastEventID{nullptr};  // owned
};

// The lock text of this workstation and its user (empty until the program sets them).
void SetWorkstationLockText(const std::string& LockText, const std::string& LockUserText);
std::string WorkstationLockText();
std::string WorkstationLockUserText();
// The braced GUID a lock text names ("user [{GUID}]"), or the null GUID's braced text.
std::string ExtractGuidFromLockInfo(const std::string& LockInfo);

// One account of the site tree.
class TAccount : public panel::TObjectInfoOwner {
 public:
  TAccount();
  ~TAccount() override;
  TAccount(const TAccount&) = delete;
  TAccount& operator=(const TAccount&) = delete;

  // The panel description (its Owner is this account). Shared with the deliveries still
  // queued for it.
  TPanelInfo* PanelInfo() const { return FPanelInfo.get(); }
  const std::shared_ptr<TPanelInfo>& SharedPanelInfo() const { return FPanelInfo; }

  TGroup* Owner = nullptr;  // the group that lists the account; not owned
  platform::Guid GroupGUID;
  std::string Note;
  int32_t Deleted = 0;
  platform::DateTime TimeStamp;
  int32_t Status = 0;  // the connection status shown in the tree
  platform::DateTime LockPollingTime;  // when the lock was last confirmed
  std::string Lockinfo;                // who holds the lock: "user [{workstation GUID}]"
  std::string LockUserInfo;
  std::string AccountNumber;  // as shown to users
  platform::DateTime DBServerTime;  // the store's clock when the lock was read
  std::string Password1, Password2;  // never logged
  int32_t OperatorID = 0;
  int32_t AccountID = 0;
  platform::Guid AccountGuid;
  std::function<void(TAccount* Sender)> OnChanged;
  // Made on first use from any thread: most accounts never have either.
  TAccountSchedulingTask& SchedulingTask() { return MadeOnFirstUse(FSchedulingTask, New<TAccountSchedulingTask>); }
  const TAccountSchedulingTask& SchedulingTask() const {
    return MadeOnFirstUse(FSchedulingTask, New<TAccountSchedulingTask>);
  }
  TAccountBatch& BatchOperation() { return MadeOnFirstUse(FBatchOperation, New<TAccountBatch>); }
  const TAccountBatch& BatchOperation() const { return MadeOnFirstUse(FBatchOperation, New<TAccountBatch>); }
  int32_t ItemNo = 0;  // the account number: its key in the tree and in the store
  std::string Name;
  // The keys under which the site tree listing the account has it in its index, kept there
  // and by nobody else (the number and the name may change before the tree is told). Never
  // copied.
  struct TTreeIndexKeys {
    const void* Tree = nullptr;  // the tree that indexed the account; null: none
    int32_t No = 0;
    std::string Name;  // upper-cased
  };
  TTreeIndexKeys TreeIndexKeys;

  // 0 not locked, 1 locked; an account locked by this workstation, or with no holder named,
  // reads 0.
  int32_t LockStatus() const;
  void SetLockStatus(int32_t Value) { FLockStatus = Value; }
  int32_t AccountLockStatus() const { return FLockStatus; }
  // The account is locked, by this workstation.
  bool LocalAccountLock() const;

  // Every field but Owner, OnChanged and TreeIndexKeys, the lock status as the source reads
  // it, and the panel description, whose Owner stays this account. Itself: nothing.
  void Assign(const TAccount& Source);

  // The records of a large site tree come from the pool of the panel descriptions: from the
  // heap each would land on fresh pages of their own.
  static void* operator new(size_t Bytes);
  static void operator delete(void* Block, size_t Bytes);

 private:
  template <class T>
  static T* New() {
    return new T();
  }

  std::shared_ptr<TPanelInfo> FPanelInfo;
  int32_t FLockStatus = 0;
  mutable std::atomic<TAccountSchedulingTask*> FSchedulingTask{nullptr};  // owned
  mutable std::atomic<TAccountBatch*> FBatchOperation{nullptr};           // owned
};

// An owning list of T with the list operations of the site tree.
template <class T>
class TSiteTreeList {
 public:
  int Add(std::unique_ptr<T> Item) {
    FItems.push_back(std::move(Item));
    return Count() - 1;
  }
  // Index clamped to the list.
  void Insert(int Index, std::unique_ptr<T> Item) {
    const int at = Index < 0 ? 0 : (Index > Count() ? Count() : Index);
    FItems.insert(FItems.begin() + at, std::move(Item));
  }
  std::unique_ptr<T> Extract(T* Item) {
    const int at = IndexOf(Item);
    if (at < 0) return nullptr;
    std::unique_ptr<T> out = std::move(FItems[static_cast<size_t>(at)]);
    FItems.erase(FItems.begin() + at);
    return out;
  }
  // The former index, or -1; the item is freed.
  int Remove(T* Item) {
    const int at = IndexOf(Item);
    if (at >= 0) FItems.erase(FItems.begin() + at);
    return at;
  }
  int IndexOf(const T* Item) const {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == Item) return static_cast<int>(i);
    return -1;
  }
  T* Items(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
  }
  T* First() const { return Items(0); }
  T* Last() const { return Items(Count() - 1); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<T>> FItems;
};

using TAccounts = TSiteTreeList<TAccount>;

class TGroup {
 public:
  TAccounts& Accounts() { return FAccounts; }
  const TAccounts& Accounts() const { return FAccounts; }
  platform::Guid GUID;
  std::string Name;

 private:
  TAccounts FAccounts;
};

class TGroups : public TSiteTreeList<TGroup> {
 public:
  // The first group with the GUID of that text, or null; a text that is no GUID raises
  // foundation::EConvertError.
  TGroup* GetGroup(const std::string& GuidText) const;
};

}  // namespace comm
