/*
 * Moves messages through a batch: a message waits in InMsgList, ItemPrepare marks it started, and
 * ItemProcess hands its ownership over to OutMsgList. TNXBatchMessage adds PackMsgList, which only
 * refers to messages of InMsgList that are in the current packet, so it has to be emptied before
 * InMsgList frees them. Copying a list and reading it from a stream both create the messages anew
 * from their registered class names. Where a class adds its own stream part, that part follows the
 * inherited one, and reading must keep the order of writing.
 */
#include "netmsg/message_lists.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace netmsg {

NX_DEFINE_CLASS(TNXCustomMessageList)
NX_DEFINE_CLASS(TNXCustomBatchMessage, NX_PROP(AllowFailedItems))
NX_DEFINE_CLASS(TNXBatchMessage)
NX_DEFINE_CLASS(TNXCustomAssyncResult, NX_PROP(ItemMsgNumber))
NX_DEFINE_CLASS(TNXCustomProgress, NX_PROP(ItemNumber), NX_PROP(ItemCount))
NX_DEFINE_CLASS(TNXCustomBatchProgress, NX_PROP(MessageNumberStart), NX_PROP(MessageNumberEnd))
NX_DEFINE_CLASS(TNXBatchTransferProgress)
NX_DEFINE_CLASS(TNXBatchProcessProgress)
NX_DEFINE_CLASS(TNXConfigMessage)
NX_DEFINE_CLASS(TNXConfigPanelMessage,
                NX_PROP(QueueLowRatio), NX_PROP(HeartBeatTimeout), NX_PROP(DisconnectionTimeout),
                NX_PROP(EnableMultiCommands), NX_PROP(SessionTimeOut))
NX_DEFINE_CLASS(TNXConfigSelectStackMessage,
                NX_PROP(StackOverQP903), NX_PROP(StackType), NX_PROP(ChannelType),
                NX_PROP(MaxPacketSize), NX_PROP(StreamingOptions), NX_PROP(EncryptionEnabled))
NX_DEFINE_CLASS(TNXConfigSelectStack_V2_Message)

namespace {

// Gives null for an unknown name and also for a registered class that is no message, which is what
// makes the unchecked downcast in CreateMessage valid.
const TClassInfo* FindMessageClass(const std::string& name) {
  const TClassInfo* info = FindClass(name);
  if (!info || !info->InheritsFrom(TNXCustomMessage::StaticClassInfo())) return nullptr;
  return info;
}

// Precondition: `info` descends from TNXCustomMessage, as FindMessageClass ensures.
std::unique_ptr<TNXCustomMessage> CreateMessage(const TClassInfo& info) {
  std::unique_ptr<TPersistent> created = info.CreateInstance();
  return std::unique_ptr<TNXCustomMessage>(static_cast<TNXCustomMessage*>(created.release()));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TNXCustomMessageList

void TNXCustomMessageList::ItemAdded(TNXCustomMessage* msg) {
  // A null entry gets no Parent and no event, because the handler takes a reference.
  if (!msg) return;
  // Set before the event so that a handler already sees the new Parent. A list without an item
  // parent leaves Parent as it was, so a message moved to OutMsgList still points to its batch.
  if (itemParent_) msg->Parent = itemParent_;
  if (OnItemAdded) OnItemAdded(*this, *msg);
}

int TNXCustomMessageList::Add(std::unique_ptr<TNXCustomMessage> msg) {
  // The pointer is taken first because `msg` is empty once it has been moved into the list.
  TNXCustomMessage* raw = msg.get();
  const int index = TPersistentObjectList::Add(std::move(msg));
  ItemAdded(raw);
  return index;
}

void TNXCustomMessageList::Insert(int index, std::unique_ptr<TNXCustomMessage> msg) {
  TNXCustomMessage* raw = msg.get();
  TPersistentObjectList::Insert(index, std::move(msg));
  ItemAdded(raw);
}

int TNXCustomMessageList::AddRef(TNXCustomMessage* msg) {
  const int index = TPersistentObjectList::AddRef(msg);
  ItemAdded(msg);
  return index;
}

std::unique_ptr<TNXCustomMessage> TNXCustomMessageList::Extract(TNXCustomMessage* msg) {
  std::unique_ptr<TPersistent> taken = TPersistentObjectList::Extract(msg);
  return std::unique_ptr<TNXCustomMessage>(static_cast<TNXCustomMessage*>(taken.release()));
}

void TNXCustomMessageList::Assign(const TPersistent& source) {
  // Clear below would otherwise destroy the very messages to be copied.
  if (&source == this) return;
  if (!source.Is<TNXCustomMessageList>()) {
    TPersistent::Assign(source);
    return;
  }
  const auto& other = static_cast<const TNXCustomMessageList&>(source);
  Clear();
  for (int i = 0; i < other.Count(); ++i) {
    const TNXCustomMessage* msg = other.GetItems(i);
    // Skipped entries close up: if X is not registered, A, X, B becomes A, B, and B moves from
    // index 2 to 1. TNXBatchMessage::AssignData repeats this test and must stay in step with it.
    if (!msg) continue;
    const TClassInfo* info = FindMessageClass(msg->ClassName());
    if (!info) continue;
    std::unique_ptr<TNXCustomMessage> copy = CreateMessage(*info);
    copy->Assign(*msg);
    // Added only after its content is copied, so this list's item parent has the last word on
    // Parent and OnItemAdded receives a filled message.
    Add(std::move(copy));
  }
}

void TNXCustomMessageList::Read_Data(TNXReader& reader) {
  Clear();
  // A count of zero or below leaves the list empty.
  const int32_t count = reader.ReadInteger();
  // Every entry takes at least two bytes: a count beyond what is left cannot be right.
  if (count > 0) reader.CheckLength(static_cast<uint64_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = reader.ReadString();
    const TClassInfo* info = FindMessageClass(name);
    if (!info) continue;  // skipped; its object part is left for the next read
    std::unique_ptr<TNXCustomMessage> msg = CreateMessage(*info);
    {
      // An entry can itself be a batch whose Read_Data comes back to this method, so the guard
      // spans just that nested read.
      TPSReader::NestingGuard guard(reader);
      msg->Read_Data(reader);
    }
    Add(std::move(msg));
  }
}

void TNXCustomMessageList::Write_Data(TNXWriter& writer) const {
  writer.WriteInteger(Count());
  for (int i = 0; i < Count(); ++i) {
    TNXCustomMessage* msg = GetItems(i);
    // The name goes first because Read_Data must know the class before it can create the object
    // that reads the rest.
    NXPutClassName(writer, *msg);
    msg->Write_Data(writer);
  }
}

// ---------------------------------------------------------------------------------------
// TNXCustomBatchMessage

TNXCustomBatchMessage::TNXCustomBatchMessage() {
  // ItemProcess passes this option on to each message it finishes.
  FlowOptions.Include(TNXMessageFlowOption::moPostWMProgress);
  InMsgList.SetItemParent(this);
}

void TNXCustomBatchMessage::Clear() {
  InMsgList.Clear();
  OutMsgList.Clear();
}

// Searches the waiting messages only, not OutMsgList; a descendant of `cls` matches too, and the
// first match in list order wins.
TNXCustomMessage* TNXCustomBatchMessage::ItemFind(const TClassInfo& cls) const {
  for (int i = 0; i < InMsgList.Count(); ++i) {
    TNXCustomMessage* msg = InMsgList.GetItems(i);
    if (msg && msg->InheritsFrom(cls)) return msg;
  }
  return nullptr;
}

// The item stays in InMsgList; it is only marked, and marked before the event so that the handler
// sees it as started.
HRESULT TNXCustomBatchMessage::ItemPrepare(TNXCustomMessage* item) {
  if (item) {
    item->SetStarted();
    if (OnItemPrepare) OnItemPrepare(*this, *item);
  }
  return S_OK;
}

HRESULT TNXCustomBatchMessage::ItemProcess(TNXCustomMessage* item) {
  // An item that is not waiting is ignored with S_OK, so processing the same one twice moves it
  // and fires the event only once.
  if (!item || InMsgList.IndexOf(item) < 0) return S_OK;
  // `taken` owns the message while it is in neither list.
  std::unique_ptr<TNXCustomMessage> taken = InMsgList.Extract(item);
  item->InternalStates.Exclude(TNXMessageInternalState::moMsgStarted);
  item->SetCompleted();
  if (FlowOptions.Contains(TNXMessageFlowOption::moPostWMProgress))
    item->FlowOptions.Include(TNXMessageFlowOption::moPostWMProgress);
  OutMsgList.Add(std::move(taken));
  // `item` is still valid here because OutMsgList now owns it. The event comes last, so the
  // handler finds both lists up to date.
  if (OnItemProcess) OnItemProcess(*this, *item);
  return S_OK;
}

TNXCustomMessage* TNXCustomBatchMessage::ItemGetNext() { return InMsgList.First(); }

// Stops at the first message that is not completed: with done, waiting, done only the first one
// moves. Each pass shortens InMsgList, which ends the loop, and the virtual ItemProcess lets
// TNXBatchMessage update its packet as well.
void TNXCustomBatchMessage::MoveProcessedItems() {
  while (InMsgList.Count() > 0 && InMsgList.First() && InMsgList.First()->Completed())
    ItemProcess(InMsgList.First());
}

void TNXCustomBatchMessage::SaveToFile(const std::string& fileName) {
  // The batch is serialized in memory before the file is opened, since opening truncates it; an
  // exception during serialization leaves an existing file as it was.
  TNXMemoryStream stream;
  SaveToStream(stream);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out)
    throw foundation::EStreamError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
  if (!out)
    throw foundation::EStreamError("Stream write error");
}

void TNXCustomBatchMessage::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in)
    throw foundation::EStreamError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  // The iterators take the bytes raw, without skipping white space. The extra parentheses around
  // the first one keep the line from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TNXMemoryStream stream;
  stream.Assign(bytes);
  LoadFromStream(stream);
}

// Accepts any registered class, whereas FindMessageClass accepts only messages.
const TClassInfo* TNXCustomBatchMessage::FindClassByName(const std::string& name) {
  return FindClass(name);
}

const TClassInfo* TNXCustomBatchMessage::FindClassOf(const TNXCustomMessage* msg) {
  return msg ? FindClass(msg->ClassName()) : nullptr;
}

bool TNXCustomBatchMessage::LastPacket() {
  return HasState(TNXMessageInternalState::moMsgLastPacket) || InMsgList.Count() == 0;
}

// Judged by the last waiting message alone: it must have been started and the panel must not be
// busy. An empty InMsgList gives false.
bool TNXCustomBatchMessage::TransferCompleted() const {
  return !HasState(TNXMessageInternalState::moMsgPanelBusy) && InMsgList.Count() > 0 &&
         InMsgList.Last() && InMsgList.Last()->Started();
}

void TNXCustomBatchMessage::AssignData(const TPersistent& source) {
  TNXCustomMessage::AssignData(source);
  // A source that is no batch supplies only the inherited part, and both lists keep their content.
  if (!source.Is<TNXCustomBatchMessage>()) return;
  const auto& s = static_cast<const TNXCustomBatchMessage&>(source);
  // Clear is virtual, so for a TNXBatchMessage this empties PackMsgList too.
  Clear();
  InMsgList.Assign(s.InMsgList);
  OutMsgList.Assign(s.OutMsgList);
}

void TNXCustomBatchMessage::Read_Data(TNXReader& reader) {
  TNXCustomMessage::Read_Data(reader);
  // Write_Data puts this class name ahead of the lists; if the check fails, both lists stay
  // untouched.
  if (!NXCheckClassName(reader, *this)) return;
  InMsgList.Read_Data(reader);
  OutMsgList.Read_Data(reader);
}

void TNXCustomBatchMessage::Write_Data(TNXWriter& writer) {
  TNXCustomMessage::Write_Data(writer);
  NXPutClassName(writer, *this);
  InMsgList.Write_Data(writer);
  OutMsgList.Write_Data(writer);
}

// ---------------------------------------------------------------------------------------
// TNXBatchMessage

void TNXBatchMessage::Clear() {
  // The packed messages belong to InMsgList: forget them before they are freed.
  PackMsgList.Clear();
  TNXCustomBatchMessage::Clear();
}

HRESULT TNXBatchMessage::ItemPrepare(TNXCustomMessage* item) {
  const HRESULT result = TNXCustomBatchMessage::ItemPrepare(item);
  // Joins the packet after the base call, so during OnItemPrepare the item is not yet in
  // PackMsgList.
  if (item) PackMsgList.AddRef(item);
  return result;
}

HRESULT TNXBatchMessage::ItemProcess(TNXCustomMessage* item) {
  // Differs from the base method, which answers a null item with S_OK.
  if (!item) return E_INVALIDARG;
  // OnItemProcess fires inside this call, while PackMsgList still holds the item.
  const HRESULT result = TNXCustomBatchMessage::ItemProcess(item);
  if (PackMsgList.IndexOf(item) >= 0) PackMsgList.Extract(item);
  return result;
}

// Continues behind the last packed message. With A, B, C waiting and A, B packed, B is at index 1
// and C is returned; once C is packed too, the result is null. With no packet, or when its last
// message is no longer waiting, it starts again at the first.
TNXCustomMessage* TNXBatchMessage::ItemGetNext() {
  if (PackMsgList.Count() == 0) return InMsgList.First();
  const int index = InMsgList.IndexOf(PackMsgList.Last());
  if (index < 0) return InMsgList.First();
  return InMsgList.GetItems(index + 1);  // nil after the last
}

// Looks at the lists instead of the state flag: the packet is the last when it holds the final
// waiting message or nothing waits. A true result also sets the flag, so this call changes the
// batch.
bool TNXBatchMessage::LastPacket() {
  bool last = InMsgList.Count() == 0;
  if (!last) {
    TNXCustomMessage* tail = InMsgList.Last();
    last = !tail || PackMsgList.IndexOf(tail) >= 0;
  }
  if (last) SetLastPacket();
  return last;
}

std::string TNXBatchMessage::AsString() const {
  // Large enough for the longest text: 21 fixed characters, three 32-bit numbers of up to 11
  // characters and the terminator make 55.
  char text[64];
  std::snprintf(text, sizeof text, ", IN: %d, PACK: %d, OUT: %d", InMsgList.Count(),
                PackMsgList.Count(), OutMsgList.Count());
  return TNXCustomBatchMessage::AsString() + text;
}

void TNXBatchMessage::AssignData(const TPersistent& source) {
  PackMsgList.Clear();  // before the inherited part frees what it refers to
  TNXCustomBatchMessage::AssignData(source);
  if (!source.Is<TNXBatchMessage>()) return;
  const auto& s = static_cast<const TNXBatchMessage&>(source);
  // Copies that nobody owned would leak, and copies outside InMsgList could never be
  // processed out of PackMsgList; so the packet refers to this batch's own copies.
  // InMsgList.Assign skips unregistered classes, so positions are matched on the copies.
  std::vector<int> copyIndex;
  // For A, X, B with X unregistered, copyIndex becomes 0, -1, 1; a packed B, at 2 in the source,
  // is then found at 1 in this batch.
  int next = 0;
  for (int i = 0; i < s.InMsgList.Count(); ++i) {
    const TNXCustomMessage* m = s.InMsgList.GetItems(i);
    const bool copied = m && FindMessageClass(m->ClassName());
    copyIndex.push_back(copied ? next++ : -1);
  }
  for (int i = 0; i < s.PackMsgList.Count(); ++i) {
    const int at = s.InMsgList.IndexOf(s.PackMsgList.GetItems(i));
    // The test for -1 must come first, as `at` is used as an index right after it.
    if (at < 0 || copyIndex[static_cast<size_t>(at)] < 0) continue;
    PackMsgList.AddRef(InMsgList.GetItems(copyIndex[static_cast<size_t>(at)]));
  }
}

// ---------------------------------------------------------------------------------------
// Progress

void TNXBatchProcessProgress::Finalize() {
  // Without items the two numbers keep their earlier values.
  if (Items.Count() == 0) return;
  // Taken by position, not by size: items numbered 7, 3, 5 give 7 to 5.
  MessageNumberStart = Items.First()->MsgNumber;
  MessageNumberEnd = Items.Last()->MsgNumber;
}

std::string TNXBatchProcessProgress::AsString() const {
  char text[160];
  std::snprintf(text, sizeof text,
                ", PROGRESS { Items.Count=%d, ItemNumber=%d, ItemCount=%d, MsgNumber %d to %d }",
                Items.Count(), static_cast<int32_t>(ItemNumber), static_cast<int32_t>(ItemCount),
                static_cast<int32_t>(MessageNumberStart), static_cast<int32_t>(MessageNumberEnd));
  return TNXCustomBatchProgress::AsString() + text;
}

void TNXBatchProcessProgress::AssignData(const TPersistent& source) {
  TNXCustomBatchProgress::AssignData(source);
  if (source.Is<TNXBatchProcessProgress>())
    Items.Assign(static_cast<const TNXBatchProcessProgress&>(source).Items);
}

void TNXBatchProcessProgress::Read_Data(TNXReader& reader) {
  TNXCustomBatchProgress::Read_Data(reader);
  // On a mismatch Items keeps what it held before.
  if (!NXCheckClassName(reader, *this)) return;
  Items.Read_Data(reader);
}

void TNXBatchProcessProgress::Write_Data(TNXWriter& writer) {
  TNXCustomBatchProgress::Write_Data(writer);
  NXPutClassName(writer, *this);
  Items.Write_Data(writer);
}

// ---------------------------------------------------------------------------------------
// Configuration

void TNXConfigSelectStack_V2_Message::AssignData(const TPersistent& source) {
  TNXConfigSelectStackMessage::AssignData(source);
  if (source.Is<TNXConfigSelectStack_V2_Message>())
    PIDList.CopyBytesFrom(static_cast<const TNXConfigSelectStack_V2_Message&>(source).PIDList);
}

void TNXConfigSelectStack_V2_Message::Read_Data(TNXReader& reader) {
  TNXConfigSelectStackMessage::Read_Data(reader);
  // No class name precedes this part, unlike in the batch and progress messages, so only its place
  // after the inherited data identifies it.
  ReadSizedStream(reader, PIDList);
}

void TNXConfigSelectStack_V2_Message::Write_Data(TNXWriter& writer) {
  TNXConfigSelectStackMessage::Write_Data(writer);
  WriteSizedStream(writer, PIDList);
}

// Also true for descendants such as TNXBatchMessage; null gives false.
bool IsBatchMessage(const TNXCustomMessage* msg) {
  return msg && msg->Is<TNXCustomBatchMessage>();
}

}  // namespace netmsg
