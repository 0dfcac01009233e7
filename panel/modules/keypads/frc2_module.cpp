/*
 * Moves the annunciator's options between its fields and its byte image, using a constant table
 * that gives each key an address and a mask. Creation fixes the sizes and loads the choice texts;
 * after that, filling and updating go through the same options in the same order. Each transfer
 * first asks the inherited start step whether to go on.
 */
#include "panel/modules/keypads/frc2_module.h"

#include <utility>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKRN6FRC)

namespace {

// Values: byte count, stride, address, mask (decimal).
constexpr TMapEntry kFRC2Rows[] = {
    {"Map_KRN6FRC_Partition1_Enabled", "001 001 0016 001"},
    {"Map_KRN6FRC_Partition2_Enabled", "001 001 0016 002"},
    {"Map_KRN6FRC_Partition3_Enabled", "001 001 0016 004"},
    {"Map_KRN6FRC_Partition4_Enabled", "001 001 0016 008"},
    {"Map_KRN6FRC_Partition5_Enabled", "001 001 0016 016"},
    {"Map_KRN6FRC_Partition6_Enabled", "001 001 0016 032"},
    {"Map_KRN6FRC_Partition7_Enabled", "001 001 0016 064"},
    {"Map_KRN6FRC_Partition8_Enabled", "001 001 0016 128"},
    {"Map_KRN6FRC_Piezo_Buzzer", "001 001 0017 001"},
    {"Map_KRN6FRC_SystemTroubleWarning", "001 001 0017 002"},
    {"Map_KRN6FRC_CommunicatorTroubleWarning", "001 001 0017 004"},
    {"Map_KRN6FRC_ModulesTroubleWarning", "001 001 0017 008"},
    {"Map_KRN6FRC_ZoneTroubleWarning", "001 001 0017 016"},
    {"Map_KRN6FRC_ModuleFollows", "001 001 0018 255"},
};

// The choices of ModuleFollows: text key and default text, by value.
constexpr std::pair<const char16_t*, const char16_t*> kModuleFollowsTexts[] = {
    {u"C_Partition_Status", u"Partitions Status"}, {u"C_Future_Use", u"Future Use"},
    {u"C_Future_Use", u"Future Use"},              {u"C_Future_Use", u"Future Use"},
    {u"C_Zone_1_To_48", u"Zones 1 To 48"},         {u"C_Zones_49_To_96", u"Zones 49 To 96"},
};

}  // namespace

const TMapTable& FRC2ModuleMapList() {
  // Built on the first call; C++ runs this initialization once even when several threads arrive
  // together.
  static const TMapTable table(kFRC2Rows);
  return table;
}

TKRN6FRC::TKRN6FRC() {
  SetModuleName(u"KRN6-FRC");
  FDefaultFileName = u"QFRCV1R1.dft";
  AddressList().AddAddressInterval(16, 32, true);
}

void TKRN6FRC::InitKeypadSizes() {
  fNbrPartitions = 8;
  fNbrZones = 0;
  // Resizing to the same eight keeps the flags already set, so a repeated call loses nothing.
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
}

void TKRN6FRC::AfterCreation() {
  TKeypadModule::AfterCreation();
  InitKeypadSizes();
  FillModuleFollowsList();
}

void TKRN6FRC::FillModuleFollowsList() {
  FModuleFollowsList.clear();
  // The position in the list is the stored byte, so the repeated "Future Use" rows must stay:
  // value 4 has to land on "Zones 1 To 48". Clearing first keeps a second call from doubling the
  // list.
  for (const auto& [key, text] : kModuleFollowsTexts) FModuleFollowsList.push_back(GetLanguageText(key, text));
}

void TKRN6FRC::Assign(const netmsg::TPersistent& Source) {
  TKeypadModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN6FRC*>(&Source);
  // A source of another class has given its inherited part by now and has nothing more to copy.
  if (!source || source == this) return;
  CopyCommonElements(FPartition_Enabled, source->FPartition_Enabled);
  CopyCommonElements(FModuleFollowsList, source->FModuleFollowsList);
  FPiezo_Buzzer = source->FPiezo_Buzzer;
  FSystemTroubleWarning = source->FSystemTroubleWarning;
  FCommunicatorTroubleWarning = source->FCommunicatorTroubleWarning;
  FModulesTroubleWarning = source->FModulesTroubleWarning;
  FZoneTroubleWarning = source->FZoneTroubleWarning;
  FModuleFollows = source->FModuleFollows;
}

void TKRN6FRC::FillModule() {
  // On false none of the reads below runs. The buzzer and the four warnings share byte 17 under
  // separate masks: 18 is 2 + 16, system and zone trouble on, the rest off.
  if (!StartFill()) return;
  ReadPartition_Enabled();
  ReadPiezo_Buzzer();
  ReadSystemTroubleWarning();
  ReadCommunicatorTroubleWarning();
  ReadModulesTroubleWarning();
  ReadZoneTroubleWarning();
  ReadModuleFollows();
}

void TKRN6FRC::UpdateModule() {
  // On false no option is written. The order matches FillModule, and an option added to one needs
  // its counterpart in the other.
  if (!StartUpdate()) return;
  WritePartition_Enabled();
  WritePiezo_Buzzer();
  WriteSystemTroubleWarning();
  WriteCommunicatorTroubleWarning();
  WriteModulesTroubleWarning();
  WriteZoneTroubleWarning();
  WriteModuleFollows();
}

}  // namespace panel
