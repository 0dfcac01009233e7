// Record reads and writes of the record-based protocols: the requests (one record, a list of
// records, a caller's container) and the storing of their completed items into the panel's
// record store. The bodies are the family parser's; a parser is made per call and leaves the
// label groups out when the site manager says so. Main thread only.
#include <memory>

#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/pid0007_messages.h"
#include "panel/families/wq1550/wq1550_panel.h"

namespace comm {

namespace dt = record_based_data_type;
using namespace netmsg;

namespace {

// Record types from here up are the program's own and never travel.
constexpr uint32_t kFirstInternalRecordType = 65536;
// A wireless-panel read sent with this tag has its reply stored like the others, but
// NXHandleRecordReadMessage leaves the block counters alone for it.
constexpr int32_t kWQLiveValueTag = 57;
// The modules' programming records and the panel's own date and time group.
constexpr int32_t kModuleRecordType = 0x10015;
constexpr int32_t kPanelClockRecordType = 36;

// V2 decides first: ForReadReply counts only when V2 is false. So (false, true) gives the V1
// parser that read replies need, (false, false) the plain one used for building requests, and
// (true, true) still the V2 one.
std::unique_ptr<TNXSolvantaRecordTypeParser> RecordsSolvantaParser(bool V2, bool ForReadReply = false) {
  std::unique_ptr<TNXSolvantaRecordTypeParser> parser;
  if (V2)
    parser = std::make_unique<TNXSolvantaRecordTypeParserV2>();
  else if (ForReadReply)
    parser = std::make_unique<TNXSolvantaRecordTypeParserV1>();
  else
    parser = std::make_unique<TNXSolvantaRecordTypeParser>();
  parser->FNoLabel = GetSiteManager().IsNoLabelTransfer();
  return parser;
}

// Panel may be null or of another family: the cast then gives null and the compatibility test
// answers false for whatever version the parser asks about. The parser holds the bare panel
// pointer in its callback, so it must not outlive the panel.
std::unique_ptr<TNXWQ1550RecordTypeParserV1> RecordsWQParser(panel::THalvion_Panel* Panel) {
  auto* wq = dynamic_cast<panel::TWQ1550Panel*>(Panel);
  auto parser = std::make_unique<TNXWQ1550RecordTypeParserV1>([wq](uint16_t Major, uint16_t Minor) {
    return wq && wq->IsPanelCompatibilityGreaterOrEqual(Major, Minor);
  });
  parser->FNoLabel = GetSiteManager().IsNoLabelTransfer();
  return parser;
}

// Replaces the message's body with the whole of MS, whatever MS's own position is. An empty or
// null buffer leaves the body empty, and the rewind lets the body be read from its first byte.
void RecordsSetData(TNXStreamMessage& Msg, const panel::TDSMemoryStream& MS) {
  Msg.Data.Clear();
  const uint8_t* p = MS.Memory();
  if (p && MS.Size() > 0) Msg.Data.Write(p, MS.Size());
  Msg.Data.SetPosition(0);
}

// A read of one record: its type and number, the tag when not negative, and the request body.
std::unique_ptr<TNXPID0007_ReadMessage> RecordRead(uint32_t RecordType, uint32_t RecNo, int32_t Tag,
                                                   const panel::TDSMemoryStream& Body) {
  auto read = std::make_unique<TNXPID0007_ReadMessage>();
  // Type and number travel as 16 bits each: 65535 passes unchanged, while 65536 would turn into 0.
  // Both values must therefore be below 65536 when they get here.
  read->RecordType = static_cast<uint16_t>(RecordType);
  read->RecordNoStart = static_cast<uint16_t>(RecNo);
  // A negative tag means that the caller has none, and the message keeps the tag it was
  // constructed with.
  if (Tag >= 0) read->Tag = Tag;
  RecordsSetData(*read, Body);
  return read;
}

// Brings a message's bytes into the stream kind the record parsers read. To should be a fresh
// stream, since it is not cleared first; an empty message leaves it empty and at position 0.
void RecordsBody(const TNXMemoryStream& From, panel::TDSMemoryStream& To) {
  const std::vector<uint8_t>& bytes = From.Bytes();
  if (!bytes.empty()) To.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  To.SetPosition(0);
}

// Appends in order and keeps duplicates; To is not cleared, so a record number listed twice is
// requested twice.
void CopyList(const foundation::TIntegerList& From, foundation::TIntegerList& To) {
  for (int i = 0; i < From.Count(); ++i) To.Add(From.GetItem(i));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Containers and queueing

std::unique_ptr<TNXBatchMessage> TRecordBasedCOMProtocol::NewRecordContainer(TPanelInfo* PanelInfo, bool Write) const {
  // Builds the empty batch that the reads and writes below fill. Version 2 needs an execute
  // message, whose flow options decide at which point its progress is reported; the other families
  // use a plain batch.
  std::unique_ptr<TNXBatchMessage> container;
  if (IsV2()) {
    auto execute = std::make_unique<TNXPID0012_ExecuteMessage>();
    if (Write) {
      // A write is followed by its acknowledgement, not by pushed data, so the two notifications
      // are switched in opposite directions. ReadOnlyCommand has to be cleared as well, because
      // the batch changes the panel.
      execute->FlowOptions.Exclude(TNXMessageFlowOption::moNotifyOnPUSH);
      execute->FlowOptions.Include(TNXMessageFlowOption::moNotifyOnACK);
      execute->ReadOnlyCommand = false;
    } else {
      execute->FlowOptions.Include(TNXMessageFlowOption::moNotifyOnPUSH);
      // Our network library reports each answer of a running batch only with this option;
      // it stands for the panel's push notifications the read is stored from.
      execute->FlowOptions.Include(TNXMessageFlowOption::moPostWMProgress);
    }
    // Set for reads and writes alike. NXPanelWriteDataEx repeats this option and the write options
    // for a batch made by its caller, so a change here has to be made there too.
    execute->FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
    container = std::move(execute);
  } else {
    // Only the wireless panel gets retry settings on the batch itself. The single reads and writes
    // put into it get their own in every family, from the methods that build them.
    container = std::make_unique<TNXBatchMessage>();
    if (IsWQ()) Retry(container.get(), PanelInfo);
  }
  return container;
}

// The common way out for record batches: it adds the panel's transfer information and hands the
// batch to the site for sending. DataType marks the job as a record read or a record write.
HRESULT TRecordBasedCOMProtocol::QueueRecords(TPanelInfo* PanelInfo, TNXBatchMessage& Container, uint32_t& JobID,
                                              uint32_t DataType, bool LastMsg) {
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, PanelInfo);
  return SiteWriteMessage(fOwner, &Container, JobID, true, DataType, LastMsg, &transfer, false, false);
}

// Group 0 is appended to the caller's own list, so {5} is read as {5, 0}, and an empty list still
// reads group 0. The read goes out under the JobID of the write before it. The callers ignore the
// result and return that of the write.
HRESULT TRecordBasedCOMProtocol::ReadCounterGroupsAfterWrite(TPanelInfo* PanelInfo, uint32_t& JobID,
                                                             foundation::TIntegerList& Groups, bool LastMsg) {
  Groups.Add(0);
  return NXPanelReadChangeBlockCounter(PanelInfo, JobID, &Groups, true, LastMsg, false, dt::kBlockCounter);
}

// Moves the counters kept in the panel's record store after a record has been stored. The wireless
// parser works by record type alone, so RecordNo matters only for the other families. Without a
// panel or a store nothing is touched and the answer is false.
bool TRecordBasedCOMProtocol::UpdateRecordBlockCounters(int32_t RecordType, int32_t RecordNo) {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return false;
  if (IsWQ()) return RecordsWQParser(fPanelRef)->UpdateBlockCounters(&dsm->RTGList(), RecordType);
  return RecordsSolvantaParser(IsV2())->UpdateBlockCounters(&dsm->RTGList(), RecordType, RecordNo);
}

// ---------------------------------------------------------------------------------------
// Reads

HRESULT TRecordBasedCOMProtocol::NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                 foundation::TIntegerList* RecNoList,
                                                 foundation::TIntegerList* GroupIDList, bool DoGetNextJobIDNumber) {
  // The wireless panel has its own overloads with a tag further down; this form leaves it, and a
  // missing PanelInfo, to the base class.
  if (IsWQ() || !PanelInfo)
    return TCOMProtocol::NXPanelReadData(PanelInfo, JobID, RecordType, RecNoList, GroupIDList, DoGetNextJobIDNumber);
  // The new number is taken before it is known whether there is anything to read, so JobID may
  // have changed even when the call returns E_FAIL.
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
  std::unique_ptr<TNXSolvantaRecordTypeParser> parser = RecordsSolvantaParser(IsV2());
  // Adds one read message for each record number, all built with the same parser and into the same
  // batch. A null Numbers stands for all the numbers the parser lists for the type. The parser is
  // given no group list, so GroupIDList does not narrow this form.
  auto addRecords = [&](int32_t Type, const foundation::TIntegerList* Numbers) {
    foundation::TIntegerList all;
    if (Numbers)
      CopyList(*Numbers, all);
    else
      TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(Type, all);
    for (int i = 0; i < all.Count(); ++i) {
      panel::TDSMemoryStream ms;
      // A record the parser writes no group IDs for is skipped without failing the rest; only a
      // batch left empty in the end makes the call fail.
      if (!parser->WriteGroupIDToStream(&ms, Type, nullptr, nullptr)) continue;
      auto read = RecordRead(static_cast<uint32_t>(Type), static_cast<uint32_t>(all.GetItem(i)), -1, ms);
      Retry(read.get(), PanelInfo);
      container->InMsgList.Add(std::move(read));
    }
  };
  const auto type = static_cast<int32_t>(RecordType);
  // This applies only to a read of the whole type: a caller who lists record numbers gets just
  // those records, without the ones they refer to.
  if (!RecNoList) {
    // Records that name others are read after what they name.
    if (type == 3 || type == 4 || type == 5 || type == 7) addRecords(6, nullptr);
    // Type 5 depends on two others, so a full read of it queues all records of type 6, then those
    // of type 22, then type 5 itself. The batch keeps the order in which addRecords is called.
    if (type == 5) addRecords(22, nullptr);
    if (type == 10) addRecords(25, nullptr);
    if (type == 26 || type == 27) addRecords(type, nullptr);
  }
  addRecords(type, RecNoList);
  if (container->InMsgList.Count() == 0) return E_FAIL;
  return QueueRecords(PanelInfo, *container, JobID, dt::kRead, IsV1());
}

HRESULT TRecordBasedCOMProtocol::NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                 uint32_t RecNo, foundation::TIntegerList* GroupIDList,
                                                 bool DoGetNextJobIDNumber) {
  if (IsWQ() || !PanelInfo)
    return TCOMProtocol::NXPanelReadData(PanelInfo, JobID, RecordType, RecNo, GroupIDList, DoGetNextJobIDNumber);
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  panel::TDSMemoryStream ms;
  // Unlike the list form, this one passes the caller's groups to the parser, and a refusal fails
  // the call because there is no other record to go on with.
  if (!RecordsSolvantaParser(IsV2())->WriteGroupIDToStream(&ms, static_cast<int32_t>(RecordType), GroupIDList,
                                                           nullptr))
    return E_FAIL;
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
  auto read = RecordRead(RecordType, RecNo, -1, ms);
  Retry(read.get(), PanelInfo);
  container->InMsgList.Add(std::move(read));
  return QueueRecords(PanelInfo, *container, JobID, dt::kRead, IsV1());
}

HRESULT TRecordBasedCOMProtocol::NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                 foundation::TIntegerList* RecNoList,
                                                 foundation::TIntegerList* GroupIDList, bool DoGetNextJobIDNumber,
                                                 int32_t Tag) {
  // The tagged forms are the wireless panel's alone. They need the record store as well as the
  // connection, because the parser looks at the stored record to write the request.
  if (!IsWQ() || !PanelInfo || !fPanelRef || !fPanelRef->DSMan()) return E_FAIL;
  (void)GroupIDList;  // the list form reads every group
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
  std::unique_ptr<TNXWQ1550RecordTypeParserV1> parser = RecordsWQParser(fPanelRef);
  foundation::TIntegerList all;
  if (RecNoList)
    CopyList(*RecNoList, all);
  else
    TNXWQ1550RecordTypeParserV1::GetRecordNoListFromRecordType(static_cast<int32_t>(RecordType), all);
  for (int i = 0; i < all.Count(); ++i) {
    const auto no = static_cast<uint32_t>(all.GetItem(i));
    panel::TDataStreamList* dsl = fPanelRef->DSMan()->GetRecordDSL(RecordType, no);
    panel::TDSMemoryStream ms;
    // No stored list for the record, or a refusal by the parser, drops just this number. The test
    // on dsl has to stay first, as the parser is handed the pointer.
    if (!dsl || !parser->WriteGroupIDToStream(&ms, static_cast<int32_t>(RecordType), nullptr, dsl, false)) continue;
    // The tag is kept on the read message and comes back with the reply, where the parser is given
    // it and the live value tag is told apart.
    auto read = RecordRead(RecordType, no, Tag, ms);
    Retry(read.get(), PanelInfo);
    container->InMsgList.Add(std::move(read));
  }
  if (container->InMsgList.Count() == 0) return E_FAIL;
  return QueueRecords(PanelInfo, *container, JobID, dt::kRead, false);
}

HRESULT TRecordBasedCOMProtocol::NXPanelReadData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                 uint32_t RecNo, foundation::TIntegerList* GroupIDList,
                                                 bool DoGetNextJobIDNumber, int32_t Tag) {
  if (!IsWQ() || !PanelInfo || !fPanelRef || !fPanelRef->DSMan()) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  panel::TDataStreamList* dsl = fPanelRef->DSMan()->GetRecordDSL(RecordType, RecNo);
  panel::TDSMemoryStream ms;
  // The one-record form honours GroupIDList, where the list form above reads every group.
  if (!dsl || !RecordsWQParser(fPanelRef)->WriteGroupIDToStream(&ms, static_cast<int32_t>(RecordType), GroupIDList,
                                                               dsl, false))
    return E_FAIL;
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, false);
  auto read = RecordRead(RecordType, RecNo, Tag, ms);
  Retry(read.get(), PanelInfo);
  container->InMsgList.Add(std::move(read));
  return QueueRecords(PanelInfo, *container, JobID, dt::kRead, false);
}

// ---------------------------------------------------------------------------------------
// Writes

TRecordBasedCOMProtocol::TRecordWriters TRecordBasedCOMProtocol::RecordWriters() const {
  // Exactly one of the two parsers is set, and RecordWriteItem chooses its path by testing WQ. A
  // caller with many records can make the pair once and pass it to the longer RecordWriteItem.
  // Version 1 gets the plain parser here, as its V1 class is kept for read replies.
  TRecordWriters writers;
  if (IsWQ())
    writers.WQ = RecordsWQParser(fPanelRef);
  else
    writers.Solvanta = RecordsSolvantaParser(IsV2());
  return writers;
}

std::unique_ptr<TNXCustomMessage> TRecordBasedCOMProtocol::RecordWriteItem(TPanelInfo* PanelInfo, uint32_t RecordType,
                                                                           panel::TDataStreamList* DSL,
                                                                           bool OnlyChanges,
                                                                           const foundation::TIntegerList* GroupIDList) const {
  // Tested here too, so that no parser is made for a record that does not exist.
  if (!DSL) return nullptr;
  return RecordWriteItem(RecordWriters(), PanelInfo, RecordType, DSL, OnlyChanges, GroupIDList);
}

// Turns one stored record into a write message. Null means that there is nothing to send, because
// the record is missing, the parser declined or the body came out empty; callers skip such a
// record and do not treat it as an error.
std::unique_ptr<TNXCustomMessage> TRecordBasedCOMProtocol::RecordWriteItem(const TRecordWriters& Writers,
                                                                           TPanelInfo* PanelInfo, uint32_t RecordType,
                                                                           panel::TDataStreamList* DSL,
                                                                           bool OnlyChanges,
                                                                           const foundation::TIntegerList* GroupIDList) const {
  if (!DSL) return nullptr;
  panel::TDSMemoryStream ms;
  const auto type = static_cast<int32_t>(RecordType);
  // Only the wireless parser takes a group list. For the other families GroupIDList has no effect,
  // and OnlyChanges alone narrows what is written.
  const bool written = Writers.WQ ? Writers.WQ->WriteGroupIDAndDataToStream(type, DSL, GroupIDList, &ms, OnlyChanges,
                                                                           true)
                                  : Writers.Solvanta->WriteGroupIDAndDataToStream(type, DSL, &ms, OnlyChanges);
  if (!written || ms.Size() == 0) return nullptr;
  std::unique_ptr<TNXPID0007_WriteMessage> write;
  // The message class must match what NXProcess_RecordWriteMessage casts to: for version 2 it
  // accepts only the form with block counters and returns E_FAIL for a plain write.
  if (IsV1())
    write = std::make_unique<TNXPID0007_WriteMessage>();
  else
    write = std::make_unique<TNXPID0007_WriteWithBlockCounterMessage>();
  write->RecordType = static_cast<uint16_t>(RecordType);
  // The number comes from the stored list, not from the caller, so the message always names the
  // record its data was taken from.
  write->RecordNoStart = static_cast<uint16_t>(DSL->RecordNo);
  Retry(write.get(), PanelInfo);
  RecordsSetData(*write, ms);
  return write;
}

// The panel's records of a record type a write may send (not one of the internal types),
// looked up in Rtg, which the caller keeps; null when there are none.
static panel::TRecordTypeList* WritableRecords(TRecordBasedCOMProtocol& P, TPanelInfo* PanelInfo,
                                               panel::TRecordTypeGroupList& Rtg, uint32_t RecordType) {
  if (P.GetAllRecordTypes(PanelInfo, &Rtg) < 0) return nullptr;
  // 65535 is the last type let through. The write message has only 16 bits for the type, so
  // without this test 65536 would be sent as type 0.
  if (RecordType >= kFirstInternalRecordType) return nullptr;
  bool isNew = false;
  panel::TRecordTypeList* records = Rtg.GetRecordTypeList(static_cast<int32_t>(RecordType), isNew);
  // A list marked as new was not there before the lookup and holds no records of the panel, so it
  // counts as none.
  return records && !isNew ? records : nullptr;
}

HRESULT TRecordBasedCOMProtocol::NXPanelWriteData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                  uint32_t RecNo, bool OnlyChanges, bool DoGetNextJobIDNumber) {
  if (!PanelInfo) return E_FAIL;
  panel::TRecordTypeGroupList rtg;
  panel::TRecordTypeList* records = WritableRecords(*this, PanelInfo, rtg, RecordType);
  if (!records) return E_FAIL;
  bool isNew = false;
  // Taken only after the records were found, so a call that fails above leaves the caller's JobID
  // as it was.
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, true);
  foundation::TIntegerList counters;
  panel::TDataStreamList* dsl = records->GetDataStreamList(static_cast<int32_t>(RecNo), isNew);
  // As with the type list, a data list marked as new is not a record the panel has, and must not
  // be written.
  if (dsl && !isNew) {
    if (std::unique_ptr<TNXCustomMessage> item = RecordWriteItem(PanelInfo, RecordType, dsl, OnlyChanges)) {
      container->InMsgList.Add(std::move(item));
      // Version 1 notes which counter groups this record belongs to, so that they can be read
      // again once the write is queued.
      if (IsV1())
        TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(static_cast<int32_t>(RecordType),
                                                                         static_cast<int32_t>(RecNo), counters);
    }
  }
  // Nothing to write counts as success, for example when OnlyChanges leaves an empty body. No job
  // is queued then, even though JobID may already hold a new number.
  if (container->InMsgList.Count() == 0) return 0;
  const HRESULT result = QueueRecords(PanelInfo, *container, JobID, dt::kWrite, false);
  // The version 1 write message carries no block counters, so the groups it touched are read back
  // under the same JobID. It has to follow QueueRecords for the counters to be read after the
  // write. Version 2 takes them from the completed write message instead.
  if (IsV1()) ReadCounterGroupsAfterWrite(PanelInfo, JobID, counters, true);
  return result;
}

HRESULT TRecordBasedCOMProtocol::NXPanelWriteData(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                  foundation::TIntegerList* RecNoList,
                                                  foundation::TIntegerList* GroupIDList, bool OnlyChanges,
                                                  bool DoGetNextJobIDNumber) {
  (void)GroupIDList;
  if (!PanelInfo) return E_FAIL;
  panel::TRecordTypeGroupList rtg;
  panel::TRecordTypeList* records = WritableRecords(*this, PanelInfo, rtg, RecordType);
  if (!records) return E_FAIL;
  bool isNew = false;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  foundation::TIntegerList numbers;
  // A null list means every record number the family's parser knows for the type. Numbers the
  // panel has no stored record for are dropped in the loop below.
  if (RecNoList)
    CopyList(*RecNoList, numbers);
  else if (IsWQ())
    TNXWQ1550RecordTypeParserV1::GetRecordNoListFromRecordType(static_cast<int32_t>(RecordType), numbers);
  else
    TNXSolvantaRecordTypeParser::GetRecordNoListFromRecordType(static_cast<int32_t>(RecordType), numbers);
  std::unique_ptr<TNXBatchMessage> container = NewRecordContainer(PanelInfo, true);
  foundation::TIntegerList counters;
  for (int i = 0; i < numbers.Count(); ++i) {
    panel::TDataStreamList* dsl = records->GetDataStreamList(numbers.GetItem(i), isNew);
    if (!dsl || isNew) continue;
    std::unique_ptr<TNXCustomMessage> item = RecordWriteItem(PanelInfo, RecordType, dsl, OnlyChanges);
    if (!item) continue;
    container->InMsgList.Add(std::move(item));
    // Collected only for records that really went into the batch; skipped ones have already left
    // the loop round by now.
    if (IsV1())
      TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(static_cast<int32_t>(RecordType),
                                                                       numbers.GetItem(i), counters);
  }
  if (container->InMsgList.Count() == 0) return 0;
  const HRESULT result = QueueRecords(PanelInfo, *container, JobID, dt::kWrite, true);
  if (IsV1()) ReadCounterGroupsAfterWrite(PanelInfo, JobID, counters, false);
  return result;
}

// Lets a caller gather records of several types into one batch: each call adds its records to
// BatchMsg, and the one with LastMsg set queues the whole. BatchMsg stays the caller's. With a
// null BatchMsg the batch lives only as long as the call, so LastMsg should be true then.
HRESULT TRecordBasedCOMProtocol::NXPanelWriteDataEx(TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType,
                                                    foundation::TIntegerList* RecNoList, bool DoGetNextJobIDNumber,
                                                    TNXBatchMessage* BatchMsg, bool LastMsg) {
  if (!PanelInfo) return E_FAIL;
  if (DoGetNextJobIDNumber) JobID = NewJobID();
  std::unique_ptr<TNXBatchMessage> own;
  TNXBatchMessage* container = BatchMsg;
  if (!container) {
    own = NewRecordContainer(PanelInfo, true);
    container = own.get();
  } else if (IsWQ()) {
    Retry(container, PanelInfo);
  } else if (auto* execute = dynamic_cast<TNXPID0012_ExecuteMessage*>(container); execute && IsV2()) {
    // A batch from the caller may have been set up for reading, so the write options are forced
    // onto it, the same ones NewRecordContainer gives. Repeating this on each call does no harm. A
    // version 2 batch that is not an execute message is used as it is.
    execute->FlowOptions.Exclude(TNXMessageFlowOption::moNotifyOnPUSH);
    execute->FlowOptions.Include(TNXMessageFlowOption::moNotifyOnACK);
    execute->FlowOptions.Include(TNXMessageFlowOption::moResetHeartBeat);
    execute->ReadOnlyCommand = false;
  }
  panel::TRecordTypeGroupList rtg;
  if (GetAllRecordTypes(PanelInfo, &rtg) < 0 || RecordType >= kFirstInternalRecordType) return E_FAIL;
  bool isNew = false;
  panel::TRecordTypeList* records = rtg.GetRecordTypeList(static_cast<int32_t>(RecordType), isNew);
  if (!records || isNew) return E_FAIL;
  foundation::TIntegerList counters;
  // A null list adds nothing here, whereas in NXPanelWriteData it stands for all records.
  // OnlyChanges is passed as false, so the records are written whole.
  for (int i = 0; RecNoList && i < RecNoList->Count(); ++i) {
    panel::TDataStreamList* dsl = records->GetDataStreamList(RecNoList->GetItem(i), isNew);
    if (!dsl || isNew) continue;
    std::unique_ptr<TNXCustomMessage> item = RecordWriteItem(PanelInfo, RecordType, dsl, false);
    if (!item) continue;
    container->InMsgList.Add(std::move(item));
    if (IsV1())
      TNXSolvantaRecordTypeParser::UpdateChangedBlockCounterGroupIDList(static_cast<int32_t>(RecordType),
                                                                       RecNoList->GetItem(i), counters);
  }
  // The count includes what earlier calls put into the caller's batch: with three items already
  // there, a call that adds none still goes on. An empty batch is a failure here, not the quiet
  // success of NXPanelWriteData.
  if (container->InMsgList.Count() == 0) return E_FAIL;
  if (!LastMsg) return 0;
  const HRESULT result = QueueRecords(PanelInfo, *container, JobID, dt::kWrite, false);
  if (IsV1()) ReadCounterGroupsAfterWrite(PanelInfo, JobID, counters, true);
  return result;
}

// ---------------------------------------------------------------------------------------
// Completed items

HRESULT TRecordBasedCOMProtocol::NXProcess_RecordReadMessage(uint32_t JobID, TNXCustomMessage* NXMsg) {
  // Stores one completed read: the reply's bytes go through the family's parser into the stored
  // record, then the counters move, then they are compared with the panel's. A missing record or a
  // reply the parser declines ends with E_FAIL before any counter is moved.
  auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(NXMsg);
  TPanelInfo* info = Info();
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!read || !dsm || !info) return E_FAIL;
  panel::TDataStreamList* dsl = dsm->GetRecordDSL(read->RecordType, read->RecordNoStart);
  if (!dsl) return E_FAIL;
  panel::TDSMemoryStream body;
  RecordsBody(read->ResultSuccess, body);
  bool taken;
  if (IsV1()) {
    taken = RecordsSolvantaParser(false, true)->UpdateFromReadRecordGroupIDAndDataFromStream(fOwner, JobID, dsl, &body,
                                                                                            read->Tag);
  } else if (IsV2()) {
    // Made directly and not through RecordsSolvantaParser, because the two completion methods are
    // called on the V2 class itself; the label setting must therefore be copied here by hand.
    TNXSolvantaRecordTypeParserV2 parser;
    parser.FNoLabel = GetSiteManager().IsNoLabelTransfer();
    // The job number alone tells the two kinds of reply apart: a reply to the job remembered as
    // the counter read is taken as block counters, any other as record data.
    taken = JobID == info->ChangedBlockCounterJobID
                ? parser.UpdateDSLOnReadBlockCountersCompleted(info, dsl, &body, read->Tag)
                : parser.UpdateDSLOnReadRecordCompleted(dsl, &body, read->Tag);
  } else {
    // The wireless panel's parser stores every reply through its read form.
    taken = RecordsWQParser(fPanelRef)->UpdateFromReadRecordGroupIDAndDataFromStream(fOwner, JobID, dsl, &body,
                                                                                    read->Tag);
  }
  if (!taken) return E_FAIL;
  // The counter record holds the counters themselves: it has none of its own to move.
  if (read->RecordType != fTraits.BlockCounterRecordType)
    UpdateRecordBlockCounters(read->RecordType, read->RecordNoStart);
  // While checks are deferred, a completed item only leaves a mark that one is due, so a run of
  // items need not start a comparison each.
  if (fCounterCheckDeferred)
    fCounterCheckDue = true;
  else
    NXIsPanelBlockCountersAreDifferent(info);
  return 0;
}

// Stores the reads in a progress report of a batch, for version 2 and the wireless panel; version
// 1 stores its reads through NXProcess_RecordReadMessage. An item that is no read, has no stored
// record or is declined by the parser is passed over, and the rest are still stored.
void TRecordBasedCOMProtocol::NXHandleRecordReadMessage(TNXBatchProcessProgress* ProgressMsg, uint32_t JobID) {
  TPanelInfo* info = Info();
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (IsV1() || !ProgressMsg || !dsm || !info) return;
  TNXCustomMessageList& items = ProgressMsg->Items;
  for (int i = 0; i < items.Count(); ++i) {
    auto* read = dynamic_cast<TNXPID0007_ReadMessage*>(items.GetItems(i));
    if (!read) continue;
    // A version-2 report may carry a counter read of a running batch (the heartbeat's): the
    // counters are compared and stored when their job completes, never ahead of it.
    if (IsV2() && read->RecordType == fTraits.BlockCounterRecordType) continue;
    panel::TDataStreamList* dsl = dsm->GetRecordDSL(read->RecordType, read->RecordNoStart);
    if (!dsl) continue;
    panel::TDSMemoryStream body;
    RecordsBody(read->ResultSuccess, body);
    bool taken;
    if (IsWQ())
      taken = RecordsWQParser(fPanelRef)->UpdateFromReadRecordGroupIDAndDataFromStream(fOwner, JobID, dsl, &body,
                                                                                      read->Tag);
    else
      taken = RecordsSolvantaParser(true)->UpdateFromReadRecordGroupIDAndDataFromStream(fOwner, JobID, dsl, &body,
                                                                                       read->Tag);
    // Both conditions are needed: the live value tag has its meaning only on the wireless panel,
    // so a version 2 read with tag 57 still moves its counters.
    if (taken && !(IsWQ() && read->Tag == kWQLiveValueTag))
      UpdateRecordBlockCounters(read->RecordType, read->RecordNoStart);
  }
  // Done once for the whole report, after the loop, so that the comparison sees the counters of
  // all the records just stored.
  NXIsPanelBlockCountersAreDifferent(info);
  // Raised last, so whoever waits for the job finds the records already in the store.
  if (IsWQ()) GetSiteManager().RaiseJobCompletedInitSender(JobID);
}

// Settles the record store after a write, using the bytes that were sent. Version 2 restores or
// confirms the record by the result code; the other two hand the sent data to their parser.
HRESULT TRecordBasedCOMProtocol::NXProcess_RecordWriteMessage(uint32_t JobID, TNXCustomMessage* NXMsg) {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return E_FAIL;
  if (IsV2()) {
    auto* write = dynamic_cast<TNXPID0007_WriteWithBlockCounterMessage*>(NXMsg);
    if (!write) return E_FAIL;
    panel::TDataStreamList* dsl = dsm->GetRecordDSL(write->RecordType, write->RecordNoStart);
    if (!dsl) return E_FAIL;
    panel::TDSMemoryStream body;
    RecordsBody(write->Data, body);
    TNXSolvantaRecordTypeParserV2 parser;
    // On a refused write the parser gets the sent bytes to restore what the store holds for the
    // device. The method still returns E_FAIL, so the caller learns that the write did not
    // succeed.
    if (write->ResultCode < 0) {
      parser.RestoreDeviceOnWriteOperationFailed(fOwner, JobID, dsl, &body);
      return E_FAIL;
    }
    if (parser.UpdateBackupOnWriteOperationSucceeded(fOwner, JobID, dsl, &body)) {
      // The counters that came with the write go into record 0 of type 23, and only once the
      // backup was updated. If that record is missing the step is left out and the write still
      // counts as done.
      if (panel::TDataStreamList* counters = dsm->GetRecordDSL(23, 0))
        parser.UpdateFromWriteRecordGroupIDDataAndBlockCountersToStream(fOwner, JobID, counters, *write);
    }
    return 0;
  }
  auto* write = dynamic_cast<TNXPID0007_WriteMessage*>(NXMsg);
  if (!write) return E_FAIL;
  panel::TDataStreamList* dsl = dsm->GetRecordDSL(write->RecordType, write->RecordNoStart);
  if (!dsl) return E_FAIL;
  panel::TDSMemoryStream body;
  RecordsBody(write->Data, body);
  if (IsV1()) return TNXSolvantaRecordTypeParser().UpdateFromWriteRecordGroupIDAndDataToStream(fOwner, JobID, dsl, &body)
                         ? 0
                         : E_FAIL;
  // The parser has the first say; only a write it declines is looked at as a possible clock
  // setting.
  if (RecordsWQParser(fPanelRef)->UpdateFromWriteRecordGroupIDAndDataToStream(fOwner, JobID, write->RecordType, dsl,
                                                                              &body))
    return 0;
  const std::vector<uint8_t>& sent = write->Data.Bytes();
  // The first two bytes are the group ID, low byte first: 01 00 gives 1 and is the clock group,
  // while 00 01 gives 256 and is not. The size test must come before them, as a shorter body has
  // no second byte to read.
  if (write->RecordType == kPanelClockRecordType && sent.size() >= 2 && (sent[0] | (sent[1] << 8)) == 1)
    return NXProcess_UpdatePanelDateTime(JobID, write);
  return E_FAIL;
}

HRESULT TRecordBasedCOMProtocol::NXProcess_WritePanelFileMessage(uint32_t, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || IsWQ()) return E_FAIL;
  TNXPID000D_WritePhysicalMessage* write = nullptr;
  TNXCustomMessageList& out = BatchMsg->OutMsgList;
  if (IsV1()) {
    // Version 1 expects the write's answer as the first item and accepts no other place; version 2
    // takes the first item of that type, wherever it stands among the answers.
    write = out.Count() > 0 ? dynamic_cast<TNXPID000D_WritePhysicalMessage*>(out.GetItems(0)) : nullptr;
  } else {
    for (int i = 0; i < out.Count() && !write; ++i) write = dynamic_cast<TNXPID000D_WritePhysicalMessage*>(out.GetItems(i));
  }
  if (!write || write->ResultCode < 0) return E_FAIL;
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  // The module record type is 65557, above the limit for records that travel, so it serves here
  // only to find the counters to move. Without a store this step is skipped and the end of the
  // write is still announced.
  if (dsm) RecordsSolvantaParser(IsV2())->UpdateBlockCounters(&dsm->RTGList(), kModuleRecordType, 0);
  GetSiteManager().RaisePanelRiloFileWriteFinished(fOwner ? fOwner->Account() : nullptr);
  return 0;
}

// Only reports whether the read went well, judged by the first answer; the data itself is not
// stored here. An empty batch, another kind of message or a negative result code gives E_FAIL.
HRESULT TRecordBasedCOMProtocol::NXProcess_ModuleReadAllData(uint32_t, TNXBatchMessage* BatchMsg) {
  if (!BatchMsg || BatchMsg->OutMsgList.Count() == 0) return E_FAIL;
  auto* all = dynamic_cast<TNXPID000D_ReadAllMessage*>(BatchMsg->OutMsgList.GetItems(0));
  return all && all->ResultCode >= 0 ? 0 : E_FAIL;
}

}  // namespace comm
