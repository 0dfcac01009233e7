// The key switches of the OLA panels: serial, input, type, partition and options in the image,
// the labels in the key switch list record of the data stream.
#include "panel/families/ventrima/ola_panel.h"
#include "panel/items/key_switches.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// These three keys are used both to load and to save the label record, so they must stay the same
// on both sides or stored labels are no longer found.
constexpr uint32_t kKeySwitchRecordType = 69888;
constexpr uint32_t kKeySwitchRecordNo = 1;
constexpr uint32_t kKeySwitchGroup = 69891;
constexpr uint32_t kKeySwitchCount = 32;

// Gives the arming method as the top three bits of the options byte. Regular arming has no bit of
// its own and gives 0. FillKeySwitchOptions decodes the same bits, so a change here needs one
// there.
uint8_t ArmingBits(TKeySwitchArmingOptions Method) {
  switch (Method) {
    case TKeySwitchArmingOptions::ksaStay: return 32;
    case TKeySwitchArmingOptions::ksaForce: return 64;
    case TKeySwitchArmingOptions::ksaInstant: return 128;
    case TKeySwitchArmingOptions::ksaRegular: break;
  }
  return 0;
}

}  // namespace

// Turns a key switch number from 1 to 32 into a list position. It returns nullptr for 0, for a
// number above 32 and for one past the end of the list, and the readers and writers rely on that
// to skip switches the panel does not hold.
TPanelKeySwitch* TVentrimaPanel_OLA::KeySwitch(uint32_t No) const {
  if (!FKeySwitchList || No == 0 || No > kKeySwitchCount || No > static_cast<uint32_t>(FKeySwitchList->Count()))
    return nullptr;
  return FKeySwitchList->GetItem(static_cast<int>(No - 1));
}

// ---- Readers ------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::InitKeySwitchesUsed() {
  for (uint32_t n = 1; n <= kKeySwitchCount; ++n)
    if (TPanelKeySwitch* keySwitch = KeySwitch(n)) keySwitch->SetUsed(true);
}

// Loads the labels as well as the serial numbers, since the labels are not in the image fields
// read here. Stored labels are matched by key switch number, not by position, and when the record
// does not load the labels stay as they were.
void TVentrimaPanel_OLA::FillKeySwitchSerialNos() {
  TKeySwitchList stored;
  if (LoadListFromRecord(kKeySwitchRecordType, kKeySwitchRecordNo, stored, kKeySwitchGroup))
    for (uint32_t n = 1; n <= kKeySwitchCount; ++n)
      if (TPanelKeySwitch* keySwitch = KeySwitch(n))
        if (auto* from = dynamic_cast<TPanelKeySwitch*>(stored.GetItemsWithNo(n)))
          keySwitch->SetKeySwitchLabel(from->KeySwitchLabel());
  TValuesArray values(4, 0);
  for (uint32_t n = 1; n <= kKeySwitchCount; ++n) {
    ReadField(fields::kKeySwitchSerialNo, n, values);
    if (TPanelKeySwitch* keySwitch = KeySwitch(n))
      SetSerialInSteps(values, [keySwitch](const std::string& Text) { keySwitch->SetKeySwitchSerialNo(Text); });
  }
}

void TVentrimaPanel_OLA::FillKeySwitchInputNos() {
  TValuesArray values(1, 0);
  for (uint32_t n = 1; n <= kKeySwitchCount; ++n) {
    ReadField(fields::kKeySwitchInputNo, n, values);
    if (TPanelKeySwitch* keySwitch = KeySwitch(n)) {
      keySwitch->SetKeySwitchInputNo(0);
      keySwitch->SetKeySwitchInputNo(values[0]);
    }
  }
}

// The type is the high nibble of its byte: 48 gives type 3.
void TVentrimaPanel_OLA::FillKeySwitchDefinitions() {
  TValuesArray values(1, 0);
  for (uint32_t n = 1; n <= kKeySwitchCount; ++n) {
    ReadField(fields::kKeySwitchDefinition, n, values);
    if (TPanelKeySwitch* keySwitch = KeySwitch(n))
      keySwitch->SetOlaKeySwitchType(static_cast<TOlaKeySwitchType>(values[0] >> 4));
  }
}

// The nibble is the partition ordinal as stored, 0 to 15.
void TVentrimaPanel_OLA::FillKeySwitchAssignments() {
  TValuesArray values(1, 0);
  for (uint32_t n = 1; n <= kKeySwitchCount; ++n) {
    ReadField(fields::kKeySwitchAssignment, n, values);
    if (TPanelKeySwitch* keySwitch = KeySwitch(n))
      keySwitch->SetAreaAssign(static_cast<TKRNZonePartitions>(values[0] & 15));
  }
}

// The options byte has two meanings, chosen by the key switch type, so FillKeySwitchDefinitions
// must have run before. A byte of 68 means partitions 3 and 7 on a panic input, but disarm only
// with force arming on another type.
void TVentrimaPanel_OLA::FillKeySwitchOptions() {
  TValuesArray values(1, 0);
  for (uint32_t n = 1; n <= kKeySwitchCount; ++n) {
    ReadField(fields::kKeySwitchOptions, n, values);
    TPanelKeySwitch* keySwitch = KeySwitch(n);
    if (!keySwitch) continue;
    TKeySwitchOptions& o = keySwitch->KeySwitchOption();
    const uint8_t b = values[0];
    const bool panic = keySwitch->OlaKeySwitchType() == TOlaKeySwitchType::ekstPanicInputOption;
    // Both sets of options are assigned for either type, so options left over from an earlier type
    // are cleared.
    for (int i = 0; i < 8; ++i) o.SetAssignKeyswitchToPartition(i + 1, panic && (b & (1 << i)) != 0);
    o.SetDisarmOnly(!panic && (b & 4) != 0);
    o.SetDisarmOnlyIfStayInstantArmed(!panic && (b & 8) != 0);
    o.SetArmOnly(!panic && (b & 16) != 0);
    TKeySwitchArmingOptions method = TKeySwitchArmingOptions::ksaRegular;
    if (!panic) {
      // More than one arming bit may be set; instant wins over force, and force over stay, so 160
      // reads as instant.
      if (b & 128)
        method = TKeySwitchArmingOptions::ksaInstant;
      else if (b & 64)
        method = TKeySwitchArmingOptions::ksaForce;
      else if (b & 32)
        method = TKeySwitchArmingOptions::ksaStay;
    }
    o.SetArmingMethod(TKeySwitchArmingOptions::ksaRegular);
    o.SetArmingMethod(method);
  }
}

// The arming method shares the options byte, so the whole byte is read again.
void TVentrimaPanel_OLA::FillKeySwitchArmingTypes() { FillKeySwitchOptions(); }

// ---- Writers ------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetKeySwitchUsed(uint32_t No, bool Used) {
  if (TPanelKeySwitch* keySwitch = KeySwitch(No)) keySwitch->SetUsed(Used);
}

void TVentrimaPanel_OLA::SetKeySwitchLabel(uint32_t No, const std::string& Value) {
  if (TPanelKeySwitch* keySwitch = KeySwitch(No)) keySwitch->SetKeySwitchLabel(Value);
}

void TVentrimaPanel_OLA::SetKeySwitchSerialNo(uint32_t No, const std::string& Value) {
  TPanelKeySwitch* keySwitch = KeySwitch(No);
  if (!keySwitch) return;
  // The object gets the padded text and the image the bytes made from that same text, so both hold
  // the same serial number.
  const std::string padded = PadSerial(Value);
  keySwitch->SetKeySwitchSerialNo(padded);
  TValuesArray bytes(4, 0);
  HexToSerialBytes(padded, bytes);
  WriteField(fields::kKeySwitchSerialNo, No, bytes);
}

void TVentrimaPanel_OLA::SetKeySwitchInputNo(uint32_t No, int32_t Value) {
  TPanelKeySwitch* keySwitch = KeySwitch(No);
  if (!keySwitch) return;
  keySwitch->SetKeySwitchInputNo(static_cast<uint32_t>(Value));
  // The image has one byte for the input number, so only 0 to 255 reads back unchanged.
  WriteField(fields::kKeySwitchInputNo, No, TValuesArray{static_cast<uint8_t>(Value & 0xFF)});
}

void TVentrimaPanel_OLA::SetKeySwitchDefinition(uint32_t No, TOlaKeySwitchType Value) {
  TPanelKeySwitch* keySwitch = KeySwitch(No);
  if (!keySwitch) return;
  keySwitch->SetOlaKeySwitchType(Value);
  // Shifted to the high nibble, where FillKeySwitchDefinitions looks for it: type 3 is written as
  // 48.
  WriteField(fields::kKeySwitchDefinition, No, TValuesArray{static_cast<uint8_t>(static_cast<unsigned>(Value) << 4)});
}

void TVentrimaPanel_OLA::SetKeySwitchAssignment(uint32_t No, TKRNZonePartitions Value) {
  TPanelKeySwitch* keySwitch = KeySwitch(No);
  if (!keySwitch) return;
  keySwitch->SetAreaAssign(Value);
  WriteField(fields::kKeySwitchAssignment, No, TValuesArray{static_cast<uint8_t>(Value)});
}

// Builds the byte by the type the panel's own key switch has now, not by the type of the given
// options. A new type must therefore be set through SetKeySwitchDefinition before this call.
void TVentrimaPanel_OLA::SetKeySwitchOptions(uint32_t No, TKeySwitchOptions* Value) {
  TPanelKeySwitch* keySwitch = KeySwitch(No);
  if (!keySwitch || !Value) return;
  keySwitch->SetKeySwitchOption(Value);
  uint8_t b = 0;
  if (keySwitch->OlaKeySwitchType() == TOlaKeySwitchType::ekstPanicInputOption) {
    for (int i = 0; i < 8; ++i)
      if (Value->AssignKeyswitchToPartition(i + 1)) b |= static_cast<uint8_t>(1 << i);
  } else {
    TValuesArray current(1, 0);
    ReadField(fields::kKeySwitchOptions, No, current);
    // Bits 0 and 1 have no option in the object, so they are kept from the image. With 3 stored,
    // disarm only and force arming give 3 + 4 + 64 = 71.
    b = current[0] & 3;
    if (Value->DisarmOnly()) b |= 4;
    if (Value->DisarmOnlyIfStayInstantArmed()) b |= 8;
    if (Value->ArmOnly()) b |= 16;
    b |= ArmingBits(Value->ArmingMethod());
  }
  WriteField(fields::kKeySwitchOptions, No, TValuesArray{b});
}

void TVentrimaPanel_OLA::SetKeySwitchArmingType(uint32_t No, TKeySwitchArmingOptions Value) {
  TPanelKeySwitch* keySwitch = KeySwitch(No);
  if (!keySwitch) return;
  keySwitch->KeySwitchOption().SetArmingMethod(Value);
  // On a panic input, bits 5 to 7 stand for partitions 6 to 8, so writing an arming method there
  // would change the partition assignment.
  if (keySwitch->OlaKeySwitchType() == TOlaKeySwitchType::ekstPanicInputOption) return;
  TValuesArray current(1, 0);
  ReadField(fields::kKeySwitchOptions, No, current);
  // The mask 31 keeps the five lower bits and replaces just the arming bits: 133 changed to stay
  // becomes 5 + 32 = 37.
  WriteField(fields::kKeySwitchOptions, No, TValuesArray{static_cast<uint8_t>((current[0] & 31) | ArmingBits(Value))});
}

void TVentrimaPanel_OLA::SetKeyswitchList(TKeySwitchList* Value) {
  if (!Value) return;
  SaveListToRecord(kKeySwitchRecordType, kKeySwitchRecordNo, *Value, kKeySwitchGroup);
  for (int p = 0; p < Value->Count(); ++p) {
    TPanelKeySwitch* item = Value->GetItem(p);
    if (!item) continue;
    if (TPanelKeySwitch* own = FKeySwitchList ? FKeySwitchList->GetItem(p) : nullptr)
      own->SetKeySwitchLabel(item->KeySwitchLabel());
    const uint32_t n = item->KeyswitchNo();
    SetKeySwitchUsed(n, item->Used());
    SetKeySwitchSerialNo(n, item->KeySwitchSerialNo());
    SetKeySwitchInputNo(n, static_cast<int32_t>(item->KeySwitchInputNo()));
    // The definition has to come before the options and the arming type, since both decide by the
    // stored type how the options byte is to be written.
    SetKeySwitchDefinition(n, item->OlaKeySwitchType());
    SetKeySwitchAssignment(n, item->AreaAssign());
    SetKeySwitchOptions(n, &item->KeySwitchOption());
    // For types other than panic this writes again the arming bits that SetKeySwitchOptions has
    // just written; a panic input keeps its byte.
    SetKeySwitchArmingType(n, item->KeySwitchOption().ArmingMethod());
  }
}

}  // namespace panel
