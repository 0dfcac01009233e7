// The module records, module labels and the readers on access modules of the Solvanta panel.
//
// Record type 21 (MODULES), records 1 to 511, one a module the panel knows:
//   group 0 15 bytes  bytes 0-3 the module's serial, two upper-case hexadecimal digits a byte;
//                     bytes 4-14 the panel's own module data, never read or written here
//   group 1 32 bytes  the module label, blank-padded
//   group 2 32 bytes  the module location, blank-padded
// Record type 33 (MODULE LABELS), group 1: a module label, as group 1 above.
// Record type 22 (READER ON ACM MODULE), records 1 to 64 (ReaderOnACMNo):
//   group 0 20 bytes  bytes 0-3 the access module's serial, then the serials of its four
//                     readers, four bytes each
//
// The module records are the panel's: they are only read where the store holds them, so a
// search by serial or a label read never adds an empty module record that a later write would
// send to the panel. The access module's own serial is never written: a reader write keeps
// bytes 0-3 as the store holds them.
#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/solvanta/solvanta_reporting_records.h"
#include "panel/items/acm_readers.h"
#include "panel/items/model_creator.h"
#include "panel/options/record_items.h"

namespace panel {

namespace {

constexpr uint32_t kModuleRecordType = 21;
constexpr uint32_t kModuleInfoGroup = 0;
constexpr uint32_t kModuleInfoLength = 15;
constexpr uint32_t kModuleLabelGroup = 1;
constexpr uint32_t kModuleLocationGroup = 2;
constexpr int32_t kLastModuleRecord = 511;
constexpr uint32_t kModuleLabelRecordType = 33;
constexpr uint32_t kModuleLabelRecordGroup = 1;
constexpr uint32_t kReaderRecordType = 22;
constexpr uint32_t kReaderGroup = 0;
constexpr uint32_t kReaderGroupLength = 20;
constexpr uint32_t kReadersPerModule = kReaderGroupLength / 5;

std::string StoredLabelText(const TDynArray& DA) { return netmsg::WideToUtf8(LabelFromRecordGroup(DA)); }

// The serial of the four bytes from Offset; written pair by pair into them.
std::string SerialAt(const TDynArray& DA, size_t Offset) {
  TDynArray bytes(4, 0);
  for (size_t i = 0; i < 4 && Offset + i < DA.size(); ++i) bytes[i] = DA[Offset + i];
  return TSerialCodec::Decode(bytes);
}

void PutSerialAt(const std::string& Serial, TDynArray& DA, size_t Offset) {
  TDynArray bytes(4, 0);
  TSerialCodec::Encode(Serial, bytes);
  for (size_t i = 0; i < 4 && Offset + i < DA.size(); ++i) DA[Offset + i] = bytes[i];
}

}  // namespace

bool TSolvanta::RetrieveHeldGroup(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t Length,
                                  TDynArray& DA) {
  TDataStreamManager* dsm = DSMan();
  if (!dsm) return false;
  try {
    const TDataStreamList* record = dsm->FindRecordDSL(RecordType, RecordNo);
    if (!record || !record->GetDataStream(static_cast<int32_t>(GroupID))) return false;
    return dsm->GetRecord(RecordType, RecordNo, GroupID, DA, Length, 0, dsm->InternalDataType) >= 0 && !DA.empty();
  } catch (...) {
    // A stored record type that cannot be read holds no module.
    return false;
  }
}

// ---- Module records and labels ---------------------------------------------------------------------

int32_t TSolvanta::FindModuleRecord(const std::string& ModuleSerialNo) {
  for (int32_t recordNo = 1; recordNo <= kLastModuleRecord; ++recordNo) {
    TDynArray da;
    if (!RetrieveHeldGroup(kModuleRecordType, static_cast<uint32_t>(recordNo), kModuleInfoGroup, kModuleInfoLength,
                           da))
      continue;
    if (SerialAt(da, 0) == ModuleSerialNo) return recordNo;
  }
  return -1;
}

std::string TSolvanta::GetModuleLabel(int32_t RecordNo) {
  TDynArray da;
  if (RecordNo < 1 || !RetrieveHeldGroup(kModuleLabelRecordType, static_cast<uint32_t>(RecordNo),
                                         kModuleLabelRecordGroup, solvanta_reporting::kRecordLabelLength, da))
    return {};
  return StoredLabelText(da);
}

std::string TSolvanta::ModuleRecordText(const std::string& ModuleSerialNo, uint32_t GroupID) {
  const int32_t recordNo = FindModuleRecord(ModuleSerialNo);
  TDynArray da;
  if (recordNo < 1 || !RetrieveHeldGroup(kModuleRecordType, static_cast<uint32_t>(recordNo), GroupID,
                                         solvanta_reporting::kRecordLabelLength, da))
    return {};
  return StoredLabelText(da);
}

void TSolvanta::SetModuleRecordText(const std::string& ModuleSerialNo, uint32_t GroupID, const std::string& Value) {
  const int32_t recordNo = FindModuleRecord(ModuleSerialNo);
  TDynArray da;
  if (recordNo < 1 || !RetrieveHeldGroup(kModuleRecordType, static_cast<uint32_t>(recordNo), GroupID,
                                         solvanta_reporting::kRecordLabelLength, da))
    return;
  if (StoredLabelText(da) == Value) return;
  RecordAccess().Store(kModuleRecordType, static_cast<uint32_t>(recordNo), GroupID,
                       solvanta_reporting::PaddedLabel(Value));
}

std::string TSolvanta::GetModuleLabel(const std::string& ModuleSerialNo) {
  return ModuleRecordText(ModuleSerialNo, kModuleLabelGroup);
}

void TSolvanta::SetModuleLabel(const std::string& ModuleSerialNo, const std::string& Value) {
  SetModuleRecordText(ModuleSerialNo, kModuleLabelGroup, Value);
}

std::string TSolvanta::GetModuleLocation(const std::string& ModuleSerialNo) {
  return ModuleRecordText(ModuleSerialNo, kModuleLocationGroup);
}

void TSolvanta::SetModuleLocation(const std::string& ModuleSerialNo, const std::string& Value) {
  SetModuleRecordText(ModuleSerialNo, kModuleLocationGroup, Value);
}

// ---- Readers on access modules ------------------------------------------------------------------------

void TSolvanta::FillReadersOnACM() {
  FillACMSerials();
  FillACMReaderSerials();
  if (FReaderOnACMList) FReaderOnACMList->ResetChanged();
}

void TSolvanta::LoadACMSerial(uint32_t RecordNo, bool IsDefault, TReaderOnACM* Target) {
  TReaderOnACM* item = RecordItem<TReaderOnACM>(FReaderOnACMList.get(), RecordNo);
  if (!item) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kReaderRecordType, RecordNo, kReaderGroup, kReaderGroupLength, IsDefault, da)) return;
  if (TReaderOnACM* into = IsDefault ? Target : item) into->SetACMSerial(SerialAt(da, 0));
}

void TSolvanta::FillACMSerials() {
  if (!FReaderOnACMList) return;
  for (int i = 0; i < FReaderOnACMList->Count(); ++i)
    if (const TReaderOnACM* item = FReaderOnACMList->GetItem(i)) LoadACMSerial(item->ReaderOnACMNo(), false, nullptr);
}

void TSolvanta::LoadACMReaderSerials(uint32_t RecordNo, bool IsDefault, TReaderOnACM* Target) {
  TReaderOnACM* item = RecordItem<TReaderOnACM>(FReaderOnACMList.get(), RecordNo);
  if (!item) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kReaderRecordType, RecordNo, kReaderGroup, kReaderGroupLength, IsDefault, da)) return;
  TReaderOnACM* into = IsDefault ? Target : item;
  if (!into) return;
  TACMReaderList& readers = into->ACMReaderList();
  for (uint32_t k = 0; k < kReadersPerModule && k < static_cast<uint32_t>(readers.Count()); ++k)
    if (TPanelReader* reader = readers.GetItem(static_cast<int>(k)))
      reader->SetReaderSerialNumber(SerialAt(da, 4 + 4 * k));
}

void TSolvanta::FillACMReaderSerials() {
  if (!FReaderOnACMList) return;
  for (int i = 0; i < FReaderOnACMList->Count(); ++i)
    if (const TReaderOnACM* item = FReaderOnACMList->GetItem(i))
      LoadACMReaderSerials(item->ReaderOnACMNo(), false, nullptr);
}

void TSolvanta::SetACMReaderSerials(uint32_t RecordNo, const TACMReaderList* Value) {
  TReaderOnACM* item = RecordItem<TReaderOnACM>(FReaderOnACMList.get(), RecordNo);
  if (!item || !Value) return;
  // The serials first: Value may be the item's own list.
  std::vector<std::string> serials;
  for (int k = 0; k < Value->Count(); ++k)
    serials.push_back(Value->GetItem(k) ? Value->GetItem(k)->ReaderSerialNumber() : std::string());
  TACMReaderList& readers = item->ACMReaderList();
  for (int k = 0; k < readers.Count() && k < static_cast<int>(serials.size()); ++k)
    if (TPanelReader* reader = readers.GetItem(k)) reader->SetReaderSerialNumber(serials[static_cast<size_t>(k)]);
  TDynArray da;
  if (!RecordAccess().Retrieve(kReaderRecordType, RecordNo, kReaderGroup, kReaderGroupLength, false, da)) return;
  if (da.size() < kReaderGroupLength) da.resize(kReaderGroupLength, 0);
  for (size_t k = 0; k < kReadersPerModule; ++k) PutSerialAt(k < serials.size() ? serials[k] : std::string(), da, 4 + 4 * k);
  RecordAccess().Store(kReaderRecordType, RecordNo, kReaderGroup, da);
}

void TSolvanta::SetReaderOnACM(TReaderOnACM* Value) {
  if (!Value || !Value->Changed()) return;
  const uint32_t no = Value->ReaderOnACMNo();
  if (!Value->Used()) {
    LoadReaderOnACMDefault(no);
    return;
  }
  SetACMSerial(no, Value->ACMSerial());
  SetACMReaderSerials(no, &Value->ACMReaderList());
}

void TSolvanta::SetReaderOnACMList(TReaderOnACMList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (TReaderOnACM* item = Value->GetItem(i); item && item->Changed()) SetReaderOnACM(item);
}

void TSolvanta::GetReaderOnACMDefault(uint32_t ReaderOnACMNo, TReaderOnACM* DefaultReaderOnACM) {
  if (!DefaultReaderOnACM) return;
  DefaultReaderOnACM->SetReaderOnACMNo(ReaderOnACMNo);
  DefaultReaderOnACM->SetUsed(false);
  LoadACMSerial(ReaderOnACMNo, true, DefaultReaderOnACM);
  LoadACMReaderSerials(ReaderOnACMNo, true, DefaultReaderOnACM);
}

void TSolvanta::LoadReaderOnACMDefault(uint32_t ReaderOnACMNo) {
  std::unique_ptr<TReaderOnACM> entry = CreateModelItem<TReaderOnACM>();
  GetReaderOnACMDefault(ReaderOnACMNo, entry.get());
  SetACMReaderSerials(ReaderOnACMNo, &entry->ACMReaderList());
}

}  // namespace panel
