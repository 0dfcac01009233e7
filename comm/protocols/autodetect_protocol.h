// The site manager and protocol of a site whose panel model is not known yet (its account
// carries an auto-detect panel). The site manager runs the detection itself; the protocol
// only disconnects, without knowing the panel's protocol. Once the panel is identified, the
// program's site manager replaces this pair by the family's. Main thread only.
#pragma once

#include "comm/protocol/base_site_manager.h"

namespace comm {

class TAutodetectCOMProtocol : public TCOMProtocol {
 public:
  explicit TAutodetectCOMProtocol(TSite* Owner) : fOwner(Owner) {}

  // Cancels everything pending, logs out as the connection type asks and disconnects the
  // channel, as the sequence says, in one batch handed to the manager's Disconnect (data
  // type 5). E_FAIL, nothing sent, while the link is already disconnecting. When the manager
  // takes it: the job id becomes the panel information's DisconnectJobID and, for a sequence
  // that disconnects, the site manager destroys the site's link.
  HRESULT NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) override;

 private:
  TSite* fOwner;  // not owned
};

class TAutoDetectSiteManager : public TBaseSiteManager {
 public:
  explicit TAutoDetectSiteManager(TSite* Owner);

 private:
  TSite* FOwner;  // not owned
};

}  // namespace comm
