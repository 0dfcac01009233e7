/*
 * Builds a Solvanta site manager on the version 1 protocol and replaces that protocol with version
 * 2 on request.
 */
#include "comm/protocols/solvanta/solvanta_protocols.h"

namespace comm {

TSolvantaSiteManager::TSolvantaSiteManager(TSite* Owner)
    : TRecordBasedSiteManager(Owner, TRecordBasedClass::rbSolvantaV1) {
  fCOMProtocol = std::make_unique<TSolvantaCOMProtocolV1>(Owner);
}

HRESULT TSolvantaSiteManager::SwitchCOMProtocol() {
  if (dynamic_cast<TSolvantaCOMProtocolV1*>(fCOMProtocol.get())) {
    // The old protocol is destroyed before its successor is built, so pointers to it dangle
    // afterwards.
    fCOMProtocol.reset();
    fCOMProtocol = std::make_unique<TSolvantaCOMProtocolV2>(FOwner);
    fCOMProtocol->SetPanel(fPanel);
  }
  return 0;
}

}  // namespace comm
