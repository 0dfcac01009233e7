// The report codes of the VU panel: zone, user and key switch codes by item number, and the
// special codes by place in their list. The OLA panels run the same bodies through their own
// maps and add the lists addressed by Position.
#include <algorithm>
#include <cstdio>

#include "foundation/helpers.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// Reads code n of Field into item n of List for n = 1 to Count, each item set to 0 first.
template <class Item, class ReadFn>
void ReadCodes(foundation::THalvionObjectList* List, uint32_t Count, const TVentrimaField& Field,
               void (Item::*Set)(uint8_t), ReadFn&& Read) {
  // Without a list the function returns before any field is read, so callers may pass a null
  // pointer.
  if (!List) return;
  // Read gets this one-element buffer by reference in every round, and its first element is taken
  // as the code.
  TValuesArray values(1, 0);
  // Codes are numbered from 1 and list items from 0, so a Count of 3 reads codes 1, 2 and 3 into
  // items 0, 1 and 2. A Count of 0 skips the loop.
  for (uint32_t n = 1; n <= Count; ++n) {
    Read(Field, n, values);
    // The list hands out a general object, while Set is a member of Item, so the cast is needed
    // before the call. It gives null for an empty place or an object of another type.
    auto* item = dynamic_cast<Item*>(List->GetItem(static_cast<int>(n - 1)));
    // Skipping one item doesn't shift the rest: n still advances, so the next item gets the code
    // of its own number.
    if (!item) continue;
    (item->*Set)(0);
    (item->*Set)(values[0]);
  }
}

// Counts a null list as empty. The writers that check their index against this count therefore
// turn away every index when the list is missing, and may use the list afterwards without a null
// test of their own.
template <class L>
uint32_t CountOf(const L* List) {
  return List ? static_cast<uint32_t>(List->Count()) : 0;
}

}  // namespace

// Text codes are hexadecimal. The list setters send bytes through TwoHexDigits and the writers
// bring them back here, so 26 travels as "1A" and returns as 26.
uint8_t TVentrimaPanel_VU::CodeOfText(const std::string& Code) {
  return foundation::HexToByte(foundation::AnsiString(Code), 0);
}

std::string TVentrimaPanel_VU::TwoHexDigits(uint8_t Code) {
  // Room for two digits and the closing zero. That is enough for every byte, since the largest,
  // 255, prints as "FF".
  char digits[3];
  // The leading zero keeps small codes at two characters: 5 becomes "05" and 10 becomes "0A".
  std::snprintf(digits, sizeof digits, "%02X", Code);
  return digits;
}

// ---- Zone codes ---------------------------------------------------------------------------------

#define HRVS_VU_ZONE_CODES(Reader, Writer, Field, Property)                                                \
  void TVentrimaPanel_VU::Reader() {                                                                       \
    ReadCodes(FZoneReportCodeslist.get(), static_cast<uint32_t>(ZoneCount()), Field,                        \
              &TZoneReportCode::Set##Property,                                                             \
              [this](const TVentrimaField& F, uint32_t n, TValuesArray& v) { ReadField(F, n, v); });      \
  }                                                                                                        \
  void TVentrimaPanel_VU::Writer(int32_t Index, const std::string& Code) {                                 \
    if (Index <= 0 || Index > ZoneCount() || !FZoneReportCodeslist) return;                                \
    TZoneReportCode* item = FZoneReportCodeslist->GetItem(Index - 1);                                      \
    if (!item) return;                                                                                     \
    const uint8_t code = CodeOfText(Code);                                                                 \
    item->Set##Property(code);                                                                             \
    WriteField(Field, static_cast<uint32_t>(Index), TValuesArray{code});                                   \
  }
// Each use defines one reader and one writer for a single code of the zone. The writer takes a
// zone number from 1 to ZoneCount() and updates both the list item and the field, so the two stay
// in step. For example, Index 3 with "1A" sets item 2 to 26 and writes 26 as code 3 of the field.
// An index out of range changes neither.
HRVS_VU_ZONE_CODES(FillZoneAlarmReportCodes, SetZoneAlarmReportCode, fields::kZoneAlarmCode, AlarmReportCode)
HRVS_VU_ZONE_CODES(FillZoneAlarmRestoreReportCodes, SetZoneAlarmRestoreReportCode, fields::kZoneAlarmRestoreCode,
                   AlarmRestoreReportCode)
HRVS_VU_ZONE_CODES(FillZoneTamperReportCodes, SetZoneTamperReportCode, fields::kZoneTamperCode, TamperReportCode)
HRVS_VU_ZONE_CODES(FillZoneTamperRestoreReportCodes, SetZoneTamperRestoreReportCode, fields::kZoneTamperRestoreCode,
                   TamperRestoreReportCode)
#undef HRVS_VU_ZONE_CODES

void TVentrimaPanel_VU::FillZoneReportCodes() {
  // Each pass fills one property of the same zone items from a field of its own, so no pass
  // overwrites the result of another.
  FillZoneAlarmReportCodes();
  FillZoneAlarmRestoreReportCodes();
  FillZoneTamperReportCodes();
  FillZoneTamperRestoreReportCodes();
}

// Copies the codes of another list into this panel by running each item through the four writers.
// The pointer itself is not kept, so the panel goes on using its own list.
void TVentrimaPanel_VU::SetZoneReportCodeslist(TZoneReportCodeslist* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TZoneReportCode* item = Value->GetItem(i);
    if (!item) continue;
    // The zone number comes from the item and not from its place, so the source may be partial or
    // in another order. An item at place 0 with ZoneNo 5 sets the codes of zone 5, and a number
    // outside the panel's zones is dropped by the writers.
    const auto n = static_cast<int32_t>(item->ZoneNo());
    // The zone writers accept text only, so each byte is turned into two hex digits here and
    // parsed again there.
    SetZoneAlarmReportCode(n, TwoHexDigits(item->AlarmReportCode()));
    SetZoneAlarmRestoreReportCode(n, TwoHexDigits(item->AlarmRestoreReportCode()));
    SetZoneTamperReportCode(n, TwoHexDigits(item->TamperReportCode()));
    SetZoneTamperRestoreReportCode(n, TwoHexDigits(item->TamperRestoreReportCode()));
  }
}

void TVentrimaPanel_VU::UpdateZoneReportingCodeList(TZoneReportCodeslist* SourceList) {
  SetZoneReportCodeslist(SourceList);
}

// ---- User codes ---------------------------------------------------------------------------------

// Users 1 to the report-code list's count; a larger user number has no code in the image.
#define HRVS_VU_USER_CODES(Reader, Writer, Field, Property)                                                \
  void TVentrimaPanel_VU::Reader() {                                                                       \
    ReadCodes(FUserReportCodeslist.get(), CountOf(FUserReportCodeslist.get()), Field,                       \
              &TUserReportCode::Set##Property,                                                             \
              [this](const TVentrimaField& F, uint32_t n, TValuesArray& v) { ReadField(F, n, v); });      \
  }                                                                                                        \
  void TVentrimaPanel_VU::Writer(int32_t Index, const std::string& Code) {                                 \
    if (Index <= 0 || static_cast<uint32_t>(Index) > CountOf(FUserReportCodeslist.get())) return;          \
    TUserReportCode* item = FUserReportCodeslist->GetItem(Index - 1);                                      \
    if (!item) return;                                                                                     \
    const uint8_t code = CodeOfText(Code);                                                                 \
    item->Set##Property(code);                                                                             \
    WriteField(Field, static_cast<uint32_t>(Index), TValuesArray{code});                                   \
  }
// Reader and writer share the list's own count as their limit. With no list that count is 0, which
// is why the writer can fetch the item without testing the list first. With 4 items, Index 4
// reaches item 3 and Index 5 is ignored.
HRVS_VU_USER_CODES(FillUserArmingReportCodes, SetUserArmingReportCode, fields::kUserArmingCode, ArmingReportCode)
HRVS_VU_USER_CODES(FillUserDisarmingReportCodes, SetUserDisarmingReportCode, fields::kUserDisarmingCode,
                   DisarmingReportCode)
#undef HRVS_VU_USER_CODES

void TVentrimaPanel_VU::FillUserReportCodes() {
  // Both passes go over the same user items, one for each property.
  FillUserArmingReportCodes();
  FillUserDisarmingReportCodes();
}

// Works like the zone version: values are copied through the writers and the source list is left
// unchanged.
void TVentrimaPanel_VU::SetUserReportCodeslist(TUserReportCodeslist* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TUserReportCode* item = Value->GetItem(i);
    if (!item) continue;
    // The item's own user number selects the target. If two source items carry the same number,
    // the later one wins, and numbers above the count of the panel's list are ignored.
    const auto n = static_cast<int32_t>(item->UserNo());
    SetUserArmingReportCode(n, TwoHexDigits(item->ArmingReportCode()));
    SetUserDisarmingReportCode(n, TwoHexDigits(item->DisarmingReportCode()));
  }
}

void TVentrimaPanel_VU::UpdateUserReportingCodeList(TUserReportCodeslist* SourceList) {
  SetUserReportCodeslist(SourceList);
}

// ---- Key switch codes ---------------------------------------------------------------------------

#define HRVS_VU_KEYSWITCH_CODES(Reader, Writer, Field, Property)                                           \
  void TVentrimaPanel_VU::Reader() {                                                                       \
    ReadCodes(FKeyswitchReportCodeslist.get(), KeyswitchReportCodesCount(), Field,                         \
              &TKeyswitchReportCode::Set##Property,                                                        \
              [this](const TVentrimaField& F, uint32_t n, TValuesArray& v) { ReadField(F, n, v); });      \
  }                                                                                                        \
  void TVentrimaPanel_VU::Writer(uint32_t No, uint8_t Code) {                                              \
    if (No == 0 || No > KeyswitchReportCodesCount()) return;                                               \
    TKeyswitchReportCode* item = FKeyswitchReportCodeslist->GetItem(static_cast<int>(No - 1));             \
    if (!item) return;                                                                                     \
    item->Set##Property(Code);                                                                             \
    WriteField(Field, No, TValuesArray{Code});                                                             \
  }
// Unlike the zone and user writers, these take the code as a byte, so no hex text is involved. The
// number is unsigned, so zero has to be refused by itself: No - 1 would otherwise wrap round to a
// huge value instead of giving a place in the list.
HRVS_VU_KEYSWITCH_CODES(FillKeySwitchArmingReportCodes, SetKeySwitchArmingReportCode, fields::kKeySwitchArmingCode,
                        ArmingReportCode)
HRVS_VU_KEYSWITCH_CODES(FillKeySwitchDisarmingReportCodes, SetKeySwitchDisarmingReportCode,
                        fields::kKeySwitchDisarmingCode, DisarmingReportCode)
#undef HRVS_VU_KEYSWITCH_CODES

void TVentrimaPanel_VU::FillKeySwitchReportCodes() {
  // Arming and disarming codes come from separate fields and land in separate properties of the
  // same items.
  FillKeySwitchArmingReportCodes();
  FillKeySwitchDisarmingReportCodes();
}

void TVentrimaPanel_VU::SetKeyswitchReportCodeslist(TKeyswitchReportCodeslist* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TKeyswitchReportCode* item = Value->GetItem(i);
    if (!item) continue;
    // The bytes go straight to the writers, addressed by the item's key switch number rather than
    // by its place in the source.
    SetKeySwitchArmingReportCode(item->KeyswitchNo(), item->ArmingReportCode());
    SetKeySwitchDisarmingReportCode(item->KeyswitchNo(), item->DisarmingReportCode());
  }
}

// ---- Special codes ------------------------------------------------------------------------------

void TVentrimaPanel_VU::ReadIndexedSpecialCodes(TSpecialReportCodesList* List, const TVentrimaField& Field) {
  // The place in the list alone decides which code is read: item 0 gets code 1, item 1 gets code
  // 2. The Position of an item plays no part here.
  ReadCodes(List, CountOf(List), Field, &TSpecialReportCode::SetReportCode,
            [this](const TVentrimaField& F, uint32_t n, TValuesArray& v) { ReadField(F, n, v); });
}

// Counterpart of ReadIndexedSpecialCodes: Index is the place counted from 1 and also the code
// number in the field. Index 2 with "0F" sets item 1 to 15 and writes 15 as code 2.
void TVentrimaPanel_VU::WriteIndexedSpecialCode(TSpecialReportCodesList* List, const TVentrimaField& Field,
                                                int32_t Index, const std::string& Code) {
  // Testing for zero and below first matters, because the cast to unsigned would turn a negative
  // index into a large number. A null list counts 0 and so ends here as well.
  if (Index <= 0 || static_cast<uint32_t>(Index) > CountOf(List)) return;
  TSpecialReportCode* item = List->GetItem(Index - 1);
  if (!item) return;
  const uint8_t code = CodeOfText(Code);
  item->SetReportCode(code);
  WriteField(Field, static_cast<uint32_t>(Index), TValuesArray{code});
}

// Here the item's Position, not its place, names the code in the field, and Block is the highest
// position allowed. With a Block of 8, an item with Position 7 reads code 7 wherever it stands in
// the list, while one with Position 9 is passed over.
void TVentrimaPanel_VU::ReadPositionedSpecialCodes(TSpecialReportCodesList* List, const TVentrimaField& Field,
                                                   uint32_t Block) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) {
    TSpecialReportCode* item = List->GetItem(i);
    // The lower bound needs its own test, since a Position of 0 would pass the comparison with
    // Block.
    if (!item || item->Position < 1 || static_cast<uint32_t>(item->Position) > Block) continue;
    TValuesArray values(1, 0);
    // The item changes only when the read reports at least one value; otherwise it keeps the code
    // it had. ReadCodes differs in that it sets each item to 0 first.
    if (ReadField(Field, static_cast<uint32_t>(item->Position), values) > 0) item->SetReportCode(values[0]);
  }
}

// Index and Position do different jobs: Index finds the item in the list, Position finds the code
// in the field. If the item at Index 2 has Position 7, item 1 is updated and code 7 is written.
void TVentrimaPanel_VU::WritePositionedSpecialCode(TSpecialReportCodesList* List, const TVentrimaField& Field,
                                                   uint32_t Block, int32_t Index, const std::string& Code) {
  if (Index <= 0 || static_cast<uint32_t>(Index) > CountOf(List)) return;
  TSpecialReportCode* item = List->GetItem(Index - 1);
  // This check comes before SetReportCode, so an item whose Position lies outside the block keeps
  // its old code and nothing is written to the field.
  if (!item || item->Position < 1 || static_cast<uint32_t>(item->Position) > Block) return;
  const uint8_t code = CodeOfText(Code);
  item->SetReportCode(code);
  WriteField(Field, static_cast<uint32_t>(item->Position), TValuesArray{code});
}

// Hands each item's code to Writer as hex text, together with its place counted from 1. The
// caller's Writer decides which list and field receive it, so one loop serves all the special
// lists.
void TVentrimaPanel_VU::WriteSpecialList(TSpecialReportCodesList* Source,
                                         const std::function<void(int32_t, const std::string&)>& Writer) {
  if (!Source) return;
  // Empty places are skipped but still counted, so the items after them keep their numbers.
  for (int i = 0; i < Source->Count(); ++i)
    if (TSpecialReportCode* item = Source->GetItem(i)) Writer(i + 1, TwoHexDigits(item->ReportCode()));
}

// Ties one list to one field through three members: a reader, a writer for a single code, and a
// setter that copies a whole list. The setter goes through the writer, so a copied list passes the
// same index checks as a single code.
#define HRVS_VU_SPECIAL_CODES(Reader, Writer, ListSetter, List, Field)                                     \
  void TVentrimaPanel_VU::Reader() { ReadIndexedSpecialCodes(List, Field); }                               \
  void TVentrimaPanel_VU::Writer(int32_t Index, const std::string& Code) {                                 \
    WriteIndexedSpecialCode(List, Field, Index, Code);                                                     \
  }                                                                                                        \
  void TVentrimaPanel_VU::ListSetter(TSpecialReportCodesList* Value) {                                     \
    WriteSpecialList(Value, [this](int32_t n, const std::string& c) { Writer(n, c); });                                                   \
  }
// As an example of the path, a source item at place 4 with code 15 reaches the writer as 5 and
// "0F". That sets item 4 of the panel's list to 15 and writes 15 as code 5 of the field. Source
// items beyond the end of the panel's list are ignored.
HRVS_VU_SPECIAL_CODES(FillSpecialSystemReportCodes, SetSpecialSystemReportCode, SetSpecialSystemReportCodeslist,
                      FSpecialSystemReportCodeslist, fields::kSpecialSystemCode)
HRVS_VU_SPECIAL_CODES(FillSpecialArmingReportCodes, SetSpecialArmingReportCode, SetSpecialArmingReportCodeslist,
                      FSpecialArmingReportCodeslist, fields::kSpecialArmingCode)
HRVS_VU_SPECIAL_CODES(FillSpecialDisarmingReportCodes, SetSpecialDisarmingReportCode,
                      SetSpecialDisarmingReportCodeslist, FSpecialDisarmingReportCodeslist,
                      fields::kSpecialDisarmingCode)
HRVS_VU_SPECIAL_CODES(FillSpecialAlarmReportCodes, SetSpecialAlarmReportCode, SetSpecialAlarmReportCodeslist,
                      FSpecialAlarmReportCodeslist, fields::kSpecialAlarmCode)
#undef HRVS_VU_SPECIAL_CODES

// The trouble lists: by place here; the OLA HD panels address them by Position and keep the
// list setters, which hand every item to these writers.
void TVentrimaPanel_VU::FillTroubleReportCodes() { ReadIndexedSpecialCodes(FTroubleReportCodeslist, fields::kTroubleCode); }
void TVentrimaPanel_VU::FillTroubleRestoreReportCodes() {
  ReadIndexedSpecialCodes(FTroubleRestoreReportCodeslist, fields::kTroubleRestoreCode);
}
// An Index outside 1 to the count of the trouble list is ignored, leaving both the item and the
// field unchanged.
void TVentrimaPanel_VU::SetTroubleReportCode(int32_t Index, const std::string& Code) {
  WriteIndexedSpecialCode(FTroubleReportCodeslist, fields::kTroubleCode, Index, Code);
}
void TVentrimaPanel_VU::SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) {
  WriteIndexedSpecialCode(FTroubleRestoreReportCodeslist, fields::kTroubleRestoreCode, Index, Code);
}
// The number passed on is the item's place in Value, so a source list has to be in the same order
// as the panel's own.
void TVentrimaPanel_VU::SetTroubleReportCodeslist(TSpecialReportCodesList* Value) {
  WriteSpecialList(Value, [this](int32_t n, const std::string& c) { SetTroubleReportCode(n, c); });
}
void TVentrimaPanel_VU::SetTroubleRestoreReportCodeslist(TSpecialReportCodesList* Value) {
  WriteSpecialList(Value, [this](int32_t n, const std::string& c) { SetTroubleRestoreReportCode(n, c); });
}

void TVentrimaPanel_VU::FillSpecialReportCodes() {
  // Each call fills a different list from a different field, so none depends on another having
  // run. A missing list is passed over and the remaining ones are still filled.
  FillSpecialSystemReportCodes();
  FillSpecialArmingReportCodes();
  FillSpecialDisarmingReportCodes();
  FillSpecialAlarmReportCodes();
  FillTroubleReportCodes();
  FillTroubleRestoreReportCodes();
}

}  // namespace panel
