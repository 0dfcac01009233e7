// The memory key: a programming key an installer plugs into a serial adapter to carry a
// panel's programming from one panel to another. The panel's file image is written onto
// the key, or the key's content read back into it, over a request link of the site of its
// own (the key's serial port, not the panel's connection). Every step is one message pushed
// to that link; its completion comes back through NXHandleMsgCompleted and is routed by the
// message's tag to the next step. Each step is reported to the site manager by job id.
//
// No key data reaches a log.
#include <algorithm>

#include "comm/events/job_id.h"
#include "comm/manager/com_prog.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"
#include "panel/eeprom_map.h"

namespace comm {

using namespace netmsg;

namespace {

// Tags of the key's steps.
constexpr int32_t kKeyTagConfigPanel = 40;
// Tags run in the order a key operation is numbered, not the order it runs. A read goes 42, 46,
// 47, 48 and a write 42, 46, 50, 49; both then close through 43, 44 and 45. Some tags also name
// the step in a report to the site manager.
constexpr int32_t kTagSelectStack = 41;
constexpr int32_t kTagConnect = 42;
constexpr int32_t kTagCancelAll = 43;
constexpr int32_t kTagTerminate = 44;
constexpr int32_t kTagDisconnect = 45;
constexpr int32_t kTagInitiate = 46;
constexpr int32_t kTagReadKeyID = 47;
constexpr int32_t kTagReadData = 48;
constexpr int32_t kTagWriteKeyID = 49;
constexpr int32_t kTagWriteData = 50;

// What a report adds to its result.
constexpr uint32_t kReportWriteProtected = 51;
constexpr uint32_t kReportWrongFamily = 52;
constexpr uint32_t kReportNoKey = 53;
constexpr uint32_t kReportNotAKey = 54;

// The key's identification: a memory key of product 128 with 320-byte data buffers, in a
// 37-byte frame (product at 4, version, revision, build, then the buffer length big-endian).
constexpr uint8_t kKeyProductID = 128;
constexpr uint16_t kKeyBufferLength = 320;
constexpr size_t kKeyIdentificationSize = 37;
// The fields end with the two length bytes at 8 and 9, so ten bytes are the least that can be
// decoded. The full 37 matter only when choosing between two failure reports.
constexpr size_t kKeyIdentificationFields = 10;
// Negative once cast to a signed value, so it also counts as a failure wherever a result is tested
// with < 0.
constexpr int32_t kKeyWriteProtected = static_cast<int32_t>(0x82000482);
constexpr int32_t kKeyBaudRate = 57600;
// The longest block a plan may hold. It equals the buffer length the key must announce, so a
// longer block would not fit one key buffer.
constexpr uint32_t kKeyBlock = 320;

using Plan = std::vector<TQuillorCOMProtocol::TMemKeyBlock>;

// Lays full blocks end to end. AddRun(p, 16, 10) gives 16, 336 and so on up to 2896, and the last
// one ends at 3216, where the next block of that plan starts.
void AddRun(Plan& P, uint32_t From, int Count) {
  for (int i = 0; i < Count; ++i) P.push_back({From + static_cast<uint32_t>(i) * kKeyBlock, kKeyBlock});
}

// Used for both the block plan and the family letter, so a product added here gets the two
// together.
bool IsWQRT(uint32_t ProductID) {
  return (ProductID >= 42014 && ProductID <= 42016) || ProductID == 42276 || ProductID == 42278;
}

}  // namespace

// Lists the image areas a key carries for a product, as address and length. Reading and writing
// share the list, so what one panel writes another reads from the same addresses. No block starts
// below 16, which keeps the two mark bytes at address 0 out of the data. An unknown product gets
// an empty plan, and then no batch is built.
std::vector<TQuillorCOMProtocol::TMemKeyBlock> TQuillorCOMProtocol::MemKeyPlan(uint32_t ProductID, bool Write,
                                                                              bool CustomZones) {
  Plan p;
  if (ProductID == 41250 || ProductID == 41251 || ProductID == 41325) {
    p.push_back({16, 320});
    p.push_back({336, 160});
    AddRun(p, 496, 6);
    p.push_back({2096, 288});
    p.push_back({2704, 160});
    AddRun(p, 2864, 40);
    p.push_back({15344, 279});
    AddRun(p, 15943, 47);
    p.push_back({30663, 174});
    AddRun(p, 32768, 21);
    p.push_back({39168, 273});
    // 41250 stops at the block at 39168; the other two products of this branch go on from 53648.
    if (ProductID != 41250) {
      AddRun(p, 53648, 25);
      p.push_back({65168, 48});
    }
  } else if (IsWQRT(ProductID)) {
    AddRun(p, 16, 10);
    p.push_back({3216, 312});
    p.push_back({3854, 82});
    p.push_back({4240, 48});
    p.push_back({7840, 304});
  } else if (ProductID == 44627 || ProductID == 44628) {
    AddRun(p, 16, 10);
    p.push_back({3216, 312});
    p.push_back({3854, 234});
    p.push_back({4240, 96});
    p.push_back({7456, 320});
    p.push_back({7776, 320});
    p.push_back({8096, 48});
    // Reads always fetch this block, but a write includes it only when the panel supports custom
    // zones.
    if (!Write || CustomZones) p.push_back({3634, 32});
  }
  return p;
}

// The letter decides which panels may read each other's keys: 41251 and 41325 share 'L', so either
// takes the other's key, while a 'J' key from a 41250 is refused by both. A product given a plan
// needs a letter too, because 0 makes every read fail at the mark check.
char TQuillorCOMProtocol::MemKeyFamilyLetter(uint32_t ProductID) {
  if (ProductID == 41250) return 'J';
  if (ProductID == 41251 || ProductID == 41325) return 'L';
  if (IsWQRT(ProductID) || ProductID == 44628) return 'D';
  if (ProductID == 44627) return 'O';
  return 0;
}

// The key's link is the first entry of the site's thread id list. 0 stands for no link: pushes
// then fail, and completions from an earlier link no longer match.
uint32_t TQuillorCOMProtocol::MemKeyLink() const {
  if (!fOwner) return 0;
  foundation::TIntegerList& ids = fOwner->ThreadIDList();
  return ids.Count() > 0 ? static_cast<uint32_t>(ids[0]) : 0;
}

// Common retry settings for the key's messages. It overwrites RetryCountMax, so a step that wants
// another count has to set it after this call, as the terminate and the disconnect do.
void TQuillorCOMProtocol::NXMemKeyInternalUpdateMsg(TNXCustomMessage* Msg) const {
  Msg->RetryTimeout = 1000;
  Msg->RetryCountMax = 2;
  Msg->RetryIncremental = false;
  if (IsVariable()) Msg->DelayBetweenReadAndWrite = 0;
}

// Every report carries the id of the latest started operation, so a caller matches it with the
// JobID it got from the start.
void TQuillorCOMProtocol::NXMemKeyReport(int32_t Tag, HRESULT Result, uint32_t OptionalData) const {
  GetSiteManager().NXNotifyEx(FMemKeyJobID, Tag, Result, OptionalData);
}

// The message stays the caller's. Steps push local objects or release a kept message right after
// the call, so nothing may rely on the pointer once the push has returned. A null message is
// refused here, which is how a write without a plan fails.
HRESULT TQuillorCOMProtocol::NXMemKeyPush(TNXCustomMessage* Msg) {
  const uint32_t link = MemKeyLink();
  if (!Msg || link == 0) return E_FAIL;
  return SitePushRequest(fOwner, link, Msg, false);
}

HRESULT TQuillorCOMProtocol::NXMemKeyReadData(TPanelInfo* PanelInfo, uint32_t& JobID) {
  return NXMemKeyStart(PanelInfo, JobID, false);
}

HRESULT TQuillorCOMProtocol::NXMemKeyWriteData(TPanelInfo* PanelInfo, uint32_t& JobID) {
  return NXMemKeyStart(PanelInfo, JobID, true);
}

// The job id is handed out before connecting, so the caller has it even when the connect fails.
// The direction must be set first as well: NXMemKeyConnect builds the batch from it, and later
// steps choose their path by it. The owner is checked here because NXMemKeyConnect uses it
// unchecked.
HRESULT TQuillorCOMProtocol::NXMemKeyStart(TPanelInfo* PanelInfo, uint32_t& JobID, bool Writing) {
  if (!PanelInfo || !fOwner) return E_FAIL;
  FMemKeyJobID = NewJobID();
  JobID = FMemKeyJobID;
  FMemKeyWritingOperation = Writing;
  return NXMemKeyConnect(PanelInfo);
}

// Builds the whole transfer before the key is contacted. For a write the image bytes are copied
// now, so later edits of the image do not reach the key. Null means the product has no plan: a
// write then fails at its push, a read at the mark check.
std::unique_ptr<TNXBatchMessage> TQuillorCOMProtocol::NXMemKeyBuildBatch(TPanelInfo* PanelInfo, bool Writing) const {
  const Plan plan = MemKeyPlan(PanelInfo->ProductID, Writing, fPanelSupportsCustomZones);
  if (plan.empty()) return nullptr;
  auto batch = std::make_unique<TNXBatchMessage>();
  batch->Tag = Writing ? kTagWriteData : kTagReadData;
  if (!Writing) {
    for (const TMemKeyBlock& b : plan) {
      auto read = std::make_unique<TNXPID0004_ReadQMC8CPProgrammingMessage>();
      // The address is split into a 64K chunk and an offset within it; NXProcess_MemKeyReadData
      // joins them again. The highest planned address, 65168, gives chunk 0 and offset 65168.
      read->BlockStart = static_cast<uint16_t>(b.Address & 0xFFFF);
      read->BlockSize = static_cast<uint16_t>(b.Length);
      read->EEProm64KChunk = static_cast<uint8_t>(b.Address >> 16);
      NXMemKeyInternalUpdateMsg(read.get());
      batch->InMsgList.Add(std::move(read));
    }
    return batch;
  }
  // The family mark goes first: a key whose copy breaks off holds no mark, and is refused.
  auto erase = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
  erase->BlockStart = 0;
  erase->SetData({0, 0});
  NXMemKeyInternalUpdateMsg(erase.get());
  batch->InMsgList.Add(std::move(erase));
  const panel::TDSMemoryStream* file = fPanelRef ? &fPanelRef->EEpromManager()->EEpromFile() : nullptr;
  const uint8_t* image = file ? file->Memory() : nullptr;
  const size_t size = image ? static_cast<size_t>(file->Size()) : 0;
  for (const TMemKeyBlock& b : plan) {
    std::vector<uint8_t> bytes;
    // The copy is cut at the end of the image: with 39200 bytes, the block at 39168 of length 273
    // yields 32 bytes. The test in front keeps a block starting beyond the end from forming a
    // reversed range.
    if (b.Address < size) bytes.assign(image + b.Address, image + std::min<size_t>(size, b.Address + b.Length));
    auto write = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
    write->BlockStart = b.Address;
    write->EEProm64KChunk = static_cast<uint8_t>(b.Address >> 16);
    write->SetData(bytes);
    NXMemKeyInternalUpdateMsg(write.get());
    batch->InMsgList.Add(std::move(write));
  }
  return batch;
}

// Opens a fresh link, prepares the messages of the whole operation and queues the first ones. From
// then on the completions drive it. The batch and the disconnect are built here but wait in their
// fields until their step comes.
HRESULT TQuillorCOMProtocol::NXMemKeyConnect(TPanelInfo* PanelInfo) {
  TCommunicationManager* manager = GetCommunicationManager();
  foundation::TIntegerList& ids = fOwner->ThreadIDList();
  // A link still held by an earlier operation (one running, or left by a failed cancel)
  // is closed first: clearing the list alone would leave its thread and queue behind.
  if (ids.Count() > 0) manager->DestroyComLinkEx(fOwner, static_cast<uint32_t>(ids[0]));
  ids.Clear();
  uint32_t link = 0;
  const HRESULT made = manager->CreateComLinkEx(fOwner, link);
  // On failure the id list stays empty, so MemKeyLink gives 0 and nothing can be pushed.
  if (made < 0) return made;
  // Has to come before the first push, since NXMemKeyPush finds the link through this list.
  ids.Add(static_cast<int32_t>(link));

  FMemKeyDataBufferLength = 0;
  FMemKeyID = 0;
  FMemKeyProductID = FMemKeyVersion = FMemKeyRevision = FMemKeyBuild = 0;
  // A closing normally says goodbye to the key first; a failed transfer clears this flag to skip
  // that step.
  FMemKeySendTerminateConnection = true;
  FMemKeyConnectMsg.reset();
  FMemKeyDisconnectMsg.reset();
  FMemKeyBatchMsg.reset();

  // The job's progress: the connect, the transfer (one child per block), the disconnect.
  TComProgList progress;
  FMemKeyConnectMsg = std::make_unique<TNXChannel_ConnectSerialMessage>();
  // The panel's serial settings serve as the base. Port and command delay are then replaced by the
  // key adapter's own and the speed by the key's fixed rate, so the assignment must come first.
  FMemKeyConnectMsg->Assign(PanelInfo->ConnectSerialParams());
  FMemKeyConnectMsg->SerialPort = PanelInfo->MemKeyConnectSerialParams().SerialPort;
  FMemKeyConnectMsg->InterCommandDelay = PanelInfo->MemKeyConnectSerialParams().InterCommandDelay;
  FMemKeyConnectMsg->BaudRate = kKeyBaudRate;
  FMemKeyConnectMsg->Tag = kTagConnect;
  AddComProgItem(&progress, FMemKeyConnectMsg.get());
  FMemKeyBatchMsg = NXMemKeyBuildBatch(PanelInfo, FMemKeyWritingOperation);
  if (FMemKeyBatchMsg) AddComProgItem(&progress, FMemKeyBatchMsg.get());
  FMemKeyDisconnectMsg = std::make_unique<TNXChannel_DisconnectMessage>();
  FMemKeyDisconnectMsg->Tag = kTagDisconnect;
  NXMemKeyInternalUpdateMsg(FMemKeyDisconnectMsg.get());
  // Set after the shared settings, which would otherwise put the count back to 2.
  if (FMemKeyWritingOperation) FMemKeyDisconnectMsg->RetryCountMax = 1;
  AddComProgItem(&progress, FMemKeyDisconnectMsg.get());
  TNXMemoryStream stream;
  progress.SaveToStream(stream);
  // Rewound so that the manager reads the saved list from its start.
  stream.SetPosition(0);
  manager->SetProgressEx(fOwner, link, FMemKeyJobID, stream);

  // Configuration, stack and debug settings are queued ahead of the connect so that they come
  // before it on the link. Only the connect gets a step tag here, and its completion alone moves
  // the operation on.
  TNXConfigPanelMessage config;
  config.QueueLowRatio = fTraits.QueueLowRatio;
  config.HeartBeatTimeout = 8000;
  NXMemKeyPush(&config);
  TNXConfigSelectStackMessage stack;
  stack.StackOverQP903 = false;
  stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_QMC8;
  NXMemKeyPush(&stack);
  TNXDebugChannelMessage debug;
  debug.PostTransmit = true;
  debug.PostReceive = true;
  NXMemKeyPush(&debug);
  return NXMemKeyPush(FMemKeyConnectMsg.get());
}

HRESULT TQuillorCOMProtocol::NXMemKeyDebug() {
  TNXDebugConfigMessage config;
  config.FlagsGlobal = 33794;
  config.FlagsPanel = 13;
  config.FlagsProtocol = 64;
  config.Enable = true;
  NXMemKeyPush(&config);
  TNXDebugODSMessage ods;
  ods.Enable = true;
  return NXMemKeyPush(&ods);
}

// Starts the closing, which then runs by completions: cancel all, terminate if the flag allows it,
// disconnect, destroy the link. It serves a normal end, a failed step and a cancel from outside
// alike.
HRESULT TQuillorCOMProtocol::NXMemKeyDisconnect() {
  TNXCancelAllMessage cancel;
  cancel.Tag = kTagCancelAll;
  return NXMemKeyPush(&cancel);
}

HRESULT TQuillorCOMProtocol::NXDisconnectEx(TPanelInfo*) { return NXMemKeyDisconnect(); }

// The list is cleared whatever the destroy returns, so completions still arriving from the old
// link are dropped by NXHandleMsgCompleted.
HRESULT TQuillorCOMProtocol::NXMemKeyDestroyComLink() {
  const uint32_t link = MemKeyLink();
  if (link == 0) return E_FAIL;
  const HRESULT result = GetCommunicationManager()->DestroyComLinkEx(fOwner, link);
  fOwner->ThreadIDList().Clear();
  return result;
}

// Writes the family letter twice at address 0, 'L' 'L' for a 41325. This is what makes the key
// readable, so it may follow only a completed data transfer. Without panel information both bytes
// are 0, which a read refuses.
HRESULT TQuillorCOMProtocol::NXMemKeyWriteKeyID(TPanelInfo* PanelInfo) {
  FMemKeyID = static_cast<uint8_t>(MemKeyFamilyLetter(PanelInfo ? PanelInfo->ProductID : 0));
  TNXPID0004_WriteCPProgrammingMessage mark;
  mark.BlockStart = 0;
  mark.SetData({FMemKeyID, FMemKeyID});
  mark.Tag = kTagWriteKeyID;
  NXMemKeyInternalUpdateMsg(&mark);
  return NXMemKeyPush(&mark);
}

// ---------------------------------------------------------------------------------------
// Completions

bool TQuillorCOMProtocol::NXHandleMsgCompleted(TMessage& Msg) {
  const auto link = static_cast<uint32_t>(Msg.LParam);
  std::unique_ptr<TNXCustomMessage> result;
  // The result is taken off the link before the link is compared, so one from an old link is
  // consumed too. False means there was no result to take. The message lives only until this
  // method returns, so a step must not keep its pointer.
  if (SitePopResult(fOwner, link, result) < 0 || !result) return false;
  // Only the running key operation's link drives a step.
  if (link != MemKeyLink()) return true;
  TNXCustomMessage* m = result.get();
  switch (m->Tag) {
    case kKeyTagConfigPanel:
      NXProcess_MemKeyConfigPanel(m);
      break;
    case kTagSelectStack:
      NXProcess_MemKeySelectStack(m);
      break;
    case kTagConnect:
      NXProcess_MemKeyConnect(m);
      break;
    case kTagCancelAll:
      NXProcess_MemKeyCancelAll(m);
      break;
    case kTagTerminate:
      NXProcess_MemKeyTerminateConnection(m);
      break;
    case kTagDisconnect:
      NXProcess_MemKeyDisconnect(m);
      break;
    case kTagInitiate:
      NXProcess_MemKeyInitiateConnection(m);
      break;
    case kTagReadKeyID:
      NXProcess_MemKeyReadKeyID(m);
      break;
    case kTagReadData:
      // A result that is not a batch arrives as null, and the step returns without acting.
      NXProcess_MemKeyReadData(dynamic_cast<TNXBatchMessage*>(m));
      break;
    case kTagWriteKeyID:
      NXProcess_MemKeyWriteKeyID(m);
      break;
    case kTagWriteData:
      NXProcess_MemKeyWriteData(dynamic_cast<TNXBatchMessage*>(m));
      break;
    default:
      break;  // the configuration messages: nothing follows them
  }
  return true;
}

HRESULT TQuillorCOMProtocol::NXProcess_MemKeyConfigPanel(TNXCustomMessage* InNXMsg) {
  if (InNXMsg->ResultCode < 0) return NXMemKeyDestroyComLink();
  TNXConfigSelectStackMessage stack;
  stack.StackOverQP903 = false;
  stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_QMC8;
  stack.Tag = kTagSelectStack;
  return NXMemKeyPush(&stack);
}

HRESULT TQuillorCOMProtocol::NXProcess_MemKeySelectStack(TNXCustomMessage* InNXMsg) {
  TPanelInfo* info = Info();
  if (InNXMsg->ResultCode < 0 || !info) return NXMemKeyDestroyComLink();
  TNXChannel_ConnectSerialMessage connect;
  connect.Assign(info->ConnectSerialParams());
  connect.SerialPort = info->MemKeyConnectSerialParams().SerialPort;
  connect.InterCommandDelay = info->MemKeyConnectSerialParams().InterCommandDelay;
  connect.BaudRate = kKeyBaudRate;
  connect.Tag = kTagConnect;
  return NXMemKeyPush(&connect);
}

// The first step that reports to the site manager. Once the port is open the key is asked to
// identify itself, with a single retry.
HRESULT TQuillorCOMProtocol::NXProcess_MemKeyConnect(TNXCustomMessage* InNXMsg) {
  NXMemKeyReport(kTagConnect, InNXMsg->ResultCode, 0);
  if (InNXMsg->ResultCode < 0) return NXMemKeyDisconnect();
  TNXPID0004_InitiateConnectionMessage initiate;
  initiate.RetryTimeout = 1000;
  initiate.RetryCountMax = 1;
  initiate.RetryIncremental = false;
  initiate.Tag = kTagInitiate;
  return NXMemKeyPush(&initiate);
}

// Checks what is plugged in before any data moves. A write goes straight to its batch, whatever
// mark the key holds; a read first fetches the mark. Failures are reported under the transfer's
// tag, not this step's own.
HRESULT TQuillorCOMProtocol::NXProcess_MemKeyInitiateConnection(TNXCustomMessage* InNXMsg) {
  const int32_t tag = FMemKeyWritingOperation ? kTagWriteData : kTagReadData;
  std::vector<uint8_t> frame;
  if (auto* stream = dynamic_cast<TNXStreamMessage*>(InNXMsg); stream && InNXMsg->ResultCode >= 0)
    stream->GetData(frame);
  // An answer too short to hold the identification counts as none.
  const bool answered = frame.size() >= kKeyIdentificationFields;
  if (answered) {
    FMemKeyProductID = frame[4];
    FMemKeyVersion = frame[5];
    FMemKeyRevision = frame[6];
    FMemKeyBuild = frame[7];
    // High byte first: 0x01 and 0x40 give 320, the only length accepted.
    FMemKeyDataBufferLength = static_cast<uint16_t>((frame[8] << 8) | frame[9]);
  }
  const bool accepted = answered && FMemKeyProductID == kKeyProductID && FMemKeyDataBufferLength == kKeyBufferLength;
  HRESULT pushed = E_FAIL;
  if (accepted) {
    if (FMemKeyWritingOperation) {
      pushed = NXMemKeyPush(FMemKeyBatchMsg.get());
      FMemKeyBatchMsg.reset();
    } else {
      TNXPID0004_ReadQMC8CPProgrammingMessage keyID;
      keyID.EEProm64KChunk = 0;
      keyID.BlockStart = 0;
      keyID.BlockSize = 2;
      keyID.Tag = kTagReadKeyID;
      NXMemKeyInternalUpdateMsg(&keyID);
      pushed = NXMemKeyPush(&keyID);
    }
  }
  if (pushed >= 0) return pushed;
  // A complete 37-byte frame with another product or buffer length means some other device. No
  // answer, a short one or a failed push is reported as no key.
  NXMemKeyReport(tag, E_FAIL,
                 !accepted && frame.size() == kKeyIdentificationSize ? kReportNotAKey : kReportNoKey);
  NXMemKeyDisconnect();
  return E_FAIL;
}

HRESULT TQuillorCOMProtocol::NXProcess_MemKeyReadKeyID(TNXCustomMessage* InNXMsg) {
  TPanelInfo* info = Info();
  const char letter = MemKeyFamilyLetter(info ? info->ProductID : 0);
  std::vector<uint8_t> mark;
  if (auto* stream = dynamic_cast<TNXStreamMessage*>(InNXMsg); stream && InNXMsg->ResultCode >= 0)
    stream->GetData(mark);
  // The test for letter 0 is needed: an unknown product would otherwise match the 0, 0 mark of a
  // key whose writing broke off. A failed or short answer leaves too few bytes and is refused as a
  // wrong family too.
  const bool match = letter != 0 && mark.size() >= 2 && mark[0] == static_cast<uint8_t>(letter) &&
                     mark[1] == static_cast<uint8_t>(letter);
  if (!match) {
    NXMemKeyReport(kTagReadData, E_FAIL, kReportWrongFamily);
    NXMemKeyDisconnect();
    return E_FAIL;
  }
  if (!FMemKeyBatchMsg) {
    NXMemKeyDisconnect();
    return E_FAIL;
  }
  const HRESULT pushed = NXMemKeyPush(FMemKeyBatchMsg.get());
  FMemKeyBatchMsg.reset();
  return pushed;
}

HRESULT TQuillorCOMProtocol::NXProcess_MemKeyReadData(TNXBatchMessage* InBatchMsg) {
  if (!InBatchMsg) return E_FAIL;
  HRESULT result = InBatchMsg->ResultCode;
  bool copied = false;
  panel::TDSMemoryStream* file = fPanelRef ? &fPanelRef->EEpromManager()->EEpromFile() : nullptr;
  if (result < 0) {
    // After a failed transfer the closing goes from the cancel straight to the disconnect.
    FMemKeySendTerminateConnection = false;
  } else {
    TNXCustomMessageList& out = InBatchMsg->OutMsgList;
    for (int i = 0; i < out.Count(); ++i) {
      auto* read = dynamic_cast<TNXPID0004_ReadQMC8CPProgrammingMessage*>(out.GetItems(i));
      if (!read) continue;
      if (read->ResultCode < 0) {
        NXMemKeyReport(kTagReadData, E_FAIL, 0);
        NXMemKeyDisconnect();
        return E_FAIL;
      }
      std::vector<uint8_t> bytes;
      read->GetData(bytes);
      // The place comes from the block's own message, not from its position in the batch. Chunk 1
      // with offset 16 would be 65552; the 64-bit sum cannot wrap before the size check.
      const uint64_t start = uint64_t{read->EEProm64KChunk} * 65536 + read->BlockStart;
      // A block the image cannot hold whole is left out.
      if (!file || bytes.empty() || start + bytes.size() > static_cast<uint64_t>(file->Size())) continue;
      std::copy(bytes.begin(), bytes.end(), file->Memory() + start);
      copied = true;
    }
  }
  // Runs only if at least one block reached the image. The reload is raised last, so its listeners
  // are handed the images after the record was stored and SaveAndFill has run.
  if (copied && fPanelRef) {
    StoreImageRecord(panel::TDataType::dtFile);
    TPanelInfo* info = Info();
    SaveAndFill(info);
    panel::TEEpromManager& images = *fPanelRef->EEpromManager();
    GetSiteManager().RaiseReloadEeproms(fPanelRef->PanelGUID(), images.EEpromFile(), images.EEpromDevice());
  }
  NXMemKeyReport(kTagReadData, result, 0);
  NXMemKeyDisconnect();
  return result;
}

// A good transfer is not reported as finished here, because the key still lacks its mark; that
// report comes from NXProcess_MemKeyWriteKeyID. On failure the mark is not written.
HRESULT TQuillorCOMProtocol::NXProcess_MemKeyWriteData(TNXBatchMessage* InBatchMsg) {
  if (!InBatchMsg) return E_FAIL;
  bool failed = InBatchMsg->ResultCode < 0;
  TNXCustomMessageList& out = InBatchMsg->OutMsgList;
  for (int i = 0; i < out.Count(); ++i) {
    TNXCustomMessage* block = out.GetItems(i);
    if (block && block->ResultCode == kKeyWriteProtected) {
      // Gives the reason; the general failure report below follows it, so a listener gets both
      // under the same tag.
      NXMemKeyReport(kTagWriteData, E_FAIL, kReportWriteProtected);
      failed = true;
    }
  }
  if (failed) {
    NXMemKeyReport(kTagWriteData, E_FAIL, 0);
    FMemKeySendTerminateConnection = false;
    NXMemKeyDisconnect();
    return E_FAIL;
  }
  return NXMemKeyWriteKeyID(Info());
}

HRESULT TQuillorCOMProtocol::NXProcess_MemKeyWriteKeyID(TNXCustomMessage* InNXMsg) {
  // The end of a write is reported under the data tag, with 49 as the extra value to tell it from
  // the reports of the transfer itself. The extra values 51 to 54 must therefore stay clear of the
  // tags.
  NXMemKeyReport(kTagWriteData, InNXMsg->ResultCode, kTagWriteKeyID);
  return NXMemKeyDisconnect();
}

HRESULT TQuillorCOMProtocol::NXProcess_MemKeyCancelAll(TNXCustomMessage* InNXMsg) {
  // A failed cancel ends the closing here; the link stays until the next operation.
  if (InNXMsg->ResultCode < 0) return InNXMsg->ResultCode;
  if (FMemKeySendTerminateConnection) {
    TNXPID0004_TerminateConnectionMessage terminate;
    NXMemKeyInternalUpdateMsg(&terminate);
    terminate.RetryCountMax = 1;
    terminate.Tag = kTagTerminate;
    return NXMemKeyPush(&terminate);
  }
  // With no terminate to wait for, its completion step is called directly and sends the
  // disconnect.
  return NXProcess_MemKeyTerminateConnection(InNXMsg);
}

// The terminate's result is not looked at: the port is closed whether or not the key answered.
HRESULT TQuillorCOMProtocol::NXProcess_MemKeyTerminateConnection(TNXCustomMessage*) {
  // The kept disconnect goes once: a second closing (a cancel overtaking the step it ended)
  // finds it gone.
  if (!FMemKeyDisconnectMsg) return 0;
  const HRESULT pushed = NXMemKeyPush(FMemKeyDisconnectMsg.get());
  FMemKeyDisconnectMsg.reset();
  return pushed;
}

// Last step of the closing. The link is destroyed even when the disconnect failed, and the report
// goes out before that.
HRESULT TQuillorCOMProtocol::NXProcess_MemKeyDisconnect(TNXCustomMessage* InNXMsg) {
  NXMemKeyReport(kTagDisconnect, InNXMsg->ResultCode, 0);
  return NXMemKeyDestroyComLink();
}

}  // namespace comm
