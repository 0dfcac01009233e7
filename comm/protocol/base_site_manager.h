// TBaseSiteManager: the family site manager of one open site. It owns the site's protocol
// object and refers to the site's panel (the site owns the panel and frees it). Each family
// derives its own, which creates the family's protocol with the site as owner; the program's
// site manager creates it, sets Panel, calls AfterCreation once, then the protocol's SetPanel
// (never for an auto-detect panel). Main thread only.
#pragma once

#include <memory>

#include "comm/protocol/com_protocol.h"

namespace comm {

class TBaseSiteManager {
 public:
  TBaseSiteManager() = default;
  virtual ~TBaseSiteManager();
  TBaseSiteManager(const TBaseSiteManager&) = delete;
  TBaseSiteManager& operator=(const TBaseSiteManager&) = delete;

  TCOMProtocol* COMProtocol() const { return fCOMProtocol.get(); }
  // Takes the protocol object, freeing the one it replaces.
  void SetCOMProtocol(std::unique_ptr<TCOMProtocol> Value) { fCOMProtocol = std::move(Value); }
  panel::THalvion_Panel* Panel() const { return fPanel; }
  void SetPanel(panel::THalvion_Panel* Value) { fPanel = Value; }

  // Set by the site manager for an access panel whose serial number is eight zero digits.
  bool DoReadBlockCounter_Equal_0 = false;

  // Binds the panel to the site manager and prepares its programming image: nothing without
  // a protocol object or panel; points the data-stream manager's and the panel's events at
  // the site manager; then, unless the panel is an auto-detect panel, clears the default
  // record list, has the site manager fill the supported modules, sets the charset, fills
  // the panel and creates the block counters.
  virtual void AfterCreation(TAccount* Account);
  // Creates the family's block-counter data streams in RTGList. Base: nothing.
  virtual void CreateAllBlockCounters(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {}
  // Replaces the protocol object by the next protocol version. Base: E_FAIL.
  virtual HRESULT SwitchCOMProtocol() { return foundation::E_FAIL; }

 protected:
  std::unique_ptr<TCOMProtocol> fCOMProtocol;
  panel::THalvion_Panel* fPanel = nullptr;  // not owned
};

}  // namespace comm
