/*
 * Turns a product code into a module that is ready for use. CreateModule reads the code as a
 * hexadecimal word and takes one of three routes: the wireless detector families, group 165, or
 * group 0, where KindFor finds a kind from family and panel and CreateByKind calls the factory for
 * that kind. The factories come from the shared table behind ModuleFactories, which has to be
 * filled before the first module is asked for. A module from any route then gets its serial
 * number, version, panel, owner and image in one common tail, while a null result ends the work
 * early.
 */
#include "panel/module_factory.h"

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"

#include <array>
#include <cstdio>

namespace panel {

namespace {

// A kind stands for one factory call in CreateByKind, so several families can share a kind. None
// means that the family has no module on that panel.
enum class TModuleKind : uint8_t {
  None, Keypad, WQRTKeypad, Access, Extension, Bus, PGMExpander, ZoneExpander, WQRTZoneExpander,
  Receiver, RTReceiver, Rilo, TouchScreen, CV47, CV48
};

// Columns: record-based panel, access-control panels, WQ/RT panels, other panels.
enum TPanelGroup { pgRecordBased, pgAccessControl, pgWQRT, pgOther };

// Both family bounds are inclusive. Kinds is indexed by TPanelGroup, so its four entries must keep
// the order of that enumeration.
struct TModuleRow {
  uint8_t FirstFamily, LastFamily;
  std::array<TModuleKind, 4> Kinds;
};

using K = TModuleKind;
constexpr std::array<K, 4> kAll(K k) { return {k, k, k, k}; }

// First match wins.
constexpr std::array<TModuleRow, 48> kModuleRows{{
    {1, 1, {K::Access, K::None, K::None, K::None}},
    {16, 16, kAll(K::Keypad)},
    {23, 23, kAll(K::Keypad)},
    {26, 26, kAll(K::Keypad)},
    {176, 176, kAll(K::Keypad)},
    {208, 208, kAll(K::Keypad)},
    {210, 210, kAll(K::Keypad)},
    {17, 17, {K::Keypad, K::Keypad, K::WQRTKeypad, K::None}},
    {18, 18, {K::Access, K::Keypad, K::WQRTKeypad, K::Keypad}},
    {19, 19, {K::Keypad, K::None, K::WQRTKeypad, K::None}},
    {20, 20, {K::Keypad, K::Keypad, K::WQRTKeypad, K::Keypad}},
    {29, 29, {K::Keypad, K::Keypad, K::WQRTKeypad, K::Keypad}},
    {21, 21, kAll(K::Extension)},
    {25, 25, kAll(K::Extension)},
    {129, 129, kAll(K::Extension)},
    {130, 130, kAll(K::Extension)},
    {160, 160, kAll(K::Extension)},
    {161, 161, kAll(K::Extension)},
    {192, 192, kAll(K::Extension)},
    {240, 240, kAll(K::Extension)},
    {22, 22, {K::None, K::None, K::Bus, K::None}},
    {24, 24, kAll(K::Access)},
    {97, 97, kAll(K::Access)},
    {27, 27, {K::None, K::None, K::WQRTKeypad, K::None}},
    {28, 28, {K::Keypad, K::Keypad, K::WQRTKeypad, K::None}},
    {30, 30, {K::Keypad, K::Keypad, K::WQRTKeypad, K::None}},
    {31, 31, {K::Keypad, K::Keypad, K::WQRTKeypad, K::None}},
    {214, 214, {K::Keypad, K::Keypad, K::WQRTKeypad, K::None}},
    {49, 49, kAll(K::ZoneExpander)},
    {50, 50, kAll(K::ZoneExpander)},
    {51, 51, kAll(K::ZoneExpander)},
    {53, 53, kAll(K::ZoneExpander)},
    {54, 54, kAll(K::ZoneExpander)},
    {55, 55, kAll(K::ZoneExpander)},
    {52, 52, {K::ZoneExpander, K::ZoneExpander, K::None, K::None}},
    {57, 57, kAll(K::Receiver)},
    {58, 58, kAll(K::Receiver)},
    {59, 59, {K::Receiver, K::Receiver, K::RTReceiver, K::None}},
    {60, 60, kAll(K::WQRTZoneExpander)},
    {64, 86, kAll(K::Rilo)},
    {112, 112, kAll(K::Bus)},
    {121, 121, kAll(K::Bus)},
    {145, 145, kAll(K::PGMExpander)},
    {148, 148, kAll(K::PGMExpander)},
    {212, 212, {K::None, K::TouchScreen, K::None, K::None}},
    {213, 213, {K::None, K::TouchScreen, K::None, K::None}},
    {224, 224, kAll(K::CV47)},
    {225, 225, kAll(K::CV48)},
}};

// Panels whose modules map their own image fields.
constexpr std::array<uint32_t, 6> kInternalMappingPanels{2, 173, 41216, 41250, 41251, 41325};

// The result is used directly as an index into TModuleRow::Kinds, so a new group also needs a new
// column in the rows. The grouping is independent of kInternalMappingPanels: panel 2 stands in
// that list, yet falls under pgOther here.
TPanelGroup PanelGroupOf(uint32_t PanelID) {
  switch (PanelID) {
    case 173: return pgRecordBased;
    case 41216: case 41250: case 41251: case 41325: return pgAccessControl;
    case 42014: case 42015: case 42016: case 42276: case 42278: case 44627: case 44628: return pgWQRT;
    default: return pgOther;
  }
}

// The first row that holds the family decides, even when its entry is None. Family 18 on panel
// 42014 uses column 2 and gives WQRTKeypad; on panel 173 it uses column 0 and gives Access. Family
// 70 lies in the range 64 to 86 and gives Rilo whatever the panel. A family without a row gives
// None.
TModuleKind KindFor(uint8_t Family, uint32_t PanelID) {
  for (const TModuleRow& row : kModuleRows)
    if (Family >= row.FirstFamily && Family <= row.LastFamily) return row.Kinds[PanelGroupOf(PanelID)];
  return K::None;
}

// Calls a factory that is entered; a missing one answers nil and names itself in the log.
template <class F, class... Args>
TModulePtr CallFactory(F Factory, const char* Name, Args... args) {
  // Table entries start out null, and calling through a null function pointer is undefined, so
  // this test has to come before the call.
  if (!Factory) {
    foundation::DebugOutput(std::string("CreateModule: no factory ") + Name);
    return nullptr;
  }
  return Factory(args...);
}

TModulePtr CreateByKind(TModuleKind Kind, uint8_t Family, uint8_t Version, uint8_t Revision, uint32_t PanelID,
                        uint32_t PanelVersion, uint32_t PanelRevision) {
  const TModuleFactories& f = ModuleFactories();
  // Each case passes just the arguments its factory type takes. The WQRTKeypad factory gets the
  // panel's version and revision in place of its product id, and the Bus factory gets 0 as the
  // module index.
  switch (Kind) {
    case K::None: return nullptr;
    case K::Keypad: return CallFactory(f.CreateKeypad, "TKeypadModule.CreateKeypad", Family, Version, Revision, PanelID);
    case K::WQRTKeypad:
      return CallFactory(f.CreateWQRTKeypad, "TWQ_RT_Keypad.CreateKeypad", Family, Version, Revision, PanelVersion,
                         PanelRevision);
    case K::Access: {
      // The access-control panels 41251 and 41325 speak to these modules as version 4 at least.
      const uint8_t version = ((PanelID == 41251 || PanelID == 41325) && Version <= 4) ? uint8_t{4} : Version;
      return CallFactory(f.CreateAccessModule, "TAccessModule.CreateAccessModule", Family, version, Revision,
                         PanelID);
    }
    case K::Extension:
      return CallFactory(f.CreateExtraModule, "TExtraModule.CreateExtraModule", Family, Version, Revision, PanelID);
    case K::Bus:
      return CallFactory(f.CreateYBusModule, "TYBusModule.CreateYBusModule", Family, int32_t{0}, Version, Revision,
                         PanelID);
    case K::PGMExpander:
      return CallFactory(f.CreatePGMExpander, "TPGMExpander.CreatePGMExpander", Family, Version, Revision, PanelID);
    case K::ZoneExpander:
      return CallFactory(f.CreateZoneExpander, "TKRNZoneExpander.CreateZoneExpander", Family, Version, Revision);
    case K::WQRTZoneExpander:
      return CallFactory(f.CreateWQRTZoneExpander, "TWQ_RT_ZoneExpander.CreateZoneExpander", Family, Version,
                         Revision);
    case K::Receiver:
      return CallFactory(f.CreateReceiver, "TWirelessReceiver.CreateReceiver", Family, Version, Revision);
    case K::RTReceiver:
      return CallFactory(f.CreateSPReceiver, "TSPWirelessReceiver.CreateReceiver", Family, Version, Revision);
    case K::Rilo: return CallFactory(f.CreateRiloModule, "TRiloModule.CreateRiloModule", Family, Version, Revision);
    case K::TouchScreen:
      return CallFactory(f.CreateTouchScreenModule, "TTouchScreenModule.CreateTouchScreenModule", Family, Version,
                         Revision);
    case K::CV47: return CallFactory(f.CreateCV47Module, "TCV47Module");
    case K::CV48: return CallFactory(f.CreateCV48Module, "TCV48Module");
  }
  return nullptr;
}

constexpr const char* kPlaceholderSerial = "000000";

}  // namespace

// The table is built on the first call, so code that registers factories during static
// initialisation can use it whatever the order of the translation units.
TModuleFactories& ModuleFactories() {
  static TModuleFactories factories;
  return factories;
}

bool IsWirelessModule(const std::string& SN) {
  const uint16_t code = foundation::HexTextToWord(foundation::AnsiString(SN));
  // A non-zero high byte means another product group: "A520" is not wireless although its low byte
  // is 32.
  if ((code >> 8) != 0) return false;
  switch (code & 0xFF) {
    case 32: case 33: case 35: case 37: case 39: case 40: case 41: case 43: case 45: case 46: return true;
    default: return false;
  }
}

bool IsWirelessModule(uint32_t ProductID) {
  char text[16];
  // Padding to at least four digits gives the text form the other overload reads: product id 33
  // becomes "0021", whose low byte is 33 again.
  std::snprintf(text, sizeof text, "%.4X", ProductID);
  return IsWirelessModule(std::string(text));
}

TModulePtr CreateModule(const std::string& SN, const TDSMemoryStream* FileModuleData,
                        const TDSMemoryStream* DeviceModuleData, uint8_t Version, uint8_t Revision, uint32_t PanelID,
                        void* Owner, uint32_t PanelVersion, uint32_t PanelRevision, bool /*ARaiseException*/) {
  const uint16_t code = foundation::HexTextToWord(foundation::AnsiString(SN));
  const auto group = static_cast<uint8_t>(code >> 8);
  const auto family = static_cast<uint8_t>(code & 0xFF);

  TModulePtr module;
  // This test must stay ahead of the group 0 branch. Wireless codes have group 0 too, but their
  // families have no row in kModuleRows, so KindFor would answer None and no module would be made.
  if (IsWirelessModule(SN)) {
    module = CallFactory(ModuleFactories().CreatePIRModule, "TBasePIRModule.CreatePIRModule", family, Version,
                         Revision);
  } else if (group == 165) {
    module = CallFactory(ModuleFactories().CreateMGModule, "TMGModule.CreateMGModule", group, family, Version,
                         Revision, PanelID);
    // The placeholder serial set here makes the common step below skip this module, so FamilyType
    // keeps the whole code, such as "A518", and not just its last two characters.
    if (module) {
      module->SetSerialNo(kPlaceholderSerial);
      module->SetFamilyType(netmsg::AnsiToWide(SN));
    }
  } else if (group == 0) {
    module = CreateByKind(KindFor(family, PanelID), family, Version, Revision, PanelID, PanelVersion, PanelRevision);
  }
  if (!module) return nullptr;

  // For the code "0018" both serial number and family type become "18", the hexadecimal text of
  // family 24. The length test keeps substr from throwing on a code of fewer than two characters.
  if (module->SerialNo() != kPlaceholderSerial) {
    // Characters 3 and 4 of the code, as far as the code has them.
    const std::string familyText = SN.size() > 2 ? SN.substr(2, 2) : std::string();
    module->SetSerialNo(familyText);
    module->SetFamilyType(netmsg::AnsiToWide(familyText));
  }
  // With Version 0 the module keeps the version and revision its factory left in it, and a given
  // Revision is ignored as well.
  if (Version != 0) {
    module->SetVersion(Version);
    module->SetRevision(Revision);
  }
  module->SetPanelID(PanelID);
  module->ModuleOwner = Owner;
  bool internal = false;
  for (uint32_t id : kInternalMappingPanels) internal = internal || id == PanelID;
  module->UseInternalMapping = internal;
  if (!internal) module->EepromManager().SetEEpromSize(0);
  // One stream alone is not enough, and then no image is copied. The copy comes last, after the
  // mapping flag and the image size have been settled.
  if (FileModuleData && DeviceModuleData) module->CopyEEPromData(FileModuleData, DeviceModuleData);
  return module;
}

}  // namespace panel
