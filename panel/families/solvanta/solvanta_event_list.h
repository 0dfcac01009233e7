// TSolvanta_EventList: the PGM event list a Solvanta panel keeps (TSolvanta::Solvanta_EventList).
// It is the Solvanta PGM event catalogue as constructed, and its fill adds nothing: the panel
// stores event groups and item numbers only, and what they mean is the catalogue's.
//
// Main thread only, like the panel.
#pragma once

#include "panel/items/pgm_event_catalogues.h"

namespace panel {

class TSolvanta_EventList : public TSolvanta_PGMEventList {
  NX_CLASS(TSolvanta_EventList, TSolvanta_PGMEventList)
 public:
  TSolvanta_EventList() = default;
  explicit TSolvanta_EventList(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_EventList() {
    SetOwner(OwnerObject);
  }

  void FillList() override {}
};

}  // namespace panel
