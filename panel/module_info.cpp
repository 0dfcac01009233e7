/*
 * Supplies the default values, the copying and the text and stream forms of object and module
 * descriptions. TModuleInfo::Assign builds on TObjectInfo::Assign and then copies into the two
 * objects a module owns, its GUI state and its extra parameters. New extra parameters start with a
 * process-wide default password kept behind a mutex, so that default must be set before the
 * descriptions meant to carry it are made.
 */
#include "panel/module_info.h"

#include <mutex>

#include "panel/items/panel_module.h"
#include "panel/panel_base.h"

namespace panel {

NX_DEFINE_CLASS(TModuleExtraParams, NX_PROP(ParamsVersion), NX_PROP(IPAddress), NX_PROP(WebPort),
                NX_PROP(NetworkType), NX_PROP(ConnectionType), NX_PROP(SiteID), NX_PROP(NetworkInterfaceIpAddress),
                NX_PROP(ModulePassword))

namespace {

// Lock and value are function-local statics, built on first use, so constructors of other static
// objects can already call the two password functions.
std::mutex& DefaultPasswordLock() {
  static std::mutex lock;
  return lock;
}

std::string& DefaultPasswordValue() {
  static std::string value;
  return value;
}

}  // namespace

void SetDefaultModulePassword(const std::string& Password) {
  std::lock_guard<std::mutex> guard(DefaultPasswordLock());
  DefaultPasswordValue() = Password;
}

std::string DefaultModulePassword() {
  std::lock_guard<std::mutex> guard(DefaultPasswordLock());
  // The returned string is copied before the guard lets go of the lock, so a later
  // SetDefaultModulePassword cannot change it in the caller's hands.
  return DefaultPasswordValue();
}

TObjectInfo::TObjectInfo() = default;
TObjectInfo::~TObjectInfo() = default;

// Null when nothing is linked or the linked object is of another class, so callers must test the
// result. LinkedModule works the same way.
THalvion_Panel* TObjectInfo::LinkedPanel() const { return dynamic_cast<THalvion_Panel*>(LinkedObject); }

TPanelModule* TObjectInfo::LinkedModule() const { return dynamic_cast<TPanelModule*>(LinkedObject); }

void TObjectInfo::SetToDefault() {
  Version = 0;
  Revision = 0;
  ItemNo = 0;
  Guid = platform::Guid();
  Name.clear();
  LabelName.clear();
  Location.clear();
  Note.clear();
  SerialNo.clear();
  ProductID = 0;
  BusAddress = 0;
  Build = 0;
  DefaultPictureType.clear();
  DefaultPictureName.clear();
  UserPictureName.clear();
  MinInputCount = 0;
  MaxInputCount = 0;
  Owner = nullptr;
  Saved = true;
  // Only the link is dropped; the object it pointed to is not destroyed here.
  LinkedObject = nullptr;
  WirelessIndex = 0;
  PGMCount = 0;
}

void TObjectInfo::Assign(const TObjectInfo& Source) {
  if (&Source == this) return;
  Version = Source.Version;
  Revision = Source.Revision;
  ItemNo = Source.ItemNo;
  Guid = Source.Guid;
  Name = Source.Name;
  LabelName = Source.LabelName;
  Location = Source.Location;
  Note = Source.Note;
  SerialNo = Source.SerialNo;
  ProductID = Source.ProductID;
  BusAddress = Source.BusAddress;
  Build = Source.Build;
  BootVersion = Source.BootVersion;
  BootRevision = Source.BootRevision;
  BootBuild = Source.BootBuild;
  DefaultPictureType = Source.DefaultPictureType;
  DefaultPictureName = Source.DefaultPictureName;
  UserPictureName = Source.UserPictureName;
  MinInputCount = Source.MinInputCount;
  MaxInputCount = Source.MaxInputCount;
  Owner = Source.Owner;
  Saved = Source.Saved;
  // The pointer itself is copied, so both descriptions then refer to the same linked object.
  LinkedObject = Source.LinkedObject;
  WirelessIndex = Source.WirelessIndex;
  PGMCount = Source.PGMCount;
}

// The default is taken once, at construction. Changing it later leaves existing objects as they
// are.
TModuleExtraParams::TModuleExtraParams() : ModulePassword(DefaultModulePassword()) {}

void TModuleExtraParams::SaveToStream(foundation::TStream& stream) const {
  netmsg::TPSWriter writer(stream);
  writer.WriteSignature();
  netmsg::WriteObjectProperties(writer, *this);
}

void TModuleExtraParams::LoadFromStream(foundation::TStream& stream) {
  // Loading starts at the beginning of the stream wherever its position was, so the signature must
  // be the first thing in it.
  stream.SetPosition(0);
  netmsg::TPSReader reader(stream);
  // This read stands outside the try block, so an exception from it reaches the caller before any
  // property has been touched.
  reader.ReadSignature();
  try {
    netmsg::ReadObjectProperties(reader, *this);
  } catch (const std::exception&) {
    // A broken object part keeps what was read before the break.
  }
}

TModuleInfo::TModuleInfo()
    : FGUIState(std::make_unique<foundation::TGUIState>()), FModuleExtraParams(std::make_unique<TModuleExtraParams>()) {}

TModuleInfo::~TModuleInfo() = default;

// Joins the labels with '~' and keeps empty ones in place: "A", "" and "B" give "A~~B", which
// SetPGMLabelsText splits into the same three labels.
std::string TModuleInfo::PGMLabelsText() const {
  std::string text;
  for (size_t i = 0; i < PGMLabels.size(); ++i) {
    if (i > 0) text += '~';
    text += PGMLabels[i];
  }
  return text;
}

void TModuleInfo::SetPGMLabelsText(const std::string& Text) {
  PGMLabels.clear();
  // Empty text means no labels, not one empty label; without this return the loop would add one.
  if (Text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t at = Text.find('~', start);
    PGMLabels.push_back(Text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
}

void TModuleInfo::SetExtraParams(const TModuleExtraParams* Value) {
  // The values are copied into the module's own object, so the caller keeps ownership of Value.
  // Null changes nothing.
  if (Value != nullptr && Value != FModuleExtraParams.get()) FModuleExtraParams->Assign(*Value);
}

void TModuleInfo::Assign(const TObjectInfo& Source) {
  if (&Source == this) return;
  TObjectInfo::Assign(Source);
  // A source that is only a TObjectInfo has filled the common fields by now, and the module's own
  // fields keep their values.
  const auto* module = dynamic_cast<const TModuleInfo*>(&Source);
  if (module == nullptr) return;
  FGUIState->Assign(*module->FGUIState);
  ModelID = module->ModelID;
  HelpFileName = module->HelpFileName;
  Changed = module->Changed;
  Deleted = module->Deleted;
  No = module->No;
  ModuleID = module->ModuleID;
  PGMLabels = module->PGMLabels;
  NeedToRecreatePanelModule = module->NeedToRecreatePanelModule;
  MacAddress = module->MacAddress;
  QueryingVersion = module->QueryingVersion;
  FModuleExtraParams->Assign(*module->FModuleExtraParams);
}

}  // namespace panel
