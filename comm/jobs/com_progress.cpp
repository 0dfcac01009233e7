/*
 * Looks after the progress of a job and turns it, and a connection sequence, into streams and
 * back. A progress record holds record types and raw-data batches, which in turn hold the entries
 * per message; writing and reading descend through these lists in one fixed order. Several lookups
 * create what they miss. RegisterComProgressClasses has to run before lists are read, since an
 * item class that is not registered raises an error. Two caches shorten the frequent paths: the
 * kept stream forms and the place of the last lookup.
 */
#include "comm/jobs/com_progress.h"

#include "netmsg/stream_errors.h"

#include <mutex>
#include <typeinfo>

namespace comm::progress {

// These tables name the properties that go into the streams. The owned lists are absent because
// the Write_Data and Read_Data overrides below handle them, as they do the batches of
// THNPConnection.
NX_DEFINE_CLASS(TComTransferInfo, NX_PROP_UTF8(Name), NX_PROP_UTF8(LabelName), NX_PROP_UTF8(Location),
                NX_PROP(SerialNo), NX_PROP(ProductID), NX_PROP(BusAddress), NX_PROP(Version), NX_PROP(Revision),
                NX_PROP(Build), NX_PROP(ItemID))
NX_DEFINE_CLASS(TComTransferInfoList)
NX_DEFINE_CLASS(TComRecordNo, NX_PROP(Operation), NX_PROP(Status), NX_PROP(RecordNo), NX_PROP(MsgNumber),
                NX_PROP(RecordType), NX_PROP(MsgResult))
NX_DEFINE_CLASS(TComRecordNoList)
NX_DEFINE_CLASS(TComRecordType, NX_PROP(RecordType), NX_PROP(TotalStep), NX_PROP(StepNo), NX_PROP(Operation),
                NX_PROP(Status), NX_PROP(PacketFailed))
NX_DEFINE_CLASS(TComJobList)
NX_DEFINE_CLASS(TComRawData, NX_PROP(Operation), NX_PROP(Status), NX_PROP(ItemNo), NX_PROP(MsgNumber),
                NX_PROP(BusAddress), NX_PROP(SerialNo), NX_PROP(MsgResult))
NX_DEFINE_CLASS(TComRawDataList)
NX_DEFINE_CLASS(TComRawDataBatch, NX_PROP(BusAddress), NX_PROP(TotalStep), NX_PROP(StepNo), NX_PROP(Operation),
                NX_PROP(Status), NX_PROP(PacketFailed), NX_PROP(SerialNo))
NX_DEFINE_CLASS(TComRawDataBatchList)
NX_DEFINE_CLASS(TComProgress, NX_PROP(GlobalTotalStep), NX_PROP(GlobalStepNo), NX_PROP(JobDone), NX_PROP(JobID),
                NX_PROP(MaxPacketFailedPerBatch), NX_PROP(CurrentMsgNumber), NX_PROP(CurrentMsgClassName),
                NX_PROP(CurrentMsgStatus), NX_PROP(CurrentMSgOperation), NX_PROP(CurrentMSgResult),
                NX_PROP(CurrentDataType), NX_PROP(CurrentNotificationNeeded), NX_PROP(CurrentRecordType),
                NX_PROP(CurrentRecordTypeStatus), NX_PROP(CurrentRecordNo), NX_PROP(CurrentRecordTypeStepNo),
                NX_PROP(CurrentRecordTypeTotalStep), NX_PROP(CurrentItemNo), NX_PROP(CurrentBusAddress),
                NX_PROP(CurrentSerialNo), NX_PROP(CurrentBusAddressStatus), NX_PROP(CurrentBusAddressStepNo),
                NX_PROP(CurrentBusAddressTotalStep), NX_PROP_RW(WindowHandle, GetWindowHandle, SetWindowHandle),
                NX_PROP(DoAcquireToken), NX_PROP(DoGetMacroUId))
NX_DEFINE_CLASS(THNPConnection)

void RegisterComProgressClasses() {
  // The flag lets the registration run a single time even when several threads call at once; the
  // others wait until the first has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const netmsg::TClassInfo* info : {
             &TComRecordNo::StaticClassInfo(), &TComRecordNoList::StaticClassInfo(),
             &TComRecordType::StaticClassInfo(), &TComJobList::StaticClassInfo(),
             &THNPConnection::StaticClassInfo(), &TComTransferInfo::StaticClassInfo(),
             &TComTransferInfoList::StaticClassInfo(), &TComRawData::StaticClassInfo(),
             &TComRawDataList::StaticClassInfo(), &TComRawDataBatch::StaticClassInfo(),
             &TComRawDataBatchList::StaticClassInfo(),
         })
      netmsg::RegisterClass(*info);
  });
}

// ---------------------------------------------------------------------------------------
// Lists

TComTransferInfo* TComTransferInfoList::GetItemFromBusAddress(uint16_t busAddress) const {
  for (int k = 0; k < Count(); ++k)
    if (TComTransferInfo* item = GetItems(k); item && item->BusAddress == busAddress) return item;
  return nullptr;
}

TComTransferInfo* TComTransferInfoList::GetItemFromSerialNumber(const std::string& serialNumber) const {
  for (int k = 0; k < Count(); ++k)
    if (TComTransferInfo* item = GetItems(k); item && item->SerialNo == serialNumber) return item;
  return nullptr;
}

void TComTransferInfoList::SaveToStream(foundation::TStream& Stream) const {
  netmsg::TPSWriter writer(Stream);
  writer.WriteSignature();
  WriteList(writer);
}

void TComTransferInfoList::LoadFromStream(foundation::TStream& Stream) {
  // The rewind makes the load independent of where the writer left the stream. If the class name
  // after the signature is another one, ReadList returns before clearing and the old items stay.
  Stream.SetPosition(0);
  netmsg::TPSReader reader(Stream);
  reader.ReadSignature();
  ReadList(reader);
}

int TComRecordNoList::AddRecordNo(TComMsgOperation aOperation, TComMsgStatus aStatus, int32_t aRecordType,
                                  int32_t aRecordNo, uint32_t aMsgNumber) {
  auto item = std::make_unique<TComRecordNo>();
  item->Operation = aOperation;
  item->Status = aStatus;
  item->RecordType = aRecordType;
  item->RecordNo = aRecordNo;
  item->MsgNumber = aMsgNumber;
  return Add(std::move(item));
}

// Keeps the finished bytes and remakes them when a value has changed. Values and Current must
// cover whatever the property table of TComRecordNo streams: a property added to the table alone
// could change without the kept bytes being remade.
void TComRecordNo::AppendStreamForm(std::vector<uint8_t>& Out) const {
  const Values now = Current();
  // The test for empty bytes is needed besides the comparison: written_ starts with zeros, and an
  // entry whose values happen to be zeros would otherwise append nothing the first time.
  if (streamForm_.empty() || !(written_ == now)) {
    netmsg::TNXMemoryStream stream;
    netmsg::TPSWriter writer(stream);
    WriteObject(writer, *this);
    streamForm_ = stream.Bytes();
    // Set after the bytes, so that an exception while writing leaves the old bytes paired with the
    // old values.
    written_ = now;
  }
  Out.insert(Out.end(), streamForm_.begin(), streamForm_.end());
}

void TComRecordNoList::WriteList(netmsg::TPSWriter& writer) const {
  writer.WriteString(ClassName());
  // The reader expects as many items as announced, and empty slots are not written, so they are
  // left out of the count: three slots with one empty give 2.
  int32_t count = 0;
  for (int k = 0; k < Count(); ++k)
    if (GetItems(k)) ++count;
  writer.WriteInteger(count);
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(count) * 96);  // an entry's form is about that long
  const auto flush = [&] {
    if (!bytes.empty()) writer.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    bytes.clear();
  };
  for (int k = 0; k < Count(); ++k) {
    const TComRecordNo* item = GetItems(k);
    if (!item) continue;
    // A descendant may stream more than the entry's own values: it goes the general way.
    if (typeid(*item) == typeid(TComRecordNo)) {
      item->AppendStreamForm(bytes);
    } else {
      // The gathered bytes have to go out first to keep the list's order. With A and B plain, C a
      // descendant and D plain, the stream gets A and B together, then C, then D from the last
      // flush.
      flush();
      WriteObject(writer, *item);
    }
  }
  flush();
}

TComRecordType* TComJobList::GetRecordType(int32_t aRecordType) {
  for (int k = 0; k < Count(); ++k)
    if (TComRecordType* item = GetItems(k); item && item->RecordType == aRecordType) return item;
  auto item = std::make_unique<TComRecordType>();
  item->RecordType = aRecordType;
  // Taken before the move empties item. The list owns the entry, so the pointer lasts as long as
  // the entry stays in the list.
  TComRecordType* added = item.get();
  Add(std::move(item));
  return added;
}

TComRecordNo* TComJobList::GetRecordNo(uint32_t aMsgNumber) const {
  // A message number is given once in a job, so the entry found next to the last one is
  // the one the walk would find.
  const int types = Count();
  // Another thread's lookup may store between these two loads, so the pair can be mixed or out of
  // date. That costs time and not correctness, because entryAt checks the range and the message
  // number before it returns an entry.
  const int lastType = lastType_.load(std::memory_order_relaxed);
  const int lastEntry = lastEntry_.load(std::memory_order_relaxed);
  const auto entryAt = [&](int k, int n) -> TComRecordNo* {
    if (k < 0 || k >= types || n < 0) return nullptr;
    const TComRecordType* type = GetItems(k);
    if (!type || n >= type->RecordNoList.Count()) return nullptr;
    TComRecordNo* item = type->RecordNoList.GetItems(n);
    return item && item->MsgNumber == aMsgNumber ? item : nullptr;
  };
  const auto found = [&](int k, int n, TComRecordNo* item) {
    lastType_.store(k, std::memory_order_relaxed);
    lastEntry_.store(n, std::memory_order_relaxed);
    return item;
  };
  if (aMsgNumber != 0) {  // entries not yet numbered share 0: the first one is meant
    // After a hit at entry 4 of a type, entry 5 is tried, then 4 again for a further report on the
    // same message, then entry 0 of the next type.
    for (int n : {lastEntry + 1, lastEntry})
      if (TComRecordNo* item = entryAt(lastType, n)) return found(lastType, n, item);
    if (TComRecordNo* item = entryAt(lastType + 1, 0)) return found(lastType + 1, 0, item);
  }
  // The full walk from the start decides whatever the guesses did not. A miss leaves the
  // remembered place as it was.
  for (int k = 0; k < types; ++k) {
    const TComRecordType* type = GetItems(k);
    if (!type) continue;
    for (int n = 0; n < type->RecordNoList.Count(); ++n)
      if (TComRecordNo* item = type->RecordNoList.GetItems(n); item && item->MsgNumber == aMsgNumber)
        return found(k, n, item);
  }
  return nullptr;
}

int TComRawDataList::AddItem(TComMsgOperation aOperation, TComMsgStatus aStatus, int32_t aBusAddress,
                             const std::string& aSerialNo, uint32_t aMsgNumber) {
  auto item = std::make_unique<TComRawData>();
  item->Operation = aOperation;
  item->Status = aStatus;
  // Keeps the low 16 bits, so -1 is stored as 65535.
  item->BusAddress = static_cast<uint16_t>(aBusAddress);
  item->SerialNo = aSerialNo;
  item->MsgNumber = aMsgNumber;
  // Read before Add, when the count still equals the index the entry will get.
  item->ItemNo = Count();
  return Add(std::move(item));
}

namespace {

// The init function must give the new batch the values that match looks for; otherwise the next
// call with the same key would append yet another batch.
template <class Match, class Init>
TComRawDataBatch* FindOrAppend(TComRawDataBatchList& list, Match match, Init init) {
  for (int k = 0; k < list.Count(); ++k)
    if (TComRawDataBatch* batch = list.GetItems(k); batch && match(*batch)) return batch;
  auto batch = std::make_unique<TComRawDataBatch>();
  init(*batch);
  TComRawDataBatch* added = batch.get();
  list.Add(std::move(batch));
  return added;
}

}  // namespace

TComRawDataBatch* TComRawDataBatchList::GetBusAddress(int32_t aBusAddress) {
  return FindOrAppend(
      *this, [&](const TComRawDataBatch& b) { return b.BusAddress == aBusAddress; },
      [&](TComRawDataBatch& b) { b.BusAddress = aBusAddress; });
}

// Here address and operation together are the key, so reading and writing at address 5 give two
// batches.
TComRawDataBatch* TComRawDataBatchList::GetBusAddress(int32_t aBusAddress, TComMsgOperation aOperation) {
  return FindOrAppend(
      *this, [&](const TComRawDataBatch& b) { return b.BusAddress == aBusAddress && b.Operation == aOperation; },
      [&](TComRawDataBatch& b) {
        b.BusAddress = aBusAddress;
        b.Operation = aOperation;
      });
}

// A batch created here keeps bus address -1 until the caller sets it, so a lookup by the module's
// address does not find it before then.
TComRawDataBatch* TComRawDataBatchList::GetSerialNo(const std::string& aSerialNo) {
  return FindOrAppend(
      *this, [&](const TComRawDataBatch& b) { return b.SerialNo == aSerialNo; },
      [&](TComRawDataBatch& b) { b.SerialNo = aSerialNo; });
}

TComRawDataBatch* TComRawDataBatchList::GetSerialNo(const std::string& aSerialNo, TComMsgOperation aOperation) {
  return FindOrAppend(
      *this, [&](const TComRawDataBatch& b) { return b.SerialNo == aSerialNo && b.Operation == aOperation; },
      [&](TComRawDataBatch& b) {
        b.SerialNo = aSerialNo;
        b.Operation = aOperation;
      });
}

// Number 0 finds the first entry not yet numbered. There is no remembered place here, so the cost
// grows with the entries in the batches.
TComRawData* TComRawDataBatchList::GetItemNo(uint32_t aMsgNumber) const {
  for (int k = 0; k < Count(); ++k) {
    const TComRawDataBatch* batch = GetItems(k);
    if (!batch) continue;
    for (int n = 0; n < batch->ItemList.Count(); ++n)
      if (TComRawData* item = batch->ItemList.GetItems(n); item && item->MsgNumber == aMsgNumber) return item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Records with owned lists

void TComRecordType::Read_Data(netmsg::TPSReader& Reader) {
  // The order must mirror Write_Data. A list that meets another list's class name reads nothing
  // further, so swapped calls would leave the items unread.
  inherited::Read_Data(Reader);
  TransferInfoList.ReadList(Reader);
  RecordNoList.ReadList(Reader);
}

void TComRecordType::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  TransferInfoList.WriteList(Writer);
  RecordNoList.WriteList(Writer);
}

void TComRawDataBatch::Read_Data(netmsg::TPSReader& Reader) {
  inherited::Read_Data(Reader);
  TransferInfoList.ReadList(Reader);
  ItemList.ReadList(Reader);
}

void TComRawDataBatch::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  TransferInfoList.WriteList(Writer);
  ItemList.WriteList(Writer);
}

void TComProgress::Read_Data(netmsg::TPSReader& Reader) {
  inherited::Read_Data(Reader);
  JobList.ReadList(Reader);
  RawDataBatchList.ReadList(Reader);
}

void TComProgress::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  JobList.WriteList(Writer);
  RawDataBatchList.WriteList(Writer);
}

void TComProgress::SaveToStream(foundation::TStream& Stream) const {
  // The lock covers the whole descent, and with it the kept bytes in the TComRecordNo entries,
  // which even this const method may rewrite.
  std::lock_guard guard(lock_);
  inherited::SaveToStream(Stream);
}

void TComProgress::LoadFromStream(foundation::TStream& Stream) {
  std::lock_guard guard(lock_);
  inherited::LoadFromStream(Stream);
}

// ---------------------------------------------------------------------------------------
// THNPConnection

THNPConnection::THNPConnection() {
  // A container, not a message on the wire: no number, no identity, no settings.
  MsgNumber = 0;
  SetGUID(platform::Guid{});
  StartTime = 0;
  Priority = 0;
  RetryTimeout = 0;
  RetryIncremental = false;
  RetryCountMax = 0;
  FlowOptions = {};
  WaitPushTimeout = 0;
  WaitPushAttempts = 0;
  IPPacketDestination = 0;
}

namespace {

// The batches in their stream order; the block-counter batch comes eleventh.
template <class Connection>
auto StreamedBatches(Connection& c) {
  // Writing, reading and Reset share this order, which differs from that of the members:
  // BlockCounterBatch is declared third. Reading pairs data with batches by position, so a changed
  // order would put the messages of existing streams into the wrong batch.
  return std::array{&c.Batch,          &c.ModuleBatch,           &c.AreaBatch,       &c.ZoneBatch,
                    &c.VirtualInputBatch, &c.PGMBatch,           &c.DoorBatch,       &c.SystemOptionsBatch,
                    &c.HardwareSettingsBatch, &c.FastRefreshBatch, &c.BlockCounterBatch, &c.AutoDetectBatch};
}

}  // namespace

void THNPConnection::Write_Data(netmsg::TNXWriter& Writer) {
  inherited::Write_Data(Writer);
  netmsg::NXPutClassName(Writer, *this);
  Writer.WriteInteger64(JobID);
  for (netmsg::TNXBatchMessage* batch : StreamedBatches(*this)) batch->Write_Data(Writer);
  Writer.WriteValue(AMOEnabled ? netmsg::TValueType::vaTrue : netmsg::TValueType::vaFalse);
}

void THNPConnection::Read_Data(netmsg::TNXReader& Reader) {
  inherited::Read_Data(Reader);
  if (!netmsg::NXCheckClassName(Reader, *this)) return;
  JobID = static_cast<uint32_t>(Reader.ReadInteger64());
  for (netmsg::TNXBatchMessage* batch : StreamedBatches(*this)) {
    netmsg::TPSReader::NestingGuard guard(Reader);
    batch->Read_Data(Reader);
  }
  // Another value raises an error when JobID and the batches have already been replaced; nothing
  // is put back.
  const netmsg::TValueType value = Reader.ReadValue();
  if (value != netmsg::TValueType::vaTrue && value != netmsg::TValueType::vaFalse)
    throw netmsg::EReadError(netmsg::kInvalidPropertyValue);
  AMOEnabled = value == netmsg::TValueType::vaTrue;
}

void THNPConnection::SaveToStream(foundation::TStream& Stream) {
  std::lock_guard guard(lock_);
  inherited::SaveToStream(Stream);
}

void THNPConnection::LoadFromStream(foundation::TStream& Stream) {
  std::lock_guard guard(lock_);
  Stream.SetPosition(0);
  inherited::LoadFromStream(Stream);
}

// AMOEnabled and WindowHandle keep their values, and the lock is not taken.
void THNPConnection::Reset() {
  JobID = 0;
  for (netmsg::TNXBatchMessage* batch : StreamedBatches(*this)) batch->Clear();
}

// With messages 7 and 9 in the list, adding 9 again returns 1 and destroys the message given;
// adding 12 returns 2. A null message gives -1. Messages that share number 0 count as the same
// one, so the second is dropped.
int THNPConnection::AddToOutList(std::unique_ptr<netmsg::TNXCustomMessage> NxMsg) {
  if (!NxMsg) return -1;
  netmsg::TNXCustomMessageList& out = Batch.OutMsgList;
  for (int k = 0; k < out.Count(); ++k)
    if (const netmsg::TNXCustomMessage* msg = out.GetItems(k); msg && msg->MsgNumber == NxMsg->MsgNumber) return k;
  return out.Add(std::move(NxMsg));
}

}  // namespace comm::progress
