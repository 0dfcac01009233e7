// The stored description of a panel or of one module of an account: what the site
// manager knows of it, and the transient description the panel builds for its own inputs.
// It lives below the site manager so that the panel model, the communication engine's
// account records and the site manager all use the one description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "netmsg/object_model/gui_state.h"
#include "netmsg/published_properties.h"
#include "platform/guid.h"

namespace foundation {
class THalvionObject;
}

namespace panel {

class THalvion_Panel;
class TPanelModule;

// What a description names as its owner: the account that holds it. Empty here so that the
// panel layer needs nothing of the account tree; the account derives from it.
class TObjectInfoOwner {
 public:
  virtual ~TObjectInfoOwner() = default;
};

// What a panel and a module description have in common.
class TObjectInfo {
 public:
  TObjectInfo();
  virtual ~TObjectInfo();
  TObjectInfo(const TObjectInfo&) = delete;
  TObjectInfo& operator=(const TObjectInfo&) = delete;

  uint32_t Version = 0;
  uint32_t Revision = 0;
  int32_t ItemNo = 0;  // a panel's: the account number; a module's: its stored item number
  platform::Guid Guid;
  std::string Name;  // filled from the catalogues
  std::string LabelName;
  std::string Location;
  std::string Note;
  std::string SerialNo;  // single-byte text, hexadecimal digits
  uint32_t ProductID = 0;  // 0: not identified; only the low 16 bits are looked up
  int32_t BusAddress = 0;
  int32_t Build = 0;
  uint32_t BootVersion = 0;
  uint32_t BootRevision = 0;
  uint32_t BootBuild = 0;
  std::string DefaultPictureType;
  std::string DefaultPictureName;
  std::string UserPictureName;
  int32_t MinInputCount = 0;
  int32_t MaxInputCount = 0;
  TObjectInfoOwner* Owner = nullptr;  // the account; not owned
  bool Saved = true;                  // no unsaved changes
  // The live panel or module object built from this description; not owned.
  foundation::THalvionObject* LinkedObject = nullptr;
  foundation::TMemoryStream OldEeepromDevice;  // scratch copy of a device image
  int16_t WirelessIndex = 0;
  uint32_t PGMCount = 0;

  // The linked object as a panel or as a module; null when it is none (or nothing is linked).
  THalvion_Panel* LinkedPanel() const;
  TPanelModule* LinkedModule() const;

  // Every field above to its default, except the boot loader version and the scratch stream.
  virtual void SetToDefault();
  // Every field above except the scratch stream, Owner and LinkedObject included. Copying a
  // description onto itself changes nothing.
  virtual void Assign(const TObjectInfo& Source);
};

// The IP parameters of a module. Its password has no built-in value: a new object takes the
// installation's default module password (SetDefaultModulePassword), empty when unset.
class TModuleExtraParams : public netmsg::TPSPersistent {
  NX_CLASS(TModuleExtraParams, netmsg::TPSPersistent)
 public:
  TModuleExtraParams();

  int32_t ParamsVersion = 0;
  std::string IPAddress;
  int32_t WebPort = 0;
  int32_t NetworkType = 0;
  int32_t ConnectionType = 0;
  std::string SiteID;
  std::string NetworkInterfaceIpAddress;
  std::string ModulePassword;  // never logged

  // At the stream's position: the signature and the object part.
  void SaveToStream(foundation::TStream& stream) const override;
  // From position 0: the signature and the object part. A stream that breaks off inside the
  // object keeps the properties read before the break.
  void LoadFromStream(foundation::TStream& stream) override;
};

// The installation's default module password, given to every new set of module
// parameters. Set once at start-up from the installation's settings.
void SetDefaultModulePassword(const std::string& Password);
std::string DefaultModulePassword();

// The stored description of one bus module of an account.
class TModuleInfo : public TObjectInfo {
 public:
  TModuleInfo();
  ~TModuleInfo() override;

  foundation::TGUIState& GUIState() { return *FGUIState; }
  const foundation::TGUIState& GUIState() const { return *FGUIState; }
  uint32_t ModelID = 0;
  std::string HelpFileName;
  int32_t Changed = 0;  // differences found between the file and device images; 0: equal
  bool Deleted = false;
  uint32_t No = 0;  // module number given by the store
  uint32_t ModuleID = 0;
  std::vector<std::string> PGMLabels;
  bool NeedToRecreatePanelModule = false;
  std::string MacAddress;
  bool QueryingVersion = false;

  // The PGM labels as one text, separated by "~".
  std::string PGMLabelsText() const;
  void SetPGMLabelsText(const std::string& Text);

  const TModuleExtraParams& ExtraParams() const { return *FModuleExtraParams; }
  TModuleExtraParams& ExtraParams() { return *FModuleExtraParams; }
  // Copies the given parameters; null changes nothing.
  void SetExtraParams(const TModuleExtraParams* Value);

  // The common part from any description; the rest only from a module description.
  void Assign(const TObjectInfo& Source) override;

 private:
  std::unique_ptr<foundation::TGUIState> FGUIState;
  std::unique_ptr<TModuleExtraParams> FModuleExtraParams;
};

}  // namespace panel
