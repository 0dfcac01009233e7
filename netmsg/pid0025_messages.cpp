/*
 * Streams, copies and groups the messages that control outputs and macros. A message's Write_Data
 * calls its base class first and then adds what the properties leave out, either a list behind its
 * count or bytes behind their length; Read_Data has to take the parts in the same order. Empty
 * list slots are neither counted, written nor copied. Output controls come in several kinds, so
 * their list puts a class name before each item, while the other lists have one fixed class. The
 * batch message collects outputs by serial number and macros by id.
 */
#include "netmsg/pid0025_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"

namespace netmsg {

// Members missing from these lists, such as OutputData, OutputList and List, are not published.
// They need their own code in AssignData, Read_Data and Write_Data, and so does any new member
// left out here.
NX_DEFINE_CLASS(TNXPID0025_OutputControl,
                NX_PROP(OutputNo), NX_PROP(DimmingLevel), NX_PROP(Day), NX_PROP(Hour),
                NX_PROP(Min), NX_PROP(Sec))
NX_DEFINE_CLASS(TNXPID0025_OutputControlOverride, NX_PROP(Action))
NX_DEFINE_CLASS(TNXPID0025_OutputControlFollowingMacro, NX_PROP(MacroUID))
NX_DEFINE_CLASS(TNXPID0025_OutputControlList)
NX_DEFINE_CLASS(TNXPID0025_OutputStatus, NX_PROP(OutputNo))
NX_DEFINE_CLASS(TNXPID0025_MacroStatusSerialItem, NX_PROP(SerialNo), NX_PROP(ResultCode))
NX_DEFINE_CLASS(TNXPID0025_MacroStatusSerialItems)
NX_DEFINE_CLASS(TNXPID0025_MacroControlSerialItem, NX_PROP(SerialNo), NX_PROP(ResultCode))
NX_DEFINE_CLASS(TNXPID0025_MacroControlSerialItems)

NX_DEFINE_CLASS(TNXPID0025_Message)
NX_DEFINE_CLASS(TNXPID0025_AssyncMessage)
NX_DEFINE_CLASS(TNXPID0025_OutputControlMessage, NX_PROP(SerialNo))
NX_DEFINE_CLASS(TNXPID0025_OutputStatusMessage, NX_PROP(SerialNo))
NX_DEFINE_CLASS(TNXPID0025_OutputStatusRefreshAllMessage)
NX_DEFINE_CLASS(TNXPID0025_OutputStatusRefreshAllResults)
NX_DEFINE_CLASS(TNXPID0025_MacroStatusMessage, NX_PROP(MacroUID), NX_PROP(MacroSerials))
NX_DEFINE_CLASS(TNXPID0025_MacroStatusRefreshAllMessage)
NX_DEFINE_CLASS(TNXPID0025_MacroStatusRefreshAllResults)
NX_DEFINE_CLASS(TNXPID0025_MacroControlMessage,
                NX_PROP(MacroUID), NX_PROP(DimmingLevel), NX_PROP(Action), NX_PROP(Modules))
NX_DEFINE_CLASS(TNXPID0025_MacroSpecialModeMessage,
                NX_PROP(MacroUID), NX_PROP(Action), NX_PROP(Modules))
NX_DEFINE_CLASS(TNXPID0025_CreateUniqueMacroIDMessage, NX_PROP(CreateCount))
NX_DEFINE_CLASS(TNXPID0025_BatchMessage)

namespace {

// A stream after the properties: its byte count as an integer value, then the bytes.
void WriteCountedBytes(TPSWriter& writer, const TNXMemoryStream& stream) {
  // Takes the whole stream from its memory, whatever its current position. Three bytes give the
  // integer 3 and then the bytes; an empty stream gives just 0.
  writer.WriteInteger64(stream.Size());
  writer.Write(stream.Memory(), stream.Size());
}

// Replaces the stream's content. The count is checked for its sign and against the input before
// SetSize, so a wrong count is refused before memory is taken for it. The position ends at 0,
// ready for reading from the start.
void ReadCountedBytes(TPSReader& reader, TNXMemoryStream& stream) {
  const int64_t count = reader.ReadInteger64();
  if (count < 0) throw EReadError(kInvalidPropertyValue);
  reader.CheckLength(static_cast<uint64_t>(count));
  stream.SetSize(count);
  stream.SetPosition(0);
  reader.Read(stream.Memory(), count);
  stream.SetPosition(0);
}

// An item count read from the stream: every item takes at least one byte, so a count
// beyond the bytes left cannot be right.
int32_t ReadItemCount(TPSReader& reader) {
  const int32_t count = reader.ReadInteger();
  // Zero and negative counts are returned unchanged, and the callers' loops then run no rounds,
  // which leaves their lists empty.
  if (count > 0) reader.CheckLength(static_cast<uint64_t>(count));
  return count;
}

// Copies of the source's objects, of the list's fixed class.
template <class T>
void CopyObjects(std::vector<std::unique_ptr<T>>& target,
                 const std::vector<std::unique_ptr<T>>& source) {
  // The target must not be the source itself, since this would empty both. Null entries are
  // dropped, so the copy can be shorter than the original.
  target.clear();
  for (const auto& item : source) {
    if (!item) continue;
    auto copy = std::make_unique<T>();
    copy->Assign(*item);
    target.push_back(std::move(copy));
  }
}

// Each message's object part, without a class name in front.
template <class T>
void WriteMessages(TNXWriter& writer, const std::vector<std::unique_ptr<T>>& list) {
  // Counted beforehand because null entries are skipped: a list of three with one null writes 2
  // and then two messages. A count of 3 would make the reader take the following data for a
  // message.
  int32_t count = 0;
  for (const auto& msg : list) count += msg ? 1 : 0;
  writer.WriteInteger(count);
  for (const auto& msg : list)
    if (msg) msg->Write_Data(writer);
}

template <class T>
void ReadMessages(TNXReader& reader, std::vector<std::unique_ptr<T>>& list) {
  list.clear();
  const int32_t count = ReadItemCount(reader);
  for (int32_t i = 0; i < count; ++i) {
    auto msg = std::make_unique<T>();
    {
      // The guard lives for one message's read, so messages side by side do not add to each
      // other's nesting; messages within messages do.
      TPSReader::NestingGuard guard(reader);
      msg->Read_Data(reader);
    }
    // Added after its read has succeeded. When a read throws, the list keeps the messages before
    // it.
    list.push_back(std::move(msg));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Output-control items and list

TNXPID0025_OutputControl::TNXPID0025_OutputControl(uint8_t OutputNo, uint8_t Dimming,
                                                   uint8_t Days, uint8_t Hours, uint8_t Mins,
                                                   uint8_t Secs)
    : OutputNo(OutputNo), DimmingLevel(Dimming), Day(Days), Hour(Hours), Min(Mins), Sec(Secs) {}

// Covers the properties alone. The class name in front of them belongs to the list, which has to
// read it first to know what to create.
void TNXPID0025_OutputControl::Read_Data(TPSReader& reader) { ReadObjectProperties(reader, *this); }

void TNXPID0025_OutputControl::Write_Data(TPSWriter& writer) const {
  WriteObjectProperties(writer, *this);
}

TNXPID0025_OutputControlOverride::TNXPID0025_OutputControlOverride(
    uint8_t OutputNo, uint8_t Dimming, uint8_t Days, uint8_t Hours, uint8_t Mins, uint8_t Secs,
    uint8_t Action)
    : TNXPID0025_OutputControl(OutputNo, Dimming, Days, Hours, Mins, Secs), Action(Action) {}

// The four time fields are passed as zero; this kind carries a macro id instead.
TNXPID0025_OutputControlFollowingMacro::TNXPID0025_OutputControlFollowingMacro(
    uint16_t MacroUID, uint8_t OutputNo, uint8_t Dimming)
    : TNXPID0025_OutputControl(OutputNo, Dimming, 0, 0, 0, 0), MacroUID(MacroUID) {}

// The copy is made through the source's run-time class, so an override keeps its Action and a
// following-macro item its MacroUID. Making a plain output control here would lose both. A null
// source gives null.
std::unique_ptr<TNXPID0025_OutputControl> TNXPID0025_OutputControlList::Clone(
    const TNXPID0025_OutputControl* Source) {
  if (!Source) return nullptr;
  std::unique_ptr<TPersistent> created = Source->ClassInfo().CreateInstance();
  std::unique_ptr<TNXPID0025_OutputControl> copy(
      static_cast<TNXPID0025_OutputControl*>(created.release()));
  copy->Assign(*Source);
  return copy;
}

// Self-assignment has to stop first, because Clear would destroy the items still to be copied. An
// owning list gets clones of the same kinds. A list that does not own its items refers to the
// source's objects, so it must not be used after those are gone. Empty slots are left out, and the
// new Count can be smaller.
void TNXPID0025_OutputControlList::Assign(const TPersistent& source) {
  if (&source == this) return;
  if (!source.Is<TNXPID0025_OutputControlList>()) {
    TPersistent::Assign(source);  // raises the assignment error
    return;
  }
  const auto& other = static_cast<const TNXPID0025_OutputControlList&>(source);
  Clear();
  for (int i = 0; i < other.Count(); ++i) {
    TNXPID0025_OutputControl* item = other.Items(i);
    if (!item) continue;
    // A list that does not own its items cannot keep new copies: it refers to the source's.
    if (OwnsObjects())
      Add(Clone(item));
    else
      AddRef(item);
  }
}

void TNXPID0025_OutputControlList::Write_Data(TPSWriter& writer) const {
  // The count covers filled slots only, to agree with the loop below: a Count of 4 with one empty
  // slot writes 3, followed by three pairs of class name and data.
  int32_t count = 0;
  for (int i = 0; i < Count(); ++i) count += Items(i) ? 1 : 0;
  writer.WriteInteger(count);
  for (int i = 0; i < Count(); ++i) {
    const TNXPID0025_OutputControl* item = Items(i);
    if (!item) continue;  // an empty slot left by a larger Count
    WriteClassName(writer, *item);
    item->Write_Data(writer);
  }
}

void TNXPID0025_OutputControlList::Read_Data(TPSReader& reader) {
  Clear();
  const int32_t count = ReadItemCount(reader);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = reader.ReadString();
    const TClassInfo* info = FindClass(name);
    if (!info || !info->InheritsFrom(TNXPID0025_OutputControl::StaticClassInfo()))
      continue;  // skipped; its data part is left for the next read
    // The class was checked above, which is what makes the downcast valid. The pointer is released
    // and wrapped again at once, so the object has an owner throughout.
    std::unique_ptr<TPersistent> created = info->CreateInstance();
    std::unique_ptr<TNXPID0025_OutputControl> item(
        static_cast<TNXPID0025_OutputControl*>(created.release()));
    item->Read_Data(reader);
    // A list that does not own its items could not free this one. The item is still read, so that
    // the reader moves past its data, and is then destroyed at the end of the round.
    if (OwnsObjects()) Add(std::move(item));
  }
}

// ---------------------------------------------------------------------------------------
// Output status

void TNXPID0025_OutputStatus::AssignData(const TPersistent& source) {
  // OutputData is not a published property, so it is carried over separately. A source of another
  // class leaves the bytes as they are.
  TPersistent::AssignData(source);
  if (source.Is<TNXPID0025_OutputStatus>())
    OutputData.CopyBytesFrom(static_cast<const TNXPID0025_OutputStatus&>(source).OutputData);
}

// Properties first, then the counted bytes, as Write_Data puts them.
void TNXPID0025_OutputStatus::Read_Data(TPSReader& reader) {
  ReadObjectProperties(reader, *this);
  ReadCountedBytes(reader, OutputData);
}

void TNXPID0025_OutputStatus::Write_Data(TPSWriter& writer) const {
  WriteObjectProperties(writer, *this);
  WriteCountedBytes(writer, OutputData);
}

// ---------------------------------------------------------------------------------------
// Macro-status item

void TNXPID0025_MacroStatusSerialItem::AssignData(const TPersistent& source) {
  TNXCollectionItem::AssignData(source);
  if (!source.Is<TNXPID0025_MacroStatusSerialItem>()) return;
  const auto& s = static_cast<const TNXPID0025_MacroStatusSerialItem&>(source);
  // An empty source leaves the bytes already in this item unchanged.
  if (!s.Data.Empty()) Data.CopyBytesFrom(s.Data);
}

// Data first writes its own form into a temporary stream, which gives the length that the binary
// record needs. When Data reports nothing to write, the record is left out entirely.
void TNXPID0025_MacroStatusSerialItem::WriteBinaryProperties(TPSWriter& writer) const {
  if (!Data.ShouldWriteProperty()) return;
  TNXMemoryStream payload;
  Data.WriteProperty(payload);
  writer.WriteBinary("AStatus", payload.Memory(), static_cast<uint32_t>(payload.Size()));
}

bool TNXPID0025_MacroStatusSerialItem::ReadBinaryProperty(std::string_view name,
                                                          TPSReader& reader) {
  // Returns before anything is read, so the reader still stands at the value of the unknown
  // property.
  if (name != "AStatus") return false;
  reader.CheckValue(TValueType::vaBinary);
  uint8_t b[4];
  reader.Read(b, 4);
  // The length is stored lowest byte first: 05 01 00 00 gives 5 + 256 = 261. Each byte is widened
  // to unsigned before its shift, because a last byte of 0x80 or more shifted by 24 would not fit
  // a signed int.
  const uint32_t length = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  // Comes before SetSize, so a length beyond the input is refused without allocating for it.
  reader.CheckLength(length);
  TNXMemoryStream payload;
  payload.SetSize(length);
  reader.Read(payload.Memory(), length);
  payload.SetPosition(0);
  Data.ReadProperty(payload);  // refuses a size beyond the payload
  Data.SetPosition(0);
  return true;
}

// ---------------------------------------------------------------------------------------
// Messages

std::string TNXPID0025_OutputControlMessage::NormalizeSerialNo(const std::string& Value) {
  // Eight zeros in front guarantee at least eight characters, so the subtraction below cannot go
  // under zero. "123" becomes "00000000123" and then "00000123"; of a longer text the last eight
  // characters remain, so "1234567890" gives "34567890". Normalizing a result again changes
  // nothing.
  const std::string padded = "00000000" + Value;
  return padded.substr(padded.size() - 8);
}

// The batch message compares SerialNo as exact text, so a value stored in another form would not
// be matched there.
void TNXPID0025_OutputControlMessage::SetSerialNo(const std::string& Value) {
  SerialNo = NormalizeSerialNo(Value);
}

void TNXPID0025_OutputControlMessage::AssignData(const TPersistent& source) {
  TNXPID0025_Message::AssignData(source);
  if (source.Is<TNXPID0025_OutputControlMessage>())
    OutputList.Assign(static_cast<const TNXPID0025_OutputControlMessage&>(source).OutputList);
}

// The list starts right after the base part, with nothing between them. Swapping the two calls
// would make the list take its count from the message's own data.
void TNXPID0025_OutputControlMessage::Read_Data(TNXReader& reader) {
  TNXPID0025_Message::Read_Data(reader);
  OutputList.Read_Data(reader);
}

void TNXPID0025_OutputControlMessage::Write_Data(TNXWriter& writer) {
  TNXPID0025_Message::Write_Data(writer);
  OutputList.Write_Data(writer);
}

void TNXPID0025_OutputStatusMessage::AssignData(const TPersistent& source) {
  TNXPID0025_Message::AssignData(source);
  if (source.Is<TNXPID0025_OutputStatusMessage>())
    CopyObjects(List, static_cast<const TNXPID0025_OutputStatusMessage&>(source).List);
}

// Replaces the old list. The statuses have one fixed class, so each starts directly with its
// properties and no name is looked up.
void TNXPID0025_OutputStatusMessage::Read_Data(TNXReader& reader) {
  TNXPID0025_Message::Read_Data(reader);
  List.clear();
  const int32_t count = ReadItemCount(reader);
  for (int32_t i = 0; i < count; ++i) {
    auto status = std::make_unique<TNXPID0025_OutputStatus>();
    status->Read_Data(reader);
    List.push_back(std::move(status));
  }
}

void TNXPID0025_OutputStatusMessage::Write_Data(TNXWriter& writer) {
  TNXPID0025_Message::Write_Data(writer);
  // Null entries are left out of the count as well as the output, to keep both in step.
  int32_t count = 0;
  for (const auto& status : List) count += status ? 1 : 0;
  writer.WriteInteger(count);
  for (const auto& status : List)
    if (status) status->Write_Data(writer);
}

void TNXPID0025_OutputStatusRefreshAllResults::AssignData(const TPersistent& source) {
  TNXPID0025_AssyncMessage::AssignData(source);
  if (source.Is<TNXPID0025_OutputStatusRefreshAllResults>())
    CopyObjects(List, static_cast<const TNXPID0025_OutputStatusRefreshAllResults&>(source).List);
}

// The entries are whole messages, each with its own base part, read one after another behind the
// count.
void TNXPID0025_OutputStatusRefreshAllResults::Read_Data(TNXReader& reader) {
  TNXPID0025_AssyncMessage::Read_Data(reader);
  ReadMessages(reader, List);
}

void TNXPID0025_OutputStatusRefreshAllResults::Write_Data(TNXWriter& writer) {
  TNXPID0025_AssyncMessage::Write_Data(writer);
  WriteMessages(writer, List);
}

void TNXPID0025_MacroStatusRefreshAllResults::AssignData(const TPersistent& source) {
  TNXPID0025_AssyncMessage::AssignData(source);
  if (source.Is<TNXPID0025_MacroStatusRefreshAllResults>())
    CopyObjects(List, static_cast<const TNXPID0025_MacroStatusRefreshAllResults&>(source).List);
}

// Same layout as the output results above, but the entries are macro messages.
void TNXPID0025_MacroStatusRefreshAllResults::Read_Data(TNXReader& reader) {
  TNXPID0025_AssyncMessage::Read_Data(reader);
  ReadMessages(reader, List);
}

void TNXPID0025_MacroStatusRefreshAllResults::Write_Data(TNXWriter& writer) {
  TNXPID0025_AssyncMessage::Write_Data(writer);
  WriteMessages(writer, List);
}

// Ids lie in Data as two bytes each, low byte first. Index 3 uses bytes 6 and 7, and the bytes 34
// 12 (hex) give 0x1234. An index out of range returns 0, which a caller cannot tell from a stored
// 0.
uint16_t TNXPID0025_CreateUniqueMacroIDMessage::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return 0;
  const uint8_t* p = Data.Memory() + static_cast<size_t>(Index) * 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Overwrites an id already present. An index out of range is ignored and Data does not grow, so it
// must have its size beforehand.
void TNXPID0025_CreateUniqueMacroIDMessage::SetItems(int Index, uint16_t value) {
  if (Index < 0 || Index >= Count()) return;
  uint8_t* p = Data.Memory() + static_cast<size_t>(Index) * 2;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void TNXPID0025_CreateUniqueMacroIDMessage::AssignData(const TPersistent& source) {
  TNXPID0025_Message::AssignData(source);
  if (source.Is<TNXPID0025_CreateUniqueMacroIDMessage>())
    Data.CopyBytesFrom(static_cast<const TNXPID0025_CreateUniqueMacroIDMessage&>(source).Data);
}

// The ids travel as one counted block of bytes behind the properties, in the byte order that Items
// and SetItems use.
void TNXPID0025_CreateUniqueMacroIDMessage::Read_Data(TNXReader& reader) {
  TNXPID0025_Message::Read_Data(reader);
  ReadCountedBytes(reader, Data);
}

void TNXPID0025_CreateUniqueMacroIDMessage::Write_Data(TNXWriter& writer) {
  TNXPID0025_Message::Write_Data(writer);
  WriteCountedBytes(writer, Data);
}

// ---------------------------------------------------------------------------------------
// Batch

TNXCustomMessage* TNXPID0025_BatchMessage::Add(std::unique_ptr<TNXCustomMessage> Msg) {
  // The pointer is taken before the move, which leaves Msg empty. The batch owns the message from
  // then on, and the returned pointer serves for further changes while the batch keeps it. Null
  // adds nothing and returns null.
  TNXCustomMessage* raw = Msg.get();
  if (raw) InMsgList.Add(std::move(Msg));
  return raw;
}

// Adds the output to a message that already has the same module and kind, or starts a new one. A
// null output changes nothing. For one module, an override, then a plain output, then another
// plain one give two messages, the second holding both plain outputs.
TNXPID0025_OutputControlMessage* TNXPID0025_BatchMessage::Add(
    const std::string& SerialNo, std::unique_ptr<TNXPID0025_OutputControl> Output) {
  if (!Output) return nullptr;
  // Normalized before the search, so that "123" finds the message stored under "00000123".
  const std::string serial = TNXPID0025_OutputControlMessage::NormalizeSerialNo(SerialNo);
  // One message carries items of one kind for one module.
  for (int i = 0; i < InMsgList.Count(); ++i) {
    TNXCustomMessage* item = InMsgList.GetItems(i);
    if (!item || !item->Is<TNXPID0025_OutputControlMessage>()) continue;
    auto* msg = static_cast<TNXPID0025_OutputControlMessage*>(item);
    if (msg->SerialNo != serial) continue;
    const TNXPID0025_OutputControl* first = msg->OutputList.Items(0);
    // The first item stands for the kind of the whole message. The classes must be identical: a
    // test by inheritance would count an override as a plain output and mix the two. A message
    // with an empty list has no kind yet and is passed over.
    if (msg->OutputList.Count() > 0 && first && &first->ClassInfo() == &Output->ClassInfo()) {
      msg->OutputList.Add(std::move(Output));
      return msg;
    }
  }
  auto created = std::make_unique<TNXPID0025_OutputControlMessage>();
  created->SetSerialNo(serial);
  created->OutputList.Add(std::move(Output));
  TNXPID0025_OutputControlMessage* raw = created.get();
  InMsgList.Add(std::move(created));
  return raw;
}

// One message per macro id: a second call with 7 returns the message created by the first, with
// whatever the caller has set in it since. Its fields should therefore not be taken for defaults.
TNXPID0025_MacroControlMessage* TNXPID0025_BatchMessage::Add(uint16_t MacroUID) {
  for (int i = 0; i < InMsgList.Count(); ++i) {
    TNXCustomMessage* item = InMsgList.GetItems(i);
    if (item && item->Is<TNXPID0025_MacroControlMessage>() &&
        static_cast<TNXPID0025_MacroControlMessage*>(item)->MacroUID == MacroUID)
      return static_cast<TNXPID0025_MacroControlMessage*>(item);
  }
  auto created = std::make_unique<TNXPID0025_MacroControlMessage>();
  created->MacroUID = MacroUID;
  TNXPID0025_MacroControlMessage* raw = created.get();
  InMsgList.Add(std::move(created));
  return raw;
}

// Items, lists and collections too: the output-control list finds its items by name.
void RegisterPID0025Unit() {
  // Has to run before an output-control list is read, because its Read_Data looks each class name
  // up among the registered classes. A new kind of output control must be added here too.
  RegisterClasses<TNXPID0025_OutputControl, TNXPID0025_OutputControlOverride,
                  TNXPID0025_OutputControlFollowingMacro, TNXPID0025_OutputControlList,
                  TNXPID0025_OutputStatus, TNXPID0025_MacroStatusSerialItem,
                  TNXPID0025_MacroStatusSerialItems, TNXPID0025_MacroControlSerialItem,
                  TNXPID0025_MacroControlSerialItems, TNXPID0025_Message, TNXPID0025_AssyncMessage,
                  TNXPID0025_OutputControlMessage, TNXPID0025_OutputStatusMessage,
                  TNXPID0025_OutputStatusRefreshAllMessage,
                  TNXPID0025_OutputStatusRefreshAllResults, TNXPID0025_MacroStatusMessage,
                  TNXPID0025_MacroStatusRefreshAllMessage, TNXPID0025_MacroStatusRefreshAllResults,
                  TNXPID0025_MacroControlMessage, TNXPID0025_MacroSpecialModeMessage,
                  TNXPID0025_CreateUniqueMacroIDMessage, TNXPID0025_BatchMessage>();
}

}  // namespace netmsg
