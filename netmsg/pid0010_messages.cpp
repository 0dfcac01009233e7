/*
 * Moves a table of record entries in and out of a stream after the base message's part. Writing
 * puts the entry count first, then for each entry its class name and a bracketed property list;
 * reading follows the same steps and creates each entry from its name. The entry classes must
 * therefore be registered before a table is read.
 */
#include "netmsg/pid0010_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

NX_DEFINE_CLASS(TNXPID0010_RegisterItem, NX_PROP(RecordType), NX_PROP(RecordNumber),
                NX_PROP(RecordStatus), NX_PROP(RecordResult))
NX_DEFINE_CLASS(TNXPID0010_RegisterItems)
NX_DEFINE_CLASS(TNXPID0010_Message, NX_PROP(RecordTable))
NX_DEFINE_CLASS(TNXPID0010_RegisterMessage)
NX_DEFINE_CLASS(TNXPID0010_StatusMessage)
NX_DEFINE_CLASS(TNXPID0010_UnRegisterMessage)
NX_DEFINE_CLASS(TNXPID0010_StatusUpdateMessage)

std::string PID0010ErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82001000, "E_PID0010_GENERAL_FAIL"},
      {0x82001001, "E_PID0010_INVALID_COUNT"},
      {0x82001002, "E_PID0010_REG_IN_PROGRESS"},
      {0x82001003, "E_PID0010_UNKNOWN_COMMAND"},
  };
  return NameFromTable(kNames, value);
}

// Ownership moves from the list to the caller. The downcast relies on the typed adders of the
// list, which accept entries of this class.
std::unique_ptr<TNXPID0010_RegisterItem> TNXPID0010_RegisterItems::Extract(
    TNXPID0010_RegisterItem* item) {
  std::unique_ptr<TPersistent> taken = TPersistentObjectList::Extract(item);
  return std::unique_ptr<TNXPID0010_RegisterItem>(
      static_cast<TNXPID0010_RegisterItem*>(taken.release()));
}

void TNXPID0010_RegisterItems::Assign(const TPersistent& source) {
  // Without this test, Clear below would destroy the entries about to be copied.
  if (&source == this) return;
  if (!source.Is<TNXPID0010_RegisterItems>()) {
    TPersistent::Assign(source);  // the cannot-assign error
    return;
  }
  const auto& s = static_cast<const TNXPID0010_RegisterItems&>(source);
  Clear();
  for (int i = 0; i < s.Count(); ++i) {
    auto item = std::make_unique<TNXPID0010_RegisterItem>();
    item->Assign(*s.GetItems(i));
    Add(std::move(item));
  }
}

void TNXPID0010_Message::Write_Data(TNXWriter& writer) {
  TNXStreamMessage::Write_Data(writer);
  // RecordTable publishes no properties, so its entries are written here by hand; Read_Data must
  // change along with this.
  writer.WriteInteger(RecordTable.Count());
  for (int i = 0; i < RecordTable.Count(); ++i) {
    const TNXPID0010_RegisterItem& item = *RecordTable.GetItems(i);
    WriteClassName(writer, item);
    writer.WriteListBegin();
    writer.WriteProperties(item);
    writer.WriteListEnd();
  }
}

void TNXPID0010_Message::Read_Data(TNXReader& reader) {
  TNXStreamMessage::Read_Data(reader);
  RecordTable.Clear();
  const int32_t count = reader.ReadInteger();
  // The sign is tested before the cast below, which would turn -1 into 18446744073709551615.
  if (count < 0) throw EReadError(kInvalidPropertyValue);
  reader.CheckLength(static_cast<uint64_t>(count));  // every entry takes bytes
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = reader.ReadString();
    const TClassInfo* info = FindClass(name);
    // Only entries become entries: another registered class would be read as one.
    if (!info || !info->InheritsFrom(TNXPID0010_RegisterItem::StaticClassInfo()))
      throw EReadError("Class " + name + " not found");
    std::unique_ptr<TPersistent> created = info->CreateInstance();
    std::unique_ptr<TNXPID0010_RegisterItem> item(
        static_cast<TNXPID0010_RegisterItem*>(created.release()));
    reader.ReadListBegin();
    reader.ReadPropertyList(*item);
    reader.ReadListEnd();
    // An entry joins the table after it has been read completely. If a later one throws, the
    // earlier ones stay.
    RecordTable.Add(std::move(item));
  }
}

void RegisterPID0010Unit() {
  RegisterClasses<TNXPID0010_RegisterItem, TNXPID0010_RegisterItems, TNXPID0010_Message,
                  TNXPID0010_RegisterMessage, TNXPID0010_StatusMessage,
                  TNXPID0010_UnRegisterMessage, TNXPID0010_StatusUpdateMessage>();
  // 0x0010 is what bits 8 to 23 of these codes hold: 0x82001002 shifted right by eight and masked
  // to 16 bits gives 0x0010.
  RegisterResultCodeErrorString(0x0010, PID0010ErrorString);
}

}  // namespace netmsg
