// The keypad numbering and the utility keys of the Solvanta panel.
//
// Record type 9 (KEYPAD), record n = keypad n (list item n - 1, its KeypadNumID):
//   group 0  4 bytes  serial number, two upper-case hexadecimal digits a byte, byte 0 first
//   group 1  1 byte   bit 0 TamperInput
//   group 2  1 byte   the eight display options, bits 0 to 7
//   group 3  1 byte   the eight beep options, bits 0 to 7
//   group 4  1 byte   code-entry schedule
//   group 5  4 bytes  areas: bit k of byte j is area 8j + k + 1
//   group 6  1 byte   confidential timer
//   group 7 32 bytes  label, blank-padded
//   group 8  1 byte   bit 0 used (the other bits kept)
// Record type 19 (UTILITY KEY), record n = key n (list item n - 1, its UtilityKeyID):
//   group 0      32 bytes  label, blank-padded
//   group 65536   1 byte   used (1) or not (0), through the store's flag operations
//
// The used flags of keypads 2 to 63 and of utility keys 2 to 255 are kept in the records:
// the first and last of each list are the panel's own and have no used flag there. Every
// other operation takes the whole list's numbers and ignores any other.
#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_option_bits.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_reporting_records.h"
#include "panel/items/keypad_entries.h"
#include "panel/options/record_items.h"
#include "panel/options/solvanta_ip_receivers.h"

namespace panel {

namespace {

using K = TSolvanta_KeypadNumbering;
using UK = TSolvanta_UtilityKey;

constexpr uint32_t kKeypadRecordType = 9;
// Labels have their own group constant because they are loaded and stored by dedicated methods and
// not through a TRecordField as the other keypad fields are.
constexpr uint32_t kKeypadLabelGroup = 7;
constexpr uint32_t kKeypadNumbers = 64;
constexpr uint32_t kUtilityKeyRecordType = 19;
constexpr uint32_t kUtilityKeyLabelGroup = 0;
constexpr uint32_t kUtilityKeyNumbers = 256;

// The numbers whose used flag the records hold: the list's numbers but its first and last.
bool HasStoredUsedFlag(uint32_t No, uint32_t Count) { return No >= 2 && No + 1 <= Count; }

using DO = TSolvanta_KeypadDisplayOptions;
// One table drives both directions: EncodeBits uses the getters and DecodeBits the setters, so a
// bit position is changed in one place only. DisplayCodeEntry and HourFormat alone give bits 0 and
// 6, which is 0x41.
constexpr TOptionBit<DO> kDisplayBits[] = {
    {0, &DO::DisplayCodeEntry, &DO::SetDisplayCodeEntry},
    {1, &DO::DisplayExitDelay, &DO::SetDisplayExitDelay},
    {2, &DO::DisplayEntryDelay, &DO::SetDisplayEntryDelay},
    {3, &DO::ConfidentialMode, &DO::SetConfidentialMode},
    {4, &DO::ExitConfidentialMode, &DO::SetExitConfidentialMode},
    {5, &DO::FutureUse, &DO::SetFutureUse},
    {6, &DO::HourFormat, &DO::SetHourFormat},
    {7, &DO::DateFormat, &DO::SetDateFormat},
};

using BO = TSolvanta_KeypadBeepOptions;
// Same scheme as the display table. Mute and ZoneClosureChime alone give bits 0 and 2, a byte of
// 0x05.
constexpr TOptionBit<BO> kBeepBits[] = {
    {0, &BO::Mute, &BO::SetMute},
    {1, &BO::BeepOnExit, &BO::SetBeepOnExit},
    {2, &BO::ZoneClosureChime, &BO::SetZoneClosureChime},
    {3, &BO::SystemTroubleTone, &BO::SetSystemTroubleTone},
    {4, &BO::CommErrorTone, &BO::SetCommErrorTone},
    {5, &BO::ModuleTroubleTone, &BO::SetModuleTroubleTone},
    {6, &BO::ZoneTroubleTone, &BO::SetZoneTroubleTone},
    {7, &BO::FutureUse, &BO::SetFutureUse},
};

// Each of these constants ties a record type, group and length to the getter and setter of the
// item and to a codec pair. The shared load and set templates work from them, so a new field needs
// a new constant and not new transfer code.
const TRecordField<K, std::string> kKeypadSerial{
    kKeypadRecordType, 0, 4, false, [](const K& I) { return I.KeypadNumSerialNo(); },
    [](K& I, const std::string& V) { I.SetKeypadNumSerialNo(V); }, &TSerialCodec::Decode, &TSerialCodec::Encode};
const TRecordField<K, bool> kKeypadTamper{
    kKeypadRecordType, 1, 1, false, [](const K& I) { return I.KeypadNumGeneralOptions().TamperInput(); },
    [](K& I, const bool& V) { I.KeypadNumGeneralOptions().SetTamperInput(V); }, &TBitCodec<0, 0>::Decode,
    &TBitCodec<0, 0>::Encode};
// The eight options travel as one byte. The getter packs them and the setter unpacks them, so the
// field is handled like any plain byte value.
const TRecordField<K, uint8_t> kKeypadDisplay{
    kKeypadRecordType, 2, 1, false, [](const K& I) { return EncodeBits(I.KeypadNumDisplayOptions(), kDisplayBits); },
    [](K& I, const uint8_t& V) { DecodeBits(V, I.KeypadNumDisplayOptions(), kDisplayBits); },
    &TByteCodec<0>::Decode, &TByteCodec<0>::Encode};
const TRecordField<K, uint8_t> kKeypadBeep{
    kKeypadRecordType, 3, 1, false, [](const K& I) { return EncodeBits(I.KeypadNumBeepOptions(), kBeepBits); },
    [](K& I, const uint8_t& V) { DecodeBits(V, I.KeypadNumBeepOptions(), kBeepBits); }, &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};
const TRecordField<K, uint8_t> kKeypadSchedule{
    kKeypadRecordType, 4, 1, false, [](const K& I) { return I.KeypadNumCodeEntrySchedule(); },
    [](K& I, const uint8_t& V) { I.SetKeypadNumCodeEntrySchedule(V); }, &TByteCodec<0>::Decode,
    &TByteCodec<0>::Encode};
// The four bytes cover 32 areas. Area 10, for example, is bit 1 of byte 1, since 8 * 1 + 1 + 1 =
// 10.
const TRecordField<K, TSolvantaPartitionOptions> kKeypadAreas{
    kKeypadRecordType, 5, 4, false, [](const K& I) { return I.AreaAssignment(); },
    [](K& I, const TSolvantaPartitionOptions& V) { I.SetAreaAssignment(V); }, &TAreaFlagsCodec::Decode,
    &TAreaFlagsCodec::Encode};
const TRecordField<K, uint8_t> kKeypadTimer{
    kKeypadRecordType, 6, 1, false, [](const K& I) { return I.ConfidentialTimer(); },
    [](K& I, const uint8_t& V) { I.SetConfidentialTimer(V); }, &TByteCodec<0>::Decode, &TByteCodec<0>::Encode};
// The one field here with true in the fourth place; its group holds further bits beside the used
// flag, and those are to be kept. SetKeypadUsed and FillKeypadUsed limit it to keypads 2 to 63.
const TRecordField<K, bool> kKeypadUsed{
    kKeypadRecordType, 8, 1, true, [](const K& I) { return I.Used(); }, [](K& I, const bool& V) { I.SetUsed(V); },
    &TBitCodec<0, 0>::Decode, &TBitCodec<0, 0>::Encode};

// Index is 0-based. A null list, an index past the end and an entry of another type all give
// nullptr, so callers need a single test. An index wrapped from 0 - 1 is caught by the unsigned
// comparison too.
K* KeypadAt(const TSolvanta_KeypadNumberingList* List, uint32_t Index) {
  if (!List || Index >= static_cast<uint32_t>(List->Count())) return nullptr;
  return dynamic_cast<K*>(List->GetItem(static_cast<int>(Index)));
}

// The same lookup for utility keys, with the same nullptr results.
UK* UtilityKeyAt(const TSolvanta_UtilityKeyList* List, uint32_t Index) {
  if (!List || Index >= static_cast<uint32_t>(List->Count())) return nullptr;
  return dynamic_cast<UK*>(List->GetItem(static_cast<int>(Index)));
}

// The load one of a keypad field: list item Index names its record by its KeypadNumID.
template <class Value>
void LoadKeypadField(const TRecordAccess& Access, const TSolvanta_KeypadNumberingList* List,
                     const TRecordField<K, Value>& Field, uint32_t Index, bool IsDefault, K* Target) {
  K* item = KeypadAt(List, Index);
  // The item's own number addresses the record, so it is checked apart from the index: a number of
  // 0 or above 64 has no keypad record.
  if (!item || item->KeypadNumID() < 1 || item->KeypadNumID() > kKeypadNumbers) return;
  TGroupRead da;
  if (!Access.Read(Field.RecordType, item->KeypadNumID(), Field.GroupID, Field.Length, IsDefault, da)) return;
  // A default read must not alter the list item, so its value goes to Target, and is dropped when
  // Target is null. A read that failed has already returned, leaving the old value in place.
  if (K* into = IsDefault ? Target : item) Field.Set(*into, Field.Decode(da.Bytes));
}

// Loads the current value of one field for the whole list. An item that cannot be read is passed
// over and the loop goes on with the next.
template <class Value>
void FillKeypadField(const TRecordAccess& Access, const TSolvanta_KeypadNumberingList* List,
                     const TRecordField<K, Value>& Field) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    LoadKeypadField(Access, List, Field, static_cast<uint32_t>(i), false, static_cast<K*>(nullptr));
}

}  // namespace

// ---- Keypads --------------------------------------------------------------------------------------

void TSolvanta::FillKeypadNumbering() {
  // Loads field by field, each call running through the whole list. Labels and used flags are not
  // part of this sequence; FillKeypadLabels and FillKeypadUsed load them.
  FillKeypadSerialNos();
  FillKeypadTamper();
  FillKeypadDisplayOptions();
  FillKeypadBeepOptions();
  FillKeypadCodeEntrySchedules();
  FillKeypadAreas();
  FillKeypadConfidentialTimers();
  // Has to stay last: SetSolvanta_KeypadNumberingList writes back the items that report Changed(),
  // and values just read from the records should not count as edits.
  if (FSolvanta_KeypadNumberingList) FSolvanta_KeypadNumberingList->ResetChanged();
}

// For keypads 1 and 64 the call does nothing at all: neither the list item nor a record is
// touched.
void TSolvanta::SetKeypadUsed(uint32_t KeypadNo, bool Value) {
  if (!HasStoredUsedFlag(KeypadNo, kKeypadNumbers)) return;
  SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadUsed, KeypadNo, Value);
}

// Counts keypad numbers 2 to 63 and turns each into a list index, so keypad 2 is loaded through
// index 1.
void TSolvanta::FillKeypadUsed() {
  for (uint32_t no = 2; no < kKeypadNumbers; ++no)
    LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadUsed, no - 1, false, nullptr);
}

// The keypad loads take a 0-based list index, while the matching setters take the 1-based keypad
// number: keypad 5 is loaded with Index 4 and set with KeypadNo 5. Target matters only when
// IsDefault is true.
void TSolvanta::LoadKeypadSerialNo(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadSerial, Index, IsDefault, Target);
}

void TSolvanta::SetKeypadSerialNo(uint32_t KeypadNo, const std::string& Value) {
  SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadSerial, KeypadNo, Value);
}

void TSolvanta::FillKeypadSerialNos() {
  FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadSerial);
}

// Follows the same rules as LoadKeypadField, but reads with RetrieveLabel and converts the bytes
// to UTF-8 text, so it repeats the checks on index and number itself.
void TSolvanta::LoadKeypadLabel(uint32_t Index, bool IsDefault, K* Target) {
  K* item = KeypadAt(FSolvanta_KeypadNumberingList.get(), Index);
  if (!item || item->KeypadNumID() < 1 || item->KeypadNumID() > kKeypadNumbers) return;
  TDynArray da;
  if (!RecordAccess().RetrieveLabel(kKeypadRecordType, item->KeypadNumID(), kKeypadLabelGroup,
                                    solvanta_reporting::kRecordLabelLength, IsDefault, da))
    return;
  if (K* into = IsDefault ? Target : item) into->SetKeypadNumLabel(netmsg::WideToUtf8(LabelFromRecordGroup(da)));
}

void TSolvanta::FillKeypadLabels() {
  if (!FSolvanta_KeypadNumberingList) return;
  for (int i = 0; i < FSolvanta_KeypadNumberingList->Count(); ++i)
    LoadKeypadLabel(static_cast<uint32_t>(i), false, nullptr);
}

// An unchanged label causes no write. Otherwise the item takes the text as given, and the record
// gets the form that PaddedLabel makes of it.
void TSolvanta::SetKeypadLabel(uint32_t KeypadNo, const std::string& Value) {
  K* item = RecordItem<K>(FSolvanta_KeypadNumberingList.get(), KeypadNo);
  if (!item || item->KeypadNumLabel() == Value) return;
  item->SetKeypadNumLabel(Value);
  RecordAccess().Store(kKeypadRecordType, KeypadNo, kKeypadLabelGroup, solvanta_reporting::PaddedLabel(Value));
}

void TSolvanta::LoadKeypadTamper(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadTamper, Index, IsDefault, Target);
}

// Takes the whole options object but uses only TamperInput from it; a null Value leaves the keypad
// as it is.
void TSolvanta::SetKeypadTamper(uint32_t KeypadNo, const TSolvanta_KeypadGeneralOptions* Value) {
  if (Value) SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadTamper, KeypadNo, Value->TamperInput());
}

void TSolvanta::FillKeypadTamper() { FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadTamper); }

void TSolvanta::LoadKeypadDisplayOptions(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadDisplay, Index, IsDefault, Target);
}

// Packs the options into the group's single byte first, so all eight are set together. To change
// one of them, pass an object that already carries the other seven.
void TSolvanta::SetKeypadDisplayOptions(uint32_t KeypadNo, const TSolvanta_KeypadDisplayOptions* Value) {
  if (Value)
    SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadDisplay, KeypadNo,
           EncodeBits(*Value, kDisplayBits));
}

void TSolvanta::FillKeypadDisplayOptions() {
  FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadDisplay);
}

void TSolvanta::LoadKeypadBeepOptions(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadBeep, Index, IsDefault, Target);
}

// As with the display options, the byte replaces all eight beep options at once, and a null Value
// is ignored.
void TSolvanta::SetKeypadBeepOptions(uint32_t KeypadNo, const TSolvanta_KeypadBeepOptions* Value) {
  if (Value)
    SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadBeep, KeypadNo, EncodeBits(*Value, kBeepBits));
}

void TSolvanta::FillKeypadBeepOptions() { FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadBeep); }

void TSolvanta::LoadKeypadCodeEntrySchedule(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadSchedule, Index, IsDefault, Target);
}

void TSolvanta::SetKeypadCodeEntrySchedule(uint32_t KeypadNo, uint8_t Value) {
  SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadSchedule, KeypadNo, Value);
}

void TSolvanta::FillKeypadCodeEntrySchedules() {
  FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadSchedule);
}

void TSolvanta::LoadKeypadAreas(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadAreas, Index, IsDefault, Target);
}

// Replaces the keypad's complete area assignment; areas not set in Value are taken away.
void TSolvanta::SetKeypadAreas(uint32_t KeypadNo, const TSolvantaPartitionOptions& Value) {
  SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadAreas, KeypadNo, Value);
}

void TSolvanta::FillKeypadAreas() { FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadAreas); }

void TSolvanta::LoadKeypadConfidentialTimer(uint32_t Index, bool IsDefault, K* Target) {
  LoadKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadTimer, Index, IsDefault, Target);
}

void TSolvanta::SetKeypadConfidentialTimer(uint32_t KeypadNo, uint8_t Value) {
  SetOne(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadTimer, KeypadNo, Value);
}

void TSolvanta::FillKeypadConfidentialTimers() {
  FillKeypadField(RecordAccess(), FSolvanta_KeypadNumberingList.get(), kKeypadTimer);
}

// An unchanged keypad is skipped. The default index is derived from the keypad's own number; a
// number of 0 wraps here to an index that KeypadAt rejects.
void TSolvanta::SetSolvanta_KeypadNumbering(K* tmpKeypadNumbering) {
  if (!tmpKeypadNumbering || !tmpKeypadNumbering->Changed()) return;
  const uint32_t no = tmpKeypadNumbering->KeypadNumID();
  WriteKeypad(*tmpKeypadNumbering, no - 1);
}

void TSolvanta::SetSolvanta_KeypadNumberingList(TSolvanta_KeypadNumberingList* Value) {
  if (!Value) return;
  for (int k = 0; k < Value->Count(); ++k) {
    K* item = KeypadAt(Value, static_cast<uint32_t>(k));
    // Here the list position serves as the default index while the record number comes from the
    // item. The two agree as long as item k holds keypad k + 1, which the numbering of this list
    // requires.
    if (item && item->Changed()) WriteKeypad(*item, static_cast<uint32_t>(k));
  }
}

// Common write path of the two setters above. The used flag decides it: a used keypad has its
// seven fields written, an unused one is put back to its default record. The label is not written
// here; SetKeypadLabel does that.
void TSolvanta::WriteKeypad(const K& Keypad, uint32_t DefaultIndex) {
  const uint32_t no = Keypad.KeypadNumID();
  const bool used = Keypad.Used();
  SetKeypadUsed(no, used);
  // The keypad's other values are ignored in this case. This holds for keypads 1 and 64 as well,
  // although their used flag has no place in the records.
  if (!used) {
    LoadKeypadNumberingDefault(DefaultIndex);
    return;
  }
  // The values first: Keypad may be the list's own entry, which each set one changes.
  const std::string serial = Keypad.KeypadNumSerialNo();
  // The option objects are copied with Assign because the setters take them by pointer; a pointer
  // into Keypad could refer to the very item being changed.
  TSolvanta_KeypadGeneralOptions general;
  general.Assign(Keypad.KeypadNumGeneralOptions());
  TSolvanta_KeypadDisplayOptions display;
  display.Assign(Keypad.KeypadNumDisplayOptions());
  TSolvanta_KeypadBeepOptions beep;
  beep.Assign(Keypad.KeypadNumBeepOptions());
  const uint8_t schedule = Keypad.KeypadNumCodeEntrySchedule();
  const TSolvantaPartitionOptions areas = Keypad.AreaAssignment();
  const uint8_t timer = Keypad.ConfidentialTimer();
  SetKeypadSerialNo(no, serial);
  SetKeypadTamper(no, &general);
  SetKeypadDisplayOptions(no, &display);
  SetKeypadBeepOptions(no, &beep);
  SetKeypadCodeEntrySchedule(no, schedule);
  SetKeypadAreas(no, areas);
  SetKeypadConfidentialTimer(no, timer);
}

// Resets the list item in memory without reading or writing a record, unlike
// LoadKeypadNumberingDefault. Its number, label and used flag stay as they are.
void TSolvanta::SetKeypadNumberingDefault(uint32_t KeypadNumberingNo) {
  K* item = RecordItem<K>(FSolvanta_KeypadNumberingList.get(), KeypadNumberingNo);
  if (!item) return;
  // Eight hexadecimal digits for the four bytes of the serial group, each byte 0xFF.
  item->SetKeypadNumSerialNo("FFFFFFFF");
  item->KeypadNumGeneralOptions().SetTamperInput(false);
  // Decoding a zero byte through the table turns off all eight options, so this line needs no
  // change when the table's members do.
  DecodeBits(0, item->KeypadNumDisplayOptions(), kDisplayBits);
  DecodeBits(0, item->KeypadNumBeepOptions(), kBeepBits);
  item->SetKeypadNumCodeEntrySchedule(0);
  item->SetAreaAssignment(TSolvantaPartitionOptions{});
  item->SetConfidentialTimer(0);
}

// Fills the given object from the default records. The list must still hold an item at
// KeypadIndex, since the loads take the record number from it; without one, only the number and
// the used flag are set. A field whose read fails keeps the value the object came with.
void TSolvanta::GetKeypadNumberingDefault(uint32_t KeypadIndex, K* DefaultKeypadNumbering) {
  if (!DefaultKeypadNumbering) return;
  DefaultKeypadNumbering->SetKeypadNumID(KeypadIndex + 1);
  DefaultKeypadNumbering->SetUsed(false);
  LoadKeypadLabel(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadSerialNo(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadTamper(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadDisplayOptions(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadBeepOptions(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadCodeEntrySchedule(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadAreas(KeypadIndex, true, DefaultKeypadNumbering);
  LoadKeypadConfidentialTimer(KeypadIndex, true, DefaultKeypadNumbering);
}

// Reads the defaults into a temporary keypad and passes them through the ordinary setters, which
// work on the list and the records. The default label is read along with the rest but not passed
// on, so the keypad keeps its label.
void TSolvanta::LoadKeypadNumberingDefault(uint32_t KeypadIndex) {
  auto keypad = std::make_unique<K>();
  GetKeypadNumberingDefault(KeypadIndex, keypad.get());
  const uint32_t no = KeypadIndex + 1;
  SetKeypadSerialNo(no, keypad->KeypadNumSerialNo());
  SetKeypadTamper(no, &keypad->KeypadNumGeneralOptions());
  SetKeypadDisplayOptions(no, &keypad->KeypadNumDisplayOptions());
  SetKeypadBeepOptions(no, &keypad->KeypadNumBeepOptions());
  SetKeypadCodeEntrySchedule(no, keypad->KeypadNumCodeEntrySchedule());
  SetKeypadAreas(no, keypad->AreaAssignment());
  SetKeypadConfidentialTimer(no, keypad->ConfidentialTimer());
  // GetKeypadNumberingDefault has set this to false, so a keypad from 2 to 63 ends up marked
  // unused.
  SetKeypadUsed(no, keypad->Used());
}

// ---- Utility keys ----------------------------------------------------------------------------------

void TSolvanta::LoadUtilityKeyLabel(uint32_t Index, bool IsDefault, UK* Target) {
  UK* item = UtilityKeyAt(FSolvanta_UtilityKeyList.get(), Index);
  // The record is addressed by the key's own number, which must be from 1 to 256 whatever its
  // position in the list.
  if (!item || item->UtilityKeyID() < 1 || item->UtilityKeyID() > kUtilityKeyNumbers) return;
  TDynArray da;
  if (!RecordAccess().RetrieveLabel(kUtilityKeyRecordType, item->UtilityKeyID(), kUtilityKeyLabelGroup,
                                    solvanta_reporting::kRecordLabelLength, IsDefault, da))
    return;
  // As with the keypads, a default label goes to Target and leaves the list item alone; without a
  // Target it is dropped.
  if (UK* into = IsDefault ? Target : item) into->SetUtilityKeyLabel(netmsg::WideToUtf8(LabelFromRecordGroup(da)));
}

void TSolvanta::FillUtilityKeyLabels() {
  if (!FSolvanta_UtilityKeyList) return;
  for (int i = 0; i < FSolvanta_UtilityKeyList->Count(); ++i)
    LoadUtilityKeyLabel(static_cast<uint32_t>(i), false, nullptr);
}

// Updates the list item first and then the record. Without a data stream manager the item still
// changes and nothing is stored. Keys 1 and 256 are left alone.
void TSolvanta::SetUtilityKeyUsed(uint32_t UtilityKeyNo, bool Value) {
  if (!HasStoredUsedFlag(UtilityKeyNo, kUtilityKeyNumbers)) return;
  UK* item = RecordItem<UK>(FSolvanta_UtilityKeyList.get(), UtilityKeyNo);
  if (!item) return;
  item->SetUsed(Value);
  if (TDataStreamManager* dsm = DSMan()) dsm->SetRecord(kUtilityKeyRecordType, UtilityKeyNo, kSolvantaPseudoGroup, Value);
}

// Without a data stream manager the flags in the list stay as they were. Otherwise keys 2 to 255
// are refreshed.
void TSolvanta::FillUtilityKeyUsed() {
  TDataStreamManager* dsm = DSMan();
  if (!dsm) return;
  for (uint32_t no = 2; no < kUtilityKeyNumbers; ++no) {
    UK* item = RecordItem<UK>(FSolvanta_UtilityKeyList.get(), no);
    if (!item) continue;
    // Cleared before the query, so that any result other than S_OK leaves the key unused and no
    // earlier flag survives.
    item->SetUsed(false);
    if (dsm->GetRecord(kUtilityKeyRecordType, no, kSolvantaPseudoGroup) == S_OK) item->SetUsed(true);
  }
}

// Writes only when the text differs from the list item's label, so setting the same label again
// costs no store.
void TSolvanta::SetUtilityKeyLabel(uint32_t UtilityKeyNum, const std::string& Value) {
  UK* item = RecordItem<UK>(FSolvanta_UtilityKeyList.get(), UtilityKeyNum);
  if (!item || item->UtilityKeyLabel() == Value) return;
  item->SetUtilityKeyLabel(Value);
  RecordAccess().Store(kUtilityKeyRecordType, UtilityKeyNum, kUtilityKeyLabelGroup,
                       solvanta_reporting::PaddedLabel(Value));
}

// Writes flag and label without looking at Changed(), and writes the label of an unused key too.
// LoadUtilityKeyDefault depends on that, as its key is unused but its default label has to reach
// the record.
void TSolvanta::SetSolvanta_UtilityKeyItem(UK* tmpUtilityKey) {
  if (!tmpUtilityKey) return;
  const uint32_t no = tmpUtilityKey->UtilityKeyID();
  // Copied before the first setter runs, because tmpUtilityKey may be the list's own item, which
  // the setters change.
  const std::string label = tmpUtilityKey->UtilityKeyLabel();
  SetUtilityKeyUsed(no, tmpUtilityKey->Used());
  SetUtilityKeyLabel(no, label);
}

// Writes the changed keys only, each under its own UtilityKeyID. A used key gets its flag and
// label written; an unused one has its flag cleared and its label replaced by the default one.
void TSolvanta::SetSolvanta_UtilityKeyList(TSolvanta_UtilityKeyList* Value) {
  if (!Value) return;
  for (int k = 0; k < Value->Count(); ++k) {
    UK* item = UtilityKeyAt(Value, static_cast<uint32_t>(k));
    if (!item || !item->Changed()) continue;
    const uint32_t no = item->UtilityKeyID();
    const bool used = item->Used();
    const std::string label = item->UtilityKeyLabel();
    SetUtilityKeyUsed(no, used);
    if (used)
      SetUtilityKeyLabel(no, label);
    else
      LoadUtilityKeyDefault(no);
  }
}

// Changes the list item only; the stored label stays until a later write.
void TSolvanta::SetSolvanta_UtilityKeyDefault(uint32_t UtilityKeyNo) {
  // The key keeps its number: it is the record its loads and writes address.
  if (UK* item = RecordItem<UK>(FSolvanta_UtilityKeyList.get(), UtilityKeyNo)) item->SetUtilityKeyLabel({});
}

// Gives the object its number and an unused state, then the default label if one can be read. For
// number 0 the label load is skipped, as there is no item before the first.
void TSolvanta::GetUtilityKeyDefault(uint32_t UtilityKeyNo, UK* DefaultUtilityKey) {
  if (!DefaultUtilityKey) return;
  DefaultUtilityKey->SetUtilityKeyID(UtilityKeyNo);
  DefaultUtilityKey->SetUsed(false);
  // The key's own default record: list item UtilityKeyNo - 1.
  if (UtilityKeyNo >= 1) LoadUtilityKeyLabel(UtilityKeyNo - 1, true, DefaultUtilityKey);
}

// Goes through a temporary key, so the list item changes only by way of the setters. For key 7 the
// default label is read through item 6, then the used flag is cleared and the label written to
// record 7.
void TSolvanta::LoadUtilityKeyDefault(uint32_t UtilityKeyNo) {
  auto key = std::make_unique<UK>();
  GetUtilityKeyDefault(UtilityKeyNo, key.get());
  SetSolvanta_UtilityKeyItem(key.get());
}

}  // namespace panel
