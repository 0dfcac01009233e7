/*
 * Turns labels, account numbers and passwords into the bytes of record groups and back, and runs
 * lists whose items are each bound to one record. A list does no group access itself: filling,
 * writing back and resetting walk the positions, take each item through BoundItem, leave out those
 * without a record and call the item's own method. Initialize sets the record store before it
 * creates the items, because AddNewItem hands each new item whatever store the list holds at that
 * moment.
 */
#include "panel/options/record_items.h"

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "panel/items/item_lists.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace panel {

namespace {

// One switch for the whole process, atomic so that it can be turned while other threads read it.
// It decides only whether the items call AssertRecord; the length test itself is made either way.
std::atomic<bool> gRecordChecks{false};

constexpr char kRecordHexDigits[] = "0123456789ABCDEF";

void AppendRecordHexByte(std::string& Text, uint8_t Byte) {
  Text += kRecordHexDigits[Byte >> 4];
  Text += kRecordHexDigits[Byte & 0x0F];
}

// Character pair k (from 0) of Text, fewer characters at its end.
foundation::AnsiString RecordDigitPair(const std::string& Text, size_t k) {
  // For "123", pair 0 is "12", pair 1 is "3" and pair 2 is empty, so callers may ask past the end
  // of the text.
  const size_t at = 2 * k;
  return foundation::AnsiString(at < Text.size() ? Text.substr(at, 2) : std::string());
}

}  // namespace

void SetRecordChecks(bool Value) { gRecordChecks.store(Value); }
bool RecordChecks() { return gRecordChecks.load(); }

// ---- Group codecs ---------------------------------------------------------------------------------

std::string LabelBytes(std::u16string_view Label) {
  std::string bytes;
  bytes.reserve(Label.size());
  // Codes above 0xFF lose their high byte: U+0141 is stored as 0x41 and reads back as "A".
  for (char16_t unit : Label) bytes += static_cast<char>(unit & 0xFF);
  return bytes;
}

void LabelGroupBytes(std::u16string_view Label, size_t Length, uint8_t Pad, bool ZeroEnded, TDynArray& DA) {
  // The users' list write composes five texts a user: a text of bytes for each cost an
  // allocation and a second copy.
  DA.assign(Length, Pad);
  const size_t count = std::min(Label.size(), Length);
  for (size_t i = 0; i < count; ++i) DA[i] = static_cast<uint8_t>(Label[i] & 0xFF);
  // The closing zero takes the place of a character when the label fills the group: "ABCD" in four
  // bytes becomes 41 42 43 00.
  if (ZeroEnded && Length > 0) DA.back() = 0;
}

void LabelFromRecordGroup(std::span<const uint8_t> Bytes, std::u16string& Text) {
  LabelFromRecordGroup(Bytes, TDataStreamManager::LabelExtent(Bytes).End, Text);
}

// End must not exceed the size of Bytes, since the copy relies on it. The bytes are unsigned, so
// 0xE9 widens to U+00E9 and not to a negative value's code.
void LabelFromRecordGroup(std::span<const uint8_t> Bytes, size_t End, std::u16string& Text) {
  // The text is made from the bytes in one step: every panel reads a label per item of most
  // lists, and one character at a time grew the text several times over. Widened into the
  // room Text has: its assign from bytes would build a text of its own first.
  const size_t length = std::min<size_t>(End, 255);
  Text.resize(length);
  std::copy(Bytes.data(), Bytes.data() + length, Text.begin());
}

std::u16string LabelFromRecordGroup(std::span<const uint8_t> Bytes) {
  std::u16string text;
  LabelFromRecordGroup(Bytes, text);
  return text;
}

std::u16string RecordItemLabel(const std::u16string& Stored, uint32_t RecordIndex, int TextId, const char* Word,
                               uint32_t No) {
  if (RecordIndex == 0 && TrimLeftBlanks(Stored).empty())
    return netmsg::Utf8ToWide(foundation::TranslateConst(458, "None"));
  return LabelOrDefault(Stored, TextId, Word, No);
}

void PackAccountDigits(const std::string& Account, TDynArray& DA) {
  const std::string digits = Account.size() < 8 ? std::string(8 - Account.size(), '0') + Account : Account;
  // "1234" is padded to "00001234" and gives 00 00 12 34. DA keeps its size: bytes after the
  // fourth stay as they were, and a shorter DA takes only the leading pairs.
  for (size_t k = 0; k < 4 && k < DA.size(); ++k) DA[k] = foundation::HexToByte(RecordDigitPair(digits, k), 0);
}

std::string UnpackAccountDigits(const TDynArray& DA) {
  std::string text;
  for (uint8_t b : DA) AppendRecordHexByte(text, b);
  // The padding cannot be told from zeros that belong to the number: "0012" comes back as "12",
  // and bytes that are all zero give an empty text.
  const size_t first = text.find_first_not_of('0');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void PackPasswordDigits(const std::string& Password, TDynArray& DA) {
  // A lone last digit goes into the high nibble, as the digits are packed, so that the
  // password reads back as written.
  for (size_t k = 0; k < 16 && k < DA.size(); ++k) DA[k] = foundation::HexToByte(RecordDigitPair(Password, k), 1);
}

std::string UnpackPasswordDigits(const TDynArray& DA) {
  // The bytes 12 30 00 first read "123000" and are then cut to "123".
  std::string text;
  for (uint8_t b : DA) AppendRecordHexByte(text, b);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

// ---- TRecordBoundList -----------------------------------------------------------------------------

TRecordBoundList::TRecordBoundList(const netmsg::TClassInfo& ItemClass, bool NoneEntry, const char* CountText)
    : FItemClass(ItemClass), FNoneEntry(NoneEntry), FCountText(CountText) {
  SetClassRef(&ItemClass);
}

IRecordBoundItem* TRecordBoundList::BoundItem(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  foundation::THalvionObject* item = GetItem(Index);
  // The class is tested before the cast, so a record-bound item of some other class is refused
  // too. Callers must expect null.
  if (!item || !item->InheritsFrom(FItemClass)) return nullptr;
  return dynamic_cast<IRecordBoundItem*>(item);
}

bool TRecordBoundList::HasRecord(const foundation::THalvionObject& Item) const {
  // Without a "None" entry the record index is not looked at; with one, index 0 marks the item
  // that has no record.
  if (!FNoneEntry) return true;
  const auto* custom = dynamic_cast<const foundation::TCustomHalvionObject*>(&Item);
  return custom && custom->RecordIndex != 0;
}

void TRecordBoundList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount) {
  DSMan = ADSMan;
  CreateItems(ClassRef, ItemCount);
  if (!FNoneEntry || Count() == 0) return;
  // HasRecord goes by RecordIndex 0, which keeps this entry out of every fill, write and reset.
  if (auto* none = dynamic_cast<foundation::TCustomHalvionObject*>(GetItem(0))) {
    none->ReadOnly = true;
    none->RecordIndex = 0;
  }
}

foundation::THalvionObject* TRecordBoundList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (!item) return nullptr;
  // Counted after the item was added, so it includes the new one. The third item gets ItemIndex 2
  // in both kinds of list, but No and RecordIndex 2 with a "None" entry and 3 without.
  const auto count = static_cast<uint32_t>(Count());
  const uint32_t number = FNoneEntry ? count - 1 : count;
  item->ItemIndex = count - 1;
  item->No = number;
  auto* custom = dynamic_cast<foundation::TCustomHalvionObject*>(item);
  if (custom && FNoneEntry && count == 1) custom->ReadOnly = true;
  if (custom && item->InheritsFrom(FItemClass)) {
    custom->RecordIndex = number;
    if (auto* bound = dynamic_cast<IRecordBoundItem*>(item)) bound->SetDSMan(DSMan);
  }
  return item;
}

void TRecordBoundList::FillList() {
  for (int k = 0; k < Count(); ++k)
    if (IRecordBoundItem* item = BoundItem(k); item && HasRecord(*GetItem(k))) item->RetrieveRecord(false);
}

void TRecordBoundList::ResetListToDefault() {
  for (int k = 0; k < Count(); ++k)
    if (IRecordBoundItem* item = BoundItem(k); item && HasRecord(*GetItem(k))) item->ResetToDefault();
}

void TRecordBoundList::SetList(const TRecordBoundList& Value) {
  const auto count = static_cast<uint32_t>(Count());
  for (int k = 0; k < Value.Count(); ++k) {
    const auto* given = dynamic_cast<const foundation::TCustomHalvionObject*>(Value.GetItem(k));
    // Whether the copy has a record is judged by this list's kind, not by that of Value. With 8
    // items here, a changed copy whose ItemIndex is 8 or more is passed over.
    if (!given || !given->Changed() || given->ItemIndex >= count || !HasRecord(*given)) continue;
    // The item at the copy's position, which need not be inside this list.
    if (IRecordBoundItem* own = BoundItem(k)) own->SetRecord(given);
  }
  ResetChanged();
}

void TRecordBoundList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  foundation::THalvionObjectList::CopyList(Source);
  // The values are taken over only from a list of this class or a descendant; for another source
  // the work ends with the base's copy.
  if (Source->InheritsFrom(ClassInfo())) AssignEachItemFrom(*this, *Source, (ClassName() + "." + FCountText).c_str());
}

foundation::THalvionObject* TRecordBoundList::GetItemsWithNo(uint32_t No) const {
  foundation::THalvionObject* item = foundation::THalvionObjectList::GetItemsWithNo(No);
  return item && item->InheritsFrom(FItemClass) ? item : nullptr;
}

}  // namespace panel
