/*
 * Builds a record-based site manager whose protocol object is created during construction.
 */
#include "comm/protocols/wq1550/wq1550_protocol.h"

namespace comm {

TWQ1550SiteManager::TWQ1550SiteManager(TSite* Owner) : TRecordBasedSiteManager(Owner, TRecordBasedClass::rbWQ1550) {
  fCOMProtocol = std::make_unique<TWQ1550CommProtocolV1>(Owner);
}

}  // namespace comm
