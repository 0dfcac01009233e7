// The root of the bus modules a panel holds (keypads, zone expanders, output, access and
// wireless modules, communicators, cameras): the module's identity, its two programming
// images, its inputs and outputs, the address intervals its programming is sent in, and the
// events through which it asks its owner for defaults, its on-line state and texts.
//
// References: ModuleOwner (the module's owner object; Owner() is the object root's change
// owner) and FormRef are not owned, nor is the module owned by the zones and key
// switches that refer to it: whoever frees a module (the panel's module list) clears the
// references its zones hold first.
//
// Modules are made through CreatePanelModule: the initialisation hooks InitEEpromSize and
// InitModuleInputs are virtual and are meant to run the module class's own version, which a
// C++ constructor cannot call. The creator constructs the object whole, then runs the hooks
// in that order. Module classes declare their class info with HRVS_DEFINE_CREATED_CLASS, so
// that a module made from its class name (a list copy, the class registry) is made the same
// way (model_creator.h).
#pragma once

#include "foundation/ansi_text.h"
#include "foundation/keypad_charsets.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/address_intervals.h"
#include "panel/eeprom_map.h"
#include "panel/items/model_creator.h"
#include "panel/items/module_inputs.h"
#include "panel/items/pgms.h"
#include "platform/guid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace panel {

class TPanelModule;
// The module and its new label as a short text (at most 255 bytes).
using TModuleLabelChanged = std::function<void(TPanelModule* Sender, const std::string& ModuleName)>;
using TModuleNotifyEvent = std::function<void(TPanelModule* Sender)>;
// The handler fills DefaultEeprom with the module's default file image.
using TOnGetDefaultEeprom = std::function<void(TPanelModule* Sender, TDSMemoryStream& DefaultEeprom)>;
using TOnGetModuleStatus = std::function<void(TPanelModule* Sender, bool& IsOnline)>;
// Sender is the component (window) that asks; it is passed through untouched.
using TSaveDefaultFileNotifyEvent = std::function<void(void* Sender, TPanelModule* PanelModule)>;
using TLoadDefaultFileNotifyEvent = std::function<void(void* Sender, TPanelModule* PanelModule, bool& Result)>;

class TPanelModule : public foundation::THalvionObject {
  NX_CLASS(TPanelModule, foundation::THalvionObject)
 public:
  // The text of TextID in the current language; DefaultText comes in empty.
  using TTextLanguageEvent = std::function<void(TPanelModule* Sender, const std::u16string& TextID,
                                                std::u16string& DefaultText)>;

  // Use CreatePanelModule: the constructor alone does not run the initialisation hooks.
  // The object root's own start values are not given to a module: null GUID, No 0 and no
  // user access.
  TPanelModule();
  explicit TPanelModule(foundation::IHvxIntfBase* OwnerObject) : TPanelModule() { SetOwner(OwnerObject); }
  ~TPanelModule() override;

  // Runs the initialisation hooks in order: InitEEpromSize, InitModuleInputs, then
  // AfterCreation.
  void RunCreationHooks();

  // ---- Published properties (a different value is stored and marks the module changed,
  // unless said otherwise).
  const std::string& BusAddr() const { return FBusAddr; }
  void SetBusAddr(const std::string& Value) { StoreAndMark(*this, FBusAddr, Value); }
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(const std::u16string& Value) { StoreAndMark(*this, FDescription, Value); }
  const std::u16string& Location() const { return FLocation; }
  void SetLocation(const std::u16string& Value) { StoreAndMark(*this, FLocation, Value); }
  const std::u16string& FamilyType() const { return FFamilyType; }
  void SetFamilyType(const std::u16string& Value) { StoreAndMark(*this, FFamilyType, Value); }
  uint32_t ModuleNo() const { return FModuleNo; }
  void SetModuleNo(uint32_t Value) { StoreAndMark(*this, FModuleNo, Value); }
  const std::u16string& ModuleName() const { return FModuleName; }
  void SetModuleName(const std::u16string& Value) { StoreAndMark(*this, FModuleName, Value); }
  const std::u16string& ModuleLabel() const { return FModuleLabel; }
  // A different label is stored, marks the module changed and is announced through
  // OnModuleLabelChanged.
  void SetModuleLabel(const std::u16string& Value);
  const std::string& SerialNo() const { return FSerialNo; }
  void SetSerialNo(const std::string& Value) { StoreAndMark(*this, FSerialNo, Value); }
  // Version and revision are stored without a change mark.
  uint8_t Version() const { return FVersion; }
  void SetVersion(uint8_t Value) { FVersion = Value; }
  uint8_t Revision() const { return FRevision; }
  void SetRevision(uint8_t Value) { FRevision = Value; }
  uint8_t Build = 0;
  uint32_t ModuleInputCount() const { return FModuleInputCount; }
  void SetModuleInputCount(uint32_t Value) { StoreAndMark(*this, FModuleInputCount, Value); }

  // ---- Public fields and properties.
  // The module's owner (the panel or the site manager) and the window showing it; neither
  // is owned.
  void* ModuleOwner = nullptr;
  void* FormRef = nullptr;
  TEEpromManager& EepromManager() const { return *FEepromManager; }
  virtual TEEpromManager& GetJsonManager() const { return *FJsonManager; }
  bool Missing() const { return FMissing; }
  void SetMissing(bool Value) { StoreAndMark(*this, FMissing, Value); }
  // Keypad character codes; stored without a change mark.
  const foundation::AnsiString& LCDModuleLabel() const { return FLCDModuleLabel; }
  void SetLCDModuleLabel(const foundation::AnsiString& Value) { StoreIfDifferent(FLCDModuleLabel, Value); }
  TBaseInputList& ModuleInputs() const { return *FModuleInputs; }
  // When true a module class's FillModule and UpdateModule do the base work and then read
  // or write the module's image themselves; when false they only raise OnFillModule or
  // OnUpdateModule and the owner does the work. Set by the module factory.
  bool UseInternalMapping = true;
  uint32_t PanelID() const { return FPanelID; }
  void SetPanelID(uint32_t Value) { StoreAndMark(*this, FPanelID, Value); }
  const platform::Guid& ModuleGUID() const { return FModuleGUID; }
  virtual void SetModuleGUID(const platform::Guid& Value) { StoreAndMark(*this, FModuleGUID, Value); }
  TAddressIntervalList& AddressList() const { return *FAddressList; }
  // Owned; its owner is the module, so that output changes reach the module.
  TPGMList& PGMList() const { return *FPGMList; }
  // A text of blanks only leaves the address as it was; any other text is stored as it is,
  // blanks included. No change mark.
  const std::u16string& IPAddress() const { return FIPAddress; }
  void SetIPAddress(const std::u16string& Value);
  int32_t WebPort = 80;
  std::u16string NetworkInterfaceIpAddress;
  const foundation::TCharsetMap& CharsetMap() const { return FCharsetMap; }
  uint16_t CodePage = 1252;
  uint8_t LanguageID() const { return FLanguageID; }
  const std::u16string& DefaultFileName() const { return FDefaultFileName; }

  // ---- Events.
  TTextLanguageEvent OnTextLanguage;
  TModuleLabelChanged OnModuleLabelChanged;
  TModuleNotifyEvent OnUpdateModule;
  TModuleNotifyEvent OnFillModule;
  TModuleNotifyEvent OnModuleFilled;
  TOnGetDefaultEeprom OnGetDefaultEEprom;
  TOnGetModuleStatus OnGetModuleStatus;
  TSaveDefaultFileNotifyEvent OnSaveFactoryDefault;
  TSaveDefaultFileNotifyEvent OnSaveDefaultFile;
  TLoadDefaultFileNotifyEvent OnLoadFactoryDefault;
  TLoadDefaultFileNotifyEvent OnLoadDefaultFile;

  // ---- The module's virtual operations.
  // Sets the size of the EEPROM image; nothing in the base.
  virtual void InitEEpromSize() {}
  // Loads the default LCD character map, then adds ModuleInputCount inputs of TBaseInput.
  virtual void InitModuleInputs();
  // The making steps that call the class's own virtual operations; nothing in the base. An
  // override calls its parent's first.
  virtual void AfterCreation() {}
  // Raises OnModuleFilled.
  virtual void FillModule();
  // Raises OnUpdateModule.
  virtual void UpdateModule();
  virtual bool CopyJsonData(TDSMemoryStream* AFileSourceJson, TDSMemoryStream* ADeviceSourceJson) { return false; }
  // Asks OnGetDefaultEEprom for the default image. When it gives one, the file image becomes
  // that image with the first 16 bytes of the file image as it was (the module's identity;
  // zeros where the old image was shorter); true. Otherwise every byte of the file image is
  // set to 0; false.
  virtual bool LoadFactoryDefault();
  // OnGetModuleStatus's answer; false without a handler.
  virtual bool IsModuleConnected();
  // From a module of exactly this class: copies the bytes of every address interval (byte
  // offsets StartAddress to EndAddress of the file image, both included) from Module's file
  // image into this module's; with no intervals, bytes 15 to the end. Every copy is clipped
  // to both images; an interval ending before its start copies nothing. The device image is
  // not touched. False, nothing changed, for no module or another class.
  virtual bool PasteModuleProgramming(const TPanelModule* Module);

  // ---- Non-virtual operations.
  // The virtual FillModule with the EEPROM manager's image type set to DataType meanwhile.
  void FillModule(TEEpromFileType DataType);
  // Writes the whole of the first stream into the file image and the whole of the second
  // into the device image, each from offset 0 of the image (later bytes stay), and marks
  // the module changed; false, nothing written, when either is missing.
  bool CopyEEPromData(const TDSMemoryStream* AFileSourceEEProm, const TDSMemoryStream* ADeviceSourceEEprom);
  void GetDefaultEeprom(TDSMemoryStream& DefaultEeprom);
  void SaveFactoryDefault(void* AOwner);
  void SaveDefaultFile(void* AOwner);
  // The handler's answer; false without one.
  bool LoadFactoryDefault(void* AOwner);
  bool LoadDefaultFile(void* AOwner);
  // SerialNo, " - " and ModuleName.
  std::u16string GetModuleComboBoxFormat() const;
  // Stores the language and loads the character map and code page of the LCD character
  // set for the module's panel and that language.
  void UpdateCharsetMap(uint8_t LCDCharset, uint8_t LanguageID);
  // DefaultText, or the non-blank text OnTextLanguage gives for a TextID.
  std::u16string GetLanguageText(const std::u16string& TextID, const std::u16string& DefaultText);

  // The root's copy; from another module also Owner, FormRef, the identity and texts, both
  // images, the inputs, the intervals, the outputs, the network fields, the language and the
  // handlers of OnUpdateModule, OnFillModule, OnModuleFilled, OnGetDefaultEEprom and
  // OnGetModuleStatus. Not ModuleGUID, Build, CodePage, CharsetMap, the default file name
  // or the other handlers.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  std::u16string FDefaultFileName;
  // The character map and code page of an LCD character set from the character table of
  // ProductID (0: the default table), patched for the module's language.
  void LoadCharsetMapOf(uint8_t LCDCharset, uint16_t ProductID);
  // Stores the GUID without a change mark (for classes whose GUID setter does not mark).
  void StoreModuleGUID(const platform::Guid& Value) { FModuleGUID = Value; }

 private:
  std::string FBusAddr;
  std::u16string FDescription;
  std::u16string FLocation;
  std::u16string FFamilyType;
  uint32_t FModuleNo = 0;
  std::u16string FModuleName;
  std::u16string FModuleLabel;
  std::string FSerialNo;
  uint8_t FVersion = 0;
  uint8_t FRevision = 0;
  uint32_t FModuleInputCount = 0;
  bool FMissing = false;
  foundation::AnsiString FLCDModuleLabel;
  uint32_t FPanelID = 0;
  platform::Guid FModuleGUID;
  std::u16string FIPAddress;
  foundation::TCharsetMap FCharsetMap{};
  uint8_t FLanguageID = 0;
  std::unique_ptr<TPGMList> FPGMList;
  std::unique_ptr<TEEpromManager> FEepromManager;
  std::unique_ptr<TEEpromManager> FJsonManager;
  std::unique_ptr<TBaseInputList> FModuleInputs;
  std::unique_ptr<TAddressIntervalList> FAddressList;
};

// Makes a module of class T and runs its initialisation hooks (see above).
template <class T, class... Args>
std::unique_ptr<T> CreatePanelModule(Args&&... args) {
  static_assert(std::is_base_of_v<TPanelModule, T>, "a module class");
  return CreateModelItem<T>(std::forward<Args>(args)...);
}

// The modules of a panel; owns them. CopyList and SyncList do nothing for this list.
class TModuleList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TModuleList, foundation::THalvionObjectList, TPanelModule)
 public:
  int32_t LabelLength = 0;
  // The first module whose SerialNo is exactly this text; null when none.
  TPanelModule* GetModule(const std::string& strSerialNo) const;
  void CopyList(const foundation::THalvionObjectList* Source) override {}
  void SyncList(const foundation::THalvionObjectList* Source) override {}
};

}  // namespace panel
