// "ReceiverAccount": read, modify, update, delete, purge, restore and back up accounts. An
// account "No" is read with HexToWord ("12" is account 0x1200) and echoed unchanged.
#include <mutex>
#include <string>

#include "common/records/account_text.h"
#include "common/records/text_routines.h"
#include "foundation/ansi_text.h"
#include "netmsg/memory_stream.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/requests/cms_receiver_builders.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

// Each code goes to CMSInsertInternalEvent only after the operation has succeeded. An account that
// fails logs nothing. Modify, update, delete, purge and restore log one event per account handled,
// while a backup logs one for the whole request.
constexpr int32_t kEventAccountUpdated = 4161;
constexpr int32_t kEventAccountModified = 4162;
constexpr int32_t kEventAccountDeleted = 4163;
constexpr int32_t kEventAccountPurged = 4164;
constexpr int32_t kEventAccountRestored = 4165;
constexpr int32_t kEventAccountsBackedUp = 4166;

// Null when the receiver has no account of that number, which callers must test before use. The
// callers hold ReceiverListsLock from before this lookup until they have finished with the
// pointer.
THVXReceiverAccount* AccountOfNo(const TDMHalvionReceiver& DM, const std::string& No) {
  return DM.GetPanelAccount(netmsg::HexToWord(No));
}

// StreamToAnsiText takes a non-const pointer while the account getters are used here as const
// streams, hence the cast. The ANSI text is then converted to the program's own text before it
// goes into the document.
std::string Ansi(const foundation::TMemoryStream& Stream) {
  auto& stream = const_cast<foundation::TMemoryStream&>(Stream);
  return foundation::FromAnsi(StreamToAnsiText(&stream));
}

// Fills the reply item of a read. The IP password and the user code are left out on purpose of the
// item: TakeAccountKeys accepts both, but a read doesn't give them back. Keys from the panel
// information on, such as serial numbers, versions, status and dates, are reported here but can't
// be set through TakeAccountKeys.
void WriteAccountKeys(TCMSElement Item, THVXReceiverAccount& A) {
  namespace k = cms_key;
  TCMSxml::WriteString(Item, k::kLabel, A.AccountLabel());
  TCMSxml::WriteInteger(Item, k::kProfileID, A.AccountProfile);
  TCMSxml::WriteBoolean(Item, k::kConnectToPanel, A.PanelControlEnabled());
  TCMSxml::WriteString(Item, k::kSecurityLevel, PanelSecurityGroupToStr(A.PanelSecurityLevel()));
  TCMSxml::WriteInteger(Item, k::kIPPort, A.PanelIPPort());
  TCMSxml::WriteBoolean(Item, k::kSMSCallback, A.UseCallBack());
  TCMSxml::WriteString(Item, k::kPhoneNo, A.AccountLastPhoneNumber());
  TCMSxml::WriteInteger(Item, k::kLanguage, A.LanguageID());
  TCMSxml::WriteString(Item, k::kPanelInfo, Ansi(A.AccountPanelInfo()));
  TCMSxml::WriteString(Item, k::kPanelSerialNo, SerialNoStreamToStr(&A.AccountPanelSerialNo()));
  TCMSxml::WriteString(Item, k::kPanelVersion, A.AccountPanelVersion);
  TCMSxml::WriteString(Item, k::kModuleInfo, Ansi(A.AccountModuleInfo()));
  TCMSxml::WriteString(Item, k::kModuleSerialNo, SerialNoStreamToStr(&A.AccountModuleSerialNo()));
  TCMSxml::WriteString(Item, k::kModuleVersion, A.AccountModuleVersion);
  TCMSxml::WriteInteger(Item, k::kProtocolID, A.AccountProtocol);
  std::string address;
  IPAddressStreamToStr(&A.AccountLastIPAddress(), address);
  TCMSxml::WriteString(Item, k::kLastIPAddress, address);
  TCMSxml::WriteInteger(Item, k::kLastIPPort, A.AccountLastIPPort);
  TCMSxml::WriteString(Item, k::kLastPollingTime, CMSDateTimeToStr(A.AccountLastPollingTime));
  TCMSxml::WriteString(Item, k::kStatus, AccountStatusToStr(A.AccountStatus));
  TCMSxml::WriteString(Item, k::kRegistrationType, RegistrationTypeToStr(A.AccountRegistrationType()));
  TCMSxml::WriteString(Item, k::kRegistrationDate, CMSDateTimeToStr(A.AccountRegistrationDate));
  TCMSxml::WriteString(Item, k::kDeletionDate, CMSDateTimeToStr(A.AccountDeletionDate));
  TCMSxml::WriteInteger(Item, k::kLastEventNo, A.AccountLastEventNo);
}

// Sets the writable keys the element has.
void TakeAccountKeys(THVXReceiverAccount& A, TCMSElement E) {
  namespace k = cms_key;
  // An absent key must leave its field alone, and this is done in two ways. Text keys are set only
  // if the attribute exists, so Label="" stores an empty label while a missing Label keeps the old
  // one. Numbers and booleans are read with the current value as default, so a missing key writes
  // the same value back.
  auto has = [&](const char* Key) { return TCMSxml::AttributeExists(E, Key); };
  auto text = [&](const char* Key) { return TCMSxml::ReadString(E, Key, ""); };
  if (has(k::kLabel)) A.SetAccountLabel(text(k::kLabel));
  A.AccountProfile = static_cast<uint8_t>(TCMSxml::ReadInteger(E, k::kProfileID, A.AccountProfile));
  A.SetPanelControlEnabled(TCMSxml::ReadBoolean(E, k::kConnectToPanel, A.PanelControlEnabled()));
  if (has(k::kSecurityLevel)) A.SetPanelSecurityLevel(StrToPanelSecurityGroup(text(k::kSecurityLevel)));
  A.SetPanelIPPort(static_cast<uint16_t>(TCMSxml::ReadInteger(E, k::kIPPort, A.PanelIPPort())));
  // Password and user code are stored as ANSI bytes, unlike the label and phone number, which are
  // passed on as read.
  if (has(k::kIPPassword)) A.SetPanelIPPassword(foundation::ToAnsi(text(k::kIPPassword)).str());
  if (has(k::kUserCode)) A.SetPanelUserCode(foundation::ToAnsi(text(k::kUserCode)).str());
  A.SetUseCallBack(TCMSxml::ReadBoolean(E, k::kSMSCallback, A.UseCallBack()));
  if (has(k::kPhoneNo)) A.SetAccountLastPhoneNumber(text(k::kPhoneNo));
  A.SetLanguageID(TCMSxml::ReadInteger(E, k::kLanguage, A.LanguageID()));
}

// A list builder over the accounts named in section "Account", key "No": the item gets "No",
// then Act's code (0 for success, else a failure with its text; E_FAIL without a text).
template <class Act>
int32_t ForEachListedAccount(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply, Act act) {
  // The numbers come from one attribute that holds a list. A number listed twice is handled twice
  // and gets two reply items, in the order of the request.
  TCMSStringList numbers;
  numbers.StrToList(Request.ReadString(cms_element::kAccount, cms_key::kNo, ""));
  // Held over the whole loop, so act and the handlers it calls run under this lock too. Keep it
  // around both lookup and act, since act works on the account through a reference into the
  // receiver's lists.
  std::lock_guard lock(ReceiverListsLock);
  for (const std::string& no : numbers.Items()) {
    TCMSElement item = Reply.AddElement(cms_element::kAccount);
    TCMSxml::WriteString(item, cms_key::kNo, no);
    THVXReceiverAccount* account = AccountOfNo(C.DM, no);
    if (account == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidAccountNo);
      continue;
    }
    const int32_t code = act(*account, item);
    if (code == cms_result::kFail)
      TCMSxml::WriteInteger(item, cms_key::kResultCode, code);
    else if (code != 0)
      CMSItemFailed(item, code);
    else
      TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  // The builder's own result is 0 even if accounts failed. The outcome of each account stands in
  // its item, so one bad number doesn't stop the rest.
  return 0;
}

// Changes no account and logs no event. The item gets "No" first, then the account's keys, then
// the result code 0; an unknown number gets its failure instead and the loop goes on.
int32_t ReadAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TCMSStringList numbers;
  numbers.StrToList(Request.ReadString(cms_element::kAccount, cms_key::kNo, ""));
  std::lock_guard lock(ReceiverListsLock);
  for (const std::string& no : numbers.Items()) {
    TCMSElement item = Reply.AddElement(cms_element::kAccount);
    TCMSxml::WriteString(item, cms_key::kNo, no);
    THVXReceiverAccount* account = AccountOfNo(C.DM, no);
    if (account == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidAccountNo);
      continue;
    }
    WriteAccountKeys(item, *account);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

// Works on the "Account" elements themselves rather than on a list of numbers, because each
// element carries the new values for its own account. Two elements for different accounts can
// therefore set different keys in one request.
int32_t ModifyAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TDMHalvionReceiver& DM = C.DM;
  std::lock_guard lock(ReceiverListsLock);
  for (TCMSElement element : Request.Elements(cms_element::kAccount)) {
    TCMSElement item = Reply.AddElement(cms_element::kAccount);
    const std::string no = TCMSxml::ReadString(element, cms_key::kNo, "");
    TCMSxml::WriteString(item, cms_key::kNo, no);
    THVXReceiverAccount* account = AccountOfNo(DM, no);
    if (account == nullptr) {
      CMSItemFailed(item, cms_result::kInvalidAccountNo);
      continue;
    }
    TakeAccountKeys(*account, element);
    // Saving comes before the status handler and the event, so neither reports a change that the
    // database refused. The handler is optional and is tested before the call.
    if (DM.SaveAccountToDB(account) != 0) {
      CMSItemFailed(item, cms_result::kFailure);
      continue;
    }
    if (DM.Events.OnAccountStatusChanged) DM.Events.OnAccountStatusChanged(DM, 0, account->AccountID());
    CMSInsertInternalEvent(C, kEventAccountModified);
    TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
  }
  return 0;
}

int32_t UpdateAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TDMHalvionReceiver& DM = C.DM;
  return ForEachListedAccount(C, Request, Reply, [&](THVXReceiverAccount& A, TCMSElement) {
    // The status and the update's initial state are set before the save, so that SaveAccountToDB
    // works on an account already marked as updating. The event and the profile handler follow
    // only when the save returns 0.
    A.AccountStatus = tasUpdating;
    DM.DoInitAccountUpdate(&A);
    if (DM.SaveAccountToDB(&A) != 0) return cms_result::kFailure;
    CMSInsertInternalEvent(C, kEventAccountUpdated);
    if (DM.Events.OnAccountProfileUpdate) DM.Events.OnAccountProfileUpdate(DM, &A, 0);
    return 0;
  });
}

// Shared path of delete and purge, which differ only in handler and event number. The work itself
// is done by the handler.
int32_t DeleteOrPurge(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply,
                      const TDataModuleEvents::TDMReceiverAccountNotify& Handler, int32_t EventID) {
  return ForEachListedAccount(C, Request, Reply, [&](THVXReceiverAccount& A, TCMSElement) {
    // Without a handler nothing can be done, so the item gets the bare kFail code and no event is
    // logged.
    if (!Handler) return cms_result::kFail;
    // Don't use A after this call, as the handler may have taken the account away. The remaining
    // steps need only the context and the reply item.
    Handler(C.DM, &A);
    CMSInsertInternalEvent(C, EventID);
    return 0;
  });
}

int32_t DeleteAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  return DeleteOrPurge(C, Request, Reply, C.DM.Events.OnAccountDelete, kEventAccountDeleted);
}

int32_t PurgeAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  return DeleteOrPurge(C, Request, Reply, C.DM.Events.OnAccountPurge, kEventAccountPurged);
}

int32_t RestoreAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  return ForEachListedAccount(C, Request, Reply, [&](THVXReceiverAccount& A, TCMSElement) {
    // An account outside the recycle bin has nothing to restore (its profile's count stays).
    if (A.AccountStatus != tasDeleted) return 0;
    C.DM.RestoreAccountFromRecycleBin(&A);
    CMSInsertInternalEvent(C, kEventAccountRestored);
    return 0;
  });
}

// One backup of all accounts for the whole request, however many accounts it lists.
int32_t BackupAccounts(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  // Both variables outlive the single calls of the lambda, which captures them by reference. The
  // first account found starts the backup, and later ones repeat its result: with two known
  // numbers and one unknown, there is one backup and one event, both known items get the same
  // code, and the unknown one gets kInvalidAccountNo. If no listed account is found, no backup
  // runs.
  bool started = false;
  int32_t result = 0;
  return ForEachListedAccount(C, Request, Reply, [&](THVXReceiverAccount&, TCMSElement) {
    if (!started) {
      started = true;
      result = C.DM.BackupAccounts(true, false) == 0 ? 0 : cms_result::kFailure;
      if (result == 0) CMSInsertInternalEvent(C, kEventAccountsBackedUp);
    }
    return result;
  });
}

}  // namespace

// Picks the builder without running it. An unknown subcommand gives nullptr, which the caller has
// to test before calling.
TCMSBuilder CMSAccountBuilder(uint8_t SubCommand) {
  switch (SubCommand) {
    case cmsAccountRead: return ReadAccounts;
    case cmsAccountModify: return ModifyAccounts;
    case cmsAccountUpdate: return UpdateAccounts;
    case cmsAccountDelete: return DeleteAccounts;
    case cmsAccountPurge: return PurgeAccounts;
    case cmsAccountRestore: return RestoreAccounts;
    case cmsAccountBackup: return BackupAccounts;
    default: return nullptr;
  }
}

}  // namespace receiver
