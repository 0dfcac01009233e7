/*
 * Gives the protocol-0003 event messages their published properties, their hand-written stream
 * parts and their class registration. A message streams its base part first and then what its
 * class adds: two sized result streams for the family and, for the first synchronisation of
 * several banks, a bank list after them. The list writes each descriptor behind its class name,
 * and on reading that name selects the class to create, so RegisterPID0003Unit has to run before a
 * list is read. Parts are found by position alone, so each Read_Data must take them in the order
 * its Write_Data puts them.
 */
#include "netmsg/pid0003_messages.h"

#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

#include <utility>

namespace netmsg {

NX_DEFINE_CLASS(TNXPID0003_BankInfo,
                NX_PROP(BankID), NX_PROP(LowerID), NX_PROP(UpperID), NX_PROP(Count), NX_PROP(Error))
NX_DEFINE_CLASS(TNXPID0003_BankInfoList)
NX_DEFINE_CLASS(TNXPID0003_Message)
NX_DEFINE_CLASS(TNXPID0003_BufferEventMessage, NX_PROP(ChunkEnabled), NX_PROP(ChunkParentMsgNumber))
NX_DEFINE_CLASS(TNXPID0003_BufferEvent_V1_Message,
                NX_PROP(Banks), NX_PROP(Options), NX_PROP(LowerID), NX_PROP(UpperID), NX_PROP(Count))
NX_DEFINE_CLASS(TNXPID0003_BufferEvent_V2_Message,
                NX_PROP(Bank), NX_PROP(LowerID), NX_PROP(UpperID), NX_PROP(Count))
NX_DEFINE_CLASS(TNXPID0003_LiveEventMessage)
NX_DEFINE_CLASS(TNXPID0003_FirstSyncMessage, NX_PROP(BankParams))
NX_DEFINE_CLASS(TNXPID0003_FirstSyncExMessage)
NX_DEFINE_CLASS(TNXPID0003_RegisterLiveMessage, NX_PROP(EventGroup))

std::string PID0003ErrorString(HRESULT value) {
  // HRESULT is signed and these codes have the top bit set, so as HRESULT values they are
  // negative; the cast lets them match the unsigned labels.
  switch (static_cast<uint32_t>(value)) {
    case 0x82000300: return "E_PID0003_RESULT_FAILURE";
    case 0x82000301: return "E_PID0003_NO_EVENTS";
    case 0x82000302: return "E_PID0003_INVALID_COMMAND";
    default: return {};
  }
}

// ---------------------------------------------------------------------------------------
// Bank descriptors

void TNXPID0003_BankInfo::Read_Data(TNXReader& reader) { ReadObjectProperties(reader, *this); }

void TNXPID0003_BankInfo::Write_Data(TNXWriter& writer) const { WriteObjectProperties(writer, *this); }

void TNXPID0003_BankInfoList::Assign(const TPersistent& source) {
  // Must come before Clear, which would otherwise empty the source along with the target.
  if (&source == this) return;
  if (!source.Is<TNXPID0003_BankInfoList>()) {
    TPersistent::Assign(source);  // the cannot-assign error
    return;
  }
  const auto& other = static_cast<const TNXPID0003_BankInfoList&>(source);
  Clear();
  for (int i = 0; i < other.Count(); ++i) {
    const TNXPID0003_BankInfo* item = other.Items(i);
    // Empty slots are dropped, so indexes can shift: a source holding A, empty, B gives A, B, with
    // B moving from index 2 to 1.
    if (!item) continue;
    auto copy = std::make_unique<TNXPID0003_BankInfo>();
    copy->Assign(*item);
    Add(std::move(copy));
  }
}

void TNXPID0003_BankInfoList::Read_Data(TNXReader& reader) {
  Clear();
  // A zero or negative count passes by both the length check and the loop and leaves the list
  // empty.
  const int32_t count = reader.ReadInteger();
  // Every entry takes at least two bytes: a count beyond what is left cannot be right.
  if (count > 0) reader.CheckLength(static_cast<uint64_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = reader.ReadString();
    // Only bank descriptors belong here: any other class, registered or not, is skipped.
    const TClassInfo* info = FindClass(name);
    if (!info || !info->InheritsFrom(TNXPID0003_BankInfo::StaticClassInfo())) continue;
    std::unique_ptr<TPersistent> created = info->CreateInstance();
    // The InheritsFrom test above is what makes this downcast valid; release hands ownership
    // straight to item.
    std::unique_ptr<TNXPID0003_BankInfo> item(static_cast<TNXPID0003_BankInfo*>(created.release()));
    // Read before it is added: should the read throw, item frees the descriptor and the list keeps
    // only complete ones.
    item->Read_Data(reader);
    Add(std::move(item));
  }
}

void TNXPID0003_BankInfoList::Write_Data(TNXWriter& writer) const {
  // A slot left empty by SetCount has nothing to write.
  int32_t present = 0;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)) ++present;
  // The count has to match the entries that follow, so both loops leave out the same slots: three
  // slots with one empty write 2 and then two entries.
  writer.WriteInteger(present);
  for (int i = 0; i < Count(); ++i) {
    const TNXPID0003_BankInfo* item = Items(i);
    if (!item) continue;
    // The name goes first because the reader must know the class before it can create the object
    // that reads the rest.
    WriteClassName(writer, *item);
    item->Write_Data(writer);
  }
}

// ---------------------------------------------------------------------------------------
// Messages

void TNXPID0003_Message::AssignData(const TPersistent& source) {
  TNXStreamMessage::AssignData(source);
  if (source.Is<TNXPID0003_Message>()) {
    const auto& s = static_cast<const TNXPID0003_Message&>(source);
    ResultSuccess.CopyBytesFrom(s.ResultSuccess);
    ResultFailure.CopyBytesFrom(s.ResultFailure);
  }
}

void TNXPID0003_Message::Read_Data(TNXReader& reader) {
  TNXStreamMessage::Read_Data(reader);
  ReadSizedStream(reader, ResultSuccess);
  ReadSizedStream(reader, ResultFailure);
}

void TNXPID0003_Message::Write_Data(TNXWriter& writer) {
  TNXStreamMessage::Write_Data(writer);
  // Writing moves both positions, so a caller partway through reading either stream loses its
  // place.
  ResultSuccess.SetPosition(0);
  ResultFailure.SetPosition(0);
  WriteSizedStream(writer, ResultSuccess);
  WriteSizedStream(writer, ResultFailure);
}

// BankList is not a published property, so it is carried over here by hand and replaces the
// target's whole list.
void TNXPID0003_FirstSyncExMessage::AssignData(const TPersistent& source) {
  TNXPID0003_Message::AssignData(source);
  if (source.Is<TNXPID0003_FirstSyncExMessage>())
    BankList.Assign(static_cast<const TNXPID0003_FirstSyncExMessage&>(source).BankList);
}

void TNXPID0003_FirstSyncExMessage::Read_Data(TNXReader& reader) {
  TNXPID0003_Message::Read_Data(reader);
  BankList.Read_Data(reader);
}

void TNXPID0003_FirstSyncExMessage::Write_Data(TNXWriter& writer) {
  TNXPID0003_Message::Write_Data(writer);
  BankList.Write_Data(writer);
}

void RegisterPID0003Unit() {
  // The bank list depends on this entry: without it FindClass would not know the descriptor's name
  // and the list reader would skip it.
  RegisterClass(TNXPID0003_BankInfo::StaticClassInfo());
  RegisterClass(TNXPID0003_BankInfoList::StaticClassInfo());
  RegisterClass(TNXPID0003_Message::StaticClassInfo());
  RegisterClass(TNXPID0003_BufferEventMessage::StaticClassInfo());
  RegisterClass(TNXPID0003_BufferEvent_V1_Message::StaticClassInfo());
  RegisterClass(TNXPID0003_BufferEvent_V2_Message::StaticClassInfo());
  RegisterClass(TNXPID0003_LiveEventMessage::StaticClassInfo());
  RegisterClass(TNXPID0003_FirstSyncMessage::StaticClassInfo());
  RegisterClass(TNXPID0003_FirstSyncExMessage::StaticClassInfo());
  RegisterClass(TNXPID0003_RegisterLiveMessage::StaticClassInfo());
  RegisterResultCodeErrorString(0x0003, PID0003ErrorString);
}

}  // namespace netmsg
