/*
 * Keeps the state a bus module shares with its kind and moves its programming between byte images.
 * Creation takes two steps: the constructor makes the owned parts, then RunCreationHooks lets the
 * concrete class size and fill them. Work the module cannot do alone goes out through optional
 * handlers; without one the caller gets a neutral result, such as false, an untouched stream or
 * the default text. Factory defaults and pasting change the file image, while CopyEEPromData
 * writes the device image as well.
 */
#include "panel/items/panel_module.h"

#include "netmsg/published_properties.h"
#include "panel/options/option_group.h"

#include <algorithm>
#include <cstring>

namespace panel {

// Build is a plain public field, so it is listed without accessors. Properties such as PanelID,
// Missing and IPAddress are not in this list.
HRVS_DEFINE_CREATED_CLASS(TPanelModule, NX_PROP_RW(BusAddr, BusAddr, SetBusAddr),
                         NX_PROP_RW(Description, Description, SetDescription),
                         NX_PROP_RW(Location, Location, SetLocation),
                         NX_PROP_RW(FamilyType, FamilyType, SetFamilyType),
                         NX_PROP_RW(ModuleNo, ModuleNo, SetModuleNo),
                         NX_PROP_RW(ModuleName, ModuleName, SetModuleName),
                         NX_PROP_RW(ModuleLabel, ModuleLabel, SetModuleLabel),
                         NX_PROP_RW(SerialNo, SerialNo, SetSerialNo), NX_PROP_RW(Version, Version, SetVersion),
                         NX_PROP_RW(Revision, Revision, SetRevision), NX_PROP(Build),
                         NX_PROP_RW(ModuleInputCount, ModuleInputCount, SetModuleInputCount))
NX_DEFINE_CLASS(TModuleList)

// ---- TPanelModule -------------------------------------------------------------------------------

TPanelModule::TPanelModule()
    : FPGMList(std::make_unique<TPGMList>(this)),
      FEepromManager(std::make_unique<TEEpromManager>(0)),
      FJsonManager(std::make_unique<TEEpromManager>(0)),
      FModuleInputs(std::make_unique<TBaseInputList>()),
      FAddressList(std::make_unique<TAddressIntervalList>()) {
  // A module does not take the object root's own start values.
  SetGuid(platform::Guid{});
  UserHasAccess = false;
  foundation::FillDefaultCharsetMap(FCharsetMap);
}

TPanelModule::~TPanelModule() {
  // The output list goes last. Its owner is this module, and the module's plain fields still exist
  // while this body runs.
  FEepromManager.reset();
  FJsonManager.reset();
  FAddressList.reset();
  FModuleInputs.reset();
  FPGMList.reset();
}

void TPanelModule::RunCreationHooks() {
  InitEEpromSize();
  InitModuleInputs();
  AfterCreation();
}

void TPanelModule::SetModuleLabel(const std::u16string& Value) {
  // An equal label stops here, so setting the same text twice raises the event once.
  if (!StoreIfDifferent(FModuleLabel, Value)) return;
  PropertyChanged();
  // Runs after the store and the change mark, so a handler that reads Sender already sees the new
  // label.
  if (OnModuleLabelChanged) OnModuleLabelChanged(this, CutShortText(netmsg::WideToUtf8(FModuleLabel)));
}

void TPanelModule::SetIPAddress(const std::u16string& Value) {
  // As a result, blanks cannot clear an address that is already set.
  if (TrimBlanks(std::u16string_view(Value)).empty()) return;
  FIPAddress = Value;
}

void TPanelModule::InitModuleInputs() {
  foundation::FillDefaultCharsetMap(FCharsetMap);
  // The count is read at this moment; SetModuleInputCount only stores a number and does not resize
  // the list.
  FModuleInputs->CreateItems(&TBaseInput::StaticClassInfo(), static_cast<int>(FModuleInputCount));
}

void TPanelModule::FillModule() {
  if (OnModuleFilled) OnModuleFilled(this);
}

void TPanelModule::UpdateModule() {
  if (OnUpdateModule) OnUpdateModule(this);
}

bool TPanelModule::LoadFactoryDefault() {
  TDSMemoryStream defaults;
  GetDefaultEeprom(defaults);
  TDSMemoryStream& image = FEepromManager->EEpromFile();
  // Size 0 covers both a missing handler and one that wrote nothing.
  if (defaults.Size() == 0) {
    if (image.Size() > 0) std::memset(image.Memory(), 0, static_cast<size_t>(image.Size()));
    image.SetPosition(0);
    return false;
  }
  // Must be saved before CopyContent replaces the image. An old image of 10 bytes gives those 10
  // followed by 6 zeros.
  uint8_t identity[16] = {};
  if (image.Size() > 0)
    std::memcpy(identity, image.Memory(), static_cast<size_t>(std::min<int64_t>(image.Size(), sizeof identity)));
  image.CopyContent(defaults);
  image.SetPosition(0);
  image.Write(identity, sizeof identity);
  image.SetPosition(0);
  return true;
}

bool TPanelModule::IsModuleConnected() {
  // A handler that leaves the flag alone therefore means off-line.
  bool online = false;
  if (OnGetModuleStatus) OnGetModuleStatus(this, online);
  return online;
}

namespace {

// Copies bytes [first, last] of source into target, clipped to both arrays.
void CopyModuleBytes(TDynArray& target, const TDynArray& source, int64_t first, int64_t last) {
  first = std::max<int64_t>(first, 0);
  // The sizes are made signed before 1 is taken off, so an empty array gives -1 and the next test
  // returns. With first -3, last 20, a target of 16 bytes and a source of 12, bytes 0 to 11 are
  // copied.
  last = std::min<int64_t>({last, static_cast<int64_t>(target.size()) - 1, static_cast<int64_t>(source.size()) - 1});
  if (last < first) return;
  std::copy(source.begin() + first, source.begin() + last + 1, target.begin() + first);
}

}  // namespace

bool TPanelModule::PasteModuleProgramming(const TPanelModule* Module) {
  // Compares the class info objects by address, so a module of a derived class is refused as well.
  if (!Module || &Module->ClassInfo() != &ClassInfo()) return false;
  // A working copy: the intervals are applied to it, and the image is replaced once at the end.
  TDynArray mine = FEepromManager->EEpromFile().Bytes();
  const TDynArray theirs = Module->FEepromManager->EEpromFile().Bytes();
  if (FAddressList->Count() == 0) {
    // Byte 15 on: the identity of the module, bytes 0 to 14, stays.
    CopyModuleBytes(mine, theirs, 15, static_cast<int64_t>(mine.size()) - 1);
  } else {
    // Source and target offsets are the same, so overlapping intervals just copy the same bytes
    // again.
    for (int k = 0; k < FAddressList->Count(); ++k)
      if (const TAddressInterval* interval = FAddressList->GetItem(k))
        CopyModuleBytes(mine, theirs, interval->StartAddress, interval->EndAddress);
  }
  FEepromManager->EEpromFile().SetBytes(mine);
  return true;
}

void TPanelModule::FillModule(TEEpromFileType DataType) {
  // The type is put back on both ways out, normal return and exception, so later users of the
  // manager do not work on the wrong image.
  const TEEpromFileType remembered = FEepromManager->EEpromFileType();
  FEepromManager->SetEEpromFileType(DataType);
  try {
    // The virtual overload without arguments, so a module class's own version runs with the chosen
    // type.
    FillModule();
  } catch (...) {
    FEepromManager->SetEEpromFileType(remembered);
    throw;
  }
  FEepromManager->SetEEpromFileType(remembered);
}

namespace {

// The whole of source written over the image from its first byte; later bytes stay.
void WriteFromStart(TDSMemoryStream& image, const TDSMemoryStream& source) {
  image.SetPosition(0);
  if (source.Size() > 0) image.Write(source.Memory(), source.Size());
}

}  // namespace

bool TPanelModule::CopyEEPromData(const TDSMemoryStream* AFileSourceEEProm, const TDSMemoryStream* ADeviceSourceEEprom) {
  // Both streams are tested before the first write, so a missing one cannot leave only one image
  // updated.
  if (!AFileSourceEEProm || !ADeviceSourceEEprom) return false;
  WriteFromStart(FEepromManager->EEpromFile(), *AFileSourceEEProm);
  WriteFromStart(FEepromManager->EEpromDevice(), *ADeviceSourceEEprom);
  // Marks the module even when the bytes written equal the old ones.
  SetChanged(true);
  return true;
}

void TPanelModule::GetDefaultEeprom(TDSMemoryStream& DefaultEeprom) {
  // Without a handler the stream stays as the caller passed it, which LoadFactoryDefault takes as
  // no default when it is empty.
  if (OnGetDefaultEEprom) OnGetDefaultEEprom(this, DefaultEeprom);
}

void TPanelModule::SaveFactoryDefault(void* AOwner) {
  if (OnSaveFactoryDefault) OnSaveFactoryDefault(AOwner, this);
}

void TPanelModule::SaveDefaultFile(void* AOwner) {
  if (OnSaveDefaultFile) OnSaveDefaultFile(AOwner, this);
}

bool TPanelModule::LoadFactoryDefault(void* AOwner) {
  bool result = false;
  if (OnLoadFactoryDefault) OnLoadFactoryDefault(AOwner, this, result);
  return result;
}

bool TPanelModule::LoadDefaultFile(void* AOwner) {
  bool result = false;
  if (OnLoadDefaultFile) OnLoadDefaultFile(AOwner, this, result);
  return result;
}

std::u16string TPanelModule::GetModuleComboBoxFormat() const {
  return netmsg::AnsiToWide(FSerialNo) + u" - " + FModuleName;
}

void TPanelModule::UpdateCharsetMap(uint8_t LCDCharset, uint8_t LanguageID) {
  // Stored first because LoadCharsetMapOf later reuses this language for other character tables.
  FLanguageID = LanguageID;
  foundation::LoadCharsetMap(LCDCharset, FCharsetMap, static_cast<uint16_t>(FPanelID), CodePage, LanguageID);
}

void TPanelModule::LoadCharsetMapOf(uint8_t LCDCharset, uint16_t ProductID) {
  foundation::LoadCharsetMap(LCDCharset, FCharsetMap, ProductID, CodePage, FLanguageID);
}

std::u16string TPanelModule::GetLanguageText(const std::u16string& TextID, const std::u16string& DefaultText) {
  if (TextID.empty() || !OnTextLanguage) return DefaultText;
  std::u16string text;
  OnTextLanguage(this, TextID, text);
  // A handler may leave the text empty or blank when it has no translation; the caller's default
  // is then used.
  return TrimBlanks(std::u16string_view(text)).empty() ? DefaultText : text;
}

void TPanelModule::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TPanelModule*>(&Source);
  // Self-assignment ends here, as does a source of another class, which has given only the root's
  // part.
  if (!source || source == this) return;
  // Fields are written directly, not through the setters, so copying the label does not raise
  // OnModuleLabelChanged.
  ModuleOwner = source->ModuleOwner;
  FormRef = source->FormRef;
  FBusAddr = source->FBusAddr;
  FDescription = source->FDescription;
  // The managers and lists are owned by each module, so their contents are copied and the pointers
  // stay.
  FEepromManager->Assign(*source->FEepromManager);
  FJsonManager->Assign(*source->FJsonManager);
  FLocation = source->FLocation;
  FMissing = source->FMissing;
  FFamilyType = source->FFamilyType;
  FModuleNo = source->FModuleNo;
  FModuleName = source->FModuleName;
  FModuleLabel = source->FModuleLabel;
  FLCDModuleLabel = source->FLCDModuleLabel;
  FSerialNo = source->FSerialNo;
  FVersion = source->FVersion;
  FRevision = source->FRevision;
  FModuleInputCount = source->FModuleInputCount;
  FModuleInputs->Assign(*source->FModuleInputs);
  UseInternalMapping = source->UseInternalMapping;
  FPanelID = source->FPanelID;
  OnUpdateModule = source->OnUpdateModule;
  OnFillModule = source->OnFillModule;
  OnModuleFilled = source->OnModuleFilled;
  OnGetDefaultEEprom = source->OnGetDefaultEEprom;
  OnGetModuleStatus = source->OnGetModuleStatus;
  FAddressList->Assign(*source->FAddressList);
  FPGMList->Assign(*source->FPGMList);
  FIPAddress = source->FIPAddress;
  WebPort = source->WebPort;
  FLanguageID = source->FLanguageID;
  NetworkInterfaceIpAddress = source->NetworkInterfaceIpAddress;
}

// ---- TModuleList --------------------------------------------------------------------------------

TModuleList::TModuleList() { SetClassRef(&TPanelModule::StaticClassInfo()); }

// A linear search that skips null items. An empty text finds the first module whose serial number
// is empty.
TPanelModule* TModuleList::GetModule(const std::string& strSerialNo) const {
  for (int k = 0; k < Count(); ++k)
    if (TPanelModule* module = GetItem(k); module && module->SerialNo() == strSerialNo) return module;
  return nullptr;
}

}  // namespace panel
