/*
 * Builds the communicator's panel model, moves its image between the record store and the EEPROM
 * manager, and gives the class its access to named map fields. CreateModelObjects makes the lists
 * and settings, and AfterCreateModelObjects then sets identity and image size. FillThePanel loads
 * the image once and refills the model from it on each call. Field access meets in ReadMap and
 * WriteMap, which change only the image in memory; StoreFileImage is the separate step that makes
 * a record of it.
 */
#include "panel/families/lp896/lp896_panel.h"

#include "panel/families/lp896/lp896_codecs.h"
#include "panel/families/lp896/lp896_map_table.h"
#include "panel/options/lp896_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/record_images.h"
#include "panel/record_types.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace panel {

NX_DEFINE_CLASS(TLP896Panel)

void RegisterLP896Panel() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterLP896ObjectClasses();
    netmsg::RegisterClass(TLP896Panel::StaticClassInfo());
  });
}

TDataType FileTypeToDataType(TEEpromFileType FileType) {
  return FileType == TEEpromFileType::eeDevice ? TDataType::dtDevice : TDataType::dtFile;
}

namespace {

// The communicator's identity.
constexpr uint32_t kLP896ProductID = 41845;

}  // namespace

// ---- Making and freeing -------------------------------------------------------------------------

TLP896Panel::TLP896Panel() = default;

// Each borrowed list pointer is cleared before the list it names is freed.
TLP896Panel::~TLP896Panel() {
  // In the order the communicator's model was made.
  FMappingList = nullptr;
  FOwnMappingList.reset();
  FPanelSetting.reset();
  FPanelSettings.reset();
  FIPReceiverList = nullptr;
  FOwnIPReceiverList.reset();
  FModuleInfoList.reset();
}

void TLP896Panel::CreateModelObjects() {
  SetPanelSerialNo("FFFFFFFF");
  SetVersion(1);
  SetRevision(0);
  SetBuild(0);

  FOwnMappingList = std::make_unique<TLP896MappingList>(this);
  FOwnMappingList->CreateItems(&TLP896Mapping::StaticClassInfo(), kLP896MappingCount);
  // From here on FOwnMappingList owns the list and FMappingList only borrows it, so redirecting
  // the field never frees or leaks a list.
  FMappingList = FOwnMappingList.get();

  FPanelSetting = std::make_unique<TPanelSetting>(this);

  FPanelSettings = std::make_unique<TLP896PanelSetting>();
  FPanelSettings->SetNbrSIMCards(2);
  FPanelSettings->SetNbrReportingSequences(2);
  FPanelSettings->SetNbrSMSPhone(8);
  FPanelSettings->SetOwner(this);

  FOwnIPReceiverList = std::make_unique<TPanel_IPReceiverList>(this);
  for (int i = 0; i < 2; ++i) {
    // The items must be TLP896IPReceiver: SetIPReceiverList skips every incoming item that is not
    // of that class. Add gives the new item's position, which the next line uses to mark it used.
    const int at = FOwnIPReceiverList->Add(std::make_unique<TLP896IPReceiver>());
    FOwnIPReceiverList->GetItem(at)->SetUsed(true);
  }
  FIPReceiverList = FOwnIPReceiverList.get();

  FModuleInfoList = std::make_unique<TLP896ModuleInfoList>(this);
  FModuleInfoList->CreateItems(&TLP896ModuleInfo::StaticClassInfo(), 2);
}

void TLP896Panel::AfterCreateModelObjects() {
  THalvion_Panel::AfterCreateModelObjects();
  SetProductID(kLP896ProductID);
  SetProductName("LU896");
  SetBlockCounterSize(1);
  // Until this size is set, StoreFileImage may find a size of 0 and store nothing.
  EEpromManager()->SetEEpromSize(kLP896ImageSize);
  FillGroupAddressList();
}

// ---- Map access ---------------------------------------------------------------------------------

TValuesArray TLP896Panel::ReadMap(const char* Key, int32_t Index) {
  TValuesArray values;
  ReadMapItem(*EEpromManager(), LP896MapTable(), Key, values, Index);
  return values;
}

void TLP896Panel::WriteMap(const char* Key, const TValuesArray& Bytes, int32_t Index) {
  WriteMapItem(*EEpromManager(), LP896MapTable(), Key, Bytes, Index, /*MissingWritesNothing=*/true);
}

// Reads the field, changes one bit of its first byte and writes the whole field back, so the
// neighbouring bits stay. With Bit 1 the mask is 0x02: setting turns 0x05 into 0x07, clearing
// turns 0x07 into 0x05. Bit must be 0 to 7; from 8 on the mask is cut to 0 and nothing changes.
void TLP896Panel::WriteBit(const char* Key, int32_t Index, int Bit, bool Value) {
  TValuesArray bytes = ReadMap(Key, Index);
  if (bytes.empty()) return;
  const auto mask = static_cast<uint8_t>(1u << Bit);
  bytes[0] = Value ? static_cast<uint8_t>(bytes[0] | mask) : static_cast<uint8_t>(bytes[0] & ~mask);
  WriteMap(Key, bytes, Index);
}

void TLP896Panel::WriteAddressByte(const char* Key, int Index, uint8_t Value) {
  TValuesArray bytes = ReadMap(Key, 1);
  // Index counts from 1, so Index 3 replaces bytes[2]. An Index outside 1 to 4 or a short field
  // leaves the bytes as read, and they are written back unchanged.
  if (Index >= 1 && Index <= 4 && bytes.size() >= 4) bytes[static_cast<size_t>(Index - 1)] = Value;
  WriteMap(Key, bytes, 1);
}

// ---- The image as a record ----------------------------------------------------------------------

bool TLP896Panel::RetrieveRecordLP896Ex(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                        TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                                        bool IsDefaultValue) {
  static constexpr TRecordGroupRules kLP896{&GetLP896GroupIDLength, &GetLP896DefaultDataType};
  // Cleared before the early return, so the caller has a defined flag even when there is no record
  // store.
  DefaultRecordFound = false;
  if (!DSMan()) return false;
  return RetrieveRecordGroup(kLP896, DSMan(), RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound,
                             DefaultByteValue, IsDefaultValue, DSMan()->InternalDataType);
}

bool TLP896Panel::RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                 TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                                 bool IsDefaultValue) {
  return RetrieveRecordLP896Ex(RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound, DefaultByteValue,
                               IsDefaultValue);
}

void TLP896Panel::FillThePanel() {
  // Later calls skip the load and refill from the image in memory, so bytes written but not yet
  // stored survive a refill. SetDefaultLoaded(false) gives that up and takes the stored record
  // again.
  if (!FDefaultLoaded) {
    LoadImagesFromRecord(*this, kLP896ImageRecordType, kLP896ImageSize, FFileOnly);
    FDefaultLoaded = true;
  }
  // FileOnly holds for one call: it is cleared here even when the load was skipped, so it must be
  // set again before each fill that needs it.
  FFileOnly = false;
  FillMappingList();
  FillIPReceiverList();
  FillSystemGroup();
  FillModuleInfoList();
}

void TLP896Panel::ReloadEEpromFile() {
  TDynArray record;
  bool fromDefault = false;
  // The file image is touched only when a record was found; otherwise it keeps its present bytes.
  // The record may also be the default one, since fromDefault is not looked at.
  if (RetrieveRecordLP896Ex(kLP896ImageRecordType, 0, 0, kLP896ImageSize, record, fromDefault, 0, false))
    WriteImageFromStart(EEpromManager()->EEpromFile(), record);
}

void TLP896Panel::StoreFileImage() {
  TEEpromManager& manager = *EEpromManager();
  if (manager.EEpromSize() <= 0) return;
  TDynArray image = manager.EEpromFile().Bytes();
  // The record always has the full image size: a shorter file image is padded with zeros, a longer
  // one is cut.
  image.resize(static_cast<size_t>(manager.EEpromSize()), 0);
  DSMan()->SetRecord(kLP896ImageRecordType, 0, 0, image, TDataType::dtFile);
  // Raised after SetRecord, so a handler that reads the record store finds the new image there.
  DoUpdateFileEepromProgramming();
}

void TLP896Panel::DoUpdateFileEepromProgramming() {
  if (OnUpdateFileEepromProgramming) OnUpdateFileEepromProgramming(this);
}

void TLP896Panel::FillGroupAddressList() {
  TPanelGroupAddressList& groups = *TransferGroupAddressList();
  // Clearing first lets the method run again without adding the same groups twice.
  groups.Clear();
  groups.AddGroup(16)->AddRange(50, 52, cmdProg, 0);
  groups.AddGroup(32)->AddRange(53, 1109, cmdProg, 0);
}

// ---- Module information and status --------------------------------------------------------------

void TLP896Panel::FillModuleInfoList() {
  for (int p = 0; p < FModuleInfoList->Count(); ++p) {
    TLP896ModuleInfo* info = FModuleInfoList->GetItem(p);
    if (!info) continue;
    const int32_t n = p + 1;
    TValuesArray b = ReadMap("Map_LP896_ModuleInfo", n);
    // Guarantees that the fixed offsets below exist; bytes the field did not give read as 0.
    b.resize(16, 0);
    info->SetProtocolVersion(b[0]);
    info->SetProtocolRevision(b[1]);
    info->SetFamilyID(b[2]);
    info->SetProductID(b[3]);
    info->SetSerialNumber(HexDigits(std::span<const uint8_t>(b).subspan(4, 4)));
    info->SetHardwareVersion(b[8]);
    info->SetHardwareRevision(b[9]);
    info->SetModuleVersion(b[10]);
    info->SetModuleRevision(b[11]);
    info->SetModuleBuild(b[12]);
    info->SetBootloaderVersion(b[13]);
    info->SetBootloaderRevision(b[14]);
    info->SetBootloaderBuild(b[15]);
    TValuesArray mac(6, 0);
    // The MAC addresses lie outside the 16-byte block, in one named field for each module, so the
    // entry number picks the key. An entry past 2 keeps six zero bytes.
    if (n == 1) mac = ReadMap("Map_LP896_IPMacAddress", 1);
    if (n == 2) mac = ReadMap("Map_LP896_GPRSMacAddress", 1);
    mac.resize(6, 0);
    info->SetMacAddress(MacAddressText(std::span<const uint8_t, 6>(mac.data(), 6)));
  }
}

}  // namespace panel
