// The five custom-panel models, their firmware classes and version pickers.
#include "panel/families/wqrt/wqrt_models.h"

#include "foundation/version.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/report_codes.h"
#include "panel/items/wq_pgms.h"
#include "panel/modules/wq_modules.h"
#include "panel/panel_factory.h"

#include <array>
#include <string>

namespace panel {

namespace {

using TModelMaker = TPanelPtr<THalvion_Panel> (*)(uint8_t Ver, uint8_t Rev);

// Gives each panel class a plain function of one common signature, so that a constexpr range table
// can hold its address as a TModelMaker. The result is handed on as a THalvion_Panel pointer,
// whatever class T is.
template <class T>
TPanelPtr<THalvion_Panel> MakeModel(uint8_t Ver, uint8_t Rev) {
  return CreatePanelObject<T>(Ver, Rev);
}

// A firmware range V.RR.BBB to V.RR.BBB, both included, and the class it makes.
struct TModelRange {
  // Low and High stay plain literals so that the tables can be built at compile time; PickModel
  // turns them into strings for each comparison. All parts are padded to full width, as in
  // "2.09.255".
  const char* Low;
  const char* High;
  // Must not be null: PickModel calls it without a check as soon as the range matches.
  TModelMaker Make;
};

// Walks the model's table and makes the class of the first range that holds Version. For a WQ1470
// at 4.75.010 the first eleven rows miss, the twelfth (4.70.000 to 4.89.255) matches, and its
// maker is called with 4 and 75. The maker gets the real revision, not the lower bound of the row.
// The build number serves only to find the range and is not passed on to the panel.
template <class Model>
TPanelPtr<THalvion_Panel> PickModel(const foundation::TVersion& Version, const TModelRange* Ranges, size_t Count) {
  // The first hit wins. The ranges within each table below do not overlap, so the order of rows
  // does not change the answer; an overlapping row would make it matter.
  for (size_t i = 0; i < Count; ++i)
    if (Version.IsInside(std::string(Ranges[i].Low), std::string(Ranges[i].High)))
      return Ranges[i].Make(Version.Version(), Version.Revision());
  // A version outside all the ranges still gets a panel: the plain model class without any
  // firmware class on top. So a gap in a table is not an error and does not give a null result by
  // itself. A WQ1470 at 3.15.000 falls between 3.09.255 and 3.20.000 and comes out as
  // TWQ1470Panel.
  return CreatePanelObject<Model>(Version.Version(), Version.Revision());
}

}  // namespace

// ---- WQ1430 ----

NX_DEFINE_CLASS(TWQ1430Panel)

void TWQ1430Panel::CreateModelObjects() {
  // The family's shared set-up goes first and the model's own values after it, so the model has
  // the last word. The firmware classes reach this step through their chain of calls to the
  // parent.
  TWQ_RT_CustomPanel::CreateModelObjects();
  SetUpModel(4, 42276, "WQ1430");
}

// The limit has to agree with the wiring table in AssignPGMModules: two leading pwPanel entries
// there, numbers up to 2 here. The same pairing holds in all five models (2, 4, 2, 5 and 5), so
// change both together.
bool TWQ1430Panel::IsOnBoardPGM(TPanel_PGM* PGM) { return IsPGMNumberedUpTo(PGM, 2); }

// All five models hand this question to the same shared test; only the on-board limit and the
// wiring table differ between them.
bool TWQ1430Panel::IsStandAlonePGM(TPanel_PGM* PGM) { return IsWirelessStandAlonePGM(PGM); }

// Entries count from 1 here: 1 and 2 are pwPanel, 3 to 5 pwNone, 6 to 8 pwExpander, 9 to 12
// pwPGM4, 13 to 15 pwNone and 16 pwTQX4. The place in the table carries the meaning, so an output
// that a model lacks keeps its pwNone entry; dropping it would shift all the entries behind it.
void TWQ1430Panel::AssignPGMModules(TPGMList* PGMList) {
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel, pwPanel, pwNone, pwNone, pwNone, pwExpander, pwExpander, pwExpander, pwPGM4, pwPGM4, pwPGM4, pwPGM4, pwNone, pwNone, pwNone, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring);
}
NX_DEFINE_CLASS(TWQ1430Panel_V2_0)
NX_DEFINE_CLASS(TWQ1430Panel_V2_1)
void TWQ1430Panel_V2_1::AfterCreateModelObjects() {
  // The qualified name calls the parent's version directly. Without it the call would be virtual
  // and come back to this same method without end. Each override in this chain follows the
  // pattern: parent first, then what this firmware adds, so that later firmware builds on the
  // earlier steps.
  TWQ1430Panel_V2_0::AfterCreateModelObjects();
  AddKeypadGeneration();
}
NX_DEFINE_CLASS(TWQ1430Panel_V2_2)
NX_DEFINE_CLASS(TWQ1430Panel_V2_3)
NX_DEFINE_CLASS(TWQ1430Panel_V2_4)
NX_DEFINE_CLASS(TWQ1430Panel_V3_0)
NX_DEFINE_CLASS(TWQ1430Panel_V3_2)
NX_DEFINE_CLASS(TWQ1430Panel_V3_3)
NX_DEFINE_CLASS(TWQ1430Panel_V4_0)
void TWQ1430Panel_V4_0::CreateModelObjects() {
  TWQ1430Panel_V3_3::CreateModelObjects();
  // The WQ1430 turns this flag on at V4_0 already; the WQ1470, RT1630 and RT1710 classes set it at
  // V4_1, and the RT1670 at V2_5.
  FSupportWirelessSiren = true;
}
void TWQ1430Panel_V4_0::AfterCreateModelObjects() {
  TWQ1430Panel_V3_3::AfterCreateModelObjects();
  AddSirenGeneration();
}
NX_DEFINE_CLASS(TWQ1430Panel_V4_1)
void TWQ1430Panel_V4_1::CreateModelObjects() {
  TWQ1430Panel_V4_0::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TWQ1430Panel_V4_5)
void TWQ1430Panel_V4_5::AfterCreateModelObjects() {
  TWQ1430Panel_V4_1::AfterCreateModelObjects();
  // The two arguments are a choice per model and not a fixed part of the 4.5 step: both true for
  // WQ1430, WQ1470 and RT1710, false and true for RT1630, true and false for RT1670. Keep them
  // when copying a class from one model to another.
  AddV45Flags(true, true);
}
NX_DEFINE_CLASS(TWQ1430Panel_V4_6)
NX_DEFINE_CLASS(TWQ1430Panel_V4_7)
void TWQ1430Panel_V4_7::CreateModelObjects() {
  TWQ1430Panel_V4_6::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
}

namespace {

// These rows join up from 2.00.000 to 4.89.255, so the plain TWQ1430Panel is made only below or
// above that span, for example at 4.90.000. Two classes serve two rows each: V2_4 covers 2.40 to
// 2.99 and V3_3 covers 3.30 to 3.99. The array size must equal the number of rows: a larger one
// would leave zeroed rows at the end, and PickModel would build a string from their null bounds.
constexpr std::array<TModelRange, 15> kWQ1430Ranges{{
    {"2.00.000", "2.09.255", &MakeModel<TWQ1430Panel_V2_0>},
    {"2.10.000", "2.19.255", &MakeModel<TWQ1430Panel_V2_1>},
    {"2.20.000", "2.29.255", &MakeModel<TWQ1430Panel_V2_2>},
    {"2.30.000", "2.39.255", &MakeModel<TWQ1430Panel_V2_3>},
    {"2.40.000", "2.49.255", &MakeModel<TWQ1430Panel_V2_4>},
    {"2.50.000", "2.99.255", &MakeModel<TWQ1430Panel_V2_4>},
    {"3.00.000", "3.19.255", &MakeModel<TWQ1430Panel_V3_0>},
    {"3.20.000", "3.29.255", &MakeModel<TWQ1430Panel_V3_2>},
    {"3.30.000", "3.39.255", &MakeModel<TWQ1430Panel_V3_3>},
    {"3.40.000", "3.99.255", &MakeModel<TWQ1430Panel_V3_3>},
    {"4.00.000", "4.09.255", &MakeModel<TWQ1430Panel_V4_0>},
    {"4.10.000", "4.49.255", &MakeModel<TWQ1430Panel_V4_1>},
    {"4.50.000", "4.59.255", &MakeModel<TWQ1430Panel_V4_5>},
    {"4.60.000", "4.69.255", &MakeModel<TWQ1430Panel_V4_6>},
    {"4.70.000", "4.89.255", &MakeModel<TWQ1430Panel_V4_7>},
}};

}  // namespace

// Has the signature that the other four model pickers share, since RegisterWQRTModelPickers hands
// its address to the panel factory.
TPanelPtr<THalvion_Panel> CreateWQ1430Panel(const foundation::TVersion& Version) {
  return PickModel<TWQ1430Panel>(Version, kWQ1430Ranges.data(), kWQ1430Ranges.size());
}

// ---- WQ1470 ----

NX_DEFINE_CLASS(TWQ1470Panel)

void TWQ1470Panel::CreateModelObjects() {
  TWQ_RT_CustomPanel::CreateModelObjects();
  // The first number is the same as for the RT1630, so it does not tell the models apart; the
  // second number and the name are different in all five models.
  SetUpModel(10, 42278, "WQ1470");
}

bool TWQ1470Panel::IsOnBoardPGM(TPanel_PGM* PGM) { return IsPGMNumberedUpTo(PGM, 4); }

bool TWQ1470Panel::IsStandAlonePGM(TPanel_PGM* PGM) { return IsWirelessStandAlonePGM(PGM); }

// Differs from the WQ1430 table only in entries 3 and 4, which are pwPanel here, in step with the
// on-board limit of 4.
void TWQ1470Panel::AssignPGMModules(TPGMList* PGMList) {
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel, pwPanel, pwPanel, pwPanel, pwNone, pwExpander, pwExpander, pwExpander, pwPGM4, pwPGM4, pwPGM4, pwPGM4, pwNone, pwNone, pwNone, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring);
}
NX_DEFINE_CLASS(TWQ1470Panel_V2_0)
NX_DEFINE_CLASS(TWQ1470Panel_V2_1)
void TWQ1470Panel_V2_1::AfterCreateModelObjects() {
  TWQ1470Panel_V2_0::AfterCreateModelObjects();
  AddKeypadGeneration();
}
NX_DEFINE_CLASS(TWQ1470Panel_V2_2)
NX_DEFINE_CLASS(TWQ1470Panel_V2_3)
NX_DEFINE_CLASS(TWQ1470Panel_V2_4)
NX_DEFINE_CLASS(TWQ1470Panel_V3_0)
NX_DEFINE_CLASS(TWQ1470Panel_V3_2)
NX_DEFINE_CLASS(TWQ1470Panel_V3_3)
NX_DEFINE_CLASS(TWQ1470Panel_V4_0)
void TWQ1470Panel_V4_0::AfterCreateModelObjects() {
  TWQ1470Panel_V3_3::AfterCreateModelObjects();
  AddSirenGeneration();
}
NX_DEFINE_CLASS(TWQ1470Panel_V4_1)
void TWQ1470Panel_V4_1::CreateModelObjects() {
  TWQ1470Panel_V4_0::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TWQ1470Panel_V4_5)
void TWQ1470Panel_V4_5::AfterCreateModelObjects() {
  TWQ1470Panel_V4_1::AfterCreateModelObjects();
  AddV45Flags(true, true);
}
NX_DEFINE_CLASS(TWQ1470Panel_V4_7)
void TWQ1470Panel_V4_7::CreateModelObjects() {
  TWQ1470Panel_V4_5::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
}
NX_DEFINE_CLASS(TWQ1470Panel_V4_9)
void TWQ1470Panel_V4_9::CreateModelObjects() {
  // Calls the V4_5 step and not the V4_7 one, so nothing that V4_7 adds in its own
  // CreateModelObjects arrives here.
  TWQ1470Panel_V4_5::CreateModelObjects();
  FSupportEN50131 = true;
  // Needed because the V4_7 step, which sets this flag for 4.70 to 4.89, is passed over above.
  // Without this line firmware 4.90 would not get it from that step.
  FSupportPGMFlexibleDeactivationOption = true;
}
void TWQ1470Panel_V4_9::AfterCreateModelObjects() {
  TWQ1470Panel_V4_5::AfterCreateModelObjects();
  // Has to stay below the parent call, so that false replaces whatever value the inherited steps
  // have left in the flag.
  FSupportFailToCommDelay = false;
}

namespace {

// Unlike the WQ1430 table this one has gaps: 2.50 to 2.99, 3.10 to 3.19, 3.40 to 3.99 and 4.20 to
// 4.49 match no row and give the plain TWQ1470Panel, as does everything from 5.00 on. The V4_5 row
// reaches up to 4.69.255, so 4.60.000 is still a V4_5 panel.
constexpr std::array<TModelRange, 13> kWQ1470Ranges{{
    {"2.00.000", "2.09.255", &MakeModel<TWQ1470Panel_V2_0>},
    {"2.10.000", "2.19.255", &MakeModel<TWQ1470Panel_V2_1>},
    {"2.20.000", "2.29.255", &MakeModel<TWQ1470Panel_V2_2>},
    {"2.30.000", "2.39.255", &MakeModel<TWQ1470Panel_V2_3>},
    {"2.40.000", "2.49.255", &MakeModel<TWQ1470Panel_V2_4>},
    {"3.00.000", "3.09.255", &MakeModel<TWQ1470Panel_V3_0>},
    {"3.20.000", "3.29.255", &MakeModel<TWQ1470Panel_V3_2>},
    {"3.30.000", "3.39.255", &MakeModel<TWQ1470Panel_V3_3>},
    {"4.00.000", "4.09.255", &MakeModel<TWQ1470Panel_V4_0>},
    {"4.10.000", "4.19.255", &MakeModel<TWQ1470Panel_V4_1>},
    {"4.50.000", "4.69.255", &MakeModel<TWQ1470Panel_V4_5>},
    {"4.70.000", "4.89.255", &MakeModel<TWQ1470Panel_V4_7>},
    {"4.90.000", "4.99.255", &MakeModel<TWQ1470Panel_V4_9>},
}};

}  // namespace

TPanelPtr<THalvion_Panel> CreateWQ1470Panel(const foundation::TVersion& Version) {
  return PickModel<TWQ1470Panel>(Version, kWQ1470Ranges.data(), kWQ1470Ranges.size());
}

// ---- RT1630 ----

NX_DEFINE_CLASS(TRT1630Panel)

void TRT1630Panel::CreateModelObjects() {
  TWQ_RT_CustomPanel::CreateModelObjects();
  SetUpModel(10, 42014, "RT1630");
}

bool TRT1630Panel::IsOnBoardPGM(TPanel_PGM* PGM) { return IsPGMNumberedUpTo(PGM, 2); }

bool TRT1630Panel::IsStandAlonePGM(TPanel_PGM* PGM) { return IsWirelessStandAlonePGM(PGM); }

// Has the same first twelve entries as the WQ1430, but 13 to 16 are all pwTQX4, where the WQ1430
// has only entry 16.
void TRT1630Panel::AssignPGMModules(TPGMList* PGMList) {
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel, pwPanel, pwNone, pwNone, pwNone, pwExpander, pwExpander, pwExpander, pwPGM4, pwPGM4, pwPGM4, pwPGM4, pwTQX4, pwTQX4, pwTQX4, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring);
}
NX_DEFINE_CLASS(TRT1630Panel_V2_0)
NX_DEFINE_CLASS(TRT1630Panel_V2_1)
void TRT1630Panel_V2_1::AfterCreateModelObjects() {
  TRT1630Panel_V2_0::AfterCreateModelObjects();
  AddKeypadGeneration();
}
NX_DEFINE_CLASS(TRT1630Panel_V2_2)
NX_DEFINE_CLASS(TRT1630Panel_V2_3)
NX_DEFINE_CLASS(TRT1630Panel_V2_4)
NX_DEFINE_CLASS(TRT1630Panel_V3_0)
NX_DEFINE_CLASS(TRT1630Panel_V3_2)
NX_DEFINE_CLASS(TRT1630Panel_V3_3)
NX_DEFINE_CLASS(TRT1630Panel_V4_0)
void TRT1630Panel_V4_0::AfterCreateModelObjects() {
  TRT1630Panel_V3_3::AfterCreateModelObjects();
  AddSirenGeneration();
}
NX_DEFINE_CLASS(TRT1630Panel_V4_1)
void TRT1630Panel_V4_1::CreateModelObjects() {
  TRT1630Panel_V4_0::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TRT1630Panel_V4_5)
void TRT1630Panel_V4_5::AfterCreateModelObjects() {
  TRT1630Panel_V4_1::AfterCreateModelObjects();
  AddV45Flags(false, true);
}
NX_DEFINE_CLASS(TRT1630Panel_V4_7)
void TRT1630Panel_V4_7::CreateModelObjects() {
  TRT1630Panel_V4_5::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
}
void TRT1630Panel_V4_7::AfterCreateModelObjects() {
  TRT1630Panel_V4_5::AfterCreateModelObjects();
  // Set in the second hook, after the inherited steps, and by this model alone among the five. The
  // 4.9 class gets it only as long as its own second hook still leads through this one.
  FSupportKeypadJ51LX = true;
}
NX_DEFINE_CLASS(TRT1630Panel_V4_9)
void TRT1630Panel_V4_9::CreateModelObjects() {
  // Builds on the V4_7 step, where the WQ1470 class of the same number builds on V4_5. A change to
  // V4_7 therefore carries over to 4.9 on this model but not on the WQ1470.
  TRT1630Panel_V4_7::CreateModelObjects();
  FSupportEN50131 = true;
  FSupportPGMFlexibleDeactivationOption = true;
}

namespace {

// The V4_5 row ends at 4.59.255 here, so 4.60 to 4.69 matches no row and gives the plain
// TRT1630Panel, while a WQ1470 or RT1710 of that version gets its V4_5 class.
constexpr std::array<TModelRange, 13> kRT1630Ranges{{
    {"2.00.000", "2.09.255", &MakeModel<TRT1630Panel_V2_0>},
    {"2.10.000", "2.19.255", &MakeModel<TRT1630Panel_V2_1>},
    {"2.20.000", "2.29.255", &MakeModel<TRT1630Panel_V2_2>},
    {"2.30.000", "2.39.255", &MakeModel<TRT1630Panel_V2_3>},
    {"2.40.000", "2.49.255", &MakeModel<TRT1630Panel_V2_4>},
    {"3.00.000", "3.09.255", &MakeModel<TRT1630Panel_V3_0>},
    {"3.20.000", "3.29.255", &MakeModel<TRT1630Panel_V3_2>},
    {"3.30.000", "3.39.255", &MakeModel<TRT1630Panel_V3_3>},
    {"4.00.000", "4.09.255", &MakeModel<TRT1630Panel_V4_0>},
    {"4.10.000", "4.19.255", &MakeModel<TRT1630Panel_V4_1>},
    {"4.50.000", "4.59.255", &MakeModel<TRT1630Panel_V4_5>},
    {"4.70.000", "4.89.255", &MakeModel<TRT1630Panel_V4_7>},
    {"4.90.000", "4.99.255", &MakeModel<TRT1630Panel_V4_9>},
}};

}  // namespace

TPanelPtr<THalvion_Panel> CreateRT1630Panel(const foundation::TVersion& Version) {
  return PickModel<TRT1630Panel>(Version, kRT1630Ranges.data(), kRT1630Ranges.size());
}

// ---- RT1670 ----

NX_DEFINE_CLASS(TRT1670Panel)

void TRT1670Panel::CreateModelObjects() {
  TWQ_RT_CustomPanel::CreateModelObjects();
  SetUpModel(16, 42015, "RT1670");
}

bool TRT1670Panel::IsOnBoardPGM(TPanel_PGM* PGM) { return IsPGMNumberedUpTo(PGM, 5); }

bool TRT1670Panel::IsStandAlonePGM(TPanel_PGM* PGM) { return IsWirelessStandAlonePGM(PGM); }

void TRT1670Panel::AssignPGMModules(TPGMList* PGMList) {
  // The only one of the five tables without a pwNone entry: all sixteen places have a wiring.
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel, pwPanel, pwPanel, pwPanel, pwPanel, pwExpander, pwExpander, pwExpander, pwPGM4, pwPGM4, pwPGM4, pwPGM4, pwTQX4, pwTQX4, pwTQX4, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring);
}

// Only the subgroup counts: it is taken as the zone's number and the other two arguments are
// ignored. SubGroupId 7 asks for ZoneAt(7), with no offset added or taken away.
std::string TRT1670Panel::GetSerialNoFromGroupId(uint32_t /*EventId*/, uint32_t /*GroupID*/, uint32_t SubGroupId) {
  const TPanelZone* zone = ZoneAt(static_cast<int32_t>(SubGroupId));
  // A subgroup with no zone gives an empty string and no error, so a caller has to be ready for an
  // empty serial number.
  return zone ? zone->ZoneSerialNo() : std::string();
}
NX_DEFINE_CLASS(TRT1670Panel_V2_0)
NX_DEFINE_CLASS(TRT1670Panel_V2_1)
void TRT1670Panel_V2_1::AfterCreateModelObjects() {
  TRT1670Panel_V2_0::AfterCreateModelObjects();
  AddKeypadGeneration();
}
NX_DEFINE_CLASS(TRT1670Panel_V2_2)
NX_DEFINE_CLASS(TRT1670Panel_V2_3)
NX_DEFINE_CLASS(TRT1670Panel_V2_4)
NX_DEFINE_CLASS(TRT1670Panel_V2_5)
void TRT1670Panel_V2_5::CreateModelObjects() {
  TRT1670Panel_V2_4::CreateModelObjects();
  // Reached for firmware 2.50 to 2.59, a range for which the RT1670 alone has a class of its own.
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TRT1670Panel_V3_0)
NX_DEFINE_CLASS(TRT1670Panel_V3_2)
NX_DEFINE_CLASS(TRT1670Panel_V3_3)
NX_DEFINE_CLASS(TRT1670Panel_V4_0)
void TRT1670Panel_V4_0::AfterCreateModelObjects() {
  TRT1670Panel_V3_3::AfterCreateModelObjects();
  AddSirenGeneration();
}
NX_DEFINE_CLASS(TRT1670Panel_V4_1)
void TRT1670Panel_V4_1::CreateModelObjects() {
  TRT1670Panel_V4_0::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TRT1670Panel_V4_2)
void TRT1670Panel_V4_2::CreateModelObjects() {
  TRT1670Panel_V4_1::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TRT1670Panel_V4_5)
void TRT1670Panel_V4_5::CreateModelObjects() {
  TRT1670Panel_V4_2::CreateModelObjects();
  FSupportWirelessSiren = true;
}
void TRT1670Panel_V4_5::AfterCreateModelObjects() {
  TRT1670Panel_V4_2::AfterCreateModelObjects();
  AddV45Flags(true, false);
}
NX_DEFINE_CLASS(TRT1670Panel_V4_6)
void TRT1670Panel_V4_6::CreateModelObjects() {
  TRT1670Panel_V4_5::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TRT1670Panel_V4_7)
void TRT1670Panel_V4_7::CreateModelObjects() {
  TRT1670Panel_V4_6::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
}
NX_DEFINE_CLASS(TRT1670Panel_V4_8)
void TRT1670Panel_V4_8::CreateModelObjects() {
  // Goes back to the V4_6 step and passes over V4_7, so the PGM flag that V4_7 sets has to be set
  // again below beside the EN50131 one.
  TRT1670Panel_V4_6::CreateModelObjects();
  FSupportEN50131 = true;
  FSupportPGMFlexibleDeactivationOption = true;
}
NX_DEFINE_CLASS(TRT1670Panel_V4_9)
void TRT1670Panel_V4_9::CreateModelObjects() {
  // Also starts from V4_6, so this class and V4_8 each hold their own copy of the same two flags.
  // A flag added to V4_7 or V4_8 does not reach 4.9 through this call and has to be added here
  // too.
  TRT1670Panel_V4_6::CreateModelObjects();
  FSupportEN50131 = true;
  FSupportPGMFlexibleDeactivationOption = true;
}

namespace {

// The finest split of the five: from 4.50 on each step of ten revisions has its own class, so
// 4.85.000 gives V4_8 where the WQ1470 and RT1710 tables give V4_7. Versions 2.60 to 2.99, 3.10 to
// 3.19, 3.40 to 3.99 and 4.30 to 4.49 fall through to the plain TRT1670Panel.
constexpr std::array<TModelRange, 17> kRT1670Ranges{{
    {"2.00.000", "2.09.255", &MakeModel<TRT1670Panel_V2_0>},
    {"2.10.000", "2.19.255", &MakeModel<TRT1670Panel_V2_1>},
    {"2.20.000", "2.29.255", &MakeModel<TRT1670Panel_V2_2>},
    {"2.30.000", "2.39.255", &MakeModel<TRT1670Panel_V2_3>},
    {"2.40.000", "2.49.255", &MakeModel<TRT1670Panel_V2_4>},
    {"2.50.000", "2.59.255", &MakeModel<TRT1670Panel_V2_5>},
    {"3.00.000", "3.09.255", &MakeModel<TRT1670Panel_V3_0>},
    {"3.20.000", "3.29.255", &MakeModel<TRT1670Panel_V3_2>},
    {"3.30.000", "3.39.255", &MakeModel<TRT1670Panel_V3_3>},
    {"4.00.000", "4.09.255", &MakeModel<TRT1670Panel_V4_0>},
    {"4.10.000", "4.19.255", &MakeModel<TRT1670Panel_V4_1>},
    {"4.20.000", "4.29.255", &MakeModel<TRT1670Panel_V4_2>},
    {"4.50.000", "4.59.255", &MakeModel<TRT1670Panel_V4_5>},
    {"4.60.000", "4.69.255", &MakeModel<TRT1670Panel_V4_6>},
    {"4.70.000", "4.79.255", &MakeModel<TRT1670Panel_V4_7>},
    {"4.80.000", "4.89.255", &MakeModel<TRT1670Panel_V4_8>},
    {"4.90.000", "4.99.255", &MakeModel<TRT1670Panel_V4_9>},
}};

}  // namespace

TPanelPtr<THalvion_Panel> CreateRT1670Panel(const foundation::TVersion& Version) {
  return PickModel<TRT1670Panel>(Version, kRT1670Ranges.data(), kRT1670Ranges.size());
}

// ---- RT1710 ----

NX_DEFINE_CLASS(TRT1710Panel)

void TRT1710Panel::CreateModelObjects() {
  TWQ_RT_CustomPanel::CreateModelObjects();
  SetUpModel(32, 42016, "RT1710");
}

bool TRT1710Panel::IsOnBoardPGM(TPanel_PGM* PGM) { return IsPGMNumberedUpTo(PGM, 5); }

bool TRT1710Panel::IsStandAlonePGM(TPanel_PGM* PGM) { return IsWirelessStandAlonePGM(PGM); }

// The RT1670 table with one difference: entry 8 is pwNone, which leaves two pwExpander entries, 6
// and 7.
void TRT1710Panel::AssignPGMModules(TPGMList* PGMList) {
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel, pwPanel, pwPanel, pwPanel, pwPanel, pwExpander, pwExpander, pwNone, pwPGM4, pwPGM4, pwPGM4, pwPGM4, pwTQX4, pwTQX4, pwTQX4, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring);
}
NX_DEFINE_CLASS(TRT1710Panel_V2_0)
NX_DEFINE_CLASS(TRT1710Panel_V2_1)
void TRT1710Panel_V2_1::AfterCreateModelObjects() {
  TRT1710Panel_V2_0::AfterCreateModelObjects();
  AddKeypadGeneration();
}
NX_DEFINE_CLASS(TRT1710Panel_V2_2)
NX_DEFINE_CLASS(TRT1710Panel_V2_3)
NX_DEFINE_CLASS(TRT1710Panel_V2_4)
NX_DEFINE_CLASS(TRT1710Panel_V3_0)
NX_DEFINE_CLASS(TRT1710Panel_V3_2)
NX_DEFINE_CLASS(TRT1710Panel_V3_3)
NX_DEFINE_CLASS(TRT1710Panel_V4_0)
void TRT1710Panel_V4_0::AfterCreateModelObjects() {
  TRT1710Panel_V3_3::AfterCreateModelObjects();
  AddSirenGeneration();
}
NX_DEFINE_CLASS(TRT1710Panel_V4_1)
void TRT1710Panel_V4_1::CreateModelObjects() {
  TRT1710Panel_V4_0::CreateModelObjects();
  FSupportWirelessSiren = true;
}
NX_DEFINE_CLASS(TRT1710Panel_V4_5)
void TRT1710Panel_V4_5::AfterCreateModelObjects() {
  TRT1710Panel_V4_1::AfterCreateModelObjects();
  AddV45Flags(true, true);
}
NX_DEFINE_CLASS(TRT1710Panel_V4_7)
void TRT1710Panel_V4_7::CreateModelObjects() {
  TRT1710Panel_V4_5::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
}
NX_DEFINE_CLASS(TRT1710Panel_V4_9)
void TRT1710Panel_V4_9::CreateModelObjects() {
  // Starts from V4_7, as on the RT1630, so later additions to the V4_7 step also take effect in
  // 4.9.
  TRT1710Panel_V4_7::CreateModelObjects();
  FSupportEN50131 = true;
  FSupportPGMFlexibleDeactivationOption = true;
}

namespace {

constexpr std::array<TModelRange, 13> kRT1710Ranges{{
    {"2.00.000", "2.09.255", &MakeModel<TRT1710Panel_V2_0>},
    {"2.10.000", "2.19.255", &MakeModel<TRT1710Panel_V2_1>},
    {"2.20.000", "2.29.255", &MakeModel<TRT1710Panel_V2_2>},
    {"2.30.000", "2.39.255", &MakeModel<TRT1710Panel_V2_3>},
    {"2.40.000", "2.49.255", &MakeModel<TRT1710Panel_V2_4>},
    {"3.00.000", "3.09.255", &MakeModel<TRT1710Panel_V3_0>},
    {"3.20.000", "3.29.255", &MakeModel<TRT1710Panel_V3_2>},
    {"3.30.000", "3.39.255", &MakeModel<TRT1710Panel_V3_3>},
    {"4.00.000", "4.09.255", &MakeModel<TRT1710Panel_V4_0>},
    {"4.10.000", "4.19.255", &MakeModel<TRT1710Panel_V4_1>},
    {"4.50.000", "4.69.255", &MakeModel<TRT1710Panel_V4_5>},
    {"4.70.000", "4.89.255", &MakeModel<TRT1710Panel_V4_7>},
    {"4.90.000", "4.99.255", &MakeModel<TRT1710Panel_V4_9>},
}};

}  // namespace

TPanelPtr<THalvion_Panel> CreateRT1710Panel(const foundation::TVersion& Version) {
  return PickModel<TRT1710Panel>(Version, kRT1710Ranges.data(), kRT1710Ranges.size());
}

// Ties each factory key to the function that chooses by version. All five functions have the same
// type, so the compiler would accept a key paired with the wrong one and the factory would then
// make another model's panels.
void RegisterWQRTModelPickers() {
  RegisterPanelPicker(kCreateWQ1430Panel, &CreateWQ1430Panel);
  RegisterPanelPicker(kCreateWQ1470Panel, &CreateWQ1470Panel);
  RegisterPanelPicker(kCreateRT1630Panel, &CreateRT1630Panel);
  RegisterPanelPicker(kCreateRT1670Panel, &CreateRT1670Panel);
  RegisterPanelPicker(kCreateRT1710Panel, &CreateRT1710Panel);
}

// Enters each model's plain class as well as its firmware classes, since PickModel can make
// either. A new firmware class needs its NX_DEFINE_CLASS, a row in the model's range table and a
// line here; without the line it cannot be made by name. There is no guard against a second call
// in here: RegisterWQRTPanels runs it under its once_flag.
void RegisterWQRTModelClasses() {
    netmsg::RegisterClass(TWQ1430Panel::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V2_0::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V2_1::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V2_2::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V2_3::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V2_4::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V3_0::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V3_2::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V3_3::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V4_0::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V4_1::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V4_5::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V4_6::StaticClassInfo());
    netmsg::RegisterClass(TWQ1430Panel_V4_7::StaticClassInfo());
    // There is no V4_6 class in this group, nor for the RT1630 and RT1710; only the WQ1430 and
    // RT1670 have one.
    netmsg::RegisterClass(TWQ1470Panel::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V2_0::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V2_1::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V2_2::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V2_3::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V2_4::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V3_0::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V3_2::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V3_3::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V4_0::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V4_1::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V4_5::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V4_7::StaticClassInfo());
    netmsg::RegisterClass(TWQ1470Panel_V4_9::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V2_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V2_1::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V2_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V2_3::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V2_4::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V3_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V3_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V3_3::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V4_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V4_1::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V4_5::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V4_7::StaticClassInfo());
    netmsg::RegisterClass(TRT1630Panel_V4_9::StaticClassInfo());
    // The longest group: the plain class and seventeen firmware classes, one for each row of
    // kRT1670Ranges.
    netmsg::RegisterClass(TRT1670Panel::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V2_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V2_1::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V2_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V2_3::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V2_4::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V2_5::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V3_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V3_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V3_3::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_1::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_5::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_6::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_7::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_8::StaticClassInfo());
    netmsg::RegisterClass(TRT1670Panel_V4_9::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V2_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V2_1::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V2_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V2_3::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V2_4::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V3_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V3_2::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V3_3::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V4_0::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V4_1::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V4_5::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V4_7::StaticClassInfo());
    netmsg::RegisterClass(TRT1710Panel_V4_9::StaticClassInfo());
}

}  // namespace panel
