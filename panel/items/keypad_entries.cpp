/*
 * Copies and marks keypad entries, each of which owns three option groups for its whole life.
 * Assign fills values and groups from another entry, and SetOnChanged hands one handler to the
 * groups and to the entry itself. In the list, CopyList makes fresh entries before filling them,
 * while SyncList updates the entries already there; a null source leaves the list as it is in
 * both.
 */
#include "panel/items/keypad_entries.h"

#include "netmsg/published_properties.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

namespace panel {

HRVS_OPTION_DEFINE(TSolvanta_KeypadGeneralOptions, HRVS_SOLVANTA_KEYPAD_GENERAL_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_KeypadDisplayOptions, HRVS_SOLVANTA_KEYPAD_DISPLAY_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_KeypadBeepOptions, HRVS_SOLVANTA_KEYPAD_BEEP_OPTIONS)
HRVS_OPTION_TABLE(TSolvanta_KeypadNumbering, HRVS_SOLVANTA_KEYPAD_NUMBERING)
HRVS_OPTION_FIELD_OPS(TSolvanta_KeypadNumbering, HRVS_SOLVANTA_KEYPAD_NUMBERING)
NX_DEFINE_CLASS(TSolvanta_KeypadNumberingList)

// ---- TSolvanta_KeypadNumbering --------------------------------------------------------------------

TSolvanta_KeypadNumbering::TSolvanta_KeypadNumbering()
    : FGeneralOptions(std::make_unique<TSolvanta_KeypadGeneralOptions>()),
      FDisplayOptions(std::make_unique<TSolvanta_KeypadDisplayOptions>()),
      FBeepOptions(std::make_unique<TSolvanta_KeypadBeepOptions>()) {}

TSolvanta_KeypadNumbering::~TSolvanta_KeypadNumbering() = default;

void TSolvanta_KeypadNumbering::SetModuleGuid(const platform::Guid& Value) {
  // Storing the GUID already held sets no mark, so a repeated write does not make the entry look
  // edited.
  if (StoreIfDifferent(FModuleGuid, Value)) SetChanged(true);
}

void TSolvanta_KeypadNumbering::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_KeypadNumbering*>(&Source);
  // A source of another class has given only its base part by now; the entry's own values stay as
  // they were.
  if (!source) return;
  AssignFields(*source);
  FAreaAssignment = source->FAreaAssignment;
  // The groups are filled in place, not replaced, so references handed out by the group getters
  // stay valid.
  FGeneralOptions->Assign(*source->FGeneralOptions);
  FDisplayOptions->Assign(*source->FDisplayOptions);
  FBeepOptions->Assign(*source->FBeepOptions);
}

bool TSolvanta_KeypadNumbering::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

void TSolvanta_KeypadNumbering::SetOnChanged(foundation::TNotifyEvent Handler) {
  FGeneralOptions->SetOnChanged(Handler);
  FDisplayOptions->SetOnChanged(Handler);
  FBeepOptions->SetOnChanged(Handler);
  // The move comes last because a handler moved earlier could reach the groups empty.
  inherited::SetOnChanged(std::move(Handler));
}

// ---- TSolvanta_KeypadNumberingList ----------------------------------------------------------------

TSolvanta_KeypadNumberingList::TSolvanta_KeypadNumberingList() {
  SetClassRef(&TSolvanta_KeypadNumbering::StaticClassInfo());
}

void TSolvanta_KeypadNumberingList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TSolvanta_KeypadNumbering::StaticClassInfo());
}

void TSolvanta_KeypadNumberingList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TSolvanta_KeypadNumberingList*>(Source))
    AssignCopiedItems(*this, *Source, "TSolvanta_KeypadNumberingList");
}

}  // namespace panel
