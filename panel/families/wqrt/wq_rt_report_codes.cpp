// A WQ/RT/Y panel's report codes: four a zone, two a user and those of the eight special
// lists, one byte each in the image, texts of one or two hex digits at the writers.
#include "panel/families/wqrt/wq_rt_base_panel.h"

#include "foundation/helpers.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"

namespace panel {

namespace {

// These two keys are named because SpecialCodeRecord compares against them to find the sections
// whose records are shifted. A list passed under another key gets no shift.
constexpr std::string_view kWqrtSystemCodeKey = "Map_WQ1430_SpecialReportingCode";
constexpr std::string_view kWqrtCommunicationCodeKey = "Map_WQ1430_SpecialCommunicationCode";

uint8_t WqrtCodeByte(const std::string& Code) { return foundation::HexToByte(foundation::AnsiString(Code), 0); }

// Callers count from 1 and the list from 0. An index outside the list gives null, which the
// callers take as "skip".
TZoneReportCode* WqrtZoneCodeAt(const TZoneReportCodeslist* List, int32_t Index) {
  if (!List || Index < 1 || Index > List->Count()) return nullptr;
  return List->GetItem(Index - 1);
}

// The same 1-based lookup for users; here the list's own length is the sole limit on the user
// number.
TUserReportCode* WqrtUserCodeAt(const TUserReportCodeslist* List, int32_t Index) {
  if (!List || Index < 1 || Index > List->Count()) return nullptr;
  return List->GetItem(Index - 1);
}

using TWqrtZoneCodeGet = uint8_t (TZoneReportCode::*)() const;
using TWqrtZoneCodeSet = void (TZoneReportCode::*)(uint8_t);
using TWqrtUserCodeGet = uint8_t (TUserReportCode::*)() const;
using TWqrtUserCodeSet = void (TUserReportCode::*)(uint8_t);

}  // namespace

// ---- Zones -------------------------------------------------------------------------------------------

#define HRVS_WQRT_ZONE_CODE(Writer, Reader, Key, Field)                                       \
  void TWQ_RT_BasePanel::Writer(int32_t Index, const std::string& Code) {                      \
    if (Index < 1 || Index > ZoneCount()) return;                                              \
    TZoneReportCode* item = WqrtZoneCodeAt(FZoneReportCodeslist.get(), Index);                \
    const uint8_t code = WqrtCodeByte(Code);                                                   \
    if (!item || item->Field() == code) return;                                                \
    item->Set##Field(code);                                                                    \
    WriteMapBytes(Key, TValuesArray{code}, Index);                                             \
  }                                                                                            \
  void TWQ_RT_BasePanel::Reader() {                                                            \
    for (int32_t n = 1; n <= ZoneCount(); ++n) {                                               \
      TZoneReportCode* item = WqrtZoneCodeAt(FZoneReportCodeslist.get(), n);                  \
      if (!item) continue;                                                                     \
      item->Set##Field(0);                                                                     \
      item->Set##Field(ReadMapByte(Key, n));                                            \
    }                                                                                          \
  }
// Each use makes one writer and one reader for a code field. The writer needs the zone within both
// ZoneCount and the list, and leaves the image alone when the code is unchanged: "3A" over a
// stored 0x3A writes nothing. It does not save the image record, which is left to
// SetZoneReportCodeslist. The reader sets 0 before reading, so an old code could not remain if the
// read threw.
HRVS_WQRT_ZONE_CODE(SetZoneAlarmReportCode, FillZoneAlarmReportCodes, "Map_WQ1430_ZoneAlarmCode", AlarmReportCode)
HRVS_WQRT_ZONE_CODE(SetZoneAlarmRestoreReportCode, FillZoneAlarmRestoreReportCodes, "Map_WQ1430_ZoneAlarmRestoreCode",
                    AlarmRestoreReportCode)
HRVS_WQRT_ZONE_CODE(SetZoneTamperReportCode, FillZoneTamperReportCodes, "Map_WQ1430_ZoneTamperCode", TamperReportCode)
HRVS_WQRT_ZONE_CODE(SetZoneTamperRestoreReportCode, FillZoneTamperRestoreReportCodes,
                    "Map_WQ1430_ZoneTamperRestoreCode", TamperRestoreReportCode)
#undef HRVS_WQRT_ZONE_CODE

void TWQ_RT_BasePanel::FillZoneReportCodes() {
  FillZoneAlarmReportCodes();
  FillZoneAlarmRestoreReportCodes();
  FillZoneTamperReportCodes();
  FillZoneTamperRestoreReportCodes();
  // Comes after the four readers because they go through the item setters; values just read are
  // not changes to send. The zone list must exist at this point.
  FZoneReportCodeslist->ResetChanged();
}

void TWQ_RT_BasePanel::SetZoneReportCodeslist(TZoneReportCodeslist* Value) {
  if (!Value) return;
  // No changed flag is asked for, because the writers compare each code with the panel's own item
  // and skip equal ones.
  for (int i = 0; i < Value->Count(); ++i) {
    const TZoneReportCode* item = Value->GetItem(i);
    if (!item) continue;
    // The zone comes from the item and not from its place, so the list may be partial or in any
    // order. With two items for one zone the later one wins, and a number outside the panel's
    // zones is ignored by the writers.
    const auto zone = static_cast<int32_t>(item->ZoneNo());
    // The writers take text, so the byte goes through two hex digits and back: 0x0A becomes "0A"
    // and then 0x0A again.
    SetZoneAlarmReportCode(zone, HexBytesText({item->AlarmReportCode()}));
    SetZoneAlarmRestoreReportCode(zone, HexBytesText({item->AlarmRestoreReportCode()}));
    SetZoneTamperReportCode(zone, HexBytesText({item->TamperReportCode()}));
    SetZoneTamperRestoreReportCode(zone, HexBytesText({item->TamperRestoreReportCode()}));
  }
  // Done once after the loop, since the writers change the image but do not save its record.
  StoreFileImageRecord();
}

// ---- Users -------------------------------------------------------------------------------------------

#define HRVS_WQRT_USER_CODE(Writer, Reader, Key, Field)                                       \
  void TWQ_RT_BasePanel::Writer(int32_t Index, const std::string& Code) {                      \
    TUserReportCode* item = WqrtUserCodeAt(FUserReportCodeslist.get(), Index);                \
    if (!item) return;                                                                         \
    const uint8_t code = WqrtCodeByte(Code);                                                   \
    item->Set##Field(code);                                                                    \
    WriteMapBytes(Key, TValuesArray{code}, Index);                                             \
  }                                                                                            \
  void TWQ_RT_BasePanel::Reader() {                                                            \
    for (int32_t n = 1; n <= FUserReportCodeslist->Count(); ++n) {                            \
      TUserReportCode* item = WqrtUserCodeAt(FUserReportCodeslist.get(), n);                  \
      if (!item) continue;                                                                     \
      item->Set##Field(0);                                                                     \
      item->Set##Field(ReadMapByte(Key, n));                                            \
    }                                                                                          \
  }
// Unlike the zone writer, this one does not compare with the old code: every valid call sets the
// item and writes the byte. Text is converted after the item is found, so an unknown user costs
// nothing. The reader takes its limit from the user list, which must exist.
HRVS_WQRT_USER_CODE(SetUserArmingReportCode, FillUserArmingReportCodes, "Map_WQ1430_UserArmingCode", ArmingReportCode)
HRVS_WQRT_USER_CODE(SetUserDisarmingReportCode, FillUserDisarmingReportCodes, "Map_WQ1430_UserDisArmingCode",
                    DisarmingReportCode)
#undef HRVS_WQRT_USER_CODE

void TWQ_RT_BasePanel::FillUserReportCodes() {
  // Arming and disarming codes are separate fields in the image, so the two reads do not depend on
  // each other's order.
  FillUserArmingReportCodes();
  FillUserDisarmingReportCodes();
}

void TWQ_RT_BasePanel::SetUserReportCodeslist(TUserReportCodeslist* Value) {
  // The check is on the list as a whole. Once it is changed, both codes of every user in it are
  // written, equal or not, since the user writers do not compare.
  if (!Value || !Value->Changed()) return;
  for (int i = 0; i < Value->Count(); ++i) {
    const TUserReportCode* item = Value->GetItem(i);
    if (!item) continue;
    // As with zones, the item's own number picks the record, so its place in the list does not
    // matter.
    const auto user = static_cast<int32_t>(item->UserNo());
    SetUserArmingReportCode(user, HexBytesText({item->ArmingReportCode()}));
    SetUserDisarmingReportCode(user, HexBytesText({item->DisarmingReportCode()}));
  }
  StoreFileImageRecord();
}

// ---- Special lists -----------------------------------------------------------------------------------

int32_t TWQ_RT_BasePanel::SpecialCodeRecord(const TSpecialReportCodesList* List, int32_t Index,
                                            std::string_view& Key) {
  // Turns a 1-based place in a list into a 1-based record in the image, with -1 for a place that
  // holds no item. Key is both input and output: it may come back naming another field, so a
  // caller must use the returned key together with the record.
  if (!List || Index < 1 || Index > List->Count()) return -1;
  const TSpecialReportCode* item = List->GetItem(Index - 1);
  if (!item) return -1;
  // Items of this section lie four records further on than their place in the list: place 5 is
  // read and written at record 9.
  if (Key == kWqrtSystemCodeKey && item->SectionNo() == "878") return Index + 4;
  // Items of this section live in a second field that starts with the list's ninth place: place 9
  // is record 1 there, place 10 record 2. Place 8 would give 0, which is why callers test for a
  // record below 1 and not just for -1.
  if (Key == kWqrtCommunicationCodeKey && item->SectionNo() == "884") {
    Key = "Map_WQ1430_SpecialCommunicationCodeEx";
    return Index - 8;
  }
  return Index;
}

void TWQ_RT_BasePanel::WriteSpecialCode(TSpecialReportCodesList* List, std::string_view Key, int32_t Index,
                                        const std::string& Code) {
  // Key is this function's own copy, so a switch to the second communication field stays local.
  // The call must come before the write, which uses the adjusted key.
  const int32_t record = SpecialCodeRecord(List, Index, Key);
  // Section "884" in the first eight places would lie before its field: nothing to write.
  if (record < 1) return;
  const uint8_t code = WqrtCodeByte(Code);
  // List needs no further check: a record of 1 or more means that SpecialCodeRecord found both the
  // list and the item.
  List->GetItem(Index - 1)->SetReportCode(code);
  WriteMapBytes(Key, TValuesArray{code}, record);
}

void TWQ_RT_BasePanel::FillSpecialCodes(TSpecialReportCodesList* List, std::string_view Key) {
  if (!List) return;
  // The communication lists take the byte directly; the others are cleared first.
  const bool clearFirst = List != FCommunicationReportCodeslist && List != FCommunicationRestoreReportCodeslist;
  for (int32_t n = 1; n <= List->Count(); ++n) {
    TSpecialReportCode* item = List->GetItem(n - 1);
    if (!item) continue;
    // A fresh copy for each item, because SpecialCodeRecord may replace it. If one variable were
    // reused, items after the first one in section "884" would no longer match the communication
    // key and would be read from the wrong record.
    std::string_view key = Key;
    const int32_t record = SpecialCodeRecord(List, n, key);
    // An item without a record gets 0 in any list, so it does not keep a code from an earlier
    // read.
    if (clearFirst || record < 1) item->SetReportCode(0);
    if (record >= 1) item->SetReportCode(ReadMapByte(key, record));
  }
}

#define HRVS_WQRT_SPECIAL_CODES(List, Writer, Reader, Key)                                  \
  void TWQ_RT_BasePanel::Writer(int32_t Index, const std::string& Code) {                    \
    WriteSpecialCode(F##List, Key, Index, Code);                                             \
  }                                                                                          \
  void TWQ_RT_BasePanel::Reader() { FillSpecialCodes(F##List, Key); }                        \
  void TWQ_RT_BasePanel::Set##List(TSpecialReportCodesList* Value) {                         \
    if (!Value) return;                                                                      \
    for (int i = 0; i < Value->Count(); ++i)                                                 \
      if (const TSpecialReportCode* item = Value->GetItem(i))                                \
        Writer(i + 1, HexBytesText({item->ReportCode()}));                                   \
    StoreFileImageRecord();                                                                  \
  }
// Each use makes three methods around one list: a writer for a single code, a reader for the whole
// list, and a list setter that passes every item to the writer and then saves the image once. Here
// the place in the list is the index, not a number held by the item, so the incoming list must
// have the panel's order. Items past the end of the panel's list are dropped, because
// SpecialCodeRecord returns -1 for them.
HRVS_WQRT_SPECIAL_CODES(SpecialSystemReportCodeslist, SetSpecialSystemReportCode, FillSpecialSystemReportCodes,
                        kWqrtSystemCodeKey)
HRVS_WQRT_SPECIAL_CODES(SpecialArmingReportCodeslist, SetSpecialArmingReportCode, FillSpecialArmingReportCodes,
                        "Map_WQ1430_SpecialArmingCode")
HRVS_WQRT_SPECIAL_CODES(SpecialDisarmingReportCodeslist, SetSpecialDisarmingReportCode,
                        FillSpecialDisarmingReportCodes, "Map_WQ1430_SpecialDisarmingCode")
HRVS_WQRT_SPECIAL_CODES(SpecialAlarmReportCodeslist, SetSpecialAlarmReportCode, FillSpecialAlarmReportCodes,
                        "Map_WQ1430_SpecialAlarmCode")
HRVS_WQRT_SPECIAL_CODES(TroubleReportCodeslist, SetTroubleReportCode, FillTroubleReportCodes,
                        "Map_WQ1430_SpecialTroublesCode")
HRVS_WQRT_SPECIAL_CODES(TroubleRestoreReportCodeslist, SetTroubleRestoreReportCode, FillTroubleRestoreReportCodes,
                        "Map_WQ1430_SpecialTroubleRestoreCode")
HRVS_WQRT_SPECIAL_CODES(CommunicationReportCodeslist, SetCommunicationReportCode, FillCommunicationReportCodes,
                        kWqrtCommunicationCodeKey)
HRVS_WQRT_SPECIAL_CODES(CommunicationRestoreReportCodeslist, SetCommunicationRestoreReportCode,
                        FillCommunicationRestoreReportCodes, "Map_WQ1430_SpecialCommunicationRestoreCode")
#undef HRVS_WQRT_SPECIAL_CODES

void TWQ_RT_BasePanel::FillSpecialReportCodes() {
  // Each reader handles one list with its own key, so the order is free. A missing list is skipped
  // by FillSpecialCodes.
  FillSpecialSystemReportCodes();
  FillSpecialArmingReportCodes();
  FillSpecialDisarmingReportCodes();
  FillSpecialAlarmReportCodes();
  FillTroubleReportCodes();
  FillTroubleRestoreReportCodes();
  FillCommunicationReportCodes();
  FillCommunicationRestoreReportCodes();
}

}  // namespace panel
