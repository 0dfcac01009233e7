/*
 * Parses a device's raw identify answer into a descriptor, carries the protocol-0000 messages
 * through the reader and writer, and names that protocol's result codes. Raw bytes enter through
 * LoadFromStream, which relies on small length-checked helpers; Read_Data and Write_Data handle a
 * separate form in which both sides must keep the same order. The identify batch queues its
 * requests in InMsgList when it is built, while its getters search OutMsgList, so they return
 * nullptr until that list holds a matching message.
 */
#include "netmsg/pid0000_messages.h"

#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

#include <utility>

namespace netmsg {

// ExtraData and PIDList are absent from these property lists, which is why the AssignData,
// Read_Data and Write_Data methods below handle them by hand. A further stream member needs the
// same three steps.
NX_DEFINE_CLASS(TNXPID0000_ModuleDescriptor,
                NX_PROP(FamilyID), NX_PROP(ProductID), NX_PROP(SerialNo),
                NX_PROP(BootVersion), NX_PROP(BootRevision), NX_PROP(BootBuild),
                NX_PROP(FirmVersion), NX_PROP(FirmRevision), NX_PROP(FirmBuild),
                NX_PROP(HardwareVersion), NX_PROP(HardwareRevision), NX_PROP(HardwareBuild),
                NX_PROP(ManufacturedDate), NX_PROP(InterPacketDelay), NX_PROP(ModuleCommTimeout),
                NX_PROP(ApplicationType), NX_PROP(BootEncryptionID), NX_PROP(BootDate),
                NX_PROP(BootMonth), NX_PROP(BootYear), NX_PROP(BootCentury),
                NX_PROP(ProcessorID), NX_PROP(CheckSumID), NX_PROP(CompatibilityID),
                NX_PROP(RadicalCompatibilityID), NX_PROP(ProductionName),
                NX_PROP(ExtraDataType))
NX_DEFINE_CLASS(TNXPID0000_Message)
NX_DEFINE_CLASS(TNXPID0000_ErrorMessage, NX_PROP(ErrorCode))
NX_DEFINE_CLASS(TNXPID0000_IdentifyMessage, NX_PROP(Descriptor))
NX_DEFINE_CLASS(TNXPID0000_PIDListMessage)
NX_DEFINE_CLASS(TNXPID0000_IPCallBackRequestMessage, NX_PROP(IPAddress), NX_PROP(IPPort))
NX_DEFINE_CLASS(TNXPID0000_IdentifyBatchMessage)

std::string PID0000ErrorString(HRESULT value) {
  static constexpr std::pair<uint32_t, const char*> kNames[] = {
      {0x82000000, "E_PID0000_GENERAL_ERROR"},
      {0x82000001, "E_PID0000_INVALID_PID"},
      {0x82000002, "E_PID0000_SYNC_MESSAGE"},
      {0x82000003, "E_PID0000_BUFFER_OVERFLOW"},
      {0x82000004, "E_PID0000_INVALID_COMMAND"},
      {0x82000005, "E_PID0000_INVALID_SRC"},
      {0x82000006, "E_PID0000_INVALID_DST"},
      {0x82000080, "E_PID0000_GENERAL_FAILURE"},
      {0x82000081, "E_PID0000_UNSUPPORTED_PID"},
      {0x82000082, "E_PID0000_INTEGRITY_FAILURE"},
      {0x82000083, "E_PID0000_TX_BUFFER_OVERFLOW"},
      {0x82000084, "E_PID0000_UNSUPPORTED_COMMAND"},
      {0x82000085, "E_PID0000_UNSUPPORTED_SOURCE"},
      {0x82000086, "E_PID0000_INVALID_SEQUENCE_ID_RECEIVED"},
      {0x82000087, "E_PID0000_UNSUPPORTED_START_OF_FRAME"},
      {0x82000088, "E_PID0000_MEDIA_RELEASE_REQUEST"},
      {0x82000089, "E_PID0000_UNSUPPORTED_ENCRYPTION_TYPE"},
      {0x8200008A, "E_PID0000_DECRYPTION_FAILURE"},
      {0x8200008B, "E_PID0000_RX_BUFFER_INCOMPLETE"},
      {0x8200008C, "E_PID0000_HOST_IS_BUSY"},
      {0x8200008D, "E_PID0000_DECRYPTION_FAIL"},
  };
  // HRESULT is signed, so a code such as 0x82000001 is negative in it; the cast lets it match the
  // unsigned table entry on all 32 bits.
  for (const auto& [code, name] : kNames)
    if (static_cast<uint32_t>(value) == code) return name;
  return {};
}

// ---------------------------------------------------------------------------------------
// TNXPID0000_ModuleDescriptor

namespace {

// Reads exactly `count` bytes, or nothing when fewer are left.
bool ReadWhole(foundation::TStream& stream, void* buffer, int64_t count) {
  // The length is checked before anything is read, so a short field consumes nothing: with 1 byte
  // left, a request for 2 returns false and the position stays where it was.
  if (stream.Size() - stream.Position() < count) return false;
  stream.ReadBuffer(buffer, count);
  return true;
}

bool ReadByteField(foundation::TStream& stream, uint8_t& field) {
  uint8_t b;
  if (!ReadWhole(stream, &b, 1)) return false;
  field = b;
  return true;
}

// The low byte comes first whatever the host's own byte order: 0x34 then 0x12 gives 0x1234. The
// field is assigned only after both bytes have arrived.
bool ReadWordField(foundation::TStream& stream, uint16_t& field) {
  uint8_t b[2];
  if (!ReadWhole(stream, b, 2)) return false;
  field = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

}  // namespace

// The fixed part takes 44 bytes: two words, 8 serial bytes, 20 single bytes, two more words, 6
// name characters, the extra-data type and the extra-data length. Fields are stored as they
// arrive, so a short answer returns with the earlier ones already replaced.
void TNXPID0000_ModuleDescriptor::LoadFromStream(foundation::TStream& stream) {
  if (!ReadWordField(stream, FamilyID) || !ReadWordField(stream, ProductID)) return;

  // Each byte becomes two digits, high half first, so 0x0A 0xF3 begins the text with "0AF3". The
  // old serial is cleared only after all 8 bytes are in.
  uint8_t serial[8];
  if (!ReadWhole(stream, serial, sizeof serial)) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  SerialNo.clear();
  for (uint8_t b : serial) {
    SerialNo += kHex[b >> 4];
    SerialNo += kHex[b & 15];
  }

  // ApplicationType is an enum and cannot be reached through a uint8_t pointer, so this local
  // takes its slot in the table and is cast back once its byte has been read.
  uint8_t appType = static_cast<uint8_t>(ApplicationType);
  // The order of this table is the order of the bytes in the answer; moving an entry would put
  // values into the wrong fields.
  uint8_t* const bytes[] = {
      &BootVersion,     &BootRevision,      &BootBuild,        &FirmVersion,
      &FirmRevision,    &FirmBuild,         &HardwareVersion,  &HardwareRevision,
      &HardwareBuild,   &ManufacturedDate,  &InterPacketDelay, &ModuleCommTimeout,
      &appType,         &BootEncryptionID,  &BootDate,         &BootMonth,
      &BootYear,        &BootCentury,       &ProcessorID,      &CheckSumID};
  for (uint8_t* field : bytes) {
    const bool read = ReadByteField(stream, *field);
    if (field == &appType && read)
      ApplicationType = static_cast<TNXPID0000_ModuleApplicationType>(appType);
    if (!read) return;
  }

  if (!ReadWordField(stream, CompatibilityID) || !ReadWordField(stream, RadicalCompatibilityID))
    return;

  // Zero bytes become spaces so that the name keeps its length of six: 'A', 'B' and four zeros
  // give "AB" followed by four spaces.
  char name[6];
  if (!ReadWhole(stream, name, sizeof name)) return;
  ProductionName.clear();
  for (char c : name) ProductionName += c == '\0' ? ' ' : c;

  if (!ReadByteField(stream, ExtraDataType)) return;
  uint8_t length;
  if (!ReadByteField(stream, length)) return;
  // Clearing before the zero test makes an answer without extra data end with an empty stream
  // instead of the bytes of an earlier parse.
  ExtraData.Clear();
  if (length == 0) return;
  // Unlike the fixed fields, a cut-off data block raises an error. By then the fields above are
  // set and ExtraData is empty.
  if (stream.Size() - stream.Position() < length) throw EReadError(kStreamReadError);
  ExtraData.SetSize(length);
  stream.ReadBuffer(ExtraData.Memory(), length);
  // Rewinds, so that whoever reads ExtraData next starts at its first byte.
  ExtraData.SetPosition(0);
}

void TNXPID0000_ModuleDescriptor::AssignData(const TPersistent& source) {
  TPersistent::AssignData(source);
  // The class test guards the cast; with a source of another class this step is skipped.
  if (source.Is<TNXPID0000_ModuleDescriptor>())
    ExtraData.CopyBytesFrom(static_cast<const TNXPID0000_ModuleDescriptor&>(source).ExtraData);
}

void TNXPID0000_ModuleDescriptor::Read_Data(TNXReader& reader) { ReadSizedStream(reader, ExtraData); }

void TNXPID0000_ModuleDescriptor::Write_Data(TNXWriter& writer) const {
  WriteSizedStream(writer, ExtraData);
}

// ---------------------------------------------------------------------------------------
// Messages

void TNXPID0000_IdentifyMessage::Read_Data(TNXReader& reader) {
  // The base part must be read first, because Write_Data writes it ahead of the descriptor's data.
  TNXPID0000_Message::Read_Data(reader);
  Descriptor.Read_Data(reader);
}

void TNXPID0000_IdentifyMessage::Write_Data(TNXWriter& writer) {
  TNXPID0000_Message::Write_Data(writer);
  Descriptor.Write_Data(writer);
}

void TNXPID0000_PIDListMessage::AssignData(const TPersistent& source) {
  TNXPID0000_Message::AssignData(source);
  if (source.Is<TNXPID0000_PIDListMessage>())
    PIDList.CopyBytesFrom(static_cast<const TNXPID0000_PIDListMessage&>(source).PIDList);
}

void TNXPID0000_PIDListMessage::Read_Data(TNXReader& reader) {
  TNXPID0000_Message::Read_Data(reader);
  ReadSizedStream(reader, PIDList);
}

void TNXPID0000_PIDListMessage::Write_Data(TNXWriter& writer) {
  TNXPID0000_Message::Write_Data(writer);
  WriteSizedStream(writer, PIDList);
}

// The requests are queued in the order they are to go out, and the list receives ownership of
// both.
TNXPID0000_IdentifyBatchMessage::TNXPID0000_IdentifyBatchMessage() {
  InMsgList.Add(std::make_unique<TNXPID0000_IdentifyMessage>());
  InMsgList.Add(std::make_unique<TNXPID0000_PIDListMessage>());
}

namespace {

// Null entries are skipped, and the first match wins if there are several. The pointer is borrowed
// from the list, so callers must not delete it.
template <class T>
T* FirstOf(const TNXCustomMessageList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    TNXCustomMessage* msg = list.GetItems(i);
    if (msg && msg->Is<T>()) return static_cast<T*>(msg);
  }
  return nullptr;
}

}  // namespace

TNXPID0000_IdentifyMessage* TNXPID0000_IdentifyBatchMessage::GetIdentify() const {
  return FirstOf<TNXPID0000_IdentifyMessage>(OutMsgList);
}

TNXPID0000_PIDListMessage* TNXPID0000_IdentifyBatchMessage::GetPIDList() const {
  return FirstOf<TNXPID0000_PIDListMessage>(OutMsgList);
}

void RegisterPID0000Unit() {
  RegisterClass(TNXPID0000_ModuleDescriptor::StaticClassInfo());
  RegisterClass(TNXPID0000_Message::StaticClassInfo());
  RegisterClass(TNXPID0000_ErrorMessage::StaticClassInfo());
  RegisterClass(TNXPID0000_IdentifyMessage::StaticClassInfo());
  RegisterClass(TNXPID0000_PIDListMessage::StaticClassInfo());
  RegisterClass(TNXPID0000_IPCallBackRequestMessage::StaticClassInfo());
  RegisterClass(TNXPID0000_IdentifyBatchMessage::StaticClassInfo());
  RegisterResultCodeErrorString(0x0000, PID0000ErrorString);
}

}  // namespace netmsg
