/*
 * Moves an IP receiver's settings between its fields and the numbered groups of its panel record;
 * the utility keys at the end hold just a number and a label. WriteGroups and ReadGroups run the
 * per-field methods, which share helpers for addresses, ports and single bytes. Apart from flags
 * and label, a writer fetches its group with ReadForWrite, changes bytes and passes it to
 * StoreGroup, while a reader uses ReadForRead and leaves its field alone when that fails. Each WAN
 * address has a text field and a four-byte field for the same group, and the two full passes use
 * the bytes.
 */
#include "panel/options/solvanta_ip_receivers.h"

#include "foundation/errors.h"
#include "foundation/helpers.h"

#include <array>
#include <cstdio>

namespace panel {

namespace {

// These numbers select groups within the record and must match the panel's layout. They are not
// contiguous: 9, 10 and 12 have no constant here, and group 6 has readers but no writer.
constexpr uint32_t kReceiverWan1Group = 0;
constexpr uint32_t kReceiverPort1Group = 1;
constexpr uint32_t kReceiverWan2Group = 2;
constexpr uint32_t kReceiverPort2Group = 3;
constexpr uint32_t kReceiverProfileGroup = 4;
constexpr uint32_t kReceiverFormatGroup = 5;
constexpr uint32_t kReceiverRegistrationGroup = 6;
constexpr uint32_t kReceiverPasswordGroup = 7;
constexpr uint32_t kReceiverFlagsGroup = 8;
constexpr uint32_t kReceiverLabelGroup = 11;
constexpr uint32_t kReceiverAccountGroup = 13;

// The four parts of an address in its fixed form: three decimal digits each, points
// between. Anything else raises the conversion error.
std::array<uint8_t, 4> FixedFormAddress(const std::string& Text) {
  std::array<uint8_t, 4> bytes{};
  bool ok = Text.size() == 15;
  for (size_t part = 0; ok && part < 4; ++part) {
    // Three digits and a point make a stride of four, so the parts start at 0, 4, 8 and 12.
    const size_t at = 4 * part;
    unsigned value = 0;
    for (size_t k = at; k < at + 3; ++k) {
      ok = ok && Text[k] >= '0' && Text[k] <= '9';
      value = value * 10 + static_cast<unsigned>(Text[k] - '0');
    }
    // The last part has no point after it. Three digits can reach 999, so the range is tested
    // before the value is narrowed to a byte; "256" fails here instead of becoming 0.
    ok = ok && value <= 255 && (part == 3 || Text[at + 3] == '.');
    bytes[part] = static_cast<uint8_t>(value);
  }
  if (!ok) throw foundation::EConvertError("'" + Text + "' is not a valid IP address");
  return bytes;
}

}  // namespace

// ---- TSolvanta_IPReceiver -------------------------------------------------------------------------

HRVS_OPTION_TABLE(TSolvanta_IPReceiver, HRVS_SOLVANTA_IP_RECEIVER)
HRVS_OPTION_FIELD_OPS(TSolvanta_IPReceiver, HRVS_SOLVANTA_IP_RECEIVER)

void TSolvanta_IPReceiver::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another class contributes only what the inherited Assign takes from it. A receiver
  // also hands over its record binding, which CopyFrom has to undo.
  if (const auto* source = dynamic_cast<const TSolvanta_IPReceiver*>(&Source)) {
    AssignBinding(*source);
    AssignFields(*source);
  }
}

// A null source or one of another class counts as different, even when the inherited comparison
// finds nothing.
bool TSolvanta_IPReceiver::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TSolvanta_IPReceiver*>(Source);
  return !source || BindingDiffers(*source) || FieldsDiffer(*source);
}

void TSolvanta_IPReceiver::SetRecordType(uint32_t Value) {
  if (Value == RecordType()) return;
  SetRecordTypeField(Value);
  SetChanged(true);
}

bool TSolvanta_IPReceiver::CopyFrom(const TPanel_IPReceiver* Source) {
  // Saved before the base copy, which may replace the index, and put back only when that copy
  // succeeds. Without it, later writes could go to the source's record.
  const uint32_t record = RecordIndex;
  if (!TPanel_IPReceiver::CopyFrom(Source)) return false;
  RecordIndex = record;
  return true;
}

// The addresses come from FWan1 and FWan2. SetRecord_IPAddressWan1 and SetRecord_IPAddressWan2
// write the same groups from the text fields and are not part of this pass, so a later full write
// replaces what they stored. The registration state is not written.
void TSolvanta_IPReceiver::WriteGroups() {
  SetRecord_Wan1();
  SetRecord_IPPortWan1();
  SetRecord_Wan2();
  SetRecord_IPPortWan2();
  SetRecord_Password();
  SetRecord_Profile();
  SetRecord_ReportingFormat();
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_RegistrationAccount();
}

// Refreshes the byte form of both addresses but not their text form, which needs its own
// RetrieveRecord_IPAddress calls. Status and error number are both decoded from group 6.
void TSolvanta_IPReceiver::ReadGroups(bool IsDefault) {
  RetrieveRecord_Flags(IsDefault);
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_Wan1(IsDefault);
  RetrieveRecord_IPPortWan1(IsDefault);
  RetrieveRecord_Wan2(IsDefault);
  RetrieveRecord_IPPortWan2(IsDefault);
  RetrieveRecord_Password(IsDefault);
  RetrieveRecord_Profile(IsDefault);
  RetrieveRecord_ReportingFormat(IsDefault);
  RetrieveRecord_RegistrationStatus(IsDefault);
  RetrieveRecord_RegistrationError(IsDefault);
  RetrieveRecord_RegistrationAccount(IsDefault);
}

// ---- Writers ----------------------------------------------------------------------------------------

void TSolvanta_IPReceiver::WriteAddressBytes(uint32_t GroupID, const uint8_t* Bytes, const char* Operation) {
  TDynArray da;
  if (!ReadForWrite(GroupID, 4, true, Operation, da)) return;
  // Only the first four bytes change; anything further that ReadForWrite delivered is stored back
  // as it came.
  for (size_t k = 0; k < 4; ++k) da[k] = Bytes[k];
  StoreGroup(GroupID, da);
}

void TSolvanta_IPReceiver::WritePort(uint32_t GroupID, uint32_t Port, const char* Operation) {
  TDynArray da;
  if (!ReadForWrite(GroupID, 2, true, Operation, da)) return;
  // High byte first: 5001 is 0x1389 and is stored as 0x13, 0x89. Bits above the low 16 are
  // dropped, so 70000 would be stored as 4464.
  da[0] = static_cast<uint8_t>(Port >> 8);
  da[1] = static_cast<uint8_t>(Port);
  StoreGroup(GroupID, da);
}

void TSolvanta_IPReceiver::WriteByte(uint32_t GroupID, uint8_t Value, const char* Operation) {
  TDynArray da;
  if (!ReadForWrite(GroupID, 1, true, Operation, da)) return;
  da[0] = Value;
  StoreGroup(GroupID, da);
}

void TSolvanta_IPReceiver::SetRecord_Flags() { WriteFlagsGroup(kReceiverFlagsGroup); }

void TSolvanta_IPReceiver::SetRecord_IPAddressWan1() {
  // Converted before the group is fetched, so a malformed text raises while the record is still
  // untouched.
  const std::array<uint8_t, 4> bytes = FixedFormAddress(FIPAddressWan1);
  WriteAddressBytes(kReceiverWan1Group, bytes.data(), "SetRecord_IPAddressWan1");
}

void TSolvanta_IPReceiver::SetRecord_Wan1() { WriteAddressBytes(kReceiverWan1Group, FWan1, "SetRecord_Wan1"); }

void TSolvanta_IPReceiver::SetRecord_IPPortWan1() { WritePort(kReceiverPort1Group, FIPPortWan1, "SetRecord_IPPortWan1"); }

void TSolvanta_IPReceiver::SetRecord_IPAddressWan2() {
  const std::array<uint8_t, 4> bytes = FixedFormAddress(FIPAddressWan2);
  WriteAddressBytes(kReceiverWan2Group, bytes.data(), "SetRecord_IPAddressWan2");
}

void TSolvanta_IPReceiver::SetRecord_Wan2() { WriteAddressBytes(kReceiverWan2Group, FWan2, "SetRecord_Wan2"); }

void TSolvanta_IPReceiver::SetRecord_IPPortWan2() { WritePort(kReceiverPort2Group, FIPPortWan2, "SetRecord_IPPortWan2"); }

void TSolvanta_IPReceiver::SetRecord_Password() {
  TDynArray da;
  // Sixteen bytes have room for 32 hexadecimal digits, two to a byte.
  if (!ReadForWrite(kReceiverPasswordGroup, 16, true, "SetRecord_Password", da)) return;
  PackPasswordDigits(FPassword, da);
  StoreGroup(kReceiverPasswordGroup, da);
}

void TSolvanta_IPReceiver::SetRecord_Profile() {
  // The cast keeps the low eight bits, so a profile of 300 would be stored as 44.
  WriteByte(kReceiverProfileGroup, static_cast<uint8_t>(FProfile), "SetRecord_Profile");
}

void TSolvanta_IPReceiver::SetRecord_ReportingFormat() {
  // The ordinal is the stored value, so the order of the enumerators is part of the record format:
  // ipADEMCO_CONTACT_ID is 5 and ipSIA_FSK_Level2 is 6.
  WriteByte(kReceiverFormatGroup, static_cast<uint8_t>(FReportingFormat), "SetRecord_ReportingFormat");
}

void TSolvanta_IPReceiver::SetRecord_RegistrationAccount() {
  TDynArray da;
  if (!ReadForWrite(kReceiverAccountGroup, 4, true, "SetRecord_RegistrationAccount", da)) return;
  PackAccountDigits(FRegistrationAccount, da);
  StoreGroup(kReceiverAccountGroup, da);
}

// Sends what the label getter returns, whereas RetrieveRecord_Label stores straight into the
// field.
void TSolvanta_IPReceiver::SetRecord_Label() { WriteLabelGroup(kReceiverLabelGroup, IPReceiverLabel()); }

// ---- Readers ----------------------------------------------------------------------------------------

void TSolvanta_IPReceiver::ReadAddressBytes(uint32_t GroupID, bool IsDefault, uint8_t* Bytes, const char* Operation) {
  TDynArray da;
  if (!ReadForRead(GroupID, IsDefault, 4, Operation, da)) return;
  for (size_t k = 0; k < 4; ++k) Bytes[k] = da[k];
}

void TSolvanta_IPReceiver::ReadAddressText(uint32_t GroupID, bool IsDefault, std::string& Text, const char* Operation) {
  TDynArray da;
  if (!ReadForRead(GroupID, IsDefault, 4, Operation, da)) return;
  // Fifteen characters and the terminating zero. Each byte prints as exactly three digits, so the
  // text always fits and is in the form FixedFormAddress accepts.
  char text[16];
  std::snprintf(text, sizeof text, "%03u.%03u.%03u.%03u", unsigned{da[0]}, unsigned{da[1]}, unsigned{da[2]},
                unsigned{da[3]});
  Text = text;
}

void TSolvanta_IPReceiver::ReadPort(uint32_t GroupID, bool IsDefault, uint32_t& Port, const char* Operation) {
  TDynArray da;
  // Reverses WritePort: 0x13, 0x89 gives 19 * 256 + 137 = 5001.
  if (ReadForRead(GroupID, IsDefault, 2, Operation, da)) Port = da[0] * 256u + da[1];
}

// Needed is the length asked of the group, not a position: byte 0 is returned whatever Needed is.
// On false, Value is left as the caller set it.
bool TSolvanta_IPReceiver::ReadByte(uint32_t GroupID, bool IsDefault, size_t Needed, const char* Operation,
                                    uint8_t& Value) {
  TDynArray da;
  if (!ReadForRead(GroupID, IsDefault, Needed, Operation, da)) return false;
  Value = da[0];
  return true;
}

void TSolvanta_IPReceiver::RetrieveRecord_Label(bool IsDefault) {
  std::u16string label;
  if (ReadLabelGroup(kReceiverLabelGroup, IsDefault, false, label)) FIPReceiverLabel = label;
}

void TSolvanta_IPReceiver::RetrieveRecord_Flags(bool IsDefault) { ReadFlagsGroup(kReceiverFlagsGroup, IsDefault); }

void TSolvanta_IPReceiver::RetrieveRecord_IPAddressWan1(bool IsDefault) {
  ReadAddressText(kReceiverWan1Group, IsDefault, FIPAddressWan1, "RetrieveRecord_IPAddressWan1");
}

void TSolvanta_IPReceiver::RetrieveRecord_Wan1(bool IsDefault) {
  ReadAddressBytes(kReceiverWan1Group, IsDefault, FWan1, "RetrieveRecord_Wan1");
}

void TSolvanta_IPReceiver::RetrieveRecord_IPPortWan1(bool IsDefault) {
  ReadPort(kReceiverPort1Group, IsDefault, FIPPortWan1, "RetrieveRecord_IPPortWan1");
}

void TSolvanta_IPReceiver::RetrieveRecord_IPAddressWan2(bool IsDefault) {
  ReadAddressText(kReceiverWan2Group, IsDefault, FIPAddressWan2, "RetrieveRecord_IPAddressWan2");
}

void TSolvanta_IPReceiver::RetrieveRecord_Wan2(bool IsDefault) {
  ReadAddressBytes(kReceiverWan2Group, IsDefault, FWan2, "RetrieveRecord_Wan2");
}

void TSolvanta_IPReceiver::RetrieveRecord_IPPortWan2(bool IsDefault) {
  ReadPort(kReceiverPort2Group, IsDefault, FIPPortWan2, "RetrieveRecord_IPPortWan2");
}

void TSolvanta_IPReceiver::RetrieveRecord_Password(bool IsDefault) {
  TDynArray da;
  // Asks for a length of 0 where the writer asks for 16, so the digits are unpacked from whatever
  // length the group has.
  if (ReadForRead(kReceiverPasswordGroup, IsDefault, 0, "RetrieveRecord_Password", da)) FPassword = UnpackPasswordDigits(da);
}

void TSolvanta_IPReceiver::RetrieveRecord_Profile(bool IsDefault) {
  uint8_t value = 0;
  if (ReadByte(kReceiverProfileGroup, IsDefault, 1, "RetrieveRecord_Profile", value)) FProfile = value;
}

void TSolvanta_IPReceiver::RetrieveRecord_ReportingFormat(bool IsDefault) {
  uint8_t value = 0;
  if (ReadByte(kReceiverFormatGroup, IsDefault, 1, "RetrieveRecord_ReportingFormat", value))
    FReportingFormat = static_cast<TIPReportingFormatType>(value);
}

void TSolvanta_IPReceiver::RetrieveRecord_RegistrationStatus(bool IsDefault) {
  uint8_t state = 0;
  if (!ReadByte(kReceiverRegistrationGroup, IsDefault, 2, "RetrieveRecord_RegistrationStatus", state)) return;
  // One status is kept, the lowest set bit of bits 5 to 7 winning: 0x83 gives 128, but 0xA3 gives
  // 32 because bit 5 is tested first. With none set the status is 0.
  FRegistrationStatus = (state & 0x20) ? 32 : (state & 0x40) ? 64 : (state & 0x80) ? 128 : 0;
}

void TSolvanta_IPReceiver::RetrieveRecord_RegistrationError(bool IsDefault) {
  uint8_t state = 0;
  // The low five bits count as an error number only while bit 7 is set: 0x83 gives 3, 0x03 gives
  // 0. A cleared error therefore resets the field.
  if (ReadByte(kReceiverRegistrationGroup, IsDefault, 2, "RetrieveRecord_RegistrationError", state))
    FRegistrationErrorNo = (state & 0x80) ? (state & 0x1Fu) : 0u;
}

void TSolvanta_IPReceiver::RetrieveRecord_RegistrationAccount(bool IsDefault) {
  TDynArray da;
  if (!ReadForRead(kReceiverAccountGroup, IsDefault, 4, "RetrieveRecord_RegistrationAccount", da)) return;
  // Cuts a longer group to the four bytes that hold the account's eight digits.
  da.resize(4);
  FRegistrationAccount = UnpackAccountDigits(da);
}

// ---- TSolvanta_IPReceiverList -----------------------------------------------------------------------

HRVS_RECORD_LIST_DEFINE(TSolvanta_IPReceiverList, TSolvanta_IPReceiver, false, "CopyList count")

void TSolvanta_IPReceiverList::SyncList(const foundation::THalvionObjectList* Source) {
  // A null source leaves the list as it is.
  if (Source) AssignItemsFrom(*this, *Source, TSolvanta_IPReceiver::StaticClassInfo());
}

// ---- Utility keys -----------------------------------------------------------------------------------

HRVS_OPTION_DEFINE(TSolvanta_UtilityKey, HRVS_SOLVANTA_UTILITY_KEY)

void TSolvanta_UtilityKey::SetUtilityKeyID(uint32_t Value) {
  // The ID has no field of its own; it is stored in No, and setting the same number again does not
  // mark the key changed.
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

HRVS_OPTION_LIST_DEFINE(TSolvanta_UtilityKeyList, TSolvanta_UtilityKey, )

}  // namespace panel
