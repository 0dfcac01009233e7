/*
 * Turns a product id and a firmware version into a ready panel object. CreatePanel looks the id up
 * in a fixed product table, whose row says whether the object comes from a class name, a version
 * picker in this code or a picker registered at run time. The version pickers choose a class name
 * from firmware bounds and hand it to CreatePanelOfClass, which makes the object through the class
 * registry. CreatePanel then stamps version and revision on the panel and, for panels that use
 * them, loads the EEPROM images. A step that yields no panel ends in a null result.
 */
#include "panel/panel_factory.h"

#include "foundation/helpers.h"
#include "panel/auto_detect_panel.h"
#include "netmsg/persistent_stream.h"

#include <array>
#include <map>
#include <string>

namespace panel {

namespace {

// AtLeast is an inclusive lower bound and empty means no bound. Rows must run from the highest
// bound down, since an older row placed first would also take every newer firmware.
struct TFirmwareRow {
  std::string_view AtLeast;
  std::string_view ClassName;
};

// First match wins; the last row of each table has no lower bound.
constexpr std::array<TFirmwareRow, 12> kOLA889Rows{{
    {"4.60.000", "TVentrimaPanel_OLA889_V460"},
    {"4.50.000", "TVentrimaPanel_OLA889_V450"},
    {"3.30.000", "TVentrimaPanel_OLA889_V330"},
    {"3.20.000", "TVentrimaPanel_OLA889_V320"},
    {"3.10.000", "TVentrimaPanel_OLA889_V310"},
    {"3.00.000", "TVentrimaPanel_OLA889_V300"},
    {"2.90.000", "TVentrimaPanel_OLA889_V290"},
    {"2.80.000", "TVentrimaPanel_OLA889_V280"},
    {"2.70.000", "TVentrimaPanel_OLA889_V270"},
    {"2.60.000", "TVentrimaPanel_OLA889_V260"},
    {"2.10.000", "TVentrimaPanel_OLA889_V210"},
    {"", "TVentrimaPanel_OLA889"},
}};

constexpr std::array<TFirmwareRow, 4> kOLAVHDRows{{
    {"4.50.000", "TVentrimaPanel_OLA_VHD_V450"},
    {"1.30.000", "TVentrimaPanel_OLA_VHD_V130"},
    {"1.20.000", "TVentrimaPanel_OLA_VHD_V120"},
    {"", "TVentrimaPanel_OLA_VHD"},
}};

// The classes of the RT1590 and RT44 models: below 4.80, 4.80-4.89, 4.90-4.99, the rest.
struct TRTModelClasses {
  std::string_view Base, V4_80, V4_90, V5_10;
};
constexpr TRTModelClasses kRT1590Classes{"TY43Panel", "TRT1590Panel_V4_80", "TRT1590Panel_V4_90",
                                         "TRT1590Panel_V5_10"};
constexpr TRTModelClasses kRT44Classes{"TRT44Panel", "TRT44Panel_V4_80", "TRT44Panel_V4_90", "TRT44Panel_V5_10"};

// What a product id makes: a class by name, a picker defined here, or a registered picker.
enum class TProductKind { AutoDetect, ClassName, LocalPicker, RegisteredPicker, WQ1550 };
// Kind decides which field is read: Local for LocalPicker rows, Name as a picker key or class name
// for the others. AutoDetect creates its type directly and does not read Name.
struct TProductRow {
  int32_t ProductNo;
  TProductKind Kind;
  std::string_view Name;  // class or registered picker
  TPanelPicker Local;
};

constexpr std::array<TProductRow, 16> kProductRows{{
    {0, TProductKind::AutoDetect, "TAutoDetect_Panel", nullptr},
    {173, TProductKind::ClassName, "TSolvanta", nullptr},
    {44347, TProductKind::ClassName, "TSolvanta", nullptr},
    {41251, TProductKind::LocalPicker, "", &CreateOLA889Panel},
    {41325, TProductKind::LocalPicker, "", &CreateOLAVHDPanel},
    {41845, TProductKind::LocalPicker, "", &CreateLP896Panel},
    {42014, TProductKind::RegisteredPicker, kCreateRT1630Panel, nullptr},
    {42015, TProductKind::RegisteredPicker, kCreateRT1670Panel, nullptr},
    {42016, TProductKind::RegisteredPicker, kCreateRT1710Panel, nullptr},
    {42276, TProductKind::RegisteredPicker, kCreateWQ1430Panel, nullptr},
    {42278, TProductKind::RegisteredPicker, kCreateWQ1470Panel, nullptr},
    {44627, TProductKind::LocalPicker, "", &CreateRT1590Panel},
    {44628, TProductKind::LocalPicker, "", &CreateRT44Panel},
    {45397, TProductKind::WQ1550, "TWQ1550Panel", nullptr},
    {45412, TProductKind::WQ1550, "TWQ1550Panel", nullptr},
    {45413, TProductKind::WQ1550, "TWQ1550Panel", nullptr},
}};

// The map is built on first use, so a model may register from a static initializer in whatever
// order those run. std::less<> lets find take a string_view without building a string.
std::map<std::string, TPanelPicker, std::less<>>& Pickers() {
  static std::map<std::string, TPanelPicker, std::less<>> pickers;
  return pickers;
}

TPanelPtr<THalvion_Panel> PickByRows(const foundation::TVersion& Version, const TFirmwareRow* Rows, size_t Count) {
  // Firmware 3.25 against the OLA889 rows fails 4.60, 4.50 and 3.30, then meets 3.20 and gets the
  // V320 class. If that class is not registered the result is null; older rows are not tried.
  for (size_t i = 0; i < Count; ++i)
    if (Rows[i].AtLeast.empty() || Version.IsGreaterOrEqualTo(std::string(Rows[i].AtLeast)))
      return CreatePanelOfClass(Rows[i].ClassName);
  return nullptr;
}

TPanelPtr<THalvion_Panel> PickRTModel(const foundation::TVersion& Version, const TRTModelClasses& Classes) {
  if (Version.IsLowerThan(std::string("4.80.000"))) return CreatePanelOfClass(Classes.Base);
  if (Version.IsInside(std::string("4.80.000"), std::string("4.89.255"))) return CreatePanelOfClass(Classes.V4_80);
  if (Version.IsInside(std::string("4.90.000"), std::string("4.99.255"))) return CreatePanelOfClass(Classes.V4_90);
  // Takes whatever fell in neither range above, so 5.00 gets this class as well as 5.10 and later.
  return CreatePanelOfClass(Classes.V5_10);
}

}  // namespace

void RegisterPanelPicker(std::string_view Name, TPanelPicker Picker) {
  if (Picker)
    Pickers()[std::string(Name)] = Picker;
  else if (auto it = Pickers().find(Name); it != Pickers().end())
    Pickers().erase(it);
}

TPanelPtr<THalvion_Panel> CreatePanelOfClass(std::string_view ClassName) {
  const netmsg::TClassInfo* info = netmsg::FindClass(ClassName);
  // The exact name and the panel ancestry are checked before an instance is made, so a class of
  // another kind is never constructed here.
  if (!info || info->Name() != ClassName || !info->InheritsFrom(THalvion_Panel::StaticClassInfo())) {
    foundation::DebugOutput("CreatePanel: no panel class " + std::string(ClassName));
    return nullptr;
  }
  std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
  auto* raw = dynamic_cast<THalvion_Panel*>(object.get());
  if (!raw) {
    foundation::DebugOutput("CreatePanel: class " + std::string(ClassName) + " makes no panel");
    return nullptr;
  }
  // Ownership moves only after the cast has succeeded; until then the unique_ptr frees the object
  // on the failure return. The hooks run once the panel has its final owner.
  object.release();
  TPanelPtr<THalvion_Panel> panel(raw);
  panel->RunCreationHooks();
  return panel;
}

// Starts at the object's own class and climbs to the root, so an object of a class derived from
// TSolvanta also answers true for "TSolvanta".
bool IsClassNamed(const netmsg::TPersistent& Object, std::string_view ClassName) {
  for (const netmsg::TClassInfo* info = &Object.ClassInfo(); info; info = info->Parent())
    if (info->Name() == ClassName) return true;
  return false;
}

TPanelPtr<THalvion_Panel> CreateOLA889Panel(const foundation::TVersion& Version) {
  return PickByRows(Version, kOLA889Rows.data(), kOLA889Rows.size());
}

TPanelPtr<THalvion_Panel> CreateOLAVHDPanel(const foundation::TVersion& Version) {
  return PickByRows(Version, kOLAVHDRows.data(), kOLAVHDRows.size());
}

// One class serves every firmware; the unused parameter keeps the TPanelPicker signature the
// product table needs.
TPanelPtr<THalvion_Panel> CreateLP896Panel(const foundation::TVersion&) { return CreatePanelOfClass("TLP896Panel"); }

TPanelPtr<THalvion_Panel> CreateRT1590Panel(const foundation::TVersion& Version) {
  return PickRTModel(Version, kRT1590Classes);
}

TPanelPtr<THalvion_Panel> CreateRT44Panel(const foundation::TVersion& Version) {
  return PickRTModel(Version, kRT44Classes);
}

TPanelPtr<THalvion_Panel> CreatePanel(int32_t ProductNo, const TDSMemoryStream* PanelDataOnLine,
                                      const TDSMemoryStream* PanelDataOffLine, uint8_t Version, uint8_t Revision,
                                      bool /*ARaiseException*/) {
  foundation::TVersion version;
  version.SetVersionINT(Version, Revision, 0);
  const TProductRow* row = nullptr;
  for (const TProductRow& candidate : kProductRows)
    if (candidate.ProductNo == ProductNo) {
      row = &candidate;
      break;
    }
  // An unknown product returns null without a log line, unlike a missing class or picker.
  if (!row) return nullptr;

  TPanelPtr<THalvion_Panel> panel;
  switch (row->Kind) {
    case TProductKind::AutoDetect:
      panel = CreatePanelObject<TAutoDetect_Panel>();
      break;
    case TProductKind::ClassName:
    case TProductKind::WQ1550:
      panel = CreatePanelOfClass(row->Name);
      break;
    case TProductKind::LocalPicker:
      panel = row->Local(version);
      break;
    case TProductKind::RegisteredPicker: {
      const auto it = Pickers().find(row->Name);
      if (it == Pickers().end()) {
        foundation::DebugOutput("CreatePanel: no picker " + std::string(row->Name));
        return nullptr;
      }
      panel = it->second(version);
      break;
    }
  }
  if (!panel) return nullptr;
  // Three product ids share this one class, so the panel has to be told which of them it stands
  // for.
  if (row->Kind == TProductKind::WQ1550) panel->SetProductID(static_cast<uint32_t>(ProductNo));

  // Version and revision are set before the images, so they are already in place while
  // LoadEEpromImages runs.
  panel->SetVersion(Version);
  panel->SetRevision(Revision);
  // The panel is owned here: should the images raise, it is freed on the way out.
  if (!IsClassNamed(*panel, "TSolvanta") && !IsClassNamed(*panel, "TWQ1550Panel"))
    panel->LoadEEpromImages(PanelDataOnLine, PanelDataOffLine);
  return panel;
}

}  // namespace panel
