// The Solvanta panels' protocols and site manager. A Solvanta site always starts on
// protocol version 1; the site manager switches it to version 2 once (after the panel's
// protocol version is known), binding the new protocol to the same panel.
#pragma once

#include "comm/protocols/record_based/record_based_protocol.h"

namespace comm {

class TSolvantaCOMProtocolV1 : public TRecordBasedCOMProtocol {
 public:
  explicit TSolvantaCOMProtocolV1(TSite* Owner) : TRecordBasedCOMProtocol(Owner, TRecordBasedClass::rbSolvantaV1) {}
};

class TSolvantaCOMProtocolV2 : public TRecordBasedCOMProtocol {
 public:
  explicit TSolvantaCOMProtocolV2(TSite* Owner) : TRecordBasedCOMProtocol(Owner, TRecordBasedClass::rbSolvantaV2) {}
};

class TSolvantaSiteManager : public TRecordBasedSiteManager {
 public:
  explicit TSolvantaSiteManager(TSite* Owner);

  // A version-1 protocol gives way to a version-2 one bound to the same panel; S_OK in
  // every case (a version-2 protocol stays).
  HRESULT SwitchCOMProtocol() override;
};

}  // namespace comm
