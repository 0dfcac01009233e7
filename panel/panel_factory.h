// The panel factory: the panel object for a product id and firmware version. Panel classes
// are created by class name through the class registry (a registered class derived from
// THalvion_Panel, declared with NX_DEFINE_CLASS); the factory runs their creation hooks as
// CreatePanelObject does. The firmware pickers of the WQ/RT models belong to those models,
// which enter them with RegisterPanelPicker at start. A class or picker not there yet
// answers nil and a log line naming it.
// Main thread only (registration included, before the first panel is made).
#pragma once

#include "foundation/version.h"
#include "panel/panel_base.h"

#include <string_view>

namespace panel {

class TDSMemoryStream;

using TPanelPicker = TPanelPtr<THalvion_Panel> (*)(const foundation::TVersion& Version);

// The names a WQ/RT model enters its picker under.
inline constexpr std::string_view kCreateWQ1430Panel = "CreateWQ1430Panel";
inline constexpr std::string_view kCreateWQ1470Panel = "CreateWQ1470Panel";
inline constexpr std::string_view kCreateRT1630Panel = "CreateRT1630Panel";
inline constexpr std::string_view kCreateRT1670Panel = "CreateRT1670Panel";
inline constexpr std::string_view kCreateRT1710Panel = "CreateRT1710Panel";

// Enters (or replaces; nullptr removes) the picker of that name.
void RegisterPanelPicker(std::string_view Name, TPanelPicker Picker);

// A new panel of the registered class of that name, made whole; nil (logged) when the name
// is not registered or not a panel class.
TPanelPtr<THalvion_Panel> CreatePanelOfClass(std::string_view ClassName);

// Whether the object's class or one of its ancestors carries that name.
bool IsClassNamed(const netmsg::TPersistent& Object, std::string_view ClassName);

// The panel for ProductNo with Version and Revision (BCD bytes, as the firmware reports
// them); nil for a product outside the table. The images are loaded unless the panel is
// record-based (TSolvanta, TWQ1550Panel); an image larger than the panel's EEPROM raises
// the range error and the new panel is freed. ARaiseException has no effect.
TPanelPtr<THalvion_Panel> CreatePanel(int32_t ProductNo, const TDSMemoryStream* PanelDataOnLine,
                                      const TDSMemoryStream* PanelDataOffLine, uint8_t Version, uint8_t Revision,
                                      bool ARaiseException = false);

// The firmware pickers of the access-control panels, the communicator and the RT1590 and
// RT44 models.
TPanelPtr<THalvion_Panel> CreateOLA889Panel(const foundation::TVersion& Version);
TPanelPtr<THalvion_Panel> CreateOLAVHDPanel(const foundation::TVersion& Version);
TPanelPtr<THalvion_Panel> CreateLP896Panel(const foundation::TVersion& Version);
TPanelPtr<THalvion_Panel> CreateRT1590Panel(const foundation::TVersion& Version);
TPanelPtr<THalvion_Panel> CreateRT44Panel(const foundation::TVersion& Version);

}  // namespace panel
