/*
 * Copies, compares and synchronises programmable outputs and the events they hold. Setters hand
 * the output itself to the store helper, so that the changed flag can follow the value. Assign and
 * IsDifferent work up the class chain: the inherited part goes first, then the fields of the
 * class, and then the events of a KRN output pair by pair. The list uses those flags in SyncList,
 * which moves timers from changed source outputs and clears each flag it has used.
 */
#include "panel/items/pgms.h"

#include "foundation/errors.h"
#include "netmsg/published_properties.h"
#include "panel/items/wq_pgms.h"

#include <algorithm>

namespace panel {

HRVS_ITEM_GROUP_DEFINE(TPGMEvent, HRVS_PGM_EVENT)
HRVS_ITEM_GROUP_DEFINE(TKRN_PGMEvent, HRVS_KRN_PGM_EVENT)
NX_DEFINE_CLASS(TPanel_PGM)
NX_DEFINE_CLASS(TKRNCustom_PGM)
HRVS_ITEM_GROUP_DEFINE(TNormallyClosed_PGM, HRVS_NORMALLY_CLOSED_PGM)
HRVS_ITEM_GROUP_DEFINE(TUpgrade_PGM, HRVS_UPGRADE_PGM)
HRVS_ITEM_GROUP_DEFINE(TKRN6Custom_PGM, HRVS_KRN6_CUSTOM_PGM)
HRVS_ITEM_GROUP_DEFINE(TKRN6_PGM, HRVS_KRN6_PGM)
HRVS_ITEM_GROUP_DEFINE(TKRN6Ex_PGM, HRVS_KRN6EX_PGM)
HRVS_ITEM_GROUP_DEFINE(TKRN_PGM, HRVS_KRN_PGM)
HRVS_ITEM_GROUP_DEFINE(TWireless_PGM, HRVS_WIRELESS_PGM)
HRVS_ITEM_GROUP_DEFINE(TVirtual_PGM, HRVS_VIRTUAL_PGM)
HRVS_ITEM_GROUP_DEFINE(TSolvanta_PGM, HRVS_SOLVANTA_PGM)
NX_DEFINE_CLASS(TPGMList)

// PGM_Timed is copied but not compared.
HRVS_OPTION_TABLE(TTimed_PGM, HRVS_TIMED_PGM)
HRVS_OPTION_FIELD_OPS(TTimed_PGM, HRVS_TIMED_PGM)
void TTimed_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TTimed_PGM*>(&Source)) AssignFields(*source);
}
bool TTimed_PGM::IsDifferent(const foundation::THalvionObject* Source) const { return inherited::IsDifferent(Source); }

// ---- TPanel_PGM ------------------------------------------------------------------------------------

void TPanel_PGM::SetModuleGuid(const platform::Guid& Value) { StoreAndMark(*this, FModuleGuid, Value); }
void TPanel_PGM::SetModuleSerialNo(const std::string& Value) { StoreAndMark(*this, FModuleSerialNo, Value); }
// The id has no field of its own here; it is stored in No, which AddNewItem also writes.
void TPanel_PGM::SetPGM_ID(uint32_t Value) { StoreAndMark(*this, No, Value); }
void TPanel_PGM::SetPGM_Timer(uint8_t Value) { StoreAndMark(*this, FPGM_Timer, Value); }
void TPanel_PGM::SetPGMBaseTime(TBaseTime Value) { StoreAndMark(*this, FPGMBaseTime, Value); }
void TPanel_PGM::SetRelayNo(int32_t Value) { StoreAndMark(*this, FRelayNo, Value); }
void TPanel_PGM::SetPGM_Label(const std::u16string& Value) { StoreAndMark(*this, FPGM_Label, Value); }
// The helper receives only the field and the value, so a new LCD label does not mark the output
// changed. IsDifferent leaves this label out too, although Assign copies it.
void TPanel_PGM::SetLCDPGM_Label(const std::string& Value) { StoreIfDifferent(FLCDPGM_Label, Value); }

void TPanel_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TPanel_PGM*>(&Source);
  // A source of another class has given only its inherited part by now. The relay number is not
  // copied below, nor is it compared in IsDifferent.
  if (!source) return;
  FPGM_Label = source->FPGM_Label;
  FLCDPGM_Label = source->FLCDPGM_Label;
  FPGM_Timer = source->FPGM_Timer;
  FPGMBaseTime = source->FPGMBaseTime;
  PGMStatus = source->PGMStatus;
  FModuleGuid = source->FModuleGuid;
  FModuleSerialNo = source->FModuleSerialNo;
}

bool TPanel_PGM::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TPanel_PGM*>(Source);
  // False here means only that the inherited comparison found nothing; it does not prove that an
  // output of another class is equal.
  if (!source) return false;
  return FPGM_Label != source->FPGM_Label || FPGM_Timer != source->FPGM_Timer ||
         FPGMBaseTime != source->FPGMBaseTime || !(PGMStatus == source->PGMStatus) ||
         FModuleGuid != source->FModuleGuid || FModuleSerialNo != source->FModuleSerialNo;
}

// ---- TKRNCustom_PGM --------------------------------------------------------------------------------

TKRNCustom_PGM::TKRNCustom_PGM() : TKRNCustom_PGM(2) {}

// The event count is fixed here, since Assign never adds or removes events. A count of 0 or less
// leaves the output without events.
TKRNCustom_PGM::TKRNCustom_PGM(int EventCount) {
  for (int k = 0; k < EventCount; ++k) FEvents.push_back(std::make_unique<TKRN_PGMEvent>(this));
}

void TKRNCustom_PGM::TakeEvent(int Index, const TKRN_PGMEvent* Value) {
  // An index outside the events throws from at() before anything is taken.
  if (TakeChangedGroup(*FEvents.at(Index), Value)) SetChanged(true);
}

void TKRNCustom_PGM::SetOnChanged(foundation::TNotifyEvent Handler) {
  // Each event gets its own copy first; the handler is moved away only afterwards, when no event
  // needs it.
  for (auto& event : FEvents) event->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TKRNCustom_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TKRNCustom_PGM*>(&Source);
  if (!source) return;
  // With 4 events here and 2 in the source, events 0 and 1 are overwritten while 2 and 3 keep
  // their values.
  const size_t common = std::min(FEvents.size(), source->FEvents.size());
  for (size_t k = 0; k < common; ++k) FEvents[k]->Assign(*source->FEvents[k]);
}

bool TKRNCustom_PGM::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TKRNCustom_PGM*>(Source);
  if (!source) return false;
  // Surplus events are ignored, so outputs with 2 and 4 events count as equal when the first two
  // pairs match.
  const size_t common = std::min(FEvents.size(), source->FEvents.size());
  for (size_t k = 0; k < common; ++k)
    if (FEvents[k]->IsDifferent(source->FEvents[k].get())) return true;
  return false;
}

// ---- TPGMList --------------------------------------------------------------------------------------

TPGMList::TPGMList() { SetClassRef(&TPanel_PGM::StaticClassInfo()); }

foundation::THalvionObject* TPGMList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (!item) return item;
  item->ItemIndex = static_cast<uint32_t>(IndexOf(item));
  if (auto* wq = dynamic_cast<TWQ_PGM*>(item)) {
    // No counts from one while ItemIndex counts from zero: an item appended after two others gets
    // ItemIndex 2 and No 3. No must be set before the label, which is built from it.
    wq->No = static_cast<uint32_t>(Count());
    wq->SetPGM_Label(NumberedLabel(402, "PGM", wq->No));
  }
  return item;
}

void TPGMList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TPGMList*>(Source)) AssignEachItemFrom(*this, *Source, "TPGMList.CopyList count");
}

void TPGMList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  for (int k = 0; k < Count(); ++k) {
    // A shorter source fails only when its end is reached: with 3 items here and 2 there, items 0
    // and 1 are already synchronised when index 2 raises the error. Extra source items are
    // ignored.
    if (k >= Source->Count()) foundation::RaiseListIndexError(k);
    TPanel_PGM* item = GetItem(k);
    auto* source = dynamic_cast<TPanel_PGM*>(Source->GetItem(k));
    // A skipped source item keeps its changed flag.
    if (!item || !source || !source->Changed()) continue;
    item->StoreTimer(source->PGM_Timer());
    // Clearing the flag changes the source's item despite the const list, so a second SyncList
    // skips it until it is marked again.
    source->SetChanged(false);
  }
}

}  // namespace panel
