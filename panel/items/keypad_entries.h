// Keypad numbering entries of the record-based (Solvanta) panel: each entry ties a keypad on
// the bus (module GUID and serial number) to a keypad number, a label, the areas it
// controls, a code-entry schedule, a confidential-mode timer and three groups of keypad
// options. The panel holds one list with as many entries as its keypad-numbering count and
// converts them to and from its records; nothing here is streamed.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/items/doors.h"
#include "panel/items/item_lists.h"
#include "panel/items/record_areas.h"
#include "panel/options/option_group.h"
#include "panel/options/system_options_wq_groups.h"
#include "platform/guid.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

#define HRVS_SOLVANTA_KEYPAD_GENERAL_OPTIONS(X) X(bool, TamperInput, false, public, virt)

#define HRVS_SOLVANTA_KEYPAD_DISPLAY_OPTIONS(X)       \
  X(bool, DisplayCodeEntry, false, public, virt)      \
  X(bool, DisplayExitDelay, false, public, virt)      \
  X(bool, DisplayEntryDelay, false, public, virt)     \
  X(bool, ConfidentialMode, false, public, virt)      \
  X(bool, ExitConfidentialMode, false, public, virt)  \
  X(bool, FutureUse, false, public, virt)             \
  X(bool, HourFormat, false, public, virt)            \
  X(bool, DateFormat, false, public, virt)

#define HRVS_SOLVANTA_KEYPAD_BEEP_OPTIONS(X)       \
  X(bool, Mute, false, public, virt)               \
  X(bool, BeepOnExit, false, public, virt)         \
  X(bool, ZoneClosureChime, false, public, virt)   \
  X(bool, SystemTroubleTone, false, public, virt)  \
  X(bool, CommErrorTone, false, public, virt)      \
  X(bool, ModuleTroubleTone, false, public, virt)  \
  X(bool, ZoneTroubleTone, false, public, virt)    \
  X(bool, FutureUse, false, public, virt)

HRVS_PLAIN_OPTION_GROUP(TSolvanta_KeypadGeneralOptions, HRVS_SOLVANTA_KEYPAD_GENERAL_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_KeypadDisplayOptions, HRVS_SOLVANTA_KEYPAD_DISPLAY_OPTIONS)
HRVS_PLAIN_OPTION_GROUP(TSolvanta_KeypadBeepOptions, HRVS_SOLVANTA_KEYPAD_BEEP_OPTIONS)

// The entry's own values, copied by Assign (the module GUID is not).
#define HRVS_SOLVANTA_KEYPAD_NUMBERING(X)                  \
  X(uint32_t, KeypadNumID, 0, public, virt)                \
  X(std::string, KeypadNumLabel, "", public, plain)        \
  X(std::string, KeypadNumSerialNo, "", public, plain)     \
  X(uint8_t, KeypadNumCodeEntrySchedule, 0, public, plain) \
  X(uint8_t, ConfidentialTimer, 0, public, plain)

class TSolvanta_KeypadNumbering : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TSolvanta_KeypadNumbering, foundation::TCustomHalvionObject, HRVS_SOLVANTA_KEYPAD_NUMBERING)
 public:
  // Not changed; the three option groups have no owner (see SetOnChanged).
  TSolvanta_KeypadNumbering();
  explicit TSolvanta_KeypadNumbering(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_KeypadNumbering() {
    SetOwner(OwnerObject);
  }
  ~TSolvanta_KeypadNumbering() override;

  const platform::Guid& ModuleGuid() const { return FModuleGuid; }
  // A different GUID is stored and marks the entry (no text form is kept).
  void SetModuleGuid(const platform::Guid& Value);
  // Flag i: area i + 1 (StoreAreaFlags).
  const TSolvantaPartitionOptions& AreaAssignment() const { return FAreaAssignment; }
  void SetAreaAssignment(const TSolvantaPartitionOptions& Value) { StoreAreaFlags(*this, FAreaAssignment, Value); }
  // Owned and kept; callers change their fields.
  TSolvanta_KeypadGeneralOptions& KeypadNumGeneralOptions() const { return *FGeneralOptions; }
  TSolvanta_KeypadDisplayOptions& KeypadNumDisplayOptions() const { return *FDisplayOptions; }
  TSolvanta_KeypadBeepOptions& KeypadNumBeepOptions() const { return *FBeepOptions; }

  // Assign: the custom object's copy; from another entry also its values, area flags and
  // the three groups, without marks; not the module GUID.
  // IsDifferent: the object root's (numbers only).
  // The entry's handler is also given to the three groups: a change inside a group reaches
  // it with the group as sender and leaves the entry's Changed flag as it was.
  void SetOnChanged(foundation::TNotifyEvent Handler) override;

 private:
  platform::Guid FModuleGuid{};
  TSolvantaPartitionOptions FAreaAssignment{};
  std::unique_ptr<TSolvanta_KeypadGeneralOptions> FGeneralOptions;
  std::unique_ptr<TSolvanta_KeypadDisplayOptions> FDisplayOptions;
  std::unique_ptr<TSolvanta_KeypadBeepOptions> FBeepOptions;
};

class TSolvanta_KeypadNumberingList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TSolvanta_KeypadNumberingList, foundation::THalvionObjectList, TSolvanta_KeypadNumbering)
 public:
  // Each entry takes the source entry at its index; a source shorter than the list raises
  // the list's index error after the entries it has were taken.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // Fresh entries of the source entries' classes; from another entry list each then takes
  // the source entry at its index ("TSolvanta_KeypadNumberingList.CopyList count" when the
  // source runs out).
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
