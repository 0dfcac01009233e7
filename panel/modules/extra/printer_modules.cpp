/*
 * Builds printer modules and moves their settings between object fields and the EEPROM image, with
 * each setting found by a row name. A module becomes usable in two stages: the constructors make
 * the owned lists and helper objects, then AfterCreation sizes the flag vectors and label lists
 * through virtual calls. FillModule and UpdateModule are the entry points; both lead to a virtual
 * FillPrinter or UpdatePrinter, where each class runs its parent's step before its own. Fill and
 * update must stay mirror images, using the same row names, item numbers and bit positions. Label
 * conversion also depends on the character map and code page current at that moment, so the
 * character set has to be chosen before labels are filled or written.
 */
#include "panel/modules/extra/printer_modules.h"

#include "foundation/helpers.h"
#include "foundation/rtl_labels.h"
#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/module_site_services.h"
#include "panel/panel_factory.h"

#include <algorithm>
#include <string>

namespace panel {

// In the property tables below, NbrPartitions and NbrZones have no setter because they are derived
// from the sizes of the flag vectors.
NX_DEFINE_CLASS(TOBLPQN_ManualPrinting_EventList)
NX_DEFINE_CLASS(TOBLPQN_EventList)
NX_DEFINE_CLASS(TOBLPQN_ManualPrinting)
NX_DEFINE_CLASS(TOBLPQN_PGM)
HRVS_DEFINE_CREATED_CLASS(TOBLPQN, NX_PROP_RW(PrintMiscEvents, PrintMiscEvents, SetPrintMiscEvents),
                          NX_PROP_RW(PrintArmingDisArmEv, PrintArmingDisArmEv, SetPrintArmingDisArmEv),
                          NX_PROP_RW(PrintAlarmRestEv, PrintAlarmRestEv, SetPrintAlarmRestEv),
                          NX_PROP_RW(PrintTamperRestEv, PrintTamperRestEv, SetPrintTamperRestEv),
                          NX_PROP_RW(PrintTroubleRestEv, PrintTroubleRestEv, SetPrintTroubleRestEv),
                          NX_PROP_RW(PrintSpecialEv, PrintSpecialEv, SetPrintSpecialEv),
                          NX_PROP_RW(PrintAccessEv, PrintAccessEv, SetPrintAccessEv),
                          NX_PROP_RW(ParallelPort, ParallelPort, SetParallelPort),
                          NX_PROP_RW(OfflineStatusIgnored, OfflineStatusIgnored, SetOfflineStatusIgnored),
                          NX_PROP_RW(PaperEmptyIgnored, PaperEmptyIgnored, SetPaperEmptyIgnored),
                          NX_PROP_RW(PrinterFaultIgnored, PrinterFaultIgnored, SetPrinterFaultIgnored),
                          NX_PROP_RW(PrinterBusyIgnored, PrinterBusyIgnored, SetPrinterBusyIgnored),
                          NX_PROP_RW(SerialPort, SerialPort, SetSerialPort),
                          NX_PROP_RW(BaudRate, BaudRate, SetBaudRate),
                          NX_PROP_RW(PRTCharSet, PRTCharSet, SetPRTCharSet),
                          NX_PROP_RO(NbrPartitions, NbrPartitions), NX_PROP_RO(NbrZones, NbrZones))
HRVS_DEFINE_CREATED_CLASS(TOBL4PQN4,
                          NX_PROP_RW(HomeAutomationEnable, HomeAutomationEnable, SetHomeAutomationEnable),
                          NX_PROP_RW(HomeAutomationProtocol, HomeAutomationProtocol, SetHomeAutomationProtocol))
HRVS_DEFINE_CREATED_CLASS(TOBL4PQN4_V1_00, NX_PROP_RW(TamperEnable, TamperEnable, SetTamperEnable),
                          NX_PROP_RW(CBUSApp1, CBUSApp1, SetCBUSApp1), NX_PROP_RW(CBUSApp2, CBUSApp2, SetCBUSApp2))
HRVS_DEFINE_CREATED_CLASS(TOBL4PQN4_V1_10, NX_PROP_RW(PartitionAffected, PartitionAffected, SetPartitionAffected),
                          NX_PROP_RW(CBusLighting, CBusLighting, SetCBusLighting),
                          NX_PROP_RW(CBusAirCond, CBusAirCond, SetCBusAirCond),
                          NX_PROP_RW(CBusSecurityApp, CBusSecurityApp, SetCBusSecurityApp))
HRVS_DEFINE_CREATED_CLASS(TOBL4PQN2, NX_PROP_RW(TamperEnable, TamperEnable, SetTamperEnable))

namespace {

// Row names are one of these prefixes plus a field name, for example Map_OBLPQN_BaudRate. The
// first prefix serves the settings handled in TOBLPQN, the second those handled in TOBL4PQN4 and
// its two firmware classes.
const std::string kPrinterMap = "Map_OBLPQN_";
const std::string kPQN4Map = "Map_OBL4PQN4_";

std::string PrinterRow(const char* Field) { return kPrinterMap + Field; }

// The order is fixed by FPrint: the accessors use literal indexes, so PrintMiscEvents must stay at
// 0 and PrintAccessEv at 6. Swapping two names would silently exchange two options in the image.
const char* const kPrintRows[7] = {"PrintMiscEvents",    "PrintArmingDisArmEv", "PrintAlarmRestEv", "PrintTamperRestEv",
                                   "PrintTroubleRestEv", "PrintSpecialEv",      "PrintAccessEv"};
// Same order as the Trigger index, 0 for Misc to 7 for AllEvents. If kTriggers grew without a new
// name here, the last entries would be null pointers, and PrinterRow cannot append a null.
const char* const kTriggerRows[TOBLPQN_ManualPrinting::kTriggers] = {
    "ManualPrint_Misc",           "ManualPrint_ArmDisarm",     "ManualPrint_AlarmRestore",
    "ManualPrint_TamperRestore",  "ManualPrint_TroubleRestore", "ManualPrint_SpecialEvents",
    "ManualPrint_AccessEvents",   "ManualPrint_AllEvents"};

// Hebrew (177) and Arabic (178) labels are stored in display order.
bool IsRightToLeftCharset(uint8_t Charset) { return Charset == 177 || Charset == 178; }

// Label fields are at most 24 bytes wide.
constexpr size_t kLabelBytes = 24;

// Hooks the new list to its module before handing it over. The list has no labels yet;
// InitMessageLists adds them later.
template <class List>
std::unique_ptr<List> MakeLabels(foundation::THalvionObject& Module) {
  auto list = std::make_unique<List>();
  HookToModule(*list, Module);
  return list;
}

}  // namespace

// ---- Companions ------------------------------------------------------------------------------------

TOBLPQN_ManualPrinting::TOBLPQN_ManualPrinting() {
  // Every slot gets an object here, which is why Trigger can return a reference without a null
  // test.
  for (auto& trigger : FTriggers) trigger = std::make_unique<TKRN_PGMEvent>(this);
}

// Copies trigger by trigger into the existing objects, so references obtained from Trigger stay
// valid. A source of another class gets only the inherited copy.
void TOBLPQN_ManualPrinting::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TOBLPQN_ManualPrinting*>(&Source);
  if (!source || source == this) return;
  for (int k = 0; k < kTriggers; ++k) FTriggers[static_cast<size_t>(k)]->Assign(source->Trigger(k));
}

// ---- TOBLPQN ---------------------------------------------------------------------------------------

TModulePtr TOBLPQN::CreatePrinterModule(uint8_t AFamily, uint8_t Version, uint8_t Revision) {
  // Family 129 is decided without looking at the firmware. A caller must be ready for a null
  // result, which any family other than 129 and 130 gives.
  if (AFamily == 129) return CreatePanelModule<TOBL4PQN2>();
  if (AFamily != 130) return nullptr;
  // Puts the version in the high byte so that one range test covers both parts: 1.00 gives 256 and
  // 1.09 gives 265. Firmware 1.10 gives 266 and falls through to the last return, as does anything
  // below 1.00.
  const int version = Version * 256 + Revision;
  if (version >= 256 && version <= 265) return CreatePanelModule<TOBL4PQN4_V1_00>();
  return CreatePanelModule<TOBL4PQN4_V1_10>();
}

TOBLPQN::TOBLPQN() {
  // The output list is hooked while still without the printer's own output, which the constructors
  // of the derived classes add where there is one.
  HookToModule(PGMList(), *this);
  // Asked once: the lists do not follow later selections.
  const THalvion_Panel* selected = ModuleSiteServices().SelectedPanel();
  // With no panel selected the pointer is null, both tests fail and the printer's own lists are
  // used.
  if (selected && IsClassNamed(*selected, "TVentrimaPanel_OLA_VHD")) {
    FManualPrintingEventList = std::make_unique<TVentrimaPanel_OLAQD_EventList>();
    FEventList = std::make_unique<TVentrimaPanel_OLAQD_EventList>();
  } else if (selected && IsClassNamed(*selected, "TVentrimaPanel_OLA889")) {
    FManualPrintingEventList = std::make_unique<TVentrimaPanel_OLA889_48_EventList>();
    FEventList = std::make_unique<TVentrimaPanel_OLA889_48_EventList>();
  } else {
    FManualPrintingEventList = std::make_unique<TOBLPQN_ManualPrinting_EventList>();
    FEventList = std::make_unique<TOBLPQN_EventList>();
  }
  // FillPrinter, UpdatePrinter and Assign dereference this object and the label lists without a
  // test, so all of them must exist once the constructor ends.
  FManualPrinting = std::make_unique<TOBLPQN_ManualPrinting>(this);
  FZoneMessages = MakeLabels<TModuleZoneMessageList>(*this);
  FUserMessages = MakeLabels<TModuleUserMessageList>(*this);
  FAreaMessages = MakeLabels<TModuleAreaMessageList>(*this);
  FDoorMessages = MakeLabels<TModuleDoorMessageList>(*this);
  FPhoneMessages = MakeLabels<TModulePhoneMessageList>(*this);
  FRemoteMessages = MakeLabels<TModuleRemoteMessageList>(*this);
  FKswMessages = MakeLabels<TModuleKswMessageList>(*this);
  FKeyMessages = MakeLabels<TModuleKeyMessageList>(*this);
  FExtraMessages = MakeLabels<TModuleExtraMessageList>(*this);
}

TOBLPQN::~TOBLPQN() = default;

void TOBLPQN::InitEEpromSize() { EepromManager().SetEEpromSize(32768); }

// The two Init steps are virtual and therefore run here rather than in the constructor, where a
// call would reach only this class's versions and leave an OBL4-PQN4 with 96 zones. Until they
// have run, the flag vectors are empty and NbrPartitions and NbrZones return 0.
void TOBLPQN::AfterCreation() {
  TExtraModule::AfterCreation();
  InitPrinterArrays();
  InitMessageLists();
}

// These sizes are what NbrPartitions and NbrZones report, and they bound the loops in FillPrinter
// and UpdatePrinter. Calling this again resets every flag to false.
void TOBLPQN::InitPrinterArrays() {
  FPartitions.assign(8, false);
  FZoneStatusPrn.assign(96, false);
}

// The counts also decide how many items of each label row are read and written, since the fill and
// update calls pass the list's Count. Changing a number here changes how much of the image is
// touched.
void TOBLPQN::InitMessageLists() {
  FZoneMessages->AddMessages(96);
  FUserMessages->AddMessages(999);
  FAreaMessages->AddMessages(9);
  FDoorMessages->AddMessages(32);
  FPhoneMessages->AddMessages(4);
  FRemoteMessages->AddMessages(8);
  FKswMessages->AddMessages(32);
  FKeyMessages->AddMessages(8);
  FExtraMessages->AddMessages(213);
  // Extra texts are 24 characters wide; a message holds 16 unless told otherwise, which would
  // cut every longer text read from the module and write it back cut.
  for (int k = 0; k < FExtraMessages->Count(); ++k)
    if (TModuleMessage* message = FExtraMessages->GetItem(k)) message->SetMaxLength(static_cast<uint32_t>(kLabelBytes));
}

// Partition 1 is element 0. An Index of 0 becomes a huge unsigned value and at() throws, as it
// does for an Index past the end.
void TOBLPQN::SetPartition(int32_t Index, bool Value) {
  std::vector<bool>::reference flag = FPartitions.at(static_cast<size_t>(Index - 1));
  // An equal value returns before SetChanged, so storing the same flag again does not mark the
  // module as changed. The reference is a proxy into the packed vector, so assigning to it below
  // writes the stored bit.
  if (flag == Value) return;
  flag = Value;
  SetChanged(true);
}

// Accepts every zone the object holds, including those above 96 on an OBL4-PQN4, although
// FillPrinter and UpdatePrinter carry only the first 96 to and from the image.
void TOBLPQN::SetZoneStatusPrn(int32_t Index, bool Value) {
  std::vector<bool>::reference flag = FZoneStatusPrn.at(static_cast<size_t>(Index - 1));
  if (flag == Value) return;
  flag = Value;
  SetChanged(true);
}

// Label texts already in the lists are not converted again; the new map takes effect at the next
// fill or update. Setting the number already held loads nothing, which includes setting 0 on a new
// module.
void TOBLPQN::SetPRTCharSet(uint8_t Value) {
  if (FPRTCharSet == Value) return;
  FPRTCharSet = Value;
  LoadCharsetMapOf(Value, 0);
}

// Final, so derived printers extend FillPrinter instead and cannot bypass the check in
// BeginMappedFill. When that returns false, no setting is read here.
void TOBLPQN::FillModule() {
  if (BeginMappedFill()) FillPrinter();
}

void TOBLPQN::UpdateModule() {
  if (BeginMappedUpdate()) UpdatePrinter();
}

// Turns each stored byte back into a character by searching the character map, the reverse of the
// table lookup in UpdateLabels. Labels read before a failure keep their new texts.
bool TOBLPQN::FillLabels(TModuleMessageList& List, const char* RowName, int First, int Count) {
  TEEpromManager& manager = EepromManager();
  const std::string row = PrinterRow(RowName);
  for (int i = 1; i <= Count; ++i) {
    TValuesArray values(kLabelBytes, 0);
    // The row is always counted from 1 while the list position starts at First. With First 96,
    // item 1 of the row goes to list position 96, the label of zone 97.
    if (!ReadExtraBytes(manager, row, i, values)) return false;
    foundation::AnsiString text;
    for (uint8_t lcd : values) text.push_back(static_cast<char>(foundation::FindCharInCharsetMap(lcd, CharsetMap())));
    // Reordering works on the single-byte text, so it has to come before the conversion to
    // Unicode.
    if (IsRightToLeftCharset(FPRTCharSet)) text = foundation::ReverseHebrewRuns(text);
    if (TModuleMessage* message = List.GetItem(First + i - 1)) message->SetText(foundation::AnsiToUnicodeCP(text, CodePage));
  }
  return true;
}

// Writes each label as 24 bytes. A label missing from the list is skipped, which leaves its bytes
// in the image as they were.
void TOBLPQN::UpdateLabels(const TModuleMessageList& List, const char* RowName, int First, int Count) {
  TEEpromManager& manager = EepromManager();
  const std::string row = PrinterRow(RowName);
  for (int i = 1; i <= Count; ++i) {
    const TModuleMessage* message = List.GetItem(First + i - 1);
    if (!message) continue;
    // Starts from spaces (32), so a right-to-left text shorter than the field is padded: 5
    // characters leave 19 spaces after them.
    TValuesArray values(kLabelBytes, 32);
    if (IsRightToLeftCharset(FPRTCharSet)) {
      // Already in display order: mapped byte by byte, not reordered again for the code page.
      const foundation::AnsiString text =
          foundation::ReverseRightToLeftLabel(foundation::UnicodeToAnsiCP(message->Text(), CodePage));
      // Stops at the field width or the end of the text, whichever comes first, so characters
      // after the 24th are dropped.
      for (size_t j = 0; j < kLabelBytes && j < text.size(); ++j) {
        // The cast to an unsigned byte matters: Hebrew and Arabic letters lie above 127 in their
        // code pages and could otherwise become negative indexes.
        const uint8_t lcd = CharsetMap()[static_cast<uint8_t>(text[j])];
        // A map entry of 0 means the character has no display code, and a space is stored in its
        // place.
        values[j] = lcd == 0 ? 32 : lcd;
      }
    } else {
      foundation::TextToLcdBytes(message->Text(), values, true, CodePage, CharsetMap());
    }
    WriteExtraBytes(manager, row, i, values);
  }
}

void TOBLPQN::FillZoneMessages() { FillLabels(*FZoneMessages, "ZoneMessages", 0, FZoneMessages->Count()); }

void TOBLPQN::UpdateZoneMessages() { UpdateLabels(*FZoneMessages, "ZoneMessages", 0, FZoneMessages->Count()); }

// Reads in the order flags, port options, triggers, outputs, labels. Most settings are
// independent, so a failed read in one group does not stop the groups after it.
void TOBLPQN::FillPrinter() {
  TEEpromManager& manager = EepromManager();
  for (int32_t n = 1; n <= NbrPartitions(); ++n) {
    bool flag = false;
    // Each partition has a row of its own, such as Map_OBLPQN_Partition3, and always uses item 1
    // of it. The first failed read ends the loop, and the remaining partitions keep their flags.
    if (!ReadExtraFlag(manager, PrinterRow("Partition") + std::to_string(n), 1, flag)) break;
    FPartitions[static_cast<size_t>(n - 1)] = flag;
  }
  // The cap matters for a 192-zone printer: without it, zone 97 would ask for item 13, past the
  // twelve bytes of zone flags.
  for (int32_t n = 1; n <= std::min(NbrZones(), kMappedZoneFlags); ++n) {
    uint8_t b = 0;
    if (!ReadExtraByte(manager, PrinterRow("ZoneStatusPrn"), (n - 1) / 8 + 1, b)) break;
    // Eight zones share a byte, lowest bit first. Zone 10 is item 2, bit 1; zone 96 is item 12,
    // bit 7.
    FZoneStatusPrn[static_cast<size_t>(n - 1)] = ((b >> ((n - 1) % 8)) & 1) != 0;
  }
  for (int k = 0; k < 7; ++k) ReadExtraFlag(manager, PrinterRow(kPrintRows[k]), 1, FPrint[static_cast<size_t>(k)]);
  ReadExtraFlag(manager, PrinterRow("SerialPort"), 1, FSerialPort);
  ReadExtraFlag(manager, PrinterRow("ParallelPort"), 1, FParallelPort);
  ReadExtraFlag(manager, PrinterRow("OfflineStatusIgnored"), 1, FOfflineStatusIgnored);
  ReadExtraFlag(manager, PrinterRow("PaperEmptyIgnored"), 1, FPaperEmptyIgnored);
  ReadExtraFlag(manager, PrinterRow("PrinterFaultIgnored"), 1, FPrinterFaultIgnored);
  ReadExtraFlag(manager, PrinterRow("PrinterBusyIgnored"), 1, FPrinterBusyIgnored);
  // The rate sits in bits 1 and 2. A byte of 4 gives 2, which is brs19200; the mask keeps the
  // result within the four enum values whatever the other bits hold.
  if (uint8_t b = 0; ReadExtraByte(manager, PrinterRow("BaudRate"), 1, b)) FBaudRate = static_cast<TBaudRateSetting>((b >> 1) & 3);
  for (int k = 0; k < TOBLPQN_ManualPrinting::kTriggers; ++k) {
    TValuesArray values;
    // An unreadable or short row skips only this trigger, which keeps its earlier values; the
    // later triggers are still read.
    if (!ReadExtraBytes(manager, PrinterRow(kTriggerRows[k]), 1, values) || values.size() < 4) continue;
    TKRN_PGMEvent& trigger = FManualPrinting->Trigger(k);
    trigger.SetEventVal(values[0]);
    trigger.SetEventFeatureVal(values[1]);
    trigger.SetEventRangeStart(values[2]);
    trigger.SetEventRangeEnd(values[3]);
    // Four zero bytes are how the image expresses a disabled trigger; there is no separate flag
    // for it. A single nonzero byte makes it enabled.
    trigger.SetDisabled(values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 0);
  }
  // The item number follows the position in the list, so an output of another type is skipped but
  // still uses up its number.
  for (int k = 0; k < PGMList().Count(); ++k)
    if (auto* pgm = dynamic_cast<TTimed_PGM*>(PGMList().GetItem(k))) FillTimedPGM(manager, kPrinterMap, k + 1, *pgm);
  // Virtual, because an OBL4-PQN4 spreads its zone labels over two rows.
  FillZoneMessages();
  FillLabels(*FUserMessages, "UserMessages", 0, FUserMessages->Count());
  FillLabels(*FAreaMessages, "AreaMessages", 0, FAreaMessages->Count());
  FillLabels(*FDoorMessages, "DoorMessages", 0, FDoorMessages->Count());
  FillLabels(*FPhoneMessages, "PhoneMessages", 0, FPhoneMessages->Count());
  FillLabels(*FRemoteMessages, "RemoteMessages", 0, FRemoteMessages->Count());
  FillLabels(*FKswMessages, "KswMessages", 0, FKswMessages->Count());
  // The row is spelled KeysMessages, unlike the list; UpdatePrinter uses the same spelling and the
  // two must stay equal.
  FillLabels(*FKeyMessages, "KeysMessages", 0, FKeyMessages->Count());
  FillLabels(*FExtraMessages, "ExtraMessages", 0, FExtraMessages->Count());
}

// Writes what FillPrinter reads, in the same order. It also acts on the object itself, since
// ClearDisabledEvent is applied to the live events before they are stored.
void TOBLPQN::UpdatePrinter() {
  TEEpromManager& manager = EepromManager();
  for (int32_t n = 1; n <= NbrPartitions(); ++n)
    WriteExtraFlag(manager, PrinterRow("Partition") + std::to_string(n), 1, FPartitions[static_cast<size_t>(n - 1)]);
  for (int32_t n = 1; n <= std::min(NbrZones(), kMappedZoneFlags); ++n) {
    const int32_t item = (n - 1) / 8 + 1;
    uint8_t b = 0;
    // The byte is read first so that only this zone's bit changes and its seven neighbours
    // survive. If it cannot be read, the zone is skipped instead of being written over guessed
    // neighbours.
    if (!ReadExtraByte(manager, PrinterRow("ZoneStatusPrn"), item, b)) continue;
    const auto bit = static_cast<uint8_t>(1u << ((n - 1) % 8));
    // With a byte of 1, setting zone 2 gives 3; clearing zone 1 after that gives 2.
    b = FZoneStatusPrn[static_cast<size_t>(n - 1)] ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
    WriteExtraByte(manager, PrinterRow("ZoneStatusPrn"), item, b);
  }
  for (int k = 0; k < 7; ++k) WriteExtraFlag(manager, PrinterRow(kPrintRows[k]), 1, FPrint[static_cast<size_t>(k)]);
  WriteExtraFlag(manager, PrinterRow("SerialPort"), 1, FSerialPort);
  WriteExtraFlag(manager, PrinterRow("ParallelPort"), 1, FParallelPort);
  WriteExtraFlag(manager, PrinterRow("OfflineStatusIgnored"), 1, FOfflineStatusIgnored);
  WriteExtraFlag(manager, PrinterRow("PaperEmptyIgnored"), 1, FPaperEmptyIgnored);
  WriteExtraFlag(manager, PrinterRow("PrinterFaultIgnored"), 1, FPrinterFaultIgnored);
  WriteExtraFlag(manager, PrinterRow("PrinterBusyIgnored"), 1, FPrinterBusyIgnored);
  // Multiplying by 2 moves the rate back to bits 1 and 2: brs57600 is 3 and is stored as 6, which
  // FillPrinter shifts down to 3 again.
  WriteExtraByte(manager, PrinterRow("BaudRate"), 1, static_cast<uint8_t>(static_cast<uint8_t>(FBaudRate) * 2));
  for (int k = 0; k < TOBLPQN_ManualPrinting::kTriggers; ++k) {
    TKRN_PGMEvent& trigger = FManualPrinting->Trigger(k);
    // Must come before the bytes are collected below, because a disabled trigger is recognised on
    // reading only by its four zeros.
    ClearDisabledEvent(trigger);
    // The byte order is event, feature, range start, range end, as FillPrinter expects. Each takes
    // one byte, so a larger number would keep only its low eight bits.
    WriteExtraBytes(manager, PrinterRow(kTriggerRows[k]), 1,
                    TValuesArray{trigger.EventVal(), static_cast<uint8_t>(trigger.EventFeatureVal()),
                                 static_cast<uint8_t>(trigger.EventRangeStart()),
                                 static_cast<uint8_t>(trigger.EventRangeEnd())});
  }
  for (int k = 0; k < PGMList().Count(); ++k) {
    auto* pgm = dynamic_cast<TTimed_PGM*>(PGMList().GetItem(k));
    if (!pgm) continue;
    // Both events of the output are prepared before UpdateTimedPGM stores them.
    ClearDisabledEvent(pgm->PGM_EventActivation());
    ClearDisabledEvent(pgm->PGM_EventDeActivation());
    UpdateTimedPGM(manager, kPrinterMap, k + 1, *pgm);
  }
  UpdateZoneMessages();
  UpdateLabels(*FUserMessages, "UserMessages", 0, FUserMessages->Count());
  UpdateLabels(*FAreaMessages, "AreaMessages", 0, FAreaMessages->Count());
  UpdateLabels(*FDoorMessages, "DoorMessages", 0, FDoorMessages->Count());
  UpdateLabels(*FPhoneMessages, "PhoneMessages", 0, FPhoneMessages->Count());
  UpdateLabels(*FRemoteMessages, "RemoteMessages", 0, FRemoteMessages->Count());
  UpdateLabels(*FKswMessages, "KswMessages", 0, FKswMessages->Count());
  UpdateLabels(*FKeyMessages, "KeysMessages", 0, FKeyMessages->Count());
  UpdateLabels(*FExtraMessages, "ExtraMessages", 0, FExtraMessages->Count());
}

// The inherited copy runs first and for any source; the printer settings follow only when the
// source is a printer and not this object. Fields are set directly rather than through the
// setters, and the flag vectors keep this object's sizes.
void TOBLPQN::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TOBLPQN*>(&Source);
  if (!source || source == this) return;
  for (size_t n = 0; n < FPartitions.size() && n < source->FPartitions.size(); ++n)
    FPartitions[n] = source->FPartitions[n];
  // A 96-zone printer gives a 192-zone one the flags both hold; the others stay.
  for (size_t n = 0; n < FZoneStatusPrn.size() && n < source->FZoneStatusPrn.size(); ++n)
    FZoneStatusPrn[n] = source->FZoneStatusPrn[n];
  FManualPrintingEventList->Assign(*source->FManualPrintingEventList);
  FPrint = source->FPrint;
  FParallelPort = source->FParallelPort;
  FOfflineStatusIgnored = source->FOfflineStatusIgnored;
  FPaperEmptyIgnored = source->FPaperEmptyIgnored;
  FPrinterFaultIgnored = source->FPrinterFaultIgnored;
  FPrinterBusyIgnored = source->FPrinterBusyIgnored;
  FSerialPort = source->FSerialPort;
  FBaudRate = source->FBaudRate;
  FManualPrinting->Assign(*source->FManualPrinting);
  FZoneMessages->Assign(*source->FZoneMessages);
  FUserMessages->Assign(*source->FUserMessages);
  FAreaMessages->Assign(*source->FAreaMessages);
  FDoorMessages->Assign(*source->FDoorMessages);
  FPhoneMessages->Assign(*source->FPhoneMessages);
  FRemoteMessages->Assign(*source->FRemoteMessages);
  FKswMessages->Assign(*source->FKswMessages);
  FKeyMessages->Assign(*source->FKeyMessages);
  FExtraMessages->Assign(*source->FExtraMessages);
}

// ---- TOBL4PQN4 -------------------------------------------------------------------------------------

TOBL4PQN4::TOBL4PQN4()
    : FVirtualInputList(std::make_unique<TVirtualInputList>()),
      FVirtualPGMList(std::make_unique<TPGMList>()),
      FCBUSList(std::make_unique<TCBUSList>()) {
  SetModuleName(u"OBL4-PQN4");
  // The lists are hooked to the module before any items are created in them. The virtual inputs
  // are not created here because their class depends on the firmware; the derived constructors do
  // that.
  HookToModule(*FVirtualInputList, *this);
  HookToModule(*FVirtualPGMList, *this);
  HookToModule(*FCBUSList, *this);
  FVirtualPGMList->CreateItems(&TVirtual_PGM::StaticClassInfo(), kVirtualPGMs);
  FCBUSList->CreateItems(&TCBUS_Entry::StaticClassInfo(), kCBusEntries);
  TAddressIntervalList& intervals = AddressList();
  // The intervals added here leave out addresses 0 to 15 and 74 to 79; from 80 to 30920 each one
  // starts right after the previous one ends.
  intervals.AddAddressInterval(16, 73, true);
  intervals.AddAddressInterval(80, 18957, true);
  intervals.AddAddressInterval(18958, 25292, true);
  intervals.AddAddressInterval(25293, 29372, true);
  intervals.AddAddressInterval(29373, 29384, true);
  intervals.AddAddressInterval(29385, 30920, true);
}

TOBL4PQN4::~TOBL4PQN4() = default;

void TOBL4PQN4::AfterCreation() {
  TOBLPQN::AfterCreation();
  SetModuleInputCount(16);
}

// The parent's call is still needed for the partition flags; its 96 zone flags are then replaced
// by 192, all false, and NbrZones returns 192.
void TOBL4PQN4::InitPrinterArrays() {
  TOBLPQN::InitPrinterArrays();
  FZoneStatusPrn.assign(192, false);
}

void TOBL4PQN4::InitMessageLists() {
  TOBLPQN::InitMessageLists();
  // The parent has already added 96 zone labels. They are removed first, as the 192 would
  // otherwise come on top of them and make 288.
  ZoneMessages().Clear();
  ZoneMessages().AddMessages(192);
}

// Zones 1 to 96 come from the first row and zones 97 to 192 from items 1 to 96 of the second. A
// failed read in the first row leaves the second half untouched as well.
void TOBL4PQN4::FillZoneMessages() {
  if (!FillLabels(ZoneMessages(), "ZoneMessages", 0, std::min(ZoneMessages().Count(), 96))) return;
  if (ZoneMessages().Count() >= 192) FillLabels(ZoneMessages(), "ZoneMessages2", 96, 96);
}

void TOBL4PQN4::UpdateZoneMessages() {
  // UpdateLabels reports no result, so unlike the fill, the second row is written whatever
  // happened with the first.
  UpdateLabels(ZoneMessages(), "ZoneMessages", 0, std::min(ZoneMessages().Count(), 96));
  if (ZoneMessages().Count() >= 192) UpdateLabels(ZoneMessages(), "ZoneMessages2", 96, 96);
}

// The inherited step also fills the zone labels, through this class's FillZoneMessages.
void TOBL4PQN4::FillPrinter() {
  TOBLPQN::FillPrinter();
  TEEpromManager& manager = EepromManager();
  ReadExtraFlag(manager, kPQN4Map + "HomeAutomationEnable", 1, FHomeAutomationEnable);
  if (uint8_t b = 0; ReadExtraByte(manager, kPQN4Map + "HomeAutomationProtocol", 1, b))
    FHomeAutomationProtocol = static_cast<THomeAutomationProtocol>((b >> 4) & 3);
  FillVirtualInputs(manager, *FVirtualInputList);
  for (int k = 0; k < FVirtualPGMList->Count(); ++k) {
    auto* pgm = dynamic_cast<TVirtual_PGM*>(FVirtualPGMList->GetItem(k));
    if (!pgm) continue;
    FillPGMEventsAndTimer(manager, kPQN4Map + "Virtual", k + 1, *pgm);
    // The condition uses the two lowest bits, so it needs a mask but no shift, and UpdatePrinter
    // writes the value as it is.
    if (uint8_t b = 0; ReadExtraByte(manager, kPQN4Map + "VirtualPGM_DeactivationOn", k + 1, b))
      pgm->SetDeactivationOn(static_cast<TDeactivation>(b & 3));
    if (bool flag = false; ReadExtraFlag(manager, kPQN4Map + "VirtualPGM_Resend", k + 1, flag)) pgm->SetResend(flag);
    // Comes after the events have been read, so that it works on the values from the image and not
    // on earlier ones.
    MarkDisabledEvents(*pgm);
  }
  FillCBusSettings();
}

void TOBL4PQN4::UpdatePrinter() {
  TOBLPQN::UpdatePrinter();
  TEEpromManager& manager = EepromManager();
  WriteExtraFlag(manager, kPQN4Map + "HomeAutomationEnable", 1, FHomeAutomationEnable);
  WriteExtraByte(manager, kPQN4Map + "HomeAutomationProtocol", 1,
                 static_cast<uint8_t>(static_cast<uint8_t>(FHomeAutomationProtocol) * 16));
  UpdateVirtualInputs(manager, *FVirtualInputList);
  for (int k = 0; k < FVirtualPGMList->Count(); ++k) {
    auto* pgm = dynamic_cast<TVirtual_PGM*>(FVirtualPGMList->GetItem(k));
    if (!pgm) continue;
    ClearDisabledEvent(pgm->PGM_EventActivation());
    ClearDisabledEvent(pgm->PGM_EventDeActivation());
    UpdatePGMEventsAndTimer(manager, kPQN4Map + "Virtual", k + 1, *pgm);
    WriteExtraByte(manager, kPQN4Map + "VirtualPGM_DeactivationOn", k + 1, static_cast<uint8_t>(pgm->DeactivationOn()));
    WriteExtraFlag(manager, kPQN4Map + "VirtualPGM_Resend", k + 1, pgm->Resend());
  }
  UpdateCBusSettings();
}

// Applications first, then the entries. The applications step does nothing in this class; each
// firmware class overrides it with its own rows, while the entries are handled alike for both.
void TOBL4PQN4::FillCBusSettings() {
  FillCBusApplications();
  FillCBusEntries(EepromManager(), *FCBUSList);
}

void TOBL4PQN4::UpdateCBusSettings() {
  UpdateCBusApplications();
  UpdateCBusEntries(EepromManager(), *FCBUSList);
}

// Between the two firmware classes this still copies the settings they share; their own Assign
// then finds a source of the other class and stops.
void TOBL4PQN4::Assign(const netmsg::TPersistent& Source) {
  TOBLPQN::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4PQN4*>(&Source);
  if (!source || source == this) return;
  FHomeAutomationEnable = source->FHomeAutomationEnable;
  FHomeAutomationProtocol = source->FHomeAutomationProtocol;
  FVirtualInputList->Assign(*source->FVirtualInputList);
  FVirtualPGMList->Assign(*source->FVirtualPGMList);
  FCBUSList->Assign(*source->FCBUSList);
}

// ---- TOBL4PQN4_V1_00 -------------------------------------------------------------------------------

TOBL4PQN4_V1_00::TOBL4PQN4_V1_00() {
  // Uses this firmware's input class for the 16 virtual inputs. FillVirtualInputs and
  // UpdateVirtualInputs then work on whichever items the list holds.
  VirtualInputList().CreateItems(&TVirtualInputs_V1_00::StaticClassInfo(), kVirtualInputs);
  // The output is a TTimed_PGM, so the loops in the TOBLPQN fill and update steps pick it up as
  // number 1.
  PGMList().CreateItems(&TOBLPQN_PGM::StaticClassInfo(), 1);
}

// Reached from FillCBusSettings during the inherited FillPrinter, so the application numbers are
// in place before the tamper option is read.
void TOBL4PQN4_V1_00::FillCBusApplications() {
  ReadExtraByte(EepromManager(), kPQN4Map + "V1_00_CBUS_App1", 1, FCBUSApp1);
  ReadExtraByte(EepromManager(), kPQN4Map + "V1_00_CBUS_App2", 1, FCBUSApp2);
}

void TOBL4PQN4_V1_00::UpdateCBusApplications() {
  WriteExtraByte(EepromManager(), kPQN4Map + "V1_00_CBUS_App1", 1, FCBUSApp1);
  WriteExtraByte(EepromManager(), kPQN4Map + "V1_00_CBUS_App2", 1, FCBUSApp2);
}

// Firmware 1.00 has no tamper row of its own: its bit is where 1.10 keeps it.
void TOBL4PQN4_V1_00::FillPrinter() {
  TOBL4PQN4::FillPrinter();
  ReadExtraFlag(EepromManager(), kPQN4Map + "V1_10_TamperEnable", 1, FTamperEnable);
}

void TOBL4PQN4_V1_00::UpdatePrinter() {
  TOBL4PQN4::UpdatePrinter();
  WriteExtraFlag(EepromManager(), kPQN4Map + "V1_10_TamperEnable", 1, FTamperEnable);
}

void TOBL4PQN4_V1_00::Assign(const netmsg::TPersistent& Source) {
  TOBL4PQN4::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4PQN4_V1_00*>(&Source);
  if (!source || source == this) return;
  FTamperEnable = source->FTamperEnable;
  FCBUSApp1 = source->FCBUSApp1;
  FCBUSApp2 = source->FCBUSApp2;
}

// ---- TOBL4PQN4_V1_10 -------------------------------------------------------------------------------

TOBL4PQN4_V1_10::TOBL4PQN4_V1_10() {
  VirtualInputList().CreateItems(&TVirtualInputs_V1_10::StaticClassInfo(), kVirtualInputs);
  // The helper objects are made once and kept for the module's life; the fill, update and copy
  // steps use them without a null test.
  FReportOptions1 = std::make_unique<TReportOptions1>(this);
  FReportOptions2 = std::make_unique<TReportOptions2>(this);
  FCBUS_EntryMessages = std::make_unique<TCBUS_EntryMessages>(this);
}

TOBL4PQN4_V1_10::~TOBL4PQN4_V1_10() = default;

void TOBL4PQN4_V1_10::FillCBusApplications() {
  ReadExtraByte(EepromManager(), kPQN4Map + "V1_10_CBUS_Lighting", 1, FCBusLighting);
  // The row name is spelled AirConditionning here and in UpdateCBusApplications. It is a lookup
  // key, so it has to match the map table letter for letter.
  ReadExtraByte(EepromManager(), kPQN4Map + "V1_10_CBUS_AirConditionning", 1, FCBusAirCond);
  ReadExtraByte(EepromManager(), kPQN4Map + "V1_10_CBUS_SecurityApp", 1, FCBusSecurityApp);
}

void TOBL4PQN4_V1_10::UpdateCBusApplications() {
  WriteExtraByte(EepromManager(), kPQN4Map + "V1_10_CBUS_Lighting", 1, FCBusLighting);
  WriteExtraByte(EepromManager(), kPQN4Map + "V1_10_CBUS_AirConditionning", 1, FCBusAirCond);
  WriteExtraByte(EepromManager(), kPQN4Map + "V1_10_CBUS_SecurityApp", 1, FCBusSecurityApp);
}

// The inherited step brings in the C-Bus applications and entries before the report options and
// entry messages are filled together in one call.
void TOBL4PQN4_V1_10::FillPrinter() {
  TOBL4PQN4::FillPrinter();
  FillReportOptions(EepromManager(), *FReportOptions1, *FReportOptions2, *FCBUS_EntryMessages);
  ReadExtraByte(EepromManager(), kPQN4Map + "V1_10_PartitionAffected", 1, FPartitionAffected);
}

void TOBL4PQN4_V1_10::UpdatePrinter() {
  TOBL4PQN4::UpdatePrinter();
  UpdateReportOptions(EepromManager(), *FReportOptions1, *FReportOptions2, *FCBUS_EntryMessages);
  WriteExtraByte(EepromManager(), kPQN4Map + "V1_10_PartitionAffected", 1, FPartitionAffected);
}

// The helper objects are copied by content, so each module keeps its own and references handed out
// earlier stay valid.
void TOBL4PQN4_V1_10::Assign(const netmsg::TPersistent& Source) {
  TOBL4PQN4::Assign(Source);
  const auto* source = dynamic_cast<const TOBL4PQN4_V1_10*>(&Source);
  if (!source || source == this) return;
  FPartitionAffected = source->FPartitionAffected;
  FCBusLighting = source->FCBusLighting;
  FCBusAirCond = source->FCBusAirCond;
  FCBusSecurityApp = source->FCBusSecurityApp;
  FReportOptions1->Assign(*source->FReportOptions1);
  FReportOptions2->Assign(*source->FReportOptions2);
  FCBUS_EntryMessages->Assign(*source->FCBUS_EntryMessages);
}

// ---- TOBL4PQN2 -------------------------------------------------------------------------------------

TOBL4PQN2::TOBL4PQN2() {
  SetModuleName(u"OBL4-PQN2");
  // The list is emptied first so that it ends up with exactly one output, whatever the parent
  // classes put there.
  PGMList().Clear();
  PGMList().CreateItems(&TOBLPQN_PGM::StaticClassInfo(), 1);
  SetModuleInputCount(0);
}

void TOBL4PQN2::FillPrinter() {
  TOBLPQN::FillPrinter();
  // The full row name is written out because neither prefix constant applies: this option has a
  // Map_OBL4PQN2_ row.
  ReadExtraFlag(EepromManager(), "Map_OBL4PQN2_TamperEnable", 1, FTamperEnable);
}

void TOBL4PQN2::UpdatePrinter() {
  TOBLPQN::UpdatePrinter();
  WriteExtraFlag(EepromManager(), "Map_OBL4PQN2_TamperEnable", 1, FTamperEnable);
}

// From an OBL4-PQN4 the shared printer settings are still copied by the parent, and the tamper
// option here keeps its value.
void TOBL4PQN2::Assign(const netmsg::TPersistent& Source) {
  TOBLPQN::Assign(Source);
  if (const auto* source = dynamic_cast<const TOBL4PQN2*>(&Source); source && source != this)
    FTamperEnable = source->FTamperEnable;
}

}  // namespace panel
