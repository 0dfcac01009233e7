// The report codes the OLA panels add to the VU ones: the communication and IP codes, and on
// the OLA HD panels the trouble codes, each addressed by its item's Position.
#include <algorithm>

#include "panel/families/ventrima/ola_firmware.h"
#include "panel/items/special_report_codes.h"

namespace panel {

namespace fields = ventrima_fields;

// The VU fill runs first and the lists added by the OLA panels follow. A further list has to get
// its own step here to be read together with the others.
void TVentrimaPanel_OLA::FillSpecialReportCodes() {
  TVentrimaPanel_VU::FillSpecialReportCodes();
  FillCommunicationReportCodes();
  FillCommunicationRestoreReportCodes();
  FillIPReportCodes();
  FillIPRestoreReportCodes();
  FillKeySwitchArmingReportCodes();
  FillKeySwitchDisarmingReportCodes();
}

// This list and the restore list name the same field and the same block. Only an item's Position
// keeps them apart: an alarm item and a restore item with the same Position would take the same
// code.
void TVentrimaPanel_OLA::FillCommunicationReportCodes() {
  ReadPositionedSpecialCodes(FCommunicationReportCodeslist, fields::kCommunicationCode, fields::kCommunicationBlock);
}
void TVentrimaPanel_OLA::FillCommunicationRestoreReportCodes() {
  ReadPositionedSpecialCodes(FCommunicationRestoreReportCodeslist, fields::kCommunicationCode,
                             fields::kCommunicationBlock);
}
void TVentrimaPanel_OLA::FillIPReportCodes() {
  ReadPositionedSpecialCodes(FIPReportCodesList, fields::kIPCode, fields::kIPBlock);
}
// As with the communication codes, alarm and restore share one field and block, so the Positions
// in the two lists decide which code each item gets.
void TVentrimaPanel_OLA::FillIPRestoreReportCodes() {
  ReadPositionedSpecialCodes(FIPRestoreReportCodesList, fields::kIPCode, fields::kIPBlock);
}

void TVentrimaPanel_OLA::SetCommunicationReportCode(int32_t Index, const std::string& Code) {
  WritePositionedSpecialCode(FCommunicationReportCodeslist, fields::kCommunicationCode, fields::kCommunicationBlock,
                             Index, Code);
}
void TVentrimaPanel_OLA::SetCommunicationRestoreReportCode(int32_t Index, const std::string& Code) {
  WritePositionedSpecialCode(FCommunicationRestoreReportCodeslist, fields::kCommunicationCode,
                             fields::kCommunicationBlock, Index, Code);
}
// The lambda sends each number and code through the single-code setter, so a whole list and a
// single change reach the image by the same route.
void TVentrimaPanel_OLA::SetCommunicationReportCodeslist(TSpecialReportCodesList* Value) {
  WriteSpecialList(Value, [this](int32_t n, const std::string& c) { SetCommunicationReportCode(n, c); });
}
void TVentrimaPanel_OLA::SetCommunicationRestoreReportCodeslist(TSpecialReportCodesList* Value) {
  WriteSpecialList(Value, [this](int32_t n, const std::string& c) { SetCommunicationRestoreReportCode(n, c); });
}

// Only the positions both lists have are compared, so a source longer than the panel's list
// reaches no item the panel lacks.
void TVentrimaPanel_OLA::WriteIPList(TSpecialReportCodesList* Own, TSpecialReportCodesList* Value) {
  if (!Own || !Value) return;
  const int count = std::min(Own->Count(), Value->Count());
  for (int i = 0; i < count; ++i) {
    TSpecialReportCode* own = Own->GetItem(i);
    TSpecialReportCode* given = Value->GetItem(i);
    // The comparison is with the panel's own list, not with the image, so an unchanged code causes
    // no write.
    if (!own || !given || own->ReportCode() == given->ReportCode()) continue;
    // Position is signed, so values below 1 are refused before the cast could turn a negative one
    // into a huge number. An item outside 1 to kIPBlock is skipped whole, its list entry included.
    if (own->Position < 1 || static_cast<uint32_t>(own->Position) > fields::kIPBlock) continue;
    own->SetReportCode(given->ReportCode());
    // Items are paired by index, but the write is addressed by the Position of the panel's own
    // item; the Position in the source list plays no part.
    WriteField(fields::kIPCode, static_cast<uint32_t>(own->Position), TValuesArray{given->ReportCode()});
  }
}

void TVentrimaPanel_OLA::SetIPReportCodesList(TSpecialReportCodesList* Value) { WriteIPList(FIPReportCodesList, Value); }
void TVentrimaPanel_OLA::SetIPRestoreReportCodesList(TSpecialReportCodesList* Value) {
  WriteIPList(FIPRestoreReportCodesList, Value);
}

// ---- OLA HD trouble codes -----------------------------------------------------------------------

void TVentrimaPanel_OLA_VHD::FillTroubleReportCodes() {
  ReadPositionedSpecialCodes(FTroubleReportCodeslist, fields::kQDTroubleCode, fields::kQDTroubleBlock);
}
// Unlike the communication and IP restores, these codes have a field of their own and share only
// the block size with the trouble codes.
void TVentrimaPanel_OLA_VHD::FillTroubleRestoreReportCodes() {
  ReadPositionedSpecialCodes(FTroubleRestoreReportCodeslist, fields::kQDTroubleRestoreCode, fields::kQDTroubleBlock);
}
void TVentrimaPanel_OLA_VHD::SetTroubleReportCode(int32_t Index, const std::string& Code) {
  WritePositionedSpecialCode(FTroubleReportCodeslist, fields::kQDTroubleCode, fields::kQDTroubleBlock, Index, Code);
}
void TVentrimaPanel_OLA_VHD::SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) {
  WritePositionedSpecialCode(FTroubleRestoreReportCodeslist, fields::kQDTroubleRestoreCode, fields::kQDTroubleBlock,
                             Index, Code);
}

}  // namespace panel
