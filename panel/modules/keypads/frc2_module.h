// The FRC2 status annunciator ("KRN6-FRC", family 176): a keypad-family module without
// messages or LCD settings, with eight partition flags, a piezo buzzer switch, four trouble
// warnings and what it follows, in a 32-byte image read and written through the
// "Map_KRN6FRC_" keys of its own map list. The keypad factory makes it for family 176 on
// every panel, whatever the version, and gives nil when making it raises.
//
// Kept as the layout gives it: its one address interval runs from byte 16 to byte 32, one
// byte past the image; the transfers clip it to the image. LCDCharSet does nothing here.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/modules/keypads/keypad_module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace panel {

// The FRC2 unit's map list: constant rows, read-only, shared without a lock.
const TMapTable& FRC2ModuleMapList();

class TKRN6FRC : public TKeypadModule {
  NX_CLASS(TKRN6FRC, TKeypadModule)
 public:
  TKRN6FRC();

  // Partition p from 1 to 8; outside them false, and a write there changes nothing.
  bool GetPartition_Enabled(int64_t Index) const { return ElementAt(FPartition_Enabled, Index); }
  void SetPartition_Enabled(int64_t Index, bool Value) { SetElementAt(*this, FPartition_Enabled, Index, Value); }
  HRVS_KEYPAD_FLAG(Piezo_Buzzer, "Map_KRN6FRC_Piezo_Buzzer")
  HRVS_KEYPAD_FLAG(SystemTroubleWarning, "Map_KRN6FRC_SystemTroubleWarning")
  HRVS_KEYPAD_FLAG(CommunicatorTroubleWarning, "Map_KRN6FRC_CommunicatorTroubleWarning")
  HRVS_KEYPAD_FLAG(ModulesTroubleWarning, "Map_KRN6FRC_ModulesTroubleWarning")
  HRVS_KEYPAD_FLAG(ZoneTroubleWarning, "Map_KRN6FRC_ZoneTroubleWarning")
  // Index into ModuleFollowsList; any byte is kept.
  HRVS_KEYPAD_BYTE(ModuleFollows, "Map_KRN6FRC_ModuleFollows")
  // The six choices of ModuleFollows, in the owner's language.
  const std::vector<std::u16string>& ModuleFollowsList() const { return FModuleFollowsList; }

  void InitEEpromSize() override { EepromManager().SetEEpromSize(32); }
  // 8 partitions, no zones.
  void InitKeypadSizes() override;
  // InitKeypadSizes, then FillModuleFollowsList.
  void AfterCreation() override;
  // The keypad part; from another FRC2 the partitions it has, its choice texts at the
  // positions both lists hold, and the six options (no change marks).
  void Assign(const netmsg::TPersistent& Source) override;
  void FillModule() override;
  void UpdateModule() override;
  // The six choice texts, each GetLanguageText of its key (the default for a blank one).
  virtual void FillModuleFollowsList();

  void ReadPartition_Enabled() { ReadFlagsByNumber("Map_KRN6FRC_Partition", "_Enabled", FPartition_Enabled); }
  void WritePartition_Enabled() { WriteFlagsByNumber("Map_KRN6FRC_Partition", "_Enabled", FPartition_Enabled); }

 protected:
  const TMapTable& MapList() const override { return FRC2ModuleMapList(); }

 private:
  std::vector<bool> FPartition_Enabled;
  bool FPiezo_Buzzer = false;
  bool FSystemTroubleWarning = false;
  bool FCommunicatorTroubleWarning = false;
  bool FModulesTroubleWarning = false;
  bool FZoneTroubleWarning = false;
  uint8_t FModuleFollows = 0;
  std::vector<std::u16string> FModuleFollowsList;
};

}  // namespace panel
