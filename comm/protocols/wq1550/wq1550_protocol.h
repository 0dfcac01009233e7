// The WQ1550 wireless panel's protocol and site manager. The site keeps this one protocol
// for its life (the base's SwitchCOMProtocol refuses).
#pragma once

#include "comm/protocols/record_based/record_based_protocol.h"

namespace comm {

class TWQ1550CommProtocolV1 : public TRecordBasedCOMProtocol {
 public:
  explicit TWQ1550CommProtocolV1(TSite* Owner) : TRecordBasedCOMProtocol(Owner, TRecordBasedClass::rbWQ1550) {}
};

class TWQ1550SiteManager : public TRecordBasedSiteManager {
 public:
  explicit TWQ1550SiteManager(TSite* Owner);
};

}  // namespace comm
