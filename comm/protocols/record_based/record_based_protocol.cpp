/*
 * Builds the message batches that connect, identify, log in, poll and disconnect a panel, and
 * sorts the replies that come back as completed jobs. One class serves three variants, V1, V2 and
 * WQ, and a traits row plus IsV1, IsV2 and IsWQ choose between them. NXConnectionParamsValidated
 * fills a stream with the first batch, identification checks and stores the panel's identity, the
 * login handler starts the counter reads, and DispatchMessage routes completed jobs. These steps
 * share the job ids and querying flags in TPanelInfo and the flag telling whether the PID list is
 * known. The panel's counters exist as a file image and a device image, and the difference between
 * them tells which data has changed.
 */
#include "comm/protocols/record_based/record_based_protocol.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "comm/events/job_id.h"
#include "comm/events/notify_messages.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/communication_manager.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "foundation/helpers.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0020_messages.h"
#include "netmsg/pid0025_messages.h"
#include "netmsg/service_messages.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/record_types.h"

namespace comm {

namespace dt = record_based_data_type;
using namespace netmsg;
using CT = TConnectionType;
using Seq = TSMConnectionSequence;

namespace {

// The link's connection state while it disconnects.
constexpr int kRecordLinkDisconnecting = 3;
// The success code of a record read that the panel answers while it cannot give its counters.
constexpr HRESULT kCountersNotReady = 0x0200070E;
// Marks the counter reads sent at login. The counter handlers test for the stored-as-received tag
// alone, so a reply with this tag is compared with the file like an untagged one.
constexpr int32_t kBlockCounterTag = 3;
// Marks counter reads that follow a write. Their replies go straight into the device image,
// without events, comparison or follow-up reads.
constexpr int32_t kStoredAsReceivedTag = 1;
// Set on the batch that waits for an incoming call.
constexpr int32_t kWaitForCallTag = 4097;
// Passed along when the PGM and wireless module sections are read; the zone and door bell sections
// pass -1 instead.
constexpr int32_t kLiveValueTag = 57;
// The progress status of a job reported while the connection does not query the counters.
constexpr int32_t kProgressStatus = 6;

// RecordBasedTraits uses the class value as the index into this table, so the rows must stay in
// the order of the enum. A row put elsewhere would hand one class the record types and frame size
// of another.
const TRecordBasedTraits kTraits[] = {
    {TRecordBasedClass::rbSolvantaV1, "TSolvantaCOMProtocolV1", false, 0, 0, {}, 23, 0, true, 31, 0},
    {TRecordBasedClass::rbSolvantaV2,
     "TSolvantaCOMProtocolV2",
     true,
     2,
     2,
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x11, 0x12, 0x17, 0x18, 0x19, 0x1A, 0x1D, 0x1E, 0x24, 0x25},
     23,
     0,
     false,
     32,
     0},
    {TRecordBasedClass::rbWQ1550,
     "TWQ1550CommProtocolV1",
     true,
     1,
     1,
     {0x00, 0x01, 0x02, 0x05, 0x07, 0x08, 0x09, 0x0A, 0x0F, 0x17, 0x18, 0x19, 0x1A, 0x20, 0x21, 0x22, 0x23, 0x24},
     28,
     1,
     false,
     0,
     256},
};

// A stream without memory gives an empty vector, so no pointer arithmetic is done on null.
std::vector<uint8_t> BytesOf(const panel::TDSMemoryStream& MS) {
  const uint8_t* p = MS.Memory();
  return p ? std::vector<uint8_t>(p, p + MS.Size()) : std::vector<uint8_t>{};
}

// Replaces the payload of a message with a copy of the stream. An empty stream leaves the payload
// empty, and the final rewind lets the next reader start at the first byte.
void SetData(TNXStreamMessage& Msg, const panel::TDSMemoryStream& MS) {
  Msg.Data.Clear();
  const std::vector<uint8_t> bytes = BytesOf(MS);
  if (!bytes.empty()) Msg.Data.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  Msg.Data.SetPosition(0);
}

// Replaces the payload with one word per group id, in the order given, and rewinds it. {0, 3, 4,
// 5, 6} gives five words.
void SetGroupIDs(TNXStreamMessage& Msg, std::initializer_list<uint16_t> IDs) {
  Msg.Data.Clear();
  for (uint16_t id : IDs) Msg.Data.WriteWord(id);
  Msg.Data.SetPosition(0);
}

// Makes a read that names one start record and carries no group ids yet; callers add those with
// SetGroupIDs or SetData. Type and number are cut to 16 bits, so both must lie between 0 and
// 65535. The caller owns the result.
std::unique_ptr<TNXPID0007_ReadMessage> MakeRead(int32_t RecordType, int32_t RecordNo, uint8_t Priority,
                                                 int32_t Tag = 0) {
  auto read = std::make_unique<TNXPID0007_ReadMessage>();
  read->RecordType = static_cast<uint16_t>(RecordType);
  read->RecordNoStart = static_cast<uint16_t>(RecordNo);
  read->Priority = Priority;
  read->Tag = Tag;
  return read;
}

// One item of a reply: a 16-bit group id, a length byte and that many bytes.
struct ReplyItem {
  uint16_t GroupID = 0;
  uint8_t Length = 0;
  // Points into the reply's own buffer, not to a copy, so an item is usable only while that reply
  // lives and is unchanged.
  const uint8_t* Data = nullptr;
};

// The items of a reply while each is whole; a cut item ends the walk.
std::vector<ReplyItem> ReplyItems(const TNXMemoryStream& MS) {
  std::vector<ReplyItem> items;
  const std::vector<uint8_t>& b = MS.Bytes();
  size_t pos = 0;
  // Three bytes are the smallest item, a header with length 0. The bytes 00 00 02 AA BB give one
  // item with group 0, length 2 and Data at AA, and the walk goes on at position 5.
  while (pos + 3 <= b.size()) {
    ReplyItem item;
    // The low byte comes first: 05 00 is group 5, and 00 01 is group 256.
    item.GroupID = static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
    item.Length = b[pos + 2];
    // The length byte promises more than the reply holds. The items collected so far are still
    // returned.
    if (pos + 3 + item.Length > b.size()) break;
    item.Data = b.data() + pos + 3;
    items.push_back(item);
    pos += 3 + item.Length;
  }
  return items;
}

// Nothing but blanks and control characters.
bool IsBlank(const std::string& S) {
  // The cast matters where char is signed: a byte from 0x80 up would otherwise be negative and
  // count as blank. An empty string counts as blank too.
  return std::all_of(S.begin(), S.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// With SkipMasterBytes the bytes at 21 and 22 may hold anything and the array still counts as
// zero. An empty array is all zero.
bool AllZero(const panel::TDynArray& A, bool SkipMasterBytes) {
  for (size_t i = 0; i < A.size(); ++i) {
    if (SkipMasterBytes && (i == 21 || i == 22)) continue;
    if (A[i] != 0) return false;
  }
  return true;
}

// Finds the images (file, device, temporary) of one group. A missing list and a missing group both
// give null, so callers need a single test.
panel::TEepromData* GroupImages(panel::TDataStreamList* DSL, int32_t GroupID) {
  panel::TDataStream* group = DSL ? DSL->GetDataStream(GroupID) : nullptr;
  return group ? group->EepromData() : nullptr;
}

// Both variants are returned through the base type, so the calls made on the result have to be
// virtual to reach the V2 behaviour.
std::unique_ptr<TNXSolvantaRecordTypeParser> SolvantaParser(bool V2) {
  if (V2) return std::make_unique<TNXSolvantaRecordTypeParserV2>();
  return std::make_unique<TNXSolvantaRecordTypeParser>();
}

// The parser asks this function whether the panel supports a given version. Without a panel the
// answer is no for every version. The lambda keeps the raw pointer, so the parser must not outlive
// the panel.
TNXWQ1550RecordTypeParserV1 WQParser(panel::TWQ1550Panel* Panel) {
  return TNXWQ1550RecordTypeParserV1([Panel](uint16_t Major, uint16_t Minor) {
    return Panel && Panel->IsPanelCompatibilityGreaterOrEqual(Major, Minor);
  });
}

}  // namespace

// The reference points into a table that lives as long as the program, so it may be kept.
const TRecordBasedTraits& RecordBasedTraits(TRecordBasedClass Class) { return kTraits[static_cast<int>(Class)]; }

// ---------------------------------------------------------------------------------------
// Object and panel

TRecordBasedCOMProtocol::TRecordBasedCOMProtocol(TSite* Owner, TRecordBasedClass Class)
    : fTraits(RecordBasedTraits(Class)), fOwner(Owner) {
  // May be null when there is no owner; the compatibility ids are then not written and the rest of
  // the set-up still runs.
  TPanelInfo* info = Info();
  if (fTraits.WritesPCCompatibility && info && info->LinkedObject) {
    // FillLogin later sends these two numbers in the V2 login message, so they have to be in the
    // panel info before a login batch is built.
    info->CompatibilityInfo().PCCompatibilityID = fTraits.PCCompatibilityID;
    info->CompatibilityInfo().PCRadicalCompatibilityID = fTraits.PCRadicalCompatibilityID;
  }
  // The defaults serve until NXUpdateSupportedPIDList puts the panel's own list in their place.
  // The cleared flag makes the first connection batch ask for that list. V1 has no defaults and
  // skips this step.
  if (!fTraits.DefaultPIDs.empty()) {
    for (uint16_t pid : fTraits.DefaultPIDs) fSupportedPIDList.WriteWord(pid);
    fSupportedPIDList.SetPosition(0);
    fPIDListRetrieved = false;
  }
  if (IsV2()) {
    fBatchToUpdate = std::make_unique<TNXPID0012_ExecuteMessage>();
    fLastRTL = std::make_unique<panel::TSRecordTypeList>();
  }
  if (IsWQ()) {
    // This value goes into the stack messages as the packet size, while Retry takes the frame size
    // from the traits row.
    fMaxFrameSize = fTraits.MaxFrameSize;
    // One section is requested from the start, so the first usable heartbeat reply reads the
    // wireless module signal strengths without the panel asking. NXDisconnect clears all bits, so
    // a later connection on the same object starts without it.
    FPollSectionsStatus =
        1u << static_cast<int>(TWQ1550PollSectionStatus::pssReadAllWirelessModuleSignalStrength);
  }
}

TRecordBasedCOMProtocol::~TRecordBasedCOMProtocol() = default;

// Null without an owner. Callers have to test the result before they use it.
TPanelInfo* TRecordBasedCOMProtocol::Info() const { return fOwner ? fOwner->PanelInfo() : nullptr; }

// Null for the Solvanta classes and also while no panel is set.
panel::TWQ1550Panel* TRecordBasedCOMProtocol::WQPanel() const {
  return IsWQ() ? dynamic_cast<panel::TWQ1550Panel*>(fPanelRef) : nullptr;
}

bool TRecordBasedCOMProtocol::IsClassPanel(const foundation::THalvionObject* Object) const {
  if (!Object) return false;
  if (IsWQ()) return dynamic_cast<const panel::TWQ1550Panel*>(Object) != nullptr;
  return dynamic_cast<const panel::TSolvanta*>(Object) != nullptr;
}

// A panel of the wrong family is refused and leaves the reference null. Code that finds it set can
// therefore rely on the family matching the class.
void TRecordBasedCOMProtocol::SetPanel(panel::THalvion_Panel* Panel) {
  fPanelRef = IsClassPanel(Panel) ? Panel : nullptr;
}

HRESULT TRecordBasedCOMProtocol::GetAllRecordTypes(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {
  return CopyRecordTypeGroupList(fPanelRef, PanelInfo, RTGList);
}

// The result is either the panel's own list or the address of Copy, so the caller must keep Copy
// alive as long as it uses the pointer. Null means that no list could be obtained.
const panel::TRecordTypeGroupList* TRecordBasedCOMProtocol::RecordsToWrite(TPanelInfo* PanelInfo,
                                                                          panel::TRecordTypeGroupList& Copy) {
  // The copy would be of this very list (the store is asked only when the panel holds none).
  if (fPanelRef && fPanelRef->DSMan() && fPanelRef->DSMan()->RTGList().Count() > 0) return &fPanelRef->DSMan()->RTGList();
  return GetAllRecordTypes(PanelInfo, &Copy) < 0 ? nullptr : &Copy;
}

// Takes over the panel's PID list, or settles for the one already held. In both cases the
// retrieved flag is set, which makes the next connection batch a login batch. V1 uses no list and
// ignores the call.
void TRecordBasedCOMProtocol::NXUpdateSupportedPIDList(TNXMemoryStream* PIDList, bool UseDefault) {
  if (IsV1()) return;
  // With neither a list nor UseDefault this leaves the flag false, so the next batch asks for the
  // list again and the stored ids stay as they are.
  fPIDListRetrieved = UseDefault;
  if (UseDefault || !PIDList) return;
  PIDList->SetPosition(0);
  fSupportedPIDList.Clear();
  const std::vector<uint8_t>& bytes = PIDList->Bytes();
  if (!bytes.empty()) fSupportedPIDList.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  fSupportedPIDList.SetPosition(0);
  fPIDListRetrieved = true;
}

HRESULT TRecordBasedCOMProtocol::NXRestoreBlockCounters(TPanelInfo*) { return IsWQ() ? E_FAIL : 0; }

// Gives a message the retry settings for this panel and the frame size of the class. Lines that
// set a retry field by hand have to come after this call, or it may overwrite them.
void TRecordBasedCOMProtocol::Retry(TNXCustomMessage* Msg, TPanelInfo* PanelInfo) const {
  SetMessageRetryParams(Msg, PanelInfo, static_cast<int32_t>(fTraits.MaxFrameSize), 0, 0);
}

// The login carries the timeout in one byte, so the configured value is divided by 1000 and
// limited to 0 to 255. 45500 gives 45, 999 gives 0 and 300000 gives 255. Without selected network
// parameters it is 60.
uint8_t TRecordBasedCOMProtocol::LoginTimeout(const TPanelInfo* PanelInfo) const {
  const TNetworkParams* params = PanelInfo->NetworkParamList().Selected();
  if (!params) return 60;
  return static_cast<uint8_t>(std::clamp<int64_t>(params->SessionTimeOut / 1000, 0, 255));
}

// ---------------------------------------------------------------------------------------
// Connection batches

HRESULT TRecordBasedCOMProtocol::NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID,
                                                             foundation::TMemoryStream* MS,
                                                             const std::string& Password1,
                                                             const std::string& Password2, bool Installer,
                                                             TSMConnectionSequence ConnectionSequence) {
  // Every failure returns before SaveToStream, so the caller's stream is untouched unless the
  // result is 0. The batch is only serialised here; sending it is left to the caller.
  if (!PanelInfo || !MS) return E_FAIL;
  // A Solvanta user login needs a first password with at least one visible character. Installer
  // logins and WQ are not checked.
  if (IsSolvanta() && !Installer && IsBlank(Password1)) return E_FAIL;
  // Set before the batch builders run, because they hand PanelInfo to the retry settings of their
  // messages.
  PanelInfo->RetryTimeout = PanelInfo->ConnectQP903Params().Encrypted ? 3000 : 1000;
  progress::THNPConnection seq;
  seq.JobID = JobID;
  const auto s = ConnectionSequence;
  // V1 puts connecting and login into a single batch. The three connecting sequences also open the
  // link, csLoginAndStartMonitoring uses the one already open, and anything else is refused.
  if (IsV1()) {
    if (s == Seq::csConnectOnly || s == Seq::csConnectAndLogin || s == Seq::csConnectLoginAndStartMonitoring) {
      BuildV1Batch(PanelInfo, JobID, Password1, Password2, true, seq);
    } else if (s == Seq::csLoginAndStartMonitoring) {
      BuildV1Batch(PanelInfo, JobID, Password1, Password2, false, seq);
    } else {
      return E_FAIL;
    }
  } else if (IsV2()) {
    if (fPIDListRetrieved)
      BuildV2LoginBatch(PanelInfo, Password1, Password2, seq);
    else
      BuildV2PIDListBatch(PanelInfo, s, seq);
  } else if (s == Seq::csWaitForCall) {
    AddWQConfig(PanelInfo, seq.Batch);
    if (PanelInfo->SelectedConnectionType == CT::ctModem) {
      AddModemSetUp(PanelInfo, seq.Batch);
      auto wait = std::make_unique<TNXChannel_ModemWaitForCallMessage>();
      wait->FlowOptions = TNXMessageFlowOptions{};
      wait->NbRingsToAnswer = 1;
      seq.Batch.InMsgList.Add(std::move(wait));
    }
    PanelInfo->WaitForCall = true;
    seq.Batch.Tag = kWaitForCallTag;
  } else if (s == Seq::csIncomingConnection) {
    const CT type = PanelInfo->SelectedConnectionType;
    if (type == CT::ctModem) {
      auto wait = std::make_unique<TNXChannel_ModemWaitForCallMessage>();
      wait->NbRingsToAnswer = 1;
      seq.Batch.InMsgList.Add(std::move(wait));
    } else if (type == CT::ctGPRSPrivate || type == CT::ctAutomaticGPRSCallBack) {
      // The PID list is requested right after the switch out of server mode, so this batch asks
      // for the list without an identification step.
      auto server = std::make_unique<TNXChannel_SwitchServerMode>();
      server->ServerMode = false;
      seq.Batch.InMsgList.Add(std::move(server));
      auto pids = std::make_unique<TNXPID0000_PIDListMessage>();
      Retry(pids.get(), PanelInfo);
      seq.Batch.InMsgList.Add(std::move(pids));
    }
  } else if (fPIDListRetrieved) {
    BuildWQLoginBatch(PanelInfo, Password1, Password2, seq);
  } else {
    BuildWQConnectBatch(PanelInfo, s != Seq::csLoginAndStartMonitoring, seq);
  }
  seq.SaveToStream(*MS);
  return 0;
}

// Identification goes ahead of the PID list request. V1 passes false, because its login uses no
// list.
void TRecordBasedCOMProtocol::AddPanelSteps(TPanelInfo* PanelInfo, TNXCustomMessageList& Steps, bool PIDList) {
  auto identify = std::make_unique<TNXPID0000_IdentifyMessage>();
  Retry(identify.get(), PanelInfo);
  Steps.Add(std::move(identify));
  if (!PIDList) return;
  auto pids = std::make_unique<TNXPID0000_PIDListMessage>();
  Retry(pids.get(), PanelInfo);
  Steps.Add(std::move(pids));
}

// Fills the fields both login forms share. Password1 goes out as the login name and Password2 as
// the password. WQ always uses encryption type 1, the others take it from the account.
void TRecordBasedCOMProtocol::FillLogin(TNXPID0001_LoginMessage& Login, TPanelInfo* PanelInfo,
                                        const std::string& Password1, const std::string& Password2) {
  Retry(&Login, PanelInfo);
  Login.ProfileID = 1;
  Login.Encrypted = PanelInfo->ConnectQP903Params().Encrypted;
  Login.EncryptionType = IsWQ() ? 1 : PanelInfo->ConnectQP903Params().EncryptionType;
  Login.LoginName = Password1;
  Login.Password = Password2;
  Login.Timeout = LoginTimeout(PanelInfo);
  // The V2 form has two extra compatibility fields. The cast finds it, so the caller needs no
  // separate fill step, and a plain login leaves this branch out.
  if (auto* v2 = dynamic_cast<TNXPID0001_LoginV2Message*>(&Login)) {
    v2->PC_Compatibility_ID = PanelInfo->CompatibilityInfo().PCCompatibilityID;
    v2->PC_Radical_Compatibility_ID = PanelInfo->CompatibilityInfo().PCRadicalCompatibilityID;
  }
}

namespace {

// The heartbeat timeout is 20000 for all links except the WQ modem link, which passes 10000.
void AddConfig(TNXCustomMessageList& Steps, int32_t HeartBeatTimeout) {
  auto config = std::make_unique<TNXConfigPanelMessage>();
  config->QueueLowRatio = 10;
  config->HeartBeatTimeout = HeartBeatTimeout;
  Steps.Add(std::move(config));
}

// V1 passes true and runs over the QP903 module; V2 passes false and talks to the panel directly.
void AddSolvantaStack(TNXCustomMessageList& Steps, bool OverQP903) {
  auto stack = std::make_unique<TNXConfigSelectStackMessage>();
  stack->StackOverQP903 = OverQP903;
  stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  Steps.Add(std::move(stack));
}

// The socket of an IP connection (UDP), its address looked up first for a DNS one.
void AddSocketSteps(TPanelInfo* PanelInfo, TNXCustomMessageList& Steps) {
  if (PanelInfo->SelectedConnectionType == CT::ctDNS) {
    auto dns = std::make_unique<TNXQueryDNSMessage>();
    dns->Assign(PanelInfo->ConnectDNSParams());
    Steps.Add(std::move(dns));
  }
  auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
  socket->Assign(PanelInfo->ConnectSocketParams());
  // Comes after Assign, so the socket is UDP whatever the stored parameters say.
  socket->UDP = true;
  Steps.Add(std::move(socket));
}

bool IsIPConnection(const TPanelInfo* PanelInfo) {
  return PanelInfo->SelectedConnectionType == CT::ctIPSocket || PanelInfo->SelectedConnectionType == CT::ctDNS;
}

}  // namespace

// The stack type is left unset for the caller to choose. The PID list is copied into the message,
// so later changes of the stored list do not reach it.
std::unique_ptr<TNXConfigSelectStack_V2_Message> TRecordBasedCOMProtocol::StackWithPIDs() const {
  auto stack = std::make_unique<TNXConfigSelectStack_V2_Message>();
  stack->StackOverQP903 = false;
  const std::vector<uint8_t>& pids = fSupportedPIDList.Bytes();
  if (!pids.empty()) stack->PIDList.Write(pids.data(), static_cast<int64_t>(pids.size()));
  stack->PIDList.SetPosition(0);
  return stack;
}

// Builds the whole V1 connection: configuration, stack, optional socket and module login,
// identification and panel login. The counter read goes into a separate batch, which is started
// after the login by ContinueConnectionLoadBlockCounter.
HRESULT TRecordBasedCOMProtocol::BuildV1Batch(TPanelInfo* PanelInfo, uint32_t JobID, const std::string& Password1,
                                              const std::string& Password2, bool Connect,
                                              progress::THNPConnection& Seq) {
  TNXCustomMessageList& steps = Seq.Batch.InMsgList;
  AddConfig(steps, 20000);
  AddSolvantaStack(steps, true);
  // Both tests are needed: for a connection type other than IP socket or DNS no link step is added
  // even when Connect is true.
  if (Connect && IsIPConnection(PanelInfo)) {
    AddSocketSteps(PanelInfo, steps);
    // The module needs the same two passwords as the panel login further down, and its step must
    // follow the socket that carries it.
    auto module = std::make_unique<TNXQP903_ConnectMessage>();
    module->Assign(PanelInfo->ConnectQP903Params());
    module->UserName = Password1;
    module->Password = Password2;
    steps.Add(std::move(module));
  }
  AddPanelSteps(PanelInfo, steps, false);
  auto login = std::make_unique<TNXPID0001_LoginMessage>();
  FillLogin(*login, PanelInfo, Password1, Password2);
  steps.Add(std::move(login));

  auto counters = MakeRead(23, 0, 2, kBlockCounterTag);
  Retry(counters.get(), PanelInfo);
  SetGroupIDs(*counters, {0});
  Seq.BlockCounterBatch.InMsgList.Add(std::move(counters));
  // DispatchMessage compares the counters when the job with this id ends. A caller without a job
  // passes 0 and gets a new id here.
  PanelInfo->ChangedBlockCounterJobID = JobID != 0 ? JobID : NewJobID();
  return 0;
}

// First round of a V2 connection. It ends with the PID list request, because the login stack in
// the second round has to be given that list.
void TRecordBasedCOMProtocol::BuildV2PIDListBatch(TPanelInfo* PanelInfo, TSMConnectionSequence Sequence,
                                                  progress::THNPConnection& Seq) {
  TNXCustomMessageList& steps = Seq.Batch.InMsgList;
  AddConfig(steps, 20000);
  AddSolvantaStack(steps, false);
  // csConnectAndLogin is the one sequence that opens a socket here; the others expect a link that
  // is already up.
  if (Sequence == Seq::csConnectAndLogin && IsIPConnection(PanelInfo)) AddSocketSteps(PanelInfo, steps);
  AddPanelSteps(PanelInfo, steps, true);
}

// Second round of a V2 connection. The stack is selected anew, now with the PID list, ahead of the
// login that runs over it.
void TRecordBasedCOMProtocol::BuildV2LoginBatch(TPanelInfo* PanelInfo, const std::string& Password1,
                                                const std::string& Password2, progress::THNPConnection& Seq) {
  TNXCustomMessageList& steps = Seq.Batch.InMsgList;
  std::unique_ptr<TNXConfigSelectStack_V2_Message> stack = StackWithPIDs();
  stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  steps.Add(std::move(stack));
  auto login = std::make_unique<TNXPID0001_LoginV2Message>();
  FillLogin(*login, PanelInfo, Password1, Password2);
  steps.Add(std::move(login));
  // The list counts for one login only. The next connection starts again by asking for it.
  fPIDListRetrieved = false;
}

// Shared by the connect, wait and incoming-less paths of WQ: every batch that sets up the link
// begins with this configuration and stack. The modem gets its own stack type and the shorter
// heartbeat timeout.
void TRecordBasedCOMProtocol::AddWQConfig(TPanelInfo* PanelInfo, TNXBatchMessage& Batch) {
  const bool modem = PanelInfo->SelectedConnectionType == CT::ctModem;
  AddConfig(Batch.InMsgList, modem ? 10000 : 20000);
  auto stack = std::make_unique<TNXConfigSelectStack_V2_Message>();
  stack->StackOverQP903 = false;
  stack->StackType = modem ? TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetworkOverModem
                           : TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  stack->MaxPacketSize = fMaxFrameSize;
  stack->StreamingOptions = TNXMessageStreamingOptions{TNXMessageStreamingOption::csStreaming_Use_MSB_InSequence};
  Batch.InMsgList.Add(std::move(stack));
}

// Opens the modem's serial port and then sends its configuration, one message per line, in the
// order the account lists them. The dial or wait step must come after these.
void TRecordBasedCOMProtocol::AddModemSetUp(TPanelInfo* PanelInfo, TNXBatchMessage& Batch) {
  const TNXChannel_ModemConnectMessage& params = PanelInfo->ConnectModemParams();
  auto connect = std::make_unique<TNXChannel_ModemConnectMessage>();
  connect->Assign(params);
  connect->SerialPort = params.SerialPort;
  connect->BaudRate = params.BaudRate;
  connect->InterCommandDelay = 1;
  Batch.InMsgList.Add(std::move(connect));
  // Queues one command line with a retry timeout of 8000. It captures the batch by reference and
  // is used only inside this method.
  auto configure = [&](const std::string& Text) {
    auto line = std::make_unique<TNXChannel_ModemConfigureMessage>();
    line->ConfigurationString = Text;
    line->RetryTimeout = 8000;
    Batch.InMsgList.Add(std::move(line));
  };
  size_t start = 0;
  const std::string& lines = params.ConfigurationStrings;
  // Splits at CR or LF and drops empty pieces. "E0\r\nS0=0" gives "ATE0", then an empty piece
  // between CR and LF that is skipped, then "ATS0=0". A text without a line end is taken whole.
  while (start < lines.size()) {
    size_t end = lines.find_first_of("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    if (end > start) configure("AT" + lines.substr(start, end - start));
    start = end + 1;
  }
  // The speaker settings come last, so they win over the same commands in the account's own lines.
  // An option of 1 is sent as "ATM1".
  configure("ATM" + std::to_string(params.ModemSpeakerOptions));
  configure("ATL" + std::to_string(params.ModemSpeakerVolume));
}

// First round of a WQ connection. After the link step it either identifies the panel in the same
// batch or, where identify is cleared, ends there and leaves the identification to a later step.
void TRecordBasedCOMProtocol::BuildWQConnectBatch(TPanelInfo* PanelInfo, bool Connect,
                                                  progress::THNPConnection& Seq) {
  TNXBatchMessage& batch = Seq.Batch;
  AddWQConfig(PanelInfo, batch);
  TNXCustomMessageList& steps = batch.InMsgList;
  // Stays true for serial, for the types under default, and for a modem link that is already open.
  bool identify = true;
  switch (PanelInfo->SelectedConnectionType) {
    case CT::ctSerial:
      if (Connect) {
        // Set before Assign, so that the message and the account hold the same speed.
        PanelInfo->ConnectSerialParams().BaudRate = 57600;  // kept in the account
        auto serial = std::make_unique<TNXChannel_ConnectSerialMessage>();
        serial->Assign(PanelInfo->ConnectSerialParams());
        serial->SerialPort = PanelInfo->ConnectSerialParams().SerialPort;
        serial->BaudRate = PanelInfo->ConnectSerialParams().BaudRate;
        serial->InterCommandDelay = 1;
        steps.Add(std::move(serial));
      }
      break;
    case CT::ctModem:
      if (Connect) {
        const TNXChannel_ModemConnectMessage& params = PanelInfo->ConnectModemParams();
        AddModemSetUp(PanelInfo, batch);
        // The override needs both the switch and a positive delay. With a delay of 0 the call is
        // dialled in the ordinary way.
        Seq.AMOEnabled = params.AnsweringMachineOverride && params.AMODelay > 0;
        auto dial = std::make_unique<TNXChannel_ModemDialMessage>();
        // In this condition the modem just goes off hook with ATH1 instead of dialling the stored
        // number.
        if (params.DialingCondition == 1) {
          dial->PanelPhoneNumber = "ATH1";
          dial->ModemReverseCommand = 0;
        } else {
          dial->PanelPhoneNumber = params.PanelPhoneNumber;
          dial->ModemReverseCommand = params.ReverseMode;
        }
        dial->ModemDialingMethod = params.DialingMethod;
        // A single dial attempt with a long wait, so a slow call set-up is not cut off and dialled
        // again.
        dial->RetryTimeout = 255000;
        dial->RetryCountMax = 1;
        // Marks the call as stepwise dialling when the answering machine override is active.
        if (Seq.AMOEnabled) dial->ModemDialingStep = 1;
        steps.Add(std::move(dial));
        identify = false;
      }
      break;
    case CT::ctGPRSStatic: {
      auto gprs = std::make_unique<TNXChannel_ConnectGPRSSocketMessage>();
      gprs->Assign(PanelInfo->ConnectGPRSParams());
      steps.Add(std::move(gprs));
      identify = false;
      break;
    }
    case CT::ctGPRSPrivate: {
      // Written to the account's own parameters, so the setting stays after this batch.
      PanelInfo->ConnectGPRSParams().UDP = true;
      // The caller's address is looked up with the socket parameters' common settings.
      auto dns = std::make_unique<TNXQueryDNSMessage>();
      dns->Assign(PanelInfo->ConnectSocketParams());
      dns->Task = 1;
      steps.Add(std::move(dns));
      identify = false;
      break;
    }
    case CT::ctAutomaticGPRSCallBack: {
      // Here the PC opens a listening port and the panel connects to it, so there is nobody to
      // identify yet.
      auto listen = std::make_unique<TNXChannel_ListenSocketMessage>();
      listen->Port = PanelInfo->ConnectGPRSParams().CallBackPort;
      steps.Add(std::move(listen));
      identify = false;
      break;
    }
    default:
      break;
  }
  if (identify) AddPanelSteps(PanelInfo, steps, true);
}

// Second round of a WQ connection. The new stack message repeats the packet size and streaming
// option of AddWQConfig, since nothing is carried over from the earlier message.
void TRecordBasedCOMProtocol::BuildWQLoginBatch(TPanelInfo* PanelInfo, const std::string& Password1,
                                                const std::string& Password2, progress::THNPConnection& Seq) {
  TNXCustomMessageList& steps = Seq.Batch.InMsgList;
  std::unique_ptr<TNXConfigSelectStack_V2_Message> stack = StackWithPIDs();
  stack->MaxPacketSize = fMaxFrameSize;
  stack->StreamingOptions = TNXMessageStreamingOptions{TNXMessageStreamingOption::csStreaming_Use_MSB_InSequence};
  switch (PanelInfo->SelectedConnectionType) {
    case CT::ctSerial:
    case CT::ctGPRSStatic:
    case CT::ctGPRSPrivate:
    case CT::ctAutomaticGPRSCallBack:
      stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
      break;
    case CT::ctModem:
      stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetworkOverModem;
      break;
    // For other connection types the message keeps the stack type it was created with.
    default:
      break;
  }
  steps.Add(std::move(stack));
  auto login = std::make_unique<TNXPID0001_LoginV2Message>();
  FillLogin(*login, PanelInfo, Password1, Password2);
  steps.Add(std::move(login));
  // Forces the next connection to ask for the PID list again.
  fPIDListRetrieved = false;
}

// ---------------------------------------------------------------------------------------
// Identification and login

int32_t TRecordBasedCOMProtocol::NXHandleSuccessfullPanelIdentification(TNXCustomMessage* Msg, uint32_t JobID,
                                                                        int32_t& Status) {
  auto* identify = dynamic_cast<TNXPID0000_IdentifyMessage*>(Msg);
  TPanelInfo* info = Info();
  // The return value is 0 when the identity was accepted and 1 when the connection is given up.
  // The exception is a V1 panel refused by the detection event, which disconnects but returns 0.
  if (!identify || !info) return 1;
  // No event upload can still be running on a fresh connection: V2 clears the flag of every bank,
  // WQ that of the first one.
  if (IsV2()) {
    info->UploadingBufferedEventsBank.fill(false);
  } else if (IsWQ()) {
    info->UploadingBufferedEventsBank[0] = false;
  }
  const TNXPID0000_ModuleDescriptor& d = identify->Descriptor;
  // The panel's own serial number is the descriptor's from its ninth character on; none
  // there at all is as invalid as eight zeros.
  const std::string serial = d.SerialNo.size() > 8 ? d.SerialNo.substr(8, 16) : std::string();
  // A usable answer has a family, a serial number that is neither empty nor all zeros, and at
  // least one non-zero part in its firmware version.
  const bool valid = d.FamilyID != 0 && !serial.empty() && serial != "00000000" &&
                     !(d.FirmVersion == 0 && d.FirmRevision == 0 && d.FirmBuild == 0);
  if (!valid) {
    // Cleared before the disconnection, so replies still arriving no longer match the connect job.
    info->ConnectJobID = 0;
    NXDisconnect(info, TSMDisconnectionSequence::csDisconnectOnly);
    Status = 0;
    return 1;
  }
  // WQ combines both ids: family 177 and product 100 give 177 * 256 + 100 = 45412. The other
  // classes use the family alone.
  const uint32_t product = IsWQ() ? uint32_t{d.FamilyID} * 256 + d.ProductID : uint32_t{d.FamilyID};
  info->ProductID = product;
  info->SerialNo = serial;
  // The panel object receives its version, revision and build from info further down, so they have
  // to be taken over here first.
  TakeReportedVersions(*info, d);
  IEngineSiteManager& sm = GetSiteManager();
  if (!IsV1()) {
    info->CompatibilityInfo().PanelCompatibilityID = d.CompatibilityID;
    info->CompatibilityInfo().PanelRadicalCompatibilityID = d.RadicalCompatibilityID;
    sm.OnUpdateCompatibilityID(fOwner, d.CompatibilityID, d.RadicalCompatibilityID);
  }
  panel::THalvion_Panel* panelObject = info->LinkedPanel();
  // Without a linked panel the identity is kept in info and the rest, including the login, is left
  // out.
  if (!panelObject) return 0;
  // Read before the object is updated, because the events below report the file's values next to
  // those of the connected panel.
  std::string fileSerial = panelObject->PanelSerialNo();
  uint32_t fileProduct = panelObject->ProductID();
  auto* wq = IsWQ() ? dynamic_cast<panel::TWQ1550Panel*>(panelObject) : nullptr;
  // Three products report settings in extra data, one of them only when its data type is 1. Every
  // byte is guarded by its own length test, so a 10-byte answer sets the language and leaves audio
  // and RF type alone.
  if (wq && (product == 45412 || product == 45413 || (product == 45397 && d.ExtraDataType == 1))) {
    const std::vector<uint8_t>& extra = d.ExtraData.Bytes();
    if (extra.size() >= 10 && extra[9] <= 28) {
      wq->SetLanguageID(extra[9]);
      // A panel created by detection gets the default labels of its language once; clearing the
      // flag keeps later connections from replacing labels the user may have edited.
      if (wq->AutoDetected) {
        wq->AutoDetected = false;
        info->SetLanguageID(wq->LanguageID());
        wq->LoadDefaultLabels(false);
      }
    }
    if (extra.size() >= 11 && extra[10] <= 28) wq->SetAudioID(extra[10]);
    // 255 is not taken as an RF type; the panel object then keeps the one it has.
    if (extra.size() >= 12 && extra[11] != 255) wq->SetRFType(static_cast<panel::TWQ1550RFType>(extra[11]));
  }
  if (fileSerial != serial) sm.RaisePanelSerialNoChanged(info, fileSerial);
  if (wq) {
    // These callbacks let the panel ask for live values. They capture this protocol object, so it
    // must outlive any use of them. They mostly set a bit that the next heartbeat reply serves.
    wq->OnReadIPRegistrationStatus = [this](panel::THalvion_Panel* s) { return RequestIPRegistrationStatus(s); };
    wq->OnReadAllPGMStatus = [this](panel::THalvion_Panel* s) { return RequestPGMSignalStrength(s); };
    wq->OnReadAllZoneSignalStrength = [this](panel::THalvion_Panel* s) { return RequestZoneSignalStrength(s); };
    wq->OnReadAllDoorBellSignalStrength = [this](panel::THalvion_Panel* s) {
      return RequestDoorBellSignalStrength(s);
    };
    wq->OnReadAllWirelessModuleSignalStrength = [this](panel::THalvion_Panel* s) {
      return RequestWirelessModuleSignalStrength(s);
    };
  }
  bool canConnect = true;
  // For these products a different product in the file is not a conflict: the object takes the
  // reported one, and fileProduct follows so the detection event sees two equal values.
  if (wq && product != fileProduct && (product == 45397 || product == 45412 || product == 45413)) {
    wq->SetProductID(product);
    fileProduct = product;
  }
  // One-shot: the file's serial number is replaced for the event below and the switch is turned
  // off at once, so the next connection behaves normally.
  if (sm.IsRecoverSimulationOn()) {
    fileSerial = "06000001";
    sm.SwitchRecoverSimulationOff();
  }
  // canConnect goes in as true and a handler may refuse the panel by clearing it. This is the last
  // point before the account and the panel object are changed.
  sm.RaisePanelDetected(fileSerial, serial, fileProduct, product, canConnect, 0, 0);
  if (!canConnect) {
    // V1 leaves Status as the caller passed it and reports 0; the other classes set it to 0 and
    // report 1.
    if (IsV1()) {
      NXDisconnect(info, TSMDisconnectionSequence::csDisconnectOnly);
      return 0;
    }
    Status = 0;
    NXDisconnect(info, TSMDisconnectionSequence::csDisconnectOnly);
    return 1;
  }
  // Reached only with an accepted panel, so a refused one cannot put its serial number or version
  // into the account or the file.
  TAccount* account = fOwner->Account();
  sm.RaiseSetPanelInfo(account, info);
  sm.SaveAccount(account);
  sm.AccountChanged(account);
  panelObject->SetPanelSerialNo(serial);
  panelObject->SetVersion(info->Version);
  panelObject->SetRevision(info->Revision);
  panelObject->SetBuild(static_cast<uint32_t>(info->Build));
  TCommunicationManager* manager = GetCommunicationManager();
  if (wq) {
    panelObject->PanelCompatibilityID = d.CompatibilityID;
    panelObject->PanelRadicalCompatibilityID = d.RadicalCompatibilityID;
    sm.DBSavePanelConnectionParams(info);
  }
  manager->SetConnectionName(fOwner, info->Name + " [" + serial + "]");
  // A dialling batch ends without the PID list request, so the request is sent here in a batch of
  // its own, ahead of the login.
  if (wq && info->SelectedConnectionType == CT::ctModem) {
    progress::THNPConnection pidsOnly;
    auto pids = std::make_unique<TNXPID0000_PIDListMessage>();
    Retry(pids.get(), info);
    pidsOnly.Batch.InMsgList.Add(std::move(pids));
    netmsg::TNXMemoryStream stream;
    pidsOnly.SaveToStream(stream);
    // Saving leaves the position behind the written data; the rewind lets the manager read the
    // batch from its start.
    stream.SetPosition(0);
    manager->Connect(fOwner, stream, JobID);
  }
  manager->ContinueConnectionLogin(fOwner);
  return 0;
}

// For product 173 the layout of the user records depends on the firmware. Version 1, revision 0,
// build 12 gives the values 1000, 27, 20; the same with build 16, or any version above 1, gives
// 4000, 74, 16. The values are set through a free function rather than in PanelInfo, so this runs
// at login, before user records are read.
void TRecordBasedCOMProtocol::SetUserRecordGeometry(TPanelInfo* PanelInfo) {
  if (!PanelInfo || PanelInfo->ProductID != 173) return;
  if (PanelInfo->Version > 1 || PanelInfo->Revision != 0 || PanelInfo->Build == 16)
    panel::SetYClassUserValues(4000, 74, 16);
  else
    panel::SetYClassUserValues(1000, 27, 20);
}

// Starts the counter queries after a login. V1 has its counter batch ready from BuildV1Batch and
// only tells the manager to go on. V2 and WQ send a first data batch, whose reply is handled by
// NXProcess_PostLogin1.
int32_t TRecordBasedCOMProtocol::NXHandleLoginSuccessfull(uint32_t JobID, TNXCustomMessage*) {
  TPanelInfo* info = Info();
  if (!fOwner || !info) return 1;
  TCommunicationManager* manager = GetCommunicationManager();
  if (IsV1()) {
    SetUserRecordGeometry(info);
    // While this flag is set, DispatchMessage reports no progress and the Solvanta counters are
    // compared by the stricter rule for connecting.
    info->QueryingBlockCounter = true;
    manager->ContinueConnectionLoadBlockCounter(fOwner);
    return 1;
  }
  if (IsV2()) SetUserRecordGeometry(info);
  if (JobID == 0) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> batch;
  if (IsV2()) {
    // V2 asks for the master counters, one group of record 14 and the registered modules in one
    // execute batch, so a single reply holds all that PostLogin1 needs.
    batch = std::make_unique<TNXPID0012_ExecuteMessage>();
    auto counters = MakeRead(23, 0, 2, kBlockCounterTag);
    SetGroupIDs(*counters, {0});
    batch->InMsgList.Add(std::move(counters));
    auto clock = MakeRead(14, 1, 2);
    SetGroupIDs(*clock, {11});
    batch->InMsgList.Add(std::move(clock));
    // Group 5 in this list is the one from which NXUpdateRegisteredModulesBlockCounters takes the
    // module counters.
    auto modules = std::make_unique<TNXPID0007_RegisteredModuleInfoMessage>();
    SetGroupIDs(*modules, {0, 3, 4, 5, 6});
    batch->InMsgList.Add(std::move(modules));
  } else {
    batch = std::make_unique<TNXBatchMessage>();
    Retry(batch.get(), info);
    // WQ keeps its counters in record 28, number 1; the status read after it supplies the clock
    // and supply values.
    auto counters = MakeRead(28, 1, 2, kBlockCounterTag);
    Retry(counters.get(), info);
    SetGroupIDs(*counters, {0});
    batch->InMsgList.Add(std::move(counters));
    auto status = MakeRead(36, 1, 2);
    Retry(status.get(), info);
    SetGroupIDs(*status, {0, 1, 2, 3});
    batch->InMsgList.Add(std::move(status));
  }
  SiteWriteMessage(fOwner, batch.get(), JobID, true, dt::kPostLogin1, true, nullptr, false, false);
  // With this id recorded, the end of the job triggers the comparison of file and device counters
  // in DispatchMessage.
  info->ChangedBlockCounterJobID = JobID;
  info->QueryingBlockCounter = true;
  manager->ContinueConnectionLogin(fOwner);
  manager->ContinueConnectionAtomicLogin(fOwner);
  return 1;
}

// Unpacks the first batch after login and starts the second step: the changed counter groups for
// V2, the wireless device records for WQ. The result is E_FAIL on every path, and DispatchMessage
// does not look at it.
HRESULT TRecordBasedCOMProtocol::NXProcess_PostLogin1(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!BatchMsg || !info) return E_FAIL;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  if (IsV2()) {
    // The modules' counters are stored in a pass of their own before the master counters are
    // handled, wherever they stand in the reply. The first successful module answer is used.
    for (int i = 0; i < out.Count(); ++i) {
      if (auto* modules = dynamic_cast<TNXPID0007_RegisteredModuleInfoMessage*>(out.GetItems(i));
          modules && modules->ResultCode >= 0) {
        NXUpdateRegisteredModulesBlockCounters(modules);
        break;
      }
    }
  }
  for (int i = 0; i < out.Count(); ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(out.GetItems(i));
    if (!read || read->ResultCode < 0) continue;
    if (IsV2()) {
      // The data type travels with the follow-up read, so its reply comes back to
      // NXProcess_PostLogin2, which can then complete the connection.
      if (read->RecordType == 23) NXProcess_BlockCounter(JobID, read, dt::kPostLogin2);
      if (read->RecordType == 14) NXProcess_UpdatePanelDateTime(JobID, read);
    } else {
      if (read->RecordType == 28) NXProcess_BlockCounter(JobID, read, dt::kBlockCounter);
      // One status reply feeds both the clock and the supply values.
      if (read->RecordType == 36) {
        NXProcess_UpdatePanelDateTime(JobID, read);
        NXProcess_UpdateSupply(JobID, read);
      }
    }
  }
  if (IsWQ()) {
    // The wireless device list: every record of the keypads, sirens and repeaters.
    TNXBatchMessage batch;
    Retry(&batch, info);
    panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
    TNXWQ1550RecordTypeParserV1 parser = WQParser(WQPanel());
    foundation::TIntegerList groups;
    groups.Add(0);
    // The replies to these reads arrive as kWirelessList and are handled by NXProcess_ModuleList,
    // which stores them and completes the connection.
    for (int32_t type : {9, 11, 13}) {
      for (int32_t no = 1; no <= panel::GetWQ1550HighestItemNo(static_cast<uint32_t>(type)); ++no) {
        panel::TDSMemoryStream ms;
        panel::TDataStreamList* dsl = dsm ? dsm->GetRecordDSL(static_cast<uint32_t>(type), static_cast<uint32_t>(no))
                                          : nullptr;
        // The parser decides whether the record has anything to read for group 0. A refused record
        // is left out instead of being sent with an empty payload.
        if (!parser.WriteGroupIDToStream(&ms, type, &groups, dsl, false)) continue;
        auto read = MakeRead(type, no, 2);
        Retry(read.get(), info);
        SetData(*read, ms);
        batch.InMsgList.Add(std::move(read));
      }
    }
    uint32_t job = JobID;
    if (batch.InMsgList.Count() > 0)
      SiteWriteMessage(fOwner, &batch, job, true, dt::kWirelessList, true, nullptr, false, false);
  }
  return E_FAIL;
}

HRESULT TRecordBasedCOMProtocol::NXProcess_PostLogin2(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!BatchMsg || !info) return E_FAIL;
  // Cleared first, because handling a reply below may send another counter read and set it again.
  // The connection is complete only if it is still false after the loop.
  info->QueryingSubBlockCounter = false;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(out.GetItems(i));
    if (!read || read->ResultCode < 0 || read->RecordType != 23) continue;
    // A reply that starts with a group other than 0 makes the counter handler fail. It holds the
    // detailed counters of a changed group and is stored like an ordinary record.
    if (NXProcess_BlockCounter(JobID, read, dt::kBlockCounter) < 0) NXProcess_RecordReadMessage(JobID, read);
  }
  if (!info->QueryingSubBlockCounter) {
    info->QueryingBlockCounter = false;
    CompleteConnection(info);
  }
  return E_FAIL;
}

// Last step of a WQ connection. Records that could not be read are passed over, and the connection
// is completed all the same.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleList(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!BatchMsg || !info) return E_FAIL;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(out.GetItems(i));
    if (read && read->ResultCode >= 0) NXProcess_RecordReadMessage(JobID, read);
  }
  CompleteConnection(info);
  return E_FAIL;
}

// The status is set before the events, so listeners already find the connected state. The null
// message makes the last call build and send the first heartbeat, which starts the polling.
void TRecordBasedCOMProtocol::CompleteConnection(TPanelInfo* PanelInfo) {
  IEngineSiteManager& sm = GetSiteManager();
  PanelInfo->ConnectionStatus = 2;
  sm.RaiseConnectionCompleted(PanelInfo);
  sm.DoAccountStatusChanged(&sm, fOwner ? fOwner->Account() : nullptr, 2, false);
  NXHeartBeatMessage(PanelInfo, nullptr);
}

// ---------------------------------------------------------------------------------------
// Dispatch

bool TRecordBasedCOMProtocol::NXHandleBatchMessageReceived(TMessage& Msg) {
  // For the Solvanta classes an exception from the handling passes on to the caller.
  if (!IsWQ()) {
    DispatchMessage(Msg);
    return true;
  }
  // A completed job must never take the main thread's loop down: what fails is logged.
  try {
    DispatchMessage(Msg);
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string(fTraits.Name) + ": completed message " + std::to_string(Msg.LParam) +
                            " could not be handled: " + e.what());
  } catch (...) {
    foundation::DebugOutput(std::string(fTraits.Name) + ": completed message " + std::to_string(Msg.LParam) +
                            " could not be handled");
  }
  return true;
}

// Finds out what a completed job was and hands it on. Heartbeats are recognised by the batch GUID
// and monitoring by job id; both tests come first, and everything else is sorted by data type. The
// end-of-job work below also runs for messages that are no batch.
void TRecordBasedCOMProtocol::DispatchMessage(TMessage& Msg) {
  TPanelInfo* info = Info();
  if (!info) return;
  TCompletedMessage completed;
  // Without a readable message nothing is touched, neither flags nor job ids.
  if (!ReadCompletedMessage(fOwner, static_cast<uint32_t>(Msg.LParam), completed)) return;
  foundation::TMemoryStream& progress = completed.Progress;
  const std::unique_ptr<TNXCustomMessage>& message = completed.Message;
  const uint32_t jobID = completed.JobID;
  const bool endOfJob = completed.EndOfJob;
  const uint32_t dataType = completed.DataType;
  // read marks the panel data as unsaved and data raises the read/write event. The handlers below
  // set them, and both stay false for jobs that bring no programming.
  bool read = false;
  bool data = false;
  auto* batch = dynamic_cast<TNXBatchMessage*>(message.get());
  if (batch && IsBatchMessage(batch)) {
    // NXHeartBeatMessage stored this GUID when it sent the batch.
    if (batch->GUID() == info->FHeartBeatMsgGuid) {
      HandleHeartBeatReply(jobID, batch);
    } else if (jobID == info->MonitoringStartJobID || jobID == info->MonitoringStopJobID) {
      NXProcess_RegisterLiveEvent(jobID, batch);
    } else {
      // Counter queries run without progress reports. V1 reports any other job here, V2 and WQ the
      // connect job alone.
      if (!info->QueryingBlockCounter && (IsV1() || jobID == info->ConnectJobID))
        GetSiteManager().UpdateComProgress(fOwner, jobID, &progress, kProgressStatus);
      switch (dataType) {
        // V1 goes through the batch message by message. For V2 and WQ the batch closes the whole
        // read, so the panel is filled from it at once.
        case dt::kRead:
          if (IsV1()) {
            PerMessageHandling(jobID, batch, read, data);
          } else {
            EndOfProgrammingRead(jobID, batch);
            read = data = true;
          }
          break;
        case dt::kWrite:
        case dt::kWriteAll:
          if (IsV1()) {
            PerMessageHandling(jobID, batch, read, data);
          } else {
            HandleWriteResults(jobID, batch);
            data = true;
          }
          break;
        case dt::kBlockCounter:
          if (IsV1())
            BlockCounterJobEndV1(jobID, batch);
          else
            NXProcess_BlockCounters(jobID, batch);
          break;
        case 15:
        case 16:
        case 21:
        case 23:
        case 24:
        case 25:
          // WQ sends all six of these types through the common handling. The Solvanta classes have
          // a handler per type, with 24 and 25 sharing the physical write one.
          if (IsWQ()) {
            PerMessageHandling(jobID, batch, read, data);
          } else if (dataType == 15) {
            NXProcess_ModuleRawReadMessage(jobID, batch);
          } else if (dataType == 16) {
            NXProcess_ModuleRawWriteMessage(jobID, batch);
          } else if (dataType == 21) {
            NXProcess_WritePanelFileMessage(jobID, batch);
          } else if (dataType == 23) {
            NXProcess_ModuleReadPhysicalMessage(jobID, batch);
          } else {
            NXProcess_ModuleWritePhysicalMessage(jobID, batch);
          }
          break;
        case 20:
          NXProcess_RegisterLiveEvent(jobID, batch);
          break;
        case 26:
          if (IsV1())
            NXProcess_ModuleReadAllPhysicalMessage(jobID, batch);
          else
            PerMessageHandling(jobID, batch, read, data);
          break;
        case dt::kPostLogin1:
          if (IsV1())
            PerMessageHandling(jobID, batch, read, data);
          else
            NXProcess_PostLogin1(jobID, batch);
          break;
        case dt::kPostLogin2:
          if (IsV2())
            NXProcess_PostLogin2(jobID, batch);
          else
            PerMessageHandling(jobID, batch, read, data);
          break;
        case 37:
          if (IsV2())
            NXProcess_MacroUIDResults(jobID, batch);
          else
            PerMessageHandling(jobID, batch, read, data);
          break;
        case dt::kWirelessList:
          if (IsWQ())
            NXProcess_ModuleList(jobID, batch);
          else
            PerMessageHandling(jobID, batch, read, data);
          break;
        case dt::kAutomaticEnd:
          // WQ can stay connected after an automatic operation and then just reports it as
          // finished. In every other case the operation ends with logout and disconnection.
          if (IsWQ() && !info->AutoMaticJobeCloseConnection)
            GetSiteManager().NXHandleAutomaticOperationJobFinished(fOwner, 0, 0, 0, 0);
          else
            NXDisconnect(info, TSMDisconnectionSequence::csLogoutAndDisconnect);
          break;
        case dt::kEventUploadFinished:
          // The event part is done, so the operation starts again with no event task and the
          // remembered programming task. If that is pt_None too, the call disconnects.
          NXPrepareAutomaticOperations(info, TScheduleEventType::et_None, info->AutomaticOpProgTask);
          break;
        case dt::kModuleReadAllV1:
          if (IsV1())
            NXProcess_ModuleReadAllData(jobID, batch);
          else
            PerMessageHandling(jobID, batch, read, data);
          break;
        case dt::kModuleStatusList:
        case dt::kRAMStatus:
        case 28:
        case 34:
        case 36:
          PerMessageHandling(jobID, batch, read, data);
          break;
        default:
          break;
      }
    }
  }
  // Data read from the panel is not yet in the file, so the panel counts as unsaved.
  if (read) info->Saved = false;
  if (endOfJob) {
    // Compared at the end of the job, when all counter replies are stored; an earlier comparison
    // would see a half-updated device image.
    if (jobID == info->ChangedBlockCounterJobID) NXIsPanelBlockCountersAreDifferent(info);
    // PerMessageHandling leaves the job id here after a record was read. The panel is filled once,
    // when that job ends, and 0 means that nothing is waiting.
    if (info->CallFillThePanel != 0 && info->CallFillThePanel == jobID) {
      info->CallFillThePanel = 0;
      CopyIdentityToPanel(info);
      GetSiteManager().FillPanelProgramming(info);
    }
  }
  IEngineSiteManager& sm = GetSiteManager();
  if (!IsV1() && data) sm.RaiseReadWriteDataCompleted();
}

void TRecordBasedCOMProtocol::CopyIdentityToPanel(TPanelInfo* PanelInfo) {
  if (!fPanelRef) return;
  fPanelRef->SetPanelSerialNo(PanelInfo->SerialNo);
  fPanelRef->SetVersion(PanelInfo->Version);
  fPanelRef->SetRevision(PanelInfo->Revision);
  fPanelRef->SetBuild(static_cast<uint32_t>(PanelInfo->Build));
}

// Sorts the replies of a batch by message type and sets Read and Data for the caller. A negative
// result code drops reads, writes, lists and deletions, while first-sync answers are passed on
// even then.
void TRecordBasedCOMProtocol::PerMessageHandling(uint32_t JobID, TNXBatchMessage* Batch, bool& Read, bool& Data) {
  TPanelInfo* info = Info();
  TNXCustomMessageList& out = Batch->OutMsgList;
  // The counters are compared once, after the last reply of the batch is stored: only that
  // outcome is ever seen, and a whole read would otherwise compare them thousands of times.
  struct DeferCounterCheck {
    TRecordBasedCOMProtocol& p;
    // False when this handling runs inside another one. The inner one then leaves the flags alone,
    // so the comparison waits for the outermost batch.
    const bool outer;
    explicit DeferCounterCheck(TRecordBasedCOMProtocol& P) : p(P), outer(!P.fCounterCheckDeferred) {
      p.fCounterCheckDeferred = true;
    }
    // True when a stored reply asked for the comparison (the outermost handling only).
    bool Due() {
      if (!outer) return false;
      // Deferral ends before the request is taken, so the comparison that follows is no longer
      // postponed. The exchange also clears the request, which keeps it from being served twice.
      p.fCounterCheckDeferred = false;
      return std::exchange(p.fCounterCheckDue, false);
    }
    ~DeferCounterCheck() {
      // Covers an exception in the loop: without this the deferral would stay on and later batches
      // would not get their comparison.
      if (outer) p.fCounterCheckDeferred = p.fCounterCheckDue = false;
    }
  } deferred(*this);
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* m = out.GetItems(i);
    if (!m) continue;
    const bool ok = m->ResultCode >= 0;
    if (auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(m)) {
      if (!ok) continue;
      NXProcess_RecordReadMessage(JobID, read);
      // Tells DispatchMessage to fill the panel when this job ends. Repeated for each read, it
      // still causes one fill.
      info->CallFillThePanel = JobID;
      Read = true;
      if (!IsV1()) Data = true;
    } else if (dynamic_cast<TNXPID0007_WriteMessage*>(m)) {
      const bool counted = dynamic_cast<TNXPID0007_WriteWithBlockCounterMessage*>(m) != nullptr;
      // V1 takes plain writes and skips counted ones; V2 and WQ take counted ones and skip plain
      // ones. The equality covers both: true == true and false == false are the skipped pairs.
      if (!ok || (IsV1() == counted)) continue;
      NXProcess_RecordWriteMessage(JobID, m);
      Read = false;
      if (!IsV1()) Data = true;
    } else if ((dynamic_cast<TNXPID0003_FirstSyncExMessage*>(m) && !IsWQ()) ||
               (dynamic_cast<TNXPID0003_FirstSyncMessage*>(m) && IsV1()) ||
               (dynamic_cast<TNXPID0020_Message_FirstSyncZero*>(m) && IsWQ())) {
      NXProcess_FirstSyncAnswer(JobID, m);
    } else if (dynamic_cast<TNXPID000D_GetListMessage*>(m) && !IsWQ()) {
      if (ok) ProcessModuleListResult(JobID, m);
    } else if (auto* del = dynamic_cast<TNXPID000D_DeleteMessage*>(m); del && !IsWQ()) {
      if (!ok) continue;
      NXProcess_ModuleProgrammingDeleteMessage(JobID, del);
      if (IsV2()) Data = true;
    }
  }
  // Runs after the loop, when every reply of the batch is in the device image.
  if (deferred.Due()) NXIsPanelBlockCountersAreDifferent(info);
}

void TRecordBasedCOMProtocol::EndOfProgrammingRead(uint32_t JobID, TNXBatchMessage* Batch) {
  TPanelInfo* info = Info();
  // The panel is filled below, so a pending request is dropped; otherwise DispatchMessage would
  // fill it a second time at the end of the job.
  info->CallFillThePanel = 0;
  CopyIdentityToPanel(info);
  if (IsWQ()) {
    // WQ stores its records only now. Extract moves the messages out one by one, always the first,
    // until the list is empty. They then belong to progress, and the batch must not be expected to
    // hold them afterwards.
    TNXBatchProcessProgress progress;
    TNXCustomMessageList& out = Batch->OutMsgList;
    while (out.Count() > 0) progress.Items.Add(out.Extract(out.GetItems(0)));
    NXHandleRecordReadMessage(&progress, JobID);
  }
  GetSiteManager().FillPanelProgramming(info);
}

// Passes write answers on without testing their result code, so failed writes reach
// NXProcess_RecordWriteMessage as well. V2 batches may also contain reads, whose replies are
// stored.
void TRecordBasedCOMProtocol::HandleWriteResults(uint32_t JobID, TNXBatchMessage* Batch) {
  TNXCustomMessageList& out = Batch->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* m = out.GetItems(i);
    if (!m) continue;
    if (IsWQ()) {
      if (dynamic_cast<TNXPID0007_WriteMessage*>(m)) NXProcess_RecordWriteMessage(JobID, m);
      continue;
    }
    if (dynamic_cast<TNXPID0007_WriteWithBlockCounterMessage*>(m)) {
      NXProcess_RecordWriteMessage(JobID, m);
    } else if (dynamic_cast<TNXPID0007_ReadMessage*>(m)) {
      NXProcess_RecordReadMessage(JobID, m);
    }
    // The module-programming answers of a write go to the module programming's results.
  }
}

// Takes the status and counter replies of a heartbeat and, on WQ, uses the moment to read the live
// sections that were requested since.
void TRecordBasedCOMProtocol::HandleHeartBeatReply(uint32_t JobID, TNXBatchMessage* Batch) {
  TPanelInfo* info = Info();
  bool stopped = false;
  TNXCustomMessageList& out = Batch->OutMsgList;
  for (int i = 0; i < out.Count() && !stopped; ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(out.GetItems(i));
    if (!read || read->ResultCode < 0) continue;
    const int32_t type = read->RecordType;
    if (IsWQ()) {
      if (type == 36) {
        NXProcess_UpdatePanelDateTime(JobID, read);
        NXProcess_UpdateSupply(JobID, read);
        NXProcess_UpdateGSMSignalStrength(JobID, read);
      } else if (type == fTraits.BlockCounterRecordType) {
        // This code is positive and so passes the failure test above. It means the counters are
        // not available yet: the rest of the reply is skipped and no live section is read until a
        // later heartbeat.
        if (read->ResultCode == kCountersNotReady) {
          stopped = true;
        } else {
          NXProcess_BlockCounter(JobID, read, dt::kBlockCounter);
          // WQ compares after each counter reply, since these batches run outside the per-message
          // handling with its deferred check.
          NXIsPanelBlockCountersAreDifferent(info);
        }
      }
      continue;
    }
    if (type == 14) {
      NXProcess_UpdatePanelDateTime(JobID, read);
    } else if (type == fTraits.BlockCounterRecordType) {
      // V1 makes no exception for this code and hands the reply to the counter handler.
      if (IsV2() && read->ResultCode == kCountersNotReady)
        stopped = true;
      else
        NXProcess_BlockCounter(JobID, read, dt::kBlockCounter);
    }
  }
  // The section bits stay set when the walk was stopped, so the requests are served by a later
  // heartbeat.
  if (IsWQ() && !stopped) ReadLiveSections(info);
}

// Reads one group of several record types under a common job id, which NXEndOfJob then closes. The
// result is that of the last type: for {9, 11, 13} it is the one of 13. An empty list gives
// E_FAIL.
HRESULT TRecordBasedCOMProtocol::ReadSection(TPanelInfo* PanelInfo, const std::vector<int32_t>& RecordTypes,
                                             int32_t GroupID, int32_t Tag) {
  uint32_t job = NewJobID();
  HRESULT result = E_FAIL;
  foundation::TIntegerList groups;
  groups.Add(GroupID);
  for (int32_t type : RecordTypes)
    result = NXPanelReadData(PanelInfo, job, static_cast<uint32_t>(type), nullptr, &groups, false, Tag);
  GetSiteManager().NXEndOfJob(PanelInfo, job);
  return result;
}

HRESULT TRecordBasedCOMProtocol::ReadIPRegistrationRAMStatus(TPanelInfo* PanelInfo) {
  panel::TWQ1550Panel* wq = WQPanel();
  // Panels below compatibility 1.3 are not asked; ReadIPRegistration then stops as well.
  if (!wq || !wq->IsPanelCompatibilityGreaterOrEqual(1, 3)) return E_FAIL;
  TNXWQ1550RecordTypeParserV1 parser = WQParser(wq);
  TNXBatchMessage batch;
  Retry(&batch, PanelInfo);
  batch.Tag = 0;
  // Record numbers start at 1, and the highest one is included.
  for (int32_t no = 1; no <= panel::GetWQ1550HighestItemNo(20); ++no) {
    panel::TDSMemoryStream ms;
    if (!parser.WriteRAMStatusGroupIDToStream(&ms, 20)) continue;
    auto read = MakeRead(20, no, 1);
    Retry(read.get(), PanelInfo);
    SetData(*read, ms);
    batch.InMsgList.Add(std::move(read));
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  uint32_t job = 0;
  return SiteWriteMessage(fOwner, &batch, job, true, dt::kRAMStatus, true, nullptr, true, false);
}

// Asks for the RAM status of the records of type 20 and then for group 14 of record 22. If the
// first request fails, the second is not sent.
HRESULT TRecordBasedCOMProtocol::ReadIPRegistration(TPanelInfo* PanelInfo) {
  HRESULT result = ReadIPRegistrationRAMStatus(PanelInfo);
  if (result < 0) return result;
  uint32_t job = NewJobID();
  foundation::TIntegerList groups;
  groups.Add(14);
  result = NXPanelReadData(PanelInfo, job, 22, 1u, &groups, false, -1);
  GetSiteManager().NXEndOfJob(PanelInfo, job);
  return result;
}

HRESULT TRecordBasedCOMProtocol::ReadLiveSections(TPanelInfo* PanelInfo) {
  using S = TWQ1550PollSectionStatus;
  HRESULT result = E_FAIL;
  // Tests a section's bit and clears it, so one request leads to one read. For a section with
  // value 2 the mask is 4, and a status of 5 becomes 1. The bit is cleared before the read, so a
  // failed read waits until the panel asks again.
  auto take = [&](S Section) {
    const uint8_t bit = static_cast<uint8_t>(1u << static_cast<int>(Section));
    if (!(FPollSectionsStatus & bit)) return false;
    FPollSectionsStatus = static_cast<uint8_t>(FPollSectionsStatus & ~bit);
    return true;
  };
  if (take(S::pssReadIPRegistrationStatus)) result = ReadIPRegistration(PanelInfo);
  if (take(S::pssReadAllPGMSignalStrength)) result = ReadSection(PanelInfo, {5}, 0, kLiveValueTag);
  if (take(S::pssReadAllZoneSignalStrength)) result = ReadSection(PanelInfo, {1}, 6, -1);
  if (take(S::pssReadAllDoorBellSignalStrength)) result = ReadSection(PanelInfo, {3}, 2, -1);
  if (take(S::pssReadAllWirelessModuleSignalStrength)) {
    result = ReadSection(PanelInfo, {9, 11, 13}, 0, kLiveValueTag);
    // Brings the panel's signal strength view up to date after the module reads were issued.
    if (panel::TWQ1550Panel* wq = WQPanel()) wq->FillRFSignalStrength();
  }
  return result;
}

// Only notes the request. Asking several times before the next heartbeat sets the same bit again
// and still leads to a single read.
int32_t TRecordBasedCOMProtocol::Ask(TWQ1550PollSectionStatus Section) {
  FPollSectionsStatus = static_cast<uint8_t>(FPollSectionsStatus | (1u << static_cast<int>(Section)));
  return 0;
}

int32_t TRecordBasedCOMProtocol::RequestIPRegistrationStatus(panel::THalvion_Panel*) {
  Ask(TWQ1550PollSectionStatus::pssReadIPRegistrationStatus);
  TPanelInfo* info = Info();
  // A serial link is read at once. The bit stays set, so the next usable heartbeat reply reads the
  // status again.
  if (info && info->SelectedConnectionType == CT::ctSerial) return ReadIPRegistration(info);
  return 0;
}

// This request and the three after it just set their bit; ReadLiveSections does the reading when a
// heartbeat reply arrives.
int32_t TRecordBasedCOMProtocol::RequestPGMSignalStrength(panel::THalvion_Panel*) { return Ask(TWQ1550PollSectionStatus::pssReadAllPGMSignalStrength); }

int32_t TRecordBasedCOMProtocol::RequestZoneSignalStrength(panel::THalvion_Panel*) { return Ask(TWQ1550PollSectionStatus::pssReadAllZoneSignalStrength); }

int32_t TRecordBasedCOMProtocol::RequestDoorBellSignalStrength(panel::THalvion_Panel*) { return Ask(TWQ1550PollSectionStatus::pssReadAllDoorBellSignalStrength); }

int32_t TRecordBasedCOMProtocol::RequestWirelessModuleSignalStrength(panel::THalvion_Panel*) { return Ask(TWQ1550PollSectionStatus::pssReadAllWirelessModuleSignalStrength); }

HRESULT TRecordBasedCOMProtocol::ProcessModuleListResult(uint32_t, TNXCustomMessage* Msg) {
  TPanelInfo* info = Info();
  if (!Msg || Msg->ResultCode < 0 || !info) return E_FAIL;
  // During a connection the module list comes before the counters, so its arrival lets the manager
  // go on to them. Outside a connection nothing more is done.
  if (info->QueryingBlockCounter) GetCommunicationManager()->ContinueConnectionLoadBlockCounter(fOwner);
  return 0;
}

// Asks a V2 panel to report all macro and output states. JobID is in and out: a caller passing 0
// finds the new id there. Other classes get E_FAIL.
HRESULT TRecordBasedCOMProtocol::RefreshMacroAndOutputStatus(TPanelInfo* PanelInfo, uint32_t& JobID) {
  if (!IsV2() || !PanelInfo) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  TNXPID0025_BatchMessage batch;
  batch.InMsgList.Add(std::make_unique<TNXPID0025_MacroStatusRefreshAllMessage>());
  batch.InMsgList.Add(std::make_unique<TNXPID0025_OutputStatusRefreshAllMessage>());
  return SiteWriteMessage(fOwner, &batch, JobID, true, dt::kRAMStatus, true, nullptr, true, false);
}

// ---------------------------------------------------------------------------------------
// Heartbeat and keep-alive

void TRecordBasedCOMProtocol::BuildHeartBeatBatch(TPanelInfo* PanelInfo, TNXBatchMessage& Batch) {
  if (IsWQ()) {
    Retry(&Batch, PanelInfo);
    Batch.Priority = 2;
    auto counters = MakeRead(28, 1, 2);
    Retry(counters.get(), PanelInfo);
    // Group 1 is read along with the master counters because ProcessWQCounters finds changed RAM
    // status through it.
    SetGroupIDs(*counters, {0, 1});
    Batch.InMsgList.Add(std::move(counters));
    panel::TWQ1550Panel* wq = WQPanel();
    if (wq && wq->PollingRAMPanelStatus != 0) {
      auto status = MakeRead(36, 1, 2);
      Retry(status.get(), PanelInfo);
      // Every set bit asks for the group of the same number: a value of 5 requests groups 0 and 2.
      // The bits above 3 are ignored, and the value 0 leaves the status read out.
      for (uint16_t bit = 0; bit < 4; ++bit)
        if (wq->PollingRAMPanelStatus & (1u << bit)) status->Data.WriteWord(bit);
      status->Data.SetPosition(0);
      Batch.InMsgList.Add(std::move(status));
    }
  } else {
    // A type for which the parser has no RAM status groups is skipped; the counter read below is
    // added in any case.
    for (int32_t type : {14, 15}) {
      panel::TDSMemoryStream ms;
      if (!TNXSolvantaRecordTypeParser::WriteRAMStatusGroupIDToStream(&ms, type)) continue;
      auto status = MakeRead(type, 1, 1);
      Retry(status.get(), PanelInfo);
      SetData(*status, ms);
      Batch.InMsgList.Add(std::move(status));
    }
    auto counters = MakeRead(23, 0, 1);
    Retry(counters.get(), PanelInfo);
    SetGroupIDs(*counters, {0});
    Batch.InMsgList.Add(std::move(counters));
  }
}

// Sends the caller's message, or builds the standard poll when it is null. The GUID is kept for
// the standard poll alone, so the reply to a caller's message is not taken for a heartbeat.
HRESULT TRecordBasedCOMProtocol::NXHeartBeatMessage(TPanelInfo* PanelInfo, TNXCustomMessage* NXMsg) {
  if (!PanelInfo) return E_FAIL;
  const uint32_t job = NewJobID();
  TCommunicationManager* manager = GetCommunicationManager();
  if (NXMsg) {
    TNXMemoryStream stream;
    if (MessageToStream(NXMsg, &stream) < 0) return E_FAIL;
    stream.SetPosition(0);
    return manager->HeartBeatMessage(fOwner, stream, job);
  }
  TNXBatchMessage batch;
  BuildHeartBeatBatch(PanelInfo, batch);
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  TNXMemoryStream stream;
  if (MessageToStream(&batch, &stream) < 0) return E_FAIL;
  stream.SetPosition(0);
  const HRESULT result = manager->HeartBeatMessage(fOwner, stream, job);
  // DispatchMessage compares this with completed batches. A newer heartbeat replaces it, and a
  // late reply to the former one is then sorted by job id and data type.
  PanelInfo->FHeartBeatMsgGuid = batch.GUID();
  return result;
}

// Puts a raw frame on the link to keep it open; WQ only. The result is 0 once the frame was handed
// over, whatever the write returned.
HRESULT TRecordBasedCOMProtocol::NXKeepConnectionAlive(TPanelInfo* PanelInfo) {
  if (!IsWQ() || !PanelInfo) return E_FAIL;
  TNXChannel_RawCommandMessage keepAlive;
  // Byte 0 and byte 36 mark the frame; the bytes between are zero.
  std::vector<uint8_t> bytes(37, 0);
  bytes.front() = 0x72;
  bytes.back() = 0x72;
  keepAlive.Data.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  keepAlive.Data.SetPosition(0);
  Retry(&keepAlive, PanelInfo);
  // These zeros must follow Retry, which sets the ordinary values. The frame is sent once and not
  // repeated.
  keepAlive.RetryCount = 0;
  keepAlive.RetryCountMax = 0;
  keepAlive.RetryTimeout = 0;
  uint32_t job = NewJobID();
  SiteWriteMessage(fOwner, &keepAlive, job, false, dt::kRead, true, nullptr, false, false);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Block counters

panel::TDataStreamList* TRecordBasedCOMProtocol::BlockCounterRecord(TPanelInfo*) const {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return nullptr;
  return dsm->GetRecordDSL(static_cast<uint32_t>(fTraits.BlockCounterRecordType),
                           static_cast<uint32_t>(fTraits.BlockCounterRecordNo));
}

// Asks for counter groups in one of two forms. After a write, all listed groups go into a single
// read whose reply is stored as received. Otherwise each group gets its own read, and a null list
// means all groups. JobID is in and out.
HRESULT TRecordBasedCOMProtocol::NXPanelReadChangeBlockCounter(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                               foundation::TIntegerList* GroupIDList,
                                                               bool WritingOperation, bool LastMsg, bool PassThrough,
                                                               uint32_t DataType) {
  if (!PanelInfo) return E_FAIL;
  if (JobID == 0) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> batch;
  if (IsV2()) {
    batch = std::make_unique<TNXPID0012_ExecuteMessage>();
    batch->FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
  } else {
    batch = std::make_unique<TNXBatchMessage>();
    if (IsWQ()) Retry(batch.get(), PanelInfo);
  }
  const int32_t type = fTraits.BlockCounterRecordType;
  const int32_t no = fTraits.BlockCounterRecordNo;
  auto add = [&](const panel::TDSMemoryStream& MS, int32_t Tag) {
    auto read = MakeRead(type, no, 2, Tag);
    Retry(read.get(), PanelInfo);
    SetData(*read, MS);
    batch->InMsgList.Add(std::move(read));
  };
  if (WritingOperation && GroupIDList) {
    panel::TDSMemoryStream ms;
    for (int i = 0; i < GroupIDList->Count(); ++i) {
      // The ids are copied as two bytes each in machine order, so on a little-endian machine 3 and
      // 7 become 03 00 07 00, the order in which replies are read as well.
      const uint16_t id = static_cast<uint16_t>(GroupIDList->GetItem(i));
      ms.Write(&id, 2);
    }
    if (ms.Size() > 0) add(ms, kStoredAsReceivedTag);
  } else {
    std::vector<int32_t> ids;
    if (GroupIDList) {
      for (int i = 0; i < GroupIDList->Count(); ++i) ids.push_back(GroupIDList->GetItem(i));
    } else if (IsWQ()) {
      // Both ends of the range are included, here and in the Solvanta loop below.
      for (uint32_t id = panel::GetWQ1550LowestGroupID(28); id <= panel::GetWQ1550HighestGroupID(28); ++id)
        ids.push_back(static_cast<int32_t>(id));
    } else {
      for (int32_t id = TNXSolvantaRecordTypeParser::GetStartBlockCounter();
           id <= TNXSolvantaRecordTypeParser::GetEndBlockCounter(); ++id)
        ids.push_back(id);
    }
    // Exactly one of the two parsers does the work: the pointer is null for WQ, and the test in
    // the loop then picks the other.
    std::unique_ptr<TNXSolvantaRecordTypeParser> solvanta = IsSolvanta() ? SolvantaParser(IsV2()) : nullptr;
    TNXWQ1550RecordTypeParserV1 wqParser = WQParser(WQPanel());
    panel::TDataStreamList* dsl = BlockCounterRecord(PanelInfo);
    for (int32_t id : ids) {
      foundation::TIntegerList one;
      one.Add(id);
      panel::TDSMemoryStream ms;
      const bool written = solvanta ? solvanta->WriteChangedBlockCounterGroupIDToStream(&ms, one)
                                    : wqParser.WriteGroupIDToStream(&ms, type, &one, dsl, false);
      // A group the parser rejects is left out. For the ids {4, 21} with 21 rejected the batch
      // holds one read.
      if (written) add(ms, 0);
    }
  }
  // Cleared until the send has succeeded. A failed request would otherwise leave the id of an
  // older job behind, and that job's end would trigger a comparison.
  PanelInfo->ChangedBlockCounterJobID = 0;
  if (batch->InMsgList.Count() == 0) return E_FAIL;
  // V1 always uses the block counter type, because its replies have to reach BlockCounterJobEndV1;
  // the caller's type counts for the others.
  const HRESULT result = SiteWriteMessage(fOwner, batch.get(), JobID, true, IsV1() ? dt::kBlockCounter : DataType,
                                          LastMsg, nullptr, PassThrough, false);
  if (result >= 0) PanelInfo->ChangedBlockCounterJobID = JobID;
  return result;
}

// Accepts replies of the class's counter record only and needs a panel with a data store. Several
// callers use the failure as a signal and store the reply as an ordinary record instead.
HRESULT TRecordBasedCOMProtocol::NXProcess_BlockCounter(uint32_t JobID, TNXCustomMessage* NXMsg, uint32_t DataType) {
  auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(NXMsg);
  if (!read || read->RecordType != fTraits.BlockCounterRecordType) return E_FAIL;
  if (!Info() || !fPanelRef || !fPanelRef->DSMan()) return E_FAIL;
  return IsWQ() ? ProcessWQCounters(JobID, *read) : ProcessSolvantaCounters(JobID, *read, DataType);
}

// A panel whose counters are all zero while the file has some is reported as empty. If both are
// zero, or the panel has any count, the ordinary event is raised.
void TRecordBasedCOMProtocol::RaiseCounterEvents(TPanelInfo* PanelInfo, bool ReceivedEmpty, bool StoredEmpty) {
  IEngineSiteManager& sm = GetSiteManager();
  if (ReceivedEmpty && !StoredEmpty) {
    PanelInfo->EmptyPanelDetected = true;
    sm.RaiseEmptyPanelDetected(PanelInfo);
  } else {
    sm.RaiseAfterProcessBlockCnt(PanelInfo);
  }
}

// Handles the master counters, in which each byte stands for a group of data. They are compared
// with the file image and, outside a connection, with the temporary one; changed groups get a
// follow-up read. The result stays E_FAIL if the reply has no usable group 0.
HRESULT TRecordBasedCOMProtocol::ProcessSolvantaCounters(uint32_t JobID, TNXPID0007_ReadMessage& Msg,
                                                         uint32_t DataType) {
  TPanelInfo* info = Info();
  panel::TDataStreamManager& dsm = *fPanelRef->DSMan();
  const uint32_t masterLength = TNXSolvantaRecordTypeParser::GetBlockCounterGroupIDLentgh(0);
  using panel::TDataType;
  HRESULT result = E_FAIL;
  for (const ReplyItem& item : ReplyItems(Msg.ResultSuccess)) {
    // A different group means that this is no master counter reply. If it comes first the method
    // fails, and the callers store the reply as a record.
    if (item.GroupID != 0) break;
    const uint32_t take = std::min<uint32_t>(item.Length, masterLength);
    // A reply too short for the class is passed over and leaves the result as it was. With a
    // minimum of 32, an item of 30 bytes is ignored.
    if (take < static_cast<uint32_t>(fTraits.MinMasterLength)) continue;
    const panel::TDynArray received(item.Data, item.Data + take);
    result = 0;
    // After a write the panel's new values are simply noted as the device's; the file image is
    // left to the handling of the write.
    if (Msg.Tag == kStoredAsReceivedTag) {
      dsm.SetRecord(23, 0, 0, received, TDataType::dtDevice);
      continue;
    }
    panel::TDynArray stored;
    dsm.GetRecord(23, 0, 0, stored, masterLength, 0, TDataType::dtFile);
    panel::TDynArray temp;
    // These values explain differences that are already known, so they do not have to be read
    // again. Without them temp stays empty.
    if (panel::TEepromData* images = GroupImages(dsm.GetRecordDSL(23, 0), 0)) images->GetTempFileEeprom(temp);
    const auto option = info->SystemConnectionOption;
    if (option != TSystemConnectionOption::co_WriteAllProgramming &&
        option != TSystemConnectionOption::co_ResetPanelToDefault) {
      // Raised before the stored counters are cleared below, or a file with content would look
      // empty and the empty panel would go unnoticed.
      RaiseCounterEvents(info, AllZero(received, true), AllZero(stored, false));
      if (option == TSystemConnectionOption::co_RecoverProgramming) {
        // For a recovery the file's counters are set to zero, so every group with a count in the
        // panel differs and is read back.
        std::fill(stored.begin(), stored.end(), 0);
        dsm.SetRecord(23, 0, 0, stored, TDataType::dtFile);
      }
    }
    foundation::TIntegerList changed;
    for (size_t i = 0; i < stored.size(); ++i) {
      // A counter the reply lacks is taken as equal to the file's: with 32 bytes stored and 31
      // received, index 31 is not reported.
      const int r = i < received.size() ? received[i] : stored[i];
      bool isChanged;
      if (info->QueryingBlockCounter) {
        // While connecting, index 21 counts as changed even when equal. A stored array that long
        // therefore always leads to a follow-up read, whose reply moves the connection on.
        isChanged = r != stored[i] || i == 21;
      } else {
        // Outside a connection a value must differ from both images. With 5 in the file and 7
        // received, a temporary 7 is no change and a temporary 6 is one. The -1 for a missing
        // value equals no byte.
        const int t = i < temp.size() ? temp[i] : -1;
        isChanged = r != stored[i] && r != t;
      }
      if (isChanged) changed.Add(static_cast<int32_t>(i));
    }
    // Nothing to fetch, so the file takes over the panel's values too and both images agree.
    if (changed.Count() == 0) {
      dsm.SetRecord(23, 0, 0, received, TDataType::dtFileAndDevice);
    } else if (dsm.SetRecord(23, 0, 0, received, TDataType::dtDeviceOnly) >= 0) {
      uint32_t job = 0;
      // A list with the changed groups and no writing operation gives one read per group. The flag
      // set on success tells the callers to wait for the replies before they end the query.
      if (NXPanelReadChangeBlockCounter(info, job, &changed, false, true, true,
                                        IsV1() ? dt::kBlockCounter : DataType) >= 0)
        info->QueryingSubBlockCounter = true;
    }
    // Follows the storing, because the module list is worked out from the counters now in the
    // store.
    TNXSolvantaRecordTypeParser::UpdateModuleListFromChangeBlockCounter(&dsm.RTGList(), info->ModuleStatusList);
  }
  (void)JobID;
  return result;
}

// Handles group 0, the master counters, and group 1, the counters for RAM status. It walks the
// reply itself instead of using ReplyItems, because a cut item still has to end the query here.
// Unlike the Solvanta form it sends no follow-up for changed master counters.
HRESULT TRecordBasedCOMProtocol::ProcessWQCounters(uint32_t, TNXPID0007_ReadMessage& Msg) {
  TPanelInfo* info = Info();
  panel::TDataStreamManager& dsm = *fPanelRef->DSMan();
  using panel::TDataType;
  HRESULT result = E_FAIL;
  const std::vector<uint8_t>& body = Msg.ResultSuccess.Bytes();
  size_t pos = 0;
  while (pos + 3 <= body.size()) {
    const uint16_t group = static_cast<uint16_t>(body[pos] | (body[pos + 1] << 8));
    const uint8_t length = body[pos + 2];
    if (group > 1) break;
    const bool whole = pos + 3 + length <= body.size();
    const uint32_t groupLength = panel::GetWQ1550GroupIDLength(28, group, false);
    // A longer item is cut to the length this group has in the file, while the walk still moves on
    // by the full length.
    const uint32_t take = std::min<uint32_t>(length, groupLength);
    if (group == 0) {
      if (!whole) {
        result = E_FAIL;
      } else {
        panel::TDynArray received(body.begin() + static_cast<std::ptrdiff_t>(pos + 3),
                                  body.begin() + static_cast<std::ptrdiff_t>(pos + 3 + take));
        // Cleared before the empty test and before storing, so whatever the panel counts at these
        // indexes reaches neither.
        for (size_t i : {15u, 26u, 28u})
          if (i < received.size()) received[i] = 0;
        if (Msg.Tag == kStoredAsReceivedTag) {
          dsm.SetRecord(28, 1, 0, received, TDataType::dtDevice);
        } else {
          panel::TDynArray stored;
          dsm.GetRecord(28, 1, 0, stored, groupLength, 0, TDataType::dtFile);
          const auto option = info->SystemConnectionOption;
          if (option != TSystemConnectionOption::co_WriteAllProgramming &&
              option != TSystemConnectionOption::co_ResetPanelToDefault) {
            // As for Solvanta, the events come before the clearing for a recovery, so they
            // describe the file as it was.
            RaiseCounterEvents(info, AllZero(received, false), AllZero(stored, false));
            if (option == TSystemConnectionOption::co_RecoverProgramming) {
              std::fill(stored.begin(), stored.end(), 0);
              dsm.SetRecord(28, 1, 0, stored, TDataType::dtFile);
            }
          }
          // The file image is kept, so NXIsPanelBlockCountersAreDifferent can still find what
          // changed.
          dsm.SetRecord(28, 1, 0, received, TDataType::dtDeviceOnly);
        }
        result = 0;
      }
    } else {
      result = 0;
      if (whole) {
        const panel::TDynArray received(body.begin() + static_cast<std::ptrdiff_t>(pos + 3),
                                        body.begin() + static_cast<std::ptrdiff_t>(pos + 3 + take));
        panel::TDynArray device;
        // The old device values must be fetched before SetRecord below replaces them, or no change
        // could be found.
        if (panel::TEepromData* images = GroupImages(dsm.GetRecordDSL(28, 1), 1)) images->GetDeviceEeprom(device);
        std::vector<int32_t> changed;
        // With no earlier values n is 0, so the first reply only fills the images and starts no
        // reads.
        const size_t n = std::min(received.size(), device.size());
        for (size_t i = 0; i < n && i < 8; ++i)
          if (received[i] != device[i]) changed.push_back(static_cast<int32_t>(i));
        if (!changed.empty()) ReadRAMStatusOfChangedGroups(info, changed);
        // RAM counters have no file side to keep apart, so both images take the new values.
        dsm.SetRecord(28, 1, 1, received, TDataType::dtFileAndDevice);
      }
    }
    // Any counter reply ends the query, even a cut one, so the connection does not wait for it for
    // ever. Replies that follow a write leave the flags alone.
    if (Msg.Tag != kStoredAsReceivedTag) {
      info->QueryingBlockCounter = false;
      info->QueryingSubBlockCounter = false;
    }
    if (!whole) break;
    pos += 3 + length;
  }
  return result;
}

HRESULT TRecordBasedCOMProtocol::ReadRAMStatusOfChangedGroups(TPanelInfo* PanelInfo,
                                                              const std::vector<int32_t>& Indexes) {
  TNXWQ1550RecordTypeParserV1 parser = WQParser(WQPanel());
  TNXBatchMessage batch;
  Retry(&batch, PanelInfo);
  batch.Tag = 0;
  for (int32_t index : Indexes) {
    // The index of the counter gives the record type: index 0 reads type 30 and index 6 reads type
    // 36.
    const int32_t type = 30 + index;
    for (int32_t no = 1; no <= panel::GetWQ1550HighestItemNo(static_cast<uint32_t>(type)); ++no) {
      panel::TDSMemoryStream ms;
      if (!parser.WriteRAMStatusGroupIDToStream(&ms, type)) continue;
      auto read = MakeRead(type, no, 1);
      Retry(read.get(), PanelInfo);
      SetData(*read, ms);
      batch.InMsgList.Add(std::move(read));
    }
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  uint32_t job = 0;
  return SiteWriteMessage(fOwner, &batch, job, true, dt::kRAMStatus, true, nullptr, true, false);
}

// Handles the replies of a counter job for V2 and WQ. The flag is cleared first and may be set
// again by a follow-up read, and the query ends only if none was sent. Unlike NXProcess_PostLogin2
// it does not complete the connection.
HRESULT TRecordBasedCOMProtocol::NXProcess_BlockCounters(uint32_t JobID, TNXBatchMessage* BatchMsg) {
  TPanelInfo* info = Info();
  if (!BatchMsg || !info) return E_FAIL;
  info->QueryingSubBlockCounter = false;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(out.GetItems(i));
    if (!read || read->ResultCode < 0 || read->RecordType != fTraits.BlockCounterRecordType) continue;
    if (NXProcess_BlockCounter(JobID, read, dt::kBlockCounter) < 0) NXProcess_RecordReadMessage(JobID, read);
  }
  if (!info->QueryingSubBlockCounter) info->QueryingBlockCounter = false;
  return E_FAIL;
}

// Moves a V1 connection forward, one job at a time. The reply with the master counters leads to
// detail reads, the reply to those leads to the module status list, and without such a list the
// connection is completed. Returns true when the batch held detail counters.
bool TRecordBasedCOMProtocol::BlockCounterJobEndV1(uint32_t JobID, TNXBatchMessage* Batch) {
  TPanelInfo* info = Info();
  bool subGroups = false;
  TNXCustomMessageList& out = Batch->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(out.GetItems(i));
    if (!read || read->ResultCode < 0 || read->RecordType != 23) continue;
    // Failure means the reply is not a master counter, so it is taken as the detail of a changed
    // group.
    if (NXProcess_BlockCounter(JobID, read, dt::kBlockCounter) < 0) {
      NXProcess_RecordReadMessage(JobID, read);
      subGroups = true;
    }
  }
  if (subGroups) {
    info->QueryingSubBlockCounter = false;
    if (!info->LoadingModuleList) {
      // The module list runs under the connect job's id. If it cannot be requested, nothing more
      // is to come and the connection counts as complete.
      uint32_t job = info->ConnectJobID;
      if (NXPanelReadModuleStatusList(info, job, nullptr, false) < 0) info->ConnectionCompleted = true;
    }
  }
  // A detail read still under way keeps the query open; the next job end comes back here and tests
  // again.
  if (info->QueryingBlockCounter && !info->QueryingSubBlockCounter) {
    info->QueryingBlockCounter = false;
    if (info->ConnectionCompleted) CompleteConnection(info);
  }
  return subGroups;
}

// Compares the file and device images and stores the outcome in PanelInfo. The notification is
// sent with every comparison, also when the outcome is the same as before. A linked object of
// another family gives false and changes nothing.
bool TRecordBasedCOMProtocol::NXIsPanelBlockCountersAreDifferent(TPanelInfo* PanelInfo) {
  if (!PanelInfo || !IsClassPanel(PanelInfo->LinkedObject) || !fPanelRef) return false;
  panel::TDataStreamList* dsl = BlockCounterRecord(PanelInfo);
  bool different;
  if (IsWQ()) {
    different = WQParser(WQPanel()).IsBlockCountersAreDifferent(PanelInfo, dsl);
  } else {
    different = SolvantaParser(IsV2())->IsBlockCountersAreDifferent(PanelInfo, dsl);
  }
  PanelInfo->BlockCounterChanged = different;
  NotifyPanelBlockCounterChanged(PanelInfo);
  return different;
}

// Turns counter differences into a list of records to read. For Solvanta the module part is tried
// even if the panel part found nothing, and one success is enough.
HRESULT TRecordBasedCOMProtocol::NXPanelPrepareReadDataFromChangedBlockCounter(TPanelInfo* PanelInfo,
                                                                              panel::TSRecordTypeList* RTL,
                                                                              bool IncludeModules) {
  panel::TDataStreamList* dsl = BlockCounterRecord(PanelInfo);
  if (!PanelInfo || !dsl) return E_FAIL;
  if (IsWQ()) return WQParser(WQPanel()).PrepareReadDataFromChangedBlockCounter(dsl, RTL);
  bool ok = SolvantaParser(IsV2())->PrepareReadDataFromChangedBlockCounter(fOwner, dsl, RTL) >= 0;
  if (IncludeModules && NXModulePrepareReadData(PanelInfo, RTL, false) >= 0) ok = true;
  return ok ? 0 : E_FAIL;
}

// Takes a counter notification that carries one group. The bytes go into the image named by
// DataType, and the comparison follows at once, so a change made at the panel shows without a
// poll.
HRESULT TRecordBasedCOMProtocol::NXProcess_BlockCounter(TNXBlockCounterNotifyMsg* Msg, panel::TDataType DataType) {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!Msg || !dsm) return E_FAIL;
  const panel::TDynArray bytes = Msg->RawData().Bytes();
  if (dsm->SetRecord(static_cast<uint32_t>(fTraits.BlockCounterRecordType),
                     static_cast<uint32_t>(fTraits.BlockCounterRecordNo), Msg->GID, bytes, DataType) < 0)
    return E_FAIL;
  NXIsPanelBlockCountersAreDifferent(Info());
  return 0;
}

// After acknowledged writes, lets the parser update the stored records from the sent data, so file
// and panel agree without reading back. The result is that of the last write handled, or E_FAIL
// when there was none. V1 writes carry no counters and are refused.
HRESULT TRecordBasedCOMProtocol::NXHandleWriteWithBlockCountersAcknowledged(TPanelInfo* PanelInfo,
                                                                           TNXBatchMessage* BatchMsg) {
  if (IsV1() || !BatchMsg) return E_FAIL;
  HRESULT result = E_FAIL;
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return result;
  auto apply = [&](TNXCustomMessageList& List) {
    for (int i = 0; i < List.Count(); ++i) {
      auto* write = dynamic_cast<TNXPID0007_WriteWithBlockCounterMessage*>(List.GetItems(i));
      if (!write) continue;
      // A record the store does not have is skipped and does not affect the result.
      panel::TDataStreamList* dsl = dsm->GetRecordDSL(write->RecordType, write->RecordNoStart);
      if (!dsl) continue;
      // The parser reads from a different stream type, so the payload is copied and rewound first.
      panel::TDSMemoryStream body;
      const std::vector<uint8_t>& bytes = write->Data.Bytes();
      if (!bytes.empty()) body.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
      body.SetPosition(0);
      bool ok;
      if (IsWQ())
        ok = WQParser(WQPanel()).UpdateFromWriteRecordGroupIDAndDataToStream(fOwner, 0, write->RecordType, dsl, &body);
      else
        ok = SolvantaParser(true)->UpdateFromWriteRecordGroupIDAndDataToStream(fOwner, 0, dsl, &body);
      result = ok ? 0 : E_FAIL;
    }
  };
  // The sent messages: those answered and any still listed as to be sent.
  apply(BatchMsg->OutMsgList);
  apply(BatchMsg->InMsgList);
  (void)PanelInfo;
  return result;
}

// Stores the counter each registered module reports, as the device value of group 108 in the
// module's own record. It comes from the second byte of group 5: the item 05 00 02 01 2A stores
// 2A. Shorter items are skipped, since that byte would lie outside them.
void TRecordBasedCOMProtocol::NXUpdateRegisteredModulesBlockCounters(TNXPID0007_RegisteredModuleInfoMessage* NXMsg) {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!NXMsg || !dsm || !IsV2()) return;
  TNXCustomMessageList& records = NXMsg->Records;
  for (int i = 0; i < records.Count(); ++i) {
    auto* record = dynamic_cast<TNXPID0007_Message*>(records.GetItems(i));
    if (!record) continue;
    for (const ReplyItem& item : ReplyItems(record->ResultSuccess)) {
      if (item.GroupID != 5 || item.Length < 2) continue;
      const panel::TDynArray counter{item.Data[1]};
      dsm->SetRecord(record->RecordType, record->RecordNoStart, 108, counter, panel::TDataType::dtDevice);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Disconnection and automatic operations

void TRecordBasedCOMProtocol::BuildDisconnectionBatch(TPanelInfo* PanelInfo, TSMDisconnectionSequence Sequence,
                                                      TNXBatchMessage& Batch) {
  using D = TSMDisconnectionSequence;
  if (IsWQ()) Retry(&Batch, PanelInfo);
  // Goes first, so messages still waiting are dropped and the logout does not queue behind them.
  Batch.InMsgList.Add(std::make_unique<TNXCancelAllMessage>());
  const D s = Sequence;
  // Makes a logout that is tried once; if the link is dead, repeating it would only delay the
  // disconnection.
  auto logout = [&]() {
    auto msg = std::make_unique<TNXPID0001_LogoutMessage>();
    Retry(msg.get(), PanelInfo);
    msg->RetryCountMax = 1;
    return msg;
  };
  if (IsSolvanta()) {
    if (s == D::csLogoutOnly || s == D::csLogoutAndDisconnect) Batch.InMsgList.Add(logout());
  } else if (s == D::csLogoutOnly || s == D::csLogoutAndDisconnect || s == D::csLogoutForCallBack) {
    switch (PanelInfo->SelectedConnectionType) {
      case CT::ctSerial:
      case CT::ctGPRSStatic:
      case CT::ctGPRSPrivate:
      case CT::ctAutomaticGPRSCallBack:
        Batch.InMsgList.Add(logout());
        break;
      case CT::ctModem: {
        // Before a call back the modem is hung up without logging out.
        if (s != D::csLogoutForCallBack) {
          auto msg = logout();
          // No answer is expected, because the line is dropped straight after.
          msg->FlowOptions.Exclude(TNXMessageFlowOption::moExpectPush);
          msg->FlowOptions.Exclude(TNXMessageFlowOption::moExpectAck);
          msg->RetryIncremental = false;
          Batch.InMsgList.Add(std::move(msg));
        }
        auto escape = std::make_unique<TNXChannel_ModemSetCommandModeMessage>();
        Retry(escape.get(), PanelInfo);
        // The escape sequence returns the modem from data to command mode. It has to come before
        // ATH, which would otherwise be sent to the panel as data.
        escape->ConfigurationString = "+++";
        auto hangup = std::make_unique<TNXChannel_ModemHangupMessage>();
        Retry(hangup.get(), PanelInfo);
        hangup->ConfigurationString = "ATH";
        // Both messages are adjusted while the two pointers still own them; after the moves below
        // the pointers are null.
        for (TNXCustomMessage* m : {static_cast<TNXCustomMessage*>(escape.get()), static_cast<TNXCustomMessage*>(hangup.get())}) {
          m->RetryCountMax = 1;
          m->RetryIncremental = false;
          m->RetryTimeout = 8000;
        }
        Batch.InMsgList.Add(std::move(escape));
        Batch.InMsgList.Add(std::move(hangup));
        break;
      }
      default:
        break;
    }
  }
  if (s == D::csDisconnectOnly || s == D::csLogoutAndDisconnect) {
    // V1 talks through the module, so the module is released while the channel to it is still
    // open.
    if (IsV1()) {
      auto module = std::make_unique<TNXQP903_DisconnectMessage>();
      Retry(module.get(), PanelInfo);
      Batch.InMsgList.Add(std::move(module));
    }
    auto channel = std::make_unique<TNXChannel_DisconnectMessage>();
    Retry(channel.get(), PanelInfo);
    Batch.InMsgList.Add(std::move(channel));
  }
}

HRESULT TRecordBasedCOMProtocol::NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) {
  if (!PanelInfo) return E_FAIL;
  TCommunicationManager* manager = GetCommunicationManager();
  // A disconnection is already running, and a second one is refused instead of being queued behind
  // it.
  if (manager->GetConnectionStatus(fOwner) == kRecordLinkDisconnecting) return E_FAIL;
  // Live values requested but not yet read are dropped, so they are not read on the next
  // connection.
  if (IsWQ()) FPollSectionsStatus = 0;
  const uint32_t job = NewJobID();
  TNXBatchMessage batch;
  BuildDisconnectionBatch(PanelInfo, DisconnectionSequence, batch);
  return SiteSendDisconnection(fOwner, *PanelInfo, batch, job, dt::kDisconnect);
}

// Sends an empty batch whose completion is the signal itself: DispatchMessage finds kAutomaticEnd
// and ends the operation.
HRESULT TRecordBasedCOMProtocol::QueueEndMarker(TPanelInfo* PanelInfo) {
  TNXBatchMessage marker;
  if (IsWQ()) Retry(&marker, PanelInfo);
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, &marker, job, true, dt::kAutomaticEnd, true, nullptr, false, false);
}

// Runs a scheduled operation in stages. With an event task it requests the events and returns;
// when they have arrived, DispatchMessage calls again without one and the programming part starts.
// With neither task it disconnects.
HRESULT TRecordBasedCOMProtocol::NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                                              TScheduleProgrammingType ProgrammingType) {
  using E = TScheduleEventType;
  using P = TScheduleProgrammingType;
  if (!PanelInfo) return E_FAIL;
  HRESULT result = E_FAIL;
  uint32_t job = PanelInfo->FAutomaticOpJobID;
  // Remembered because the second stage is started from DispatchMessage, which takes the
  // programming task from here.
  PanelInfo->AutomaticOpEventTask = EventType;
  PanelInfo->AutomaticOpProgTask = ProgrammingType;
  if (EventType == E::et_None && ProgrammingType == P::pt_None) {
    NXDisconnect(PanelInfo, TSMDisconnectionSequence::csLogoutAndDisconnect);
    return E_FAIL;
  }
  panel::TSRecordTypeListGroup pages;
  // The page belongs to pages, which has to live until the read or write calls below have
  // returned.
  panel::TSRecordTypeList* page = pages.Add();
  if (EventType != E::et_None) {
    PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoEvent;
    // V2 names events by ranges in all cases, WQ only for new ones. For the others, V1 with new
    // events asks for id -1 and count 256, and WQ with the last 100 for id 0 and count 100.
    if (IsV2() || (IsWQ() && EventType == E::et_NewEventsOnly)) {
      NXGetFirstSyncEvent(PanelInfo, job, &PanelInfo->BufferEventRangeList);
    } else {
      // The event-id form: the store's highest id (-1) for new events, else from the start.
      const int32_t id = EventType == E::et_NewEventsOnly ? -1 : 0;
      const int32_t count = EventType == E::et_Last100Events ? 100 : 256;
      NXGetFirstSyncEvent(PanelInfo, job, id, count, 0);
    }
    return result;
  }
  PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoProg;
  switch (ProgrammingType) {
    case P::pt_PanelToPc:
    case P::pt_PanelAndModuleToPc:
      // Preparation fills the page with the records to transfer. If it fails, no transfer starts
      // and the result stays E_FAIL.
      if (NXPanelPrepareReadData(PanelInfo, page, true) >= 0)
        result = NXPanelReadAllData(PanelInfo, job, page, true, false, false);
      break;
    case P::pt_PcToPanel:
    case P::pt_PcToPanel_WithoutUserCodes:
    case P::pt_PcToPanelAndModules:
      if (NXPanelPrepareWriteData(PanelInfo, page, true, true) >= 0)
        result = NXPanelWriteAllData(PanelInfo, job, true, page, true, true, false, false, true);
      break;
    default:
      break;
  }
  // Queued behind the programming jobs, the marker completes after them, also when the
  // preparation failed: the operation then ends with the disconnection.
  QueueEndMarker(PanelInfo);
  return result;
}

// ---------------------------------------------------------------------------------------
// Site managers

TRecordBasedSiteManager::TRecordBasedSiteManager(TSite* Owner, TRecordBasedClass Class)
    : FOwner(Owner), FClass(Class) {}

// Gives a record list its counter record: first the stored counters are loaded, then the class's
// parser creates the groups on it. A missing list or record ends the call without a change.
void TRecordBasedSiteManager::CreateAllBlockCounters(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {
  if (!RTGList) return;
  const TRecordBasedTraits& traits = RecordBasedTraits(FClass);
  bool isNew = false;
  panel::TRecordTypeList* counters = RTGList->GetRecordTypeList(traits.BlockCounterRecordType, isNew);
  if (!counters) return;
  panel::TDSMemoryStream ms;
  // Nothing stored is no error; the record then starts with what the parser creates.
  if (GetSiteManager().GetRecordTypeStream(PanelInfo, static_cast<uint32_t>(traits.BlockCounterRecordType), ms)) {
    ms.SetPosition(0);
    try {
      counters->LoadFromStream(ms);
    } catch (const std::exception& e) {
      // Counters that cannot be read count as never read: every group compares as changed.
      foundation::DebugOutput("stored block counters of record type " +
                              std::to_string(traits.BlockCounterRecordType) +
                              " could not be read and start fresh: " + e.what());
      // Loading may have stopped half way, so the remains are removed and the record type is set
      // again for the fresh list.
      counters->Clear();
      counters->RecordType = traits.BlockCounterRecordType;
    }
  }
  panel::TDataStreamList* record = counters->GetDataStreamList(traits.BlockCounterRecordNo, isNew);
  if (!record) return;
  if (FClass == TRecordBasedClass::rbWQ1550) {
    // Without a WQ panel the pointer is null and the parser's version questions are all answered
    // with no.
    auto* wq = PanelInfo ? dynamic_cast<panel::TWQ1550Panel*>(PanelInfo->LinkedObject) : nullptr;
    WQParser(wq).CreateAllBlockCounters(record);
  } else {
    // The base parser serves V1 and V2 alike here.
    TNXSolvantaRecordTypeParser().CreateAllBlockCounters(record);
  }
}

}  // namespace comm
