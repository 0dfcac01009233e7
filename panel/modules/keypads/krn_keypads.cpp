/*
 * Sizes, copies and transfers the options and texts of the KRN keypads. AfterCreation sets the
 * partition and zone counts through InitKeypadSizes, while the message lists of the TKRN833 line
 * are built in the constructors. FillModule and UpdateModule run matching lists of readers and
 * writers, and a derived class adds its own after the parent's. Message texts move in blocks, each
 * table row tying a map key to a range of one list. The two TKRN833 versions differ in their list
 * lengths and block tables, so the extra texts are copied only from a keypad of the same version.
 */
#include "panel/modules/keypads/krn_keypads.h"

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKRN)
HRVS_DEFINE_CREATED_CLASS(TKRN7XX)
HRVS_DEFINE_CREATED_CLASS(TKRN875)
HRVS_DEFINE_CREATED_CLASS(TKRN882)
HRVS_DEFINE_CREATED_CLASS(TKRN833)
HRVS_DEFINE_CREATED_CLASS(TKRN833_V1_00)
HRVS_DEFINE_CREATED_CLASS(TKRN833_V1_30)

// ---- TKRN ------------------------------------------------------------------------------------------

TKRN::TKRN() : FEnableChime(std::make_unique<TTimeSchedule>(this)) {}

void TKRN::InitKeypadSizes() {
  // Only the partitions are sized here. The zone count differs by model, so the models call
  // SizeZones after this step.
  fNbrPartitions = 4;
  FPartition_Enabled.resize(static_cast<size_t>(fNbrPartitions), false);
}

void TKRN::SizeZones(int32_t Zones) {
  fNbrZones = Zones;
  // Flags that remain within the new length keep their values and added ones start false; a
  // smaller count drops the flags beyond it. Zones must not be negative, since the cast would turn
  // it into a huge length.
  FZoneChime.resize(static_cast<size_t>(Zones), false);
}

void TKRN::Assign(const netmsg::TPersistent& Source) {
  TKeypadModule::Assign(Source);
  const auto* source = dynamic_cast<const TKRN*>(&Source);
  // The parent's part has been copied by now. A source outside the TKRN line, or the keypad
  // itself, ends the copy here.
  if (!source || source == this) return;
  CopyCommonElements(FPartition_Enabled, source->FPartition_Enabled);
  CopyCommonElements(FZoneChime, source->FZoneChime);
  // The times are copied into the keypad's own schedule object, so the two keypads do not come to
  // share one.
  FEnableChime->Assign(*source->FEnableChime);
  FBackLightSetting = source->FBackLightSetting;
  FSystemTroubleWarning = source->FSystemTroubleWarning;
  FCommunicatorTroubleWarning = source->FCommunicatorTroubleWarning;
  FModulesTroubleWarning = source->FModulesTroubleWarning;
  FZoneTroubleWarning = source->FZoneTroubleWarning;
  FMuting = source->FMuting;
  FBeep = source->FBeep;
  FChime = source->FChime;
  FTamper = source->FTamper;
}

// ---- TKRN7XX ---------------------------------------------------------------------------------------

void TKRN7XX::Assign(const netmsg::TPersistent& Source) {
  TKRN::Assign(Source);
  const auto* source = dynamic_cast<const TKRN7XX*>(&Source);
  if (!source || source == this) return;
  FNo_Display_Normal_Mode = source->FNo_Display_Normal_Mode;
  FNeed_Code_Awake = source->FNeed_Code_Awake;
}

void TKRN7XX::FillModule() {
  // Nothing is read when StartFill refuses. Derived classes call this method first and then add
  // their own reads.
  if (!StartFill()) return;
  ReadPartition_Enabled();
  ReadZoneChime();
  ReadBackLightSetting();
  ReadEnableChime();
  ReadCommunicatorTroubleWarning();
  ReadModulesTroubleWarning();
  ReadSystemTroubleWarning();
  ReadZoneTroubleWarning();
  ReadBeep();
  ReadChime();
  ReadMuting();
  ReadTamper();
  ReadNo_Display_Normal_Mode();
  ReadNeed_Code_Awake();
}

void TKRN7XX::UpdateModule() {
  // These writers match the readers of FillModule in number and order; an option added to one list
  // belongs in the other as well.
  if (!StartUpdate()) return;
  WritePartition_Enabled();
  WriteZoneChime();
  WriteBackLightSetting();
  WriteEnableChime();
  WriteCommunicatorTroubleWarning();
  WriteModulesTroubleWarning();
  WriteSystemTroubleWarning();
  WriteZoneTroubleWarning();
  WriteBeep();
  WriteChime();
  WriteMuting();
  WriteTamper();
  WriteNo_Display_Normal_Mode();
  WriteNeed_Code_Awake();
}

// ---- TKRN875, TKRN882 ------------------------------------------------------------------------------

TKRN875::TKRN875() {
  SetModuleName(u"KRN-875");
  FDefaultFileName = u"Q875V1R1.dft";
}

void TKRN875::InitKeypadSizes() {
  // The parent sets the partitions and SizeZones the zones. Both go through resize, so repeating
  // the step with the same counts loses no flag.
  TKRN::InitKeypadSizes();
  SizeZones(10);
}

void TKRN875::AfterCreation() {
  TKRN7XX::AfterCreation();
  // Calling it after the parent's step guarantees 4 partitions and 10 zones whatever the parent
  // has done with the sizes.
  InitKeypadSizes();
}

TKRN882::TKRN882() {
  SetModuleName(u"KRN-882");
  FDefaultFileName = u"Q882V1R1.dft";
}

void TKRN882::InitKeypadSizes() {
  TKRN::InitKeypadSizes();
  // Twenty flags are kept, as many as each of the two zone ranges that TZonesFollow names holds.
  SizeZones(20);
}

void TKRN882::AfterCreation() {
  TKRN7XX::AfterCreation();
  InitKeypadSizes();
}

void TKRN882::Assign(const netmsg::TPersistent& Source) {
  TKRN7XX::Assign(Source);
  const auto* source = dynamic_cast<const TKRN882*>(&Source);
  if (!source || source == this) return;
  FZonesFollow = source->FZonesFollow;
}

void TKRN882::ReadZonesFollow() {
  uint8_t value = 0;
  // A failed read leaves the current choice alone. Only the value 1 selects zones 21 to 40; 0, 2
  // or another value falls back to 1 to 20.
  if (ReadByteValue("Map_KRN7XX_BlockSelection", value))
    FZonesFollow = value == 1 ? TZonesFollow::zf_21to40 : TZonesFollow::zf_1to20;
}

void TKRN882::FillModule() {
  TKRN7XX::FillModule();
  // The parent may have stopped early without saying so, as it returns nothing, so the mapping
  // flag is tested again at this level before the extra key is read.
  if (UseInternalMapping) ReadZonesFollow();
}

void TKRN882::UpdateModule() {
  TKRN7XX::UpdateModule();
  if (UseInternalMapping) WriteZonesFollow();
}

// ---- TKRN833 ---------------------------------------------------------------------------------------

TKRN833::TKRN833()
    : FZoneMessages(std::make_unique<TModuleZoneMessageList>()),
      FUserMessages(std::make_unique<TModuleUserMessageList>()) {
  SetModuleInputCount(1);
  // The two lists have different types, so both pointers are cast to their common base to stand in
  // one braced list. The handler is attached before messages are added and passes changes in
  // either list to the keypad.
  for (TModuleMessageList* list : {static_cast<TModuleMessageList*>(FZoneMessages.get()),
                                   static_cast<TModuleMessageList*>(FUserMessages.get())})
    list->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  // The 48 zone messages match the 48 zones set in InitKeypadSizes. Their number is fixed here, so
  // a change to the zone count has to be made in both places.
  FZoneMessages->AddMessages(48);
  FUserMessages->AddMessages(96);
}

TKRN833::~TKRN833() = default;

void TKRN833::InitKeypadSizes() {
  TKRN::InitKeypadSizes();
  SizeZones(48);
}

void TKRN833::AfterCreation() {
  TKRN::AfterCreation();
  InitKeypadSizes();
}

// Called from the constructors of the two versions with their own list lengths. The TKRN833
// constructor itself creates none of these four lists, so they stay null until this runs.
void TKRN833::CreateExtraLists(int Programming, int Trouble, int Misc, int Event) {
  const auto make = [this](std::unique_ptr<TModuleExtraMessageList>& List, int Count) {
    List = std::make_unique<TModuleExtraMessageList>();
    // The handler holds a plain pointer to the keypad. The list belongs to a member of that same
    // keypad, which ties the list's lifetime to the object the handler calls.
    List->OnObjectChangedInList = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
    List->AddMessages(Count);
  };
  make(FExtraProgrammingMessages, Programming);
  make(FExtraTroubleMessages, Trouble);
  make(FExtraMiscMessages, Misc);
  make(FExtraEventMessages, Event);
}

// Copies texts into the existing lists, so the lists keep their change handlers' owner and are not
// replaced. A pair is skipped when either side has no list.
void TKRN833::AssignExtraLists(const TKRN833& Source) {
  const auto take = [](std::unique_ptr<TModuleExtraMessageList>& Own, const std::unique_ptr<TModuleExtraMessageList>& Other) {
    if (Own && Other) Own->Assign(*Other);
  };
  take(FExtraProgrammingMessages, Source.FExtraProgrammingMessages);
  take(FExtraTroubleMessages, Source.FExtraTroubleMessages);
  take(FExtraMiscMessages, Source.FExtraMiscMessages);
  take(FExtraEventMessages, Source.FExtraEventMessages);
}

void TKRN833::Assign(const netmsg::TPersistent& Source) {
  TKRN::Assign(Source);
  const auto* source = dynamic_cast<const TKRN833*>(&Source);
  // The extra lists are left out below because their lengths depend on the version. Each version
  // copies them in its own Assign, after checking that the source is of its class.
  if (!source || source == this) return;
  FDisplayCodeEntry = source->FDisplayCodeEntry;
  FDisplayExitDelay = source->FDisplayExitDelay;
  FDisplayEntryDelay = source->FDisplayEntryDelay;
  FConfidentialMode = source->FConfidentialMode;
  FPressBtnForNormalMode = source->FPressBtnForNormalMode;
  FContrastSetting = source->FContrastSetting;
  FScrollingDelay = source->FScrollingDelay;
  FLCDCharSet = source->FLCDCharSet;
  FZoneMessages->Assign(*source->FZoneMessages);
  FUserMessages->Assign(*source->FUserMessages);
}

void TKRN833::ReadBlocks(TModuleMessageList& List, std::span<const TMessageBlockRow> Blocks) {
  // Each row sends one range of the list to the block its key names. The 16 handed over here has
  // to agree with the one in WriteBlocks, or texts would not be read back as they were written.
  for (const TMessageBlockRow& block : Blocks) ReadMessageBlock(List, MapValue(block.Key), block.First, block.Last, 16);
}

void TKRN833::WriteBlocks(TModuleMessageList& List, std::span<const TMessageBlockRow> Blocks) {
  for (const TMessageBlockRow& block : Blocks) WriteMessageBlock(List, MapValue(block.Key), block.First, block.Last, 16);
}

void TKRN833::FillModule() {
  if (!StartFill()) return;
  ReadPartition_Enabled();
  ReadZoneChime();
  ReadConfidentialMode();
  ReadDisplayCodeEntry();
  ReadDisplayEntryDelay();
  ReadDisplayExitDelay();
  ReadPressBtnForNormalMode();
  ReadBeep();
  ReadChime();
  ReadMuting();
  ReadTamper();
  ReadCommunicatorTroubleWarning();
  ReadModulesTroubleWarning();
  ReadSystemTroubleWarning();
  ReadZoneTroubleWarning();
  ReadBackLightSetting();
  ReadContrastSetting();
  ReadScrollingDelay();
  ReadZoneMessages();
  ReadUserMessages();
  // The extra texts come last, through the version's own block tables. Chime times are not read in
  // this method; the versions read them after it returns.
  ReadExtraMessageBlocks();
}

void TKRN833::UpdateModule() {
  // When StartUpdate refuses, nothing is written, the message blocks included. Otherwise the order
  // is that of FillModule.
  if (!StartUpdate()) return;
  WritePartition_Enabled();
  WriteZoneChime();
  WriteConfidentialMode();
  WriteDisplayCodeEntry();
  WriteDisplayEntryDelay();
  WriteDisplayExitDelay();
  WritePressBtnForNormalMode();
  WriteBeep();
  WriteChime();
  WriteMuting();
  WriteTamper();
  WriteCommunicatorTroubleWarning();
  WriteModulesTroubleWarning();
  WriteSystemTroubleWarning();
  WriteZoneTroubleWarning();
  WriteBackLightSetting();
  WriteContrastSetting();
  WriteScrollingDelay();
  WriteZoneMessages();
  WriteUserMessages();
  WriteExtraMessageBlocks();
}

// ---- TKRN833_V1_00 ---------------------------------------------------------------------------------

namespace {

// The extra message blocks of the two firmware versions, in the order they are handled.
constexpr TMessageBlockRow kV100ProgrammingBlocks[] = {
    {"Map_KRN833_100_ExtraProgrammingMessages_Block1", 0, 9},
    {"Map_KRN833_100_ExtraProgrammingMessages_Block2", 9, 47},
};
// First is the index of a block's first message and Last the index after its final one, so each
// row starts where the previous one ended. The first row covers messages 0 to 13, the second 14 to
// 19, and the final Last, 33, equals the trouble count given to CreateExtraLists.
constexpr TMessageBlockRow kV100TroubleBlocks[] = {
    {"Map_KRN833_100_ExtraTroubleMessages_Block1", 0, 14},
    {"Map_KRN833_100_ExtraTroubleMessages_Block2", 14, 20},
    {"Map_KRN833_100_ExtraTroubleMessages_Block3", 20, 30},
    {"Map_KRN833_100_ExtraTroubleMessages_Block4", 30, 33},
};
// The ranges run without a gap up to 136, the length of the event list. A block can hold a single
// message: the row 96, 97 covers message 96 alone.
constexpr TMessageBlockRow kV100EventBlocks[] = {
    {"Map_KRN833_100_ExtraEventMessages_Block1", 0, 45},
    {"Map_KRN833_100_ExtraEventMessages_Block2", 45, 60},
    {"Map_KRN833_100_ExtraEventMessages_Block3", 60, 73},
    {"Map_KRN833_100_ExtraEventMessages_Block4", 73, 87},
    {"Map_KRN833_100_ExtraEventMessages_Block5", 87, 92},
    {"Map_KRN833_100_ExtraEventMessages_Block6", 92, 96},
    {"Map_KRN833_100_ExtraEventMessages_Block7", 96, 97},
    {"Map_KRN833_100_ExtraEventMessages_Block8", 97, 102},
    {"Map_KRN833_100_ExtraEventMessages_Block9", 102, 112},
    {"Map_KRN833_100_ExtraEventMessages_Block10", 112, 123},
    {"Map_KRN833_100_ExtraEventMessages_Block11", 123, 131},
    {"Map_KRN833_100_ExtraEventMessages_Block12", 131, 135},
    {"Map_KRN833_100_ExtraEventMessages_Block13", 135, 136},
};
// One block takes all 48 programming messages of this version, where version 1.0 splits its 47
// into blocks of 9 and 38.
constexpr TMessageBlockRow kV130ProgrammingBlocks[] = {
    {"Map_KRN833_130_ExtraProgrammingMessages_Block1", 0, 48},
};
constexpr TMessageBlockRow kV130TroubleBlocks[] = {
    {"Map_KRN833_130_ExtraTroubleMessages_Block1", 0, 14},
    {"Map_KRN833_130_ExtraTroubleMessages_Block2", 14, 57},
};
// The four blocks hold 29, 85, 11 and 61 messages, together the 186 of this version's misc list.
constexpr TMessageBlockRow kV130MiscBlocks[] = {
    {"Map_KRN833_130_ExtraMiscMessages_Block1", 0, 29},
    {"Map_KRN833_130_ExtraMiscMessages_Block2", 29, 114},
    {"Map_KRN833_130_ExtraMiscMessages_Block3", 114, 125},
    {"Map_KRN833_130_ExtraMiscMessages_Block4", 125, 186},
};
constexpr TMessageBlockRow kV130EventBlocks[] = {
    {"Map_KRN833_130_ExtraEventMessages_Block1", 0, 194},
};

}  // namespace

TKRN833_V1_00::TKRN833_V1_00() {
  SetModuleName(u"KRN-833 1.0");
  FDefaultFileName = u"KRN6-KRN833_3_11_1_0_English_000_Default.dft";
  // The programming, trouble and event lengths must equal the last Last value of their block
  // tables: 47, 33 and 136. Lengthening a table without the list would send a block past the
  // list's end.
  CreateExtraLists(47, 33, 164, 136);
}

void TKRN833_V1_00::InitKeypadSizes() {
  TKRN833::InitKeypadSizes();
  fNbrPartitions = 4;
  // New entries start without priority. Four is also the limit of the packed byte, which spends
  // two bits on each partition.
  FPartition_LCD_Priority.resize(4, TPartition_LCD_Priority::pp_No);
}

void TKRN833_V1_00::AfterCreation() {
  TKRN833::AfterCreation();
  InitKeypadSizes();
}

void TKRN833_V1_00::Assign(const netmsg::TPersistent& Source) {
  TKRN833::Assign(Source);
  const auto* source = dynamic_cast<const TKRN833_V1_00*>(&Source);
  // A keypad that is not of this version stops here with only the common TKRN833 part copied. The
  // extra lists are thus paired only with lists created to the same lengths.
  if (!source || source == this) return;
  CopyCommonElements(FPartition_LCD_Priority, source->FPartition_LCD_Priority);
  AssignExtraLists(*source);
}

void TKRN833_V1_00::ReadExtraMessageBlocks() {
  ReadBlocks(*FExtraProgrammingMessages, kV100ProgrammingBlocks);
  ReadBlocks(*FExtraTroubleMessages, kV100TroubleBlocks);
  ReadBlocks(*FExtraEventMessages, kV100EventBlocks);
}

void TKRN833_V1_00::WriteExtraMessageBlocks() {
  WriteBlocks(*FExtraProgrammingMessages, kV100ProgrammingBlocks);
  WriteBlocks(*FExtraTroubleMessages, kV100TroubleBlocks);
  WriteBlocks(*FExtraEventMessages, kV100EventBlocks);
}

void TKRN833_V1_00::ReadPartition_LCD_Priority() {
  uint8_t value = 0;
  // When the byte cannot be read, the priorities stay as they are.
  if (!ReadByteValue("Map_KRN833_V1_00_Priority", value)) return;
  for (size_t p = 0; p < FPartition_LCD_Priority.size() && p < 4; ++p) {
    // Bit p marks low priority and bit p + 4 high priority. For the value 33, bits 0 and 5 are
    // set, so the first partition gets pp_Low, the second pp_High and the other two pp_No.
    const bool low = ((value >> p) & 1) != 0;
    const bool high = ((value >> (p + 4)) & 1) != 0;
    // Equal bits mean no priority, whether both are clear or both set. A value of 17 sets both
    // bits of the first partition and is therefore read as pp_No.
    FPartition_LCD_Priority[p] = low == high ? TPartition_LCD_Priority::pp_No
                                 : low      ? TPartition_LCD_Priority::pp_Low
                                            : TPartition_LCD_Priority::pp_High;
  }
}

void TKRN833_V1_00::WritePartition_LCD_Priority() {
  uint8_t value = 0;
  // The bound of 4 keeps the high bit within the byte, at most bit 7. Low then High packs as 1 +
  // 32 = 33; pp_No sets neither bit, so a pair read with both bits set is written back with both
  // clear.
  for (size_t p = 0; p < FPartition_LCD_Priority.size() && p < 4; ++p) {
    if (FPartition_LCD_Priority[p] == TPartition_LCD_Priority::pp_Low) value |= static_cast<uint8_t>(1u << p);
    if (FPartition_LCD_Priority[p] == TPartition_LCD_Priority::pp_High) value |= static_cast<uint8_t>(1u << (p + 4));
  }
  WriteByte("Map_KRN833_V1_00_Priority", value);
}

void TKRN833_V1_00::FillModule() {
  TKRN833::FillModule();
  // The return from the parent does not tell whether it read anything, so this level checks the
  // flag before using its own keys.
  if (!UseInternalMapping) return;
  ReadPartition_LCD_Priority();
  ReadEnableChime();
}

void TKRN833_V1_00::UpdateModule() {
  TKRN833::UpdateModule();
  if (!UseInternalMapping) return;
  WritePartition_LCD_Priority();
  WriteEnableChime();
}

// ---- TKRN833_V1_30 ---------------------------------------------------------------------------------

TKRN833_V1_30::TKRN833_V1_30() {
  SetModuleName(u"KRN-833 1.30");
  FDefaultFileName = u"KRN6-KRN833_24_17_1_30_English_000_Default.dft";
  // These lengths are the final Last values of the four version 1.30 tables: 48, 57, 186 and 194.
  // A table and its length have to be changed together.
  CreateExtraLists(48, 57, 186, 194);
}

void TKRN833_V1_30::Assign(const netmsg::TPersistent& Source) {
  TKRN833::Assign(Source);
  const auto* source = dynamic_cast<const TKRN833_V1_30*>(&Source);
  // A source of another class has given its common part and contributes nothing more, neither the
  // two options below nor the extra texts.
  if (!source || source == this) return;
  FAudibleAccessFeedback = source->FAudibleAccessFeedback;
  FConfidentialModeTimer = source->FConfidentialModeTimer;
  AssignExtraLists(*source);
}

// Called from TKRN833::FillModule as its last step, so the texts are read before the options this
// version adds. WriteExtraMessageBlocks uses the same tables in the same order.
void TKRN833_V1_30::ReadExtraMessageBlocks() {
  ReadBlocks(*FExtraProgrammingMessages, kV130ProgrammingBlocks);
  ReadBlocks(*FExtraTroubleMessages, kV130TroubleBlocks);
  ReadBlocks(*FExtraMiscMessages, kV130MiscBlocks);
  ReadBlocks(*FExtraEventMessages, kV130EventBlocks);
}

void TKRN833_V1_30::WriteExtraMessageBlocks() {
  WriteBlocks(*FExtraProgrammingMessages, kV130ProgrammingBlocks);
  WriteBlocks(*FExtraTroubleMessages, kV130TroubleBlocks);
  WriteBlocks(*FExtraMiscMessages, kV130MiscBlocks);
  WriteBlocks(*FExtraEventMessages, kV130EventBlocks);
}

void TKRN833_V1_30::FillModule() {
  TKRN833::FillModule();
  if (!UseInternalMapping) return;
  ReadAudibleAccessFeedback();
  ReadEnableChime();
  ReadConfidentialModeTimer();
}

void TKRN833_V1_30::UpdateModule() {
  TKRN833::UpdateModule();
  // The three writes mirror the reads of FillModule and, like them, depend on the mapping flag
  // rather than on how the parent's call ended.
  if (!UseInternalMapping) return;
  WriteAudibleAccessFeedback();
  WriteEnableChime();
  WriteConfidentialModeTimer();
}

}  // namespace panel
