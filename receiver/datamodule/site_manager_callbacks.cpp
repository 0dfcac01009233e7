/*
 * Answers the site manager's requests from the receiver's own data. Connect installs handlers that
 * forward to the methods here. Account and panel details are copied out of the receiver's account
 * list under ReceiverListsLock, deliveries of new events go to the save-event thread's queues, and
 * panel records are read from or written to the database. Results travel back through aResult,
 * which the lookup and record methods set to false first, so an early return reads as a refusal.
 */
#include "receiver/datamodule/site_manager_callbacks.h"

#include <mutex>
#include <optional>
#include <string>

#include "common/records/account_text.h"
#include "common/records/text_routines.h"
#include "foundation/language_manager.h"
#include "receiver/database/panel_record_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/save_event_thread.h"

namespace receiver {

namespace {

constexpr int kTextAccountNo = 43;

// The first receiver account whose item id is not negative and equals ItemNo.
const THVXReceiverAccount* SiteAccount(const THVXReceiverAccountList* List, int32_t ItemNo) {
  // A negative number is refused before the search, so asking for -1 gives null even if some
  // account in the list carries -1 as its id.
  if (List == nullptr || ItemNo < 0) return nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    const THVXReceiverAccount* account = List->GetItem(i);
    if (account != nullptr && account->ItemID >= 0 && account->ItemID == ItemNo) return account;
  }
  return nullptr;
}

// The stream functions read from the start of a copy of their own.
foundation::TMemoryStream CopyOf(const foundation::TMemoryStream& Stream) {
  // The source is const and keeps its read position, so the same account stream can be read again
  // by the next caller.
  return foundation::TMemoryStream(Stream.View());
}

// The panel model name of the account: its 8-bit text up to the first NUL.
std::string PanelModelName(const foundation::TMemoryStream& Stream) {
  foundation::TMemoryStream copy = CopyOf(Stream);
  std::string text = foundation::FromAnsi(StreamToAnsiText(&copy));
  // Without the cut, padding after the name would stay in the string: "AB", NUL, "C" gives "AB".
  // Text with no NUL is kept whole.
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// Borrowed from the database object, not owned; null when there is no database or it is not open,
// which callers must check.
TSQLiteConnection* OpenConnection(TDMHalvionReceiver& DM) {
  TReceiverDatabase* database = DM.ReceiverDatabase();
  return database && database->IsOpen() ? &database->Connection() : nullptr;
}

}  // namespace

// The handlers capture this object by pointer, so it must stay alive until Disconnect has run or
// Events is no longer used.
void TSiteManagerCallbacks::Connect(TSiteManagerEvents& Events) {
  Events.OnNewGroup = [this](ISiteManager* Sender, TAccountGroup& Group, bool& aResult) {
    OnNewGroup(Sender, Group, aResult);
  };
  Events.OnGetAccount = [this](ISiteManager* Sender, int32_t ItemNo, TAccount* Account, bool& aResult) {
    OnGetAccount(Sender, ItemNo, Account, aResult);
  };
  Events.OnGetPanelInfo = [this](ISiteManager* Sender, TAccount* Account, TPanelInfo* PanelInfo, bool& aResult) {
    OnGetPanelInfo(Sender, Account, PanelInfo, aResult);
  };
  Events.OnSelectAccount = [this](ISiteManager* Sender, int32_t AccountItemNo, int32_t PanelItemNo,
                                  bool ForceRefresh) {
    OnSelectAccount(Sender, AccountItemNo, PanelItemNo, ForceRefresh);
  };
  Events.OnNewEvents = [this](ISiteManager* Sender, TAccount* Account, foundation::TStream& MS, bool BufferEvents,
                              bool& aResult) { OnNewEvents(Sender, Account, MS, BufferEvents, aResult); };
  Events.OnGetRecordTypeStream = [this](ISiteManager* Sender, TObjectInfo* Info, foundation::TStream& MS,
                                        uint32_t RecordType, bool& aResult) {
    OnGetRecordTypeStream(Sender, Info, MS, RecordType, aResult);
  };
  Events.OnSetRecordTypeStream = [this](ISiteManager* Sender, TObjectInfo* Info, foundation::TStream& MS,
                                        uint32_t RecordType, bool& aResult) {
    OnSetRecordTypeStream(Sender, Info, MS, RecordType, aResult);
  };
}

// Replaces the whole set with a default-built one, so handlers assigned by other code are dropped
// as well.
void TSiteManagerCallbacks::Disconnect(TSiteManagerEvents& Events) { Events = TSiteManagerEvents(); }

// Every group is accepted without being looked at.
void TSiteManagerCallbacks::OnNewGroup(ISiteManager*, TAccountGroup&, bool& aResult) { aResult = true; }

void TSiteManagerCallbacks::OnGetAccount(ISiteManager*, int32_t ItemNo, TAccount* Account, bool& aResult) {
  aResult = false;
  if (Account == nullptr) return;
  // Held until the return: source points into the shared list, and its fields are still being
  // copied below.
  std::lock_guard lock(ReceiverListsLock);
  const THVXReceiverAccount* source = SiteAccount(FDM.HVXReceiverAccountList(), ItemNo);
  if (source == nullptr) return;
  Account->ItemNo = source->ItemID;
  Account->AccountID = source->AccountID();
  Account->AccountGuid = source->AccountGUID;
  const std::string number = source->AccountNoText();
  // With the fallback text, number "1234" gives the name "Account # 1234".
  Account->Name = foundation::TranslateConst(kTextAccountNo, "Account #") + " " + number;
  Account->AccountNumber = number;
  Account->Status = 0;
  Account->GroupGUID = platform::Guid();
  Account->Note.clear();
  Account->Deleted = 0;
  Account->TimeStamp = platform::Now();
  Account->OperatorID = 0;
  Account->SetLockStatus(0);
  Account->Lockinfo.clear();
  Account->LockPollingTime = 0;
  Account->Password1 = source->PanelUserCode();
  Account->Password2.clear();
}

void TSiteManagerCallbacks::OnGetPanelInfo(ISiteManager*, TAccount* Account, TPanelInfo* PanelInfo, bool& aResult) {
  aResult = false;
  if (Account == nullptr || PanelInfo == nullptr) return;
  // Covers the search and all the copying from source, as in OnGetAccount.
  std::lock_guard lock(ReceiverListsLock);
  const THVXReceiverAccount* source = SiteAccount(FDM.HVXReceiverAccountList(), Account->ItemNo);
  if (source == nullptr) return;
  TPanelInfo& info = *PanelInfo;
  foundation::TMemoryStream model = CopyOf(source->AccountPanelInfo());
  info.ItemNo = source->ItemID;
  // The save-event thread picks its save routine by the product id of a delivery's panel info:
  // 42014 goes to the Y43 routine, while events of an id missing from its table are skipped.
  info.ProductID = PanelNameToProductID(&model);
  info.Name = PanelModelName(source->AccountPanelInfo());
  info.Guid = source->AccountGUID;
  info.SerialNo.clear();
  info.LabelName.clear();
  info.Location.clear();
  info.Note.clear();
  info.SetLanguageID(source->LanguageID());
  info.Version = static_cast<uint16_t>(source->PanelVersion);
  info.Revision = static_cast<uint16_t>(source->PanelRevision);
  info.Build = info.BootVersion = info.BootRevision = info.BootBuild = 0;
  info.ConnectionOptions = co_AutoReadProgramming | co_AutoReadMonitoring;
  info.SelectedConnectionType = TConnectionType::ctIPSocket;
  foundation::TMemoryStream address = CopyOf(source->AccountLastIPAddress());
  IPAddressStreamToStr(&address, info.ConnectSocketParams().Address);
  info.ConnectSocketParams().Port = source->PanelIPPort();
  // The password goes into a different parameter set from the address and port, although the
  // selected connection type is the IP socket.
  info.ConnectQP903Params().Password = source->PanelIPPassword();
  aResult = true;
}

void TSiteManagerCallbacks::OnSelectAccount(ISiteManager*, int32_t, int32_t, bool) {}

void TSiteManagerCallbacks::OnNewEvents(ISiteManager*, TAccount* Account, foundation::TStream& MS, bool BufferEvents,
                                        bool&) {
  TDMSaveEventThread* thread = FDM.SaveEventThread;
  // Without an account or a save thread the delivery is not queued.
  if (Account == nullptr || thread == nullptr) return;
  const std::shared_ptr<TPanelInfo>& info = Account->SharedPanelInfo();
  // The queued item takes its own share of the panel info, so the account may be freed before the
  // save. Add copies MS and restores its position, leaving the caller's stream reusable. With no
  // panel info the item number is 0, and the events are later skipped because their family cannot
  // be found.
  thread->Add(static_cast<uint32_t>(Account->ItemNo), info ? static_cast<uint32_t>(info->ItemNo) : 0, info, MS,
              BufferEvents);
}

void TSiteManagerCallbacks::OnGetRecordTypeStream(ISiteManager*, TObjectInfo* Info, foundation::TStream& MS,
                                                  uint32_t RecordType, bool& aResult) {
  // An Info that is null or not a panel leaves both MS and aResult as the caller passed them.
  // Panel requests always use record number 0.
  if (auto* panel = dynamic_cast<TPanelInfo*>(Info)) GetPanelRecordTypeStream(*panel, MS, RecordType, 0, aResult);
}

void TSiteManagerCallbacks::OnSetRecordTypeStream(ISiteManager*, TObjectInfo* Info, foundation::TStream& MS,
                                                  uint32_t RecordType, bool& aResult) {
  if (auto* panel = dynamic_cast<TPanelInfo*>(Info)) SetPanelRecordTypeStream(*panel, MS, RecordType, 0, aResult);
}

void TSiteManagerCallbacks::GetPanelRecordTypeStream(TPanelInfo& Info, foundation::TStream& MS, uint32_t RecordType,
                                                     uint32_t RecordNo, bool& aResult) {
  aResult = false;
  TSQLiteConnection* db = OpenConnection(FDM);
  if (db == nullptr) return;
  const std::optional<std::string> data = TPanelRecordTable(*db).ReadData(Info.ItemNo, RecordType, RecordNo);
  if (!data) return;
  // A record of 0 or 1 bytes counts as found but leaves MS untouched; from 2 bytes on, the data
  // replaces its content.
  if (data->size() > 1) {
    // Emptied first, otherwise a 4-byte record written over 10 old bytes would leave 6 stale ones
    // at the end.
    MS.SetSize(0);
    MS.SetPosition(0);
    MS.WriteBuffer(data->data(), static_cast<int64_t>(data->size()));
    // Rewound so that the caller reads from the first byte.
    MS.SetPosition(0);
  }
  aResult = true;
}

void TSiteManagerCallbacks::SetPanelRecordTypeStream(TPanelInfo& Info, foundation::TStream& MS, uint32_t RecordType,
                                                     uint32_t RecordNo, bool& aResult) {
  aResult = false;
  TSQLiteConnection* db = OpenConnection(FDM);
  if (db == nullptr) return;
  // The whole stream is stored whatever its position: at position 12, reading still starts at 0,
  // and the caller gets the stream back at 12.
  const int64_t position = MS.Position();
  MS.SetPosition(0);
  const std::string bytes = MS.ReadRest();
  MS.SetPosition(position);
  // If the write raises, the exception passes to the caller with aResult still false.
  TPanelRecordTable(*db).WriteData(Info.ItemNo, RecordType, RecordNo, bytes);
  aResult = true;
}

}  // namespace receiver
