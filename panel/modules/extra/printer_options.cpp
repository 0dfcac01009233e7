/*
 * Moves the printer module's settings between records in memory and the module's image, one named
 * map row at a time, and defines the two list classes that hold the repeated records. Each fill
 * routine has an update routine that goes through the same rows, so a bit position or scale
 * changed in one must change in the other. The fill routines call a setter only after a successful
 * read, and they add no items, so a list needs its full count beforehand. The eight-flag records
 * go through shared tables and templates; entries and inputs are handled field by field because
 * their fields differ in width and packing.
 */
#include "panel/modules/extra/printer_options.h"

#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"
#include "panel/modules/extra/extra_map_table.h"

#include <array>
#include <string>

namespace panel {

// Each definition takes the same field list as its declaration in the header, so a field added to
// a list reaches both places. The two firmware forms pass only the Application list, as their
// other fields come from the TVirtualInputs base.
HRVS_ITEM_GROUP_DEFINE(TCBUS_Entry, HRVS_CBUS_ENTRY)
HRVS_ITEM_GROUP_DEFINE(TVirtualInputs, HRVS_VIRTUAL_INPUTS)
HRVS_ITEM_GROUP_DEFINE(TVirtualInputs_V1_00, HRVS_VIRTUAL_INPUTS_APPLICATION)
HRVS_ITEM_GROUP_DEFINE(TVirtualInputs_V1_10, HRVS_VIRTUAL_INPUTS_APPLICATION)
HRVS_ITEM_GROUP_DEFINE(TReportOptions1, HRVS_REPORT_OPTIONS1)
HRVS_ITEM_GROUP_DEFINE(TReportOptions2, HRVS_REPORT_OPTIONS2)
HRVS_ITEM_GROUP_DEFINE(TCBUS_EntryMessages, HRVS_CBUS_ENTRY_MESSAGES)
HRVS_ITEM_GROUP_DEFINE(TReportCodeObject, HRVS_REPORT_CODE_OBJECT)

NX_DEFINE_CLASS(TCBUSList)
NX_DEFINE_CLASS(TVirtualInputList)

TCBUSList::TCBUSList() { SetClassRef(&TCBUS_Entry::StaticClassInfo()); }

// The base copy has to run first, because AssignCopiedItems works on the items that copy creates.
// The cast limits the second step to a source that is itself a TCBUSList; any other list gets the
// base copy alone, and a null source leaves this list as it was.
void TCBUSList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TCBUSList*>(Source)) AssignCopiedItems(*this, *Source, "TCBUSList");
}

void TCBUSList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) AssignItemsFrom(*this, *Source, TCBUS_Entry::StaticClassInfo());
}

// The class ref is the plain input, which has no Application. The firmware forms derive from it
// and can sit in the same list, which is why the fill and update routines test each item for its
// form.
TVirtualInputList::TVirtualInputList() { SetClassRef(&TVirtualInputs::StaticClassInfo()); }

void TVirtualInputList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TVirtualInputList*>(Source)) AssignCopiedItems(*this, *Source, "TVirtualInputList");
}

void TVirtualInputList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) AssignItemsFrom(*this, *Source, TVirtualInputs::StaticClassInfo());
}

namespace {

// Built during start-up, so Row may be called only after this file's globals are initialised. The
// flag tables avoid that dependency by holding bare row endings and leaving the prefix to the
// moment of use.
const std::string kPQN4 = "Map_OBL4PQN4_";

std::string Row(const char* Field) { return kPQN4 + Field; }

// 0 to 15 name a ramp period; any other byte is instant.
TRampPeriod RampFromByte(uint8_t Value) {
  return Value <= 15 ? static_cast<TRampPeriod>(Value) : TRampPeriod::rpInstant;
}

// The three option records share one shape: eight flags, bit n the n-th.
template <class Record>
using TFlagSetter = void (Record::*)(const bool&);
template <class Record>
using TFlagGetter = const bool& (Record::*)() const;

// Index n ties the three arrays together and is also the bit number, so an entry must move in all
// of them at once. An initialiser with fewer than eight entries still compiles and leaves null
// pointers at the end, which the loops below would then use.
template <class Record>
struct TFlagRows {
  std::array<const char*, 8> Rows;
  std::array<TFlagGetter<Record>, 8> Get;
  std::array<TFlagSetter<Record>, 8> Set;
};

// The position in the table sets the bit: ZoneInAlarm is at index 3, so it is bit 3, with the
// value 8 in the byte.
const TFlagRows<TReportOptions1> kOptions1{
    {"ReportOptions1_GlobalSecurity", "ReportOptions1_SystemArmedDisarmed", "ReportOptions1_EntryExitDelay",
     "ReportOptions1_ZoneInAlarm", "ReportOptions1_FireAlarm", "ReportOptions1_SilentAlarm",
     "ReportOptions1_PanicAlarm", "ReportOptions1_FutureUse7"},
    {&TReportOptions1::GlobalSecurity, &TReportOptions1::SystemArmedDisarmed, &TReportOptions1::EntryExitDelay,
     &TReportOptions1::ZoneInAlarm, &TReportOptions1::FireAlarm, &TReportOptions1::SilentAlarm,
     &TReportOptions1::PanicAlarm, &TReportOptions1::FutureUse7},
    {&TReportOptions1::SetGlobalSecurity, &TReportOptions1::SetSystemArmedDisarmed,
     &TReportOptions1::SetEntryExitDelay, &TReportOptions1::SetZoneInAlarm, &TReportOptions1::SetFireAlarm,
     &TReportOptions1::SetSilentAlarm, &TReportOptions1::SetPanicAlarm, &TReportOptions1::SetFutureUse7}};

const TFlagRows<TReportOptions2> kOptions2{
    {"ReportOptions2_LowBattery", "ReportOptions2_ACFailure", "ReportOptions2_ReadyToArm", "ReportOptions2_ZoneOpen",
     "ReportOptions2_ZoneTamper", "ReportOptions2_ZoneBypassed", "ReportOptions2_UserCodeEntered",
     "ReportOptions2_TLMTrouble"},
    {&TReportOptions2::LowBattery, &TReportOptions2::ACFailure, &TReportOptions2::ReadyToArm,
     &TReportOptions2::ZoneOpen, &TReportOptions2::ZoneTamper, &TReportOptions2::ZoneBypassed,
     &TReportOptions2::UserCodeEntered, &TReportOptions2::TLMTrouble},
    {&TReportOptions2::SetLowBattery, &TReportOptions2::SetACFailure, &TReportOptions2::SetReadyToArm,
     &TReportOptions2::SetZoneOpen, &TReportOptions2::SetZoneTamper, &TReportOptions2::SetZoneBypassed,
     &TReportOptions2::SetUserCodeEntered, &TReportOptions2::SetTLMTrouble}};

// The tamper flag's reader spells its row "CBUSTamper"; the lookup ignores case.
const TFlagRows<TCBUS_EntryMessages> kMessages{
    {"CBUS_EntryMEssages_ArmSystem", "CBUS_EntryMEssages_RaiseAlarm", "CBUS_EntryMEssages_CBUSTamper",
     "CBUS_EntryMEssages_FutureUse3", "CBUS_EntryMEssages_FutureUse4", "CBUS_EntryMEssages_FutureUse5",
     "CBUS_EntryMEssages_FutureUse6", "CBUS_EntryMEssages_FutureUse7"},
    {&TCBUS_EntryMessages::ArmSystem, &TCBUS_EntryMessages::RaiseAlarm, &TCBUS_EntryMessages::CBusTamper,
     &TCBUS_EntryMessages::Option3, &TCBUS_EntryMessages::Option4, &TCBUS_EntryMessages::Option5,
     &TCBUS_EntryMessages::Option6, &TCBUS_EntryMessages::Option7},
    {&TCBUS_EntryMessages::SetArmSystem, &TCBUS_EntryMessages::SetRaiseAlarm, &TCBUS_EntryMessages::SetCBusTamper,
     &TCBUS_EntryMessages::SetOption3, &TCBUS_EntryMessages::SetOption4, &TCBUS_EntryMessages::SetOption5,
     &TCBUS_EntryMessages::SetOption6, &TCBUS_EntryMessages::SetOption7}};

// The entry number is fixed at 1 because each option record exists once, unlike the list items.
// When a read fails the setter is skipped, so the false placed in flag never overwrites the
// record's own value.
template <class Record>
void FillFlags(TEEpromManager& Manager, const TFlagRows<Record>& Rows, Record& Target) {
  for (int n = 0; n < 8; ++n) {
    bool flag = false;
    if (ReadExtraBit(Manager, Row(Rows.Rows[n]), 1, n, flag)) (Target.*Rows.Set[n])(flag);
  }
}

// All eight flags are written, the future-use ones included, so bits that FillFlags loaded without
// a known meaning go back as they came.
template <class Record>
void UpdateFlags(TEEpromManager& Manager, const TFlagRows<Record>& Rows, const Record& Source) {
  for (int n = 0; n < 8; ++n) WriteExtraBit(Manager, Row(Rows.Rows[n]), 1, n, (Source.*Rows.Get[n])());
}

}  // namespace

void FillCBusEntries(TEEpromManager& Manager, TCBUSList& List) {
  // Map entries count from 1 and list items from 0, hence k and k - 1. A null item is skipped but
  // k still advances, so the items after it keep their own image entries.
  for (int k = 1; k <= List.Count(); ++k) {
    TCBUS_Entry* entry = List.GetItem(k - 1);
    if (!entry) continue;
    uint8_t b = 0;
    // Three fields are packed as bit 0 (application), bits 1-2 (on command) and bits 3-4 (off
    // command). If the reads give 13, binary 01101, the entry gets asApp2, then (13 >> 1) & 3 = 2,
    // ofcOff, and (13 >> 3) & 3 = 1, ofcOn.
    if (ReadExtraByte(Manager, Row("CBUS_AppSelection"), k, b))
      entry->SetAppSelection((b & 1) ? TAppSelection::asApp2 : TAppSelection::asApp1);
    if (ReadExtraByte(Manager, Row("CBUS_OnCommand"), k, b))
      entry->SetOnCommand(static_cast<TCBUS_EntryCommandStatus>((b >> 1) & 3));
    if (ReadExtraByte(Manager, Row("CBUS_OffCommand"), k, b))
      entry->SetOffCommand(static_cast<TCBUS_EntryCommandStatus>((b >> 3) & 3));
    if (ReadExtraByte(Manager, Row("CBUS_PGMAssociation"), k, b)) entry->SetPGMAssociation(b);
    if (ReadExtraByte(Manager, Row("CBUS_OnGroupAdd"), k, b)) entry->SetOnGroupAdd(b);
    // A byte above 15 is stored as rpInstant, so a later update writes 0 in its place and the
    // original byte is not kept.
    if (ReadExtraByte(Manager, Row("CBUS_OnRampPeriod"), k, b)) entry->SetOnRampPeriod(RampFromByte(b));
    if (ReadExtraByte(Manager, Row("CBUS_OnRampFinalLevel"), k, b)) entry->SetOnRampFinalLevel(b);
    if (ReadExtraByte(Manager, Row("CBUS_OffGroupAdd"), k, b)) entry->SetOffGroupAdd(b);
    if (ReadExtraByte(Manager, Row("CBUS_OffRampPeriod"), k, b)) entry->SetOffRampPeriod(RampFromByte(b));
    if (ReadExtraByte(Manager, Row("CBUS_OffRampFinalLevel"), k, b)) entry->SetOffRampFinalLevel(b);
  }
}

void UpdateCBusEntries(TEEpromManager& Manager, const TCBUSList& List) {
  for (int k = 1; k <= List.Count(); ++k) {
    const TCBUS_Entry* entry = List.GetItem(k - 1);
    if (!entry) continue;
    // The enumerators are 0 and 1, so the value already lies in bit 0, where the fill routine
    // looks for it. Reordering the enum would change what is stored in the image.
    WriteExtraByte(Manager, Row("CBUS_AppSelection"), k, static_cast<uint8_t>(entry->AppSelection()));
    // Multiplying by 2 shifts the command to bits 1-2, and by 8 in the next write to bits 3-4.
    // ofcOffRamp, 3, becomes 6 here and 24 there, and the fill routine's shifts turn both back
    // into 3.
    WriteExtraByte(Manager, Row("CBUS_OnCommand"), k, static_cast<uint8_t>(static_cast<uint8_t>(entry->OnCommand()) * 2));
    WriteExtraByte(Manager, Row("CBUS_OffCommand"), k,
                   static_cast<uint8_t>(static_cast<uint8_t>(entry->OffCommand()) * 8));
    WriteExtraByte(Manager, Row("CBUS_PGMAssociation"), k, entry->PGMAssociation());
    WriteExtraByte(Manager, Row("CBUS_OnGroupAdd"), k, entry->OnGroupAdd());
    WriteExtraByte(Manager, Row("CBUS_OnRampPeriod"), k, static_cast<uint8_t>(entry->OnRampPeriod()));
    WriteExtraByte(Manager, Row("CBUS_OnRampFinalLevel"), k, entry->OnRampFinalLevel());
    WriteExtraByte(Manager, Row("CBUS_OffGroupAdd"), k, entry->OffGroupAdd());
    WriteExtraByte(Manager, Row("CBUS_OffRampPeriod"), k, static_cast<uint8_t>(entry->OffRampPeriod()));
    WriteExtraByte(Manager, Row("CBUS_OffRampFinalLevel"), k, entry->OffRampFinalLevel());
  }
}

namespace {

// Which application the firmware forms hold; nullptr for the plain input.
template <class Input>
Input* AsForm(TVirtualInputs* Item) {
  return dynamic_cast<Input*>(Item);
}

// Command is left untouched when the byte is above 2, the last enumerator. Callers test the result
// before using a setter, so an unknown byte keeps the input's present command instead of becoming
// an invalid enum value.
bool CommandFromByte(uint8_t Value, TVirtualInputsCommandStatus& Command) {
  if (Value > 2) return false;
  Command = static_cast<TVirtualInputsCommandStatus>(Value);
  return true;
}

}  // namespace

void FillVirtualInputs(TEEpromManager& Manager, TVirtualInputList& List) {
  for (int k = 1; k <= List.Count(); ++k) {
    TVirtualInputs* input = List.GetItem(k - 1);
    if (!input) continue;
    uint8_t b = 0;
    // Four fields use separate bits: 0 for enabled, 1 for application, 2-3 for the close mode and
    // 4 for the time base. Reads that give 26, binary 11010, mean disabled, asApp2, icEventOrTimer
    // and tbtMinute.
    if (ReadExtraByte(Manager, Row("VirtualInput_InputEnabled"), k, b)) input->SetInputEnabled((b & 1) != 0);
    if (ReadExtraByte(Manager, Row("VirtualInput_Application"), k, b)) {
      const TAppSelection app = (b & 2) ? TAppSelection::asApp2 : TAppSelection::asApp1;
      // The two forms are siblings with no common Application setter, so each needs its own cast.
      // At most one succeeds, and a plain input matches neither and ignores the value.
      if (auto* v100 = AsForm<TVirtualInputs_V1_00>(input)) v100->SetApplication(app);
      if (auto* v110 = AsForm<TVirtualInputs_V1_10>(input)) v110->SetApplication(app);
    }
    if (ReadExtraByte(Manager, Row("VirtualInput_InputClose"), k, b))
      input->SetInputClose(static_cast<TInputClose>((b >> 2) & 3));
    if (ReadExtraByte(Manager, Row("VirtualInput_BaseTime"), k, b))
      input->SetBaseTime((b & 16) ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
    if (ReadExtraByte(Manager, Row("VirtualInput_Timer"), k, b)) input->SetTimer(b);
    if (ReadExtraByte(Manager, Row("VirtualInput_OpenGroupAdd"), k, b)) input->SetOpenGroupAdd(b);
    // Shared by the open and close reads. A rejected close byte cannot pick up the open command
    // left here, because the setter runs only when CommandFromByte has just filled it.
    TVirtualInputsCommandStatus command{};
    if (ReadExtraByte(Manager, Row("VirtualInput_OpenCommand"), k, b) && CommandFromByte(b, command))
      input->SetOpenCommand(command);
    if (ReadExtraByte(Manager, Row("VirtualInput_CloseGroupAdd"), k, b)) input->SetCloseGroupAdd(b);
    if (ReadExtraByte(Manager, Row("VirtualInput_CloseCommand"), k, b) && CommandFromByte(b, command))
      input->SetCloseCommand(command);
    if (ReadExtraByte(Manager, Row("VirtualInput_RampThreshold"), k, b)) input->SetRampThreshold(b);
  }
}

void UpdateVirtualInputs(TEEpromManager& Manager, const TVirtualInputList& List) {
  for (int k = 1; k <= List.Count(); ++k) {
    TVirtualInputs* input = List.GetItem(k - 1);
    if (!input) continue;
    WriteExtraBit(Manager, Row("VirtualInput_InputEnabled"), k, 0, input->InputEnabled());
    // Points at the Application value inside the item, so it is good only while the item lives and
    // is unchanged. It stays null for a plain input, and then the application bit is not written.
    const TAppSelection* app = nullptr;
    if (const auto* v100 = AsForm<TVirtualInputs_V1_00>(input)) app = &v100->Application();
    if (const auto* v110 = AsForm<TVirtualInputs_V1_10>(input)) app = &v110->Application();
    if (app) WriteExtraBit(Manager, Row("VirtualInput_Application"), k, 1, *app == TAppSelection::asApp2);
    // The close mode goes to bits 2-3: icNA, 3, is written as 12, and the fill routine gets (12 >>
    // 2) & 3 = 3 back.
    WriteExtraByte(Manager, Row("VirtualInput_InputClose"), k,
                   static_cast<uint8_t>(static_cast<uint8_t>(input->InputClose()) * 4));
    WriteExtraBit(Manager, Row("VirtualInput_BaseTime"), k, 4, input->BaseTime() == TBaseTime::tbtMinute);
    WriteExtraByte(Manager, Row("VirtualInput_Timer"), k, input->Timer());
    WriteExtraByte(Manager, Row("VirtualInput_OpenGroupAdd"), k, input->OpenGroupAdd());
    // Written without a shift, since the command has a byte value of its own; the enumerators 0 to
    // 2 are exactly what CommandFromByte accepts.
    WriteExtraByte(Manager, Row("VirtualInput_OpenCommand"), k, static_cast<uint8_t>(input->OpenCommand()));
    WriteExtraByte(Manager, Row("VirtualInput_CloseGroupAdd"), k, input->CloseGroupAdd());
    WriteExtraByte(Manager, Row("VirtualInput_CloseCommand"), k, static_cast<uint8_t>(input->CloseCommand()));
    WriteExtraByte(Manager, Row("VirtualInput_RampThreshold"), k, input->RampThreshold());
  }
}

// The template's record type is deduced from both the table and the target, so pairing a table
// with the wrong record does not compile.
void FillReportOptions(TEEpromManager& Manager, TReportOptions1& Options1, TReportOptions2& Options2,
                       TCBUS_EntryMessages& Messages) {
  FillFlags(Manager, kOptions1, Options1);
  FillFlags(Manager, kOptions2, Options2);
  FillFlags(Manager, kMessages, Messages);
}

void UpdateReportOptions(TEEpromManager& Manager, const TReportOptions1& Options1, const TReportOptions2& Options2,
                         const TCBUS_EntryMessages& Messages) {
  UpdateFlags(Manager, kOptions1, Options1);
  UpdateFlags(Manager, kOptions2, Options2);
  UpdateFlags(Manager, kMessages, Messages);
}

}  // namespace panel
