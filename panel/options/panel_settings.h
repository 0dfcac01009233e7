// What identifies a panel to the PC software (panel identifier, PC password, PC number),
// each family's general settings, and the installer. The factory codes come from the
// installation's panel defaults, never from the program.
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/panel_defaults.h"

#include <string>

namespace panel {

// PCNumber is public and follows the two published codes.
#define HRVS_PANEL_SETTING(X)                                             \
  X(std::string, PanelID, PanelDefaults().PanelID, published, plain)      \
  X(std::string, PCPassword, PanelDefaults().PCPassword, published, own)  \
  X(std::string, PCNumber, {}, public, own)

class TPanelSetting : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TPanelSetting, foundation::THalvionObject, HRVS_PANEL_SETTING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TPanelSetting)
  // Compared without the blanks at both ends; a different code is stored as given.
  void SetPCPassword(const std::string& Value);
  void SetPCNumber(const std::string& Value);
};

#define HRVS_KRN_PANEL_SETTING(X)                     \
  X(uint8_t, PanelPartition, 0, published, plain)     \
  X(uint8_t, TroubleShutdown, 0, published, plain)

// The Ventrima and Solvanta panels' setting.
class TKRNPanelSetting : public TPanelSetting {
  HRVS_OPTION_CLASS(TKRNPanelSetting, TPanelSetting, HRVS_KRN_PANEL_SETTING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TKRNPanelSetting)
};

#define HRVS_OLA_PANEL_SETTING(X)                                                       \
  X(std::string, KvixTCP_IPPassword, PanelDefaults().KvixTCP_IPPassword, published, plain) \
  X(uint8_t, DaylightSavingTimeScheduleSelect, 0, published, plain)                     \
  X(std::string, DaylightSavingTimeScheduleData, {}, published, plain)                  \
  X(uint8_t, PanicShutdown, 0, published, plain)                                        \
  X(uint8_t, TransformerSize, 40, published, plain)

class TOLAPanelSetting : public TKRNPanelSetting {
  HRVS_OPTION_CLASS(TOLAPanelSetting, TKRNPanelSetting, HRVS_OLA_PANEL_SETTING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TOLAPanelSetting)
};

// The WQ/RT panels' daylight-saving rule; the panels limit the values before setting them.
#define HRVS_MG_PANEL_SETTING(X)                               \
  X(uint8_t, DayLightSavingCountry, 0, public, plain)          \
  X(uint8_t, DayLightSavingStartMonth, 0, public, plain)       \
  X(uint8_t, DayLightSavingStartDay, 0, public, plain)         \
  X(uint8_t, DayLightSavingStartWeekDay, 0, public, plain)     \
  X(uint8_t, DayLightSavingStartHour, 0, public, plain)        \
  X(uint8_t, DayLightSavingStartMinute, 0, public, plain)      \
  X(uint8_t, DayLightSavingStopMonth, 0, public, plain)        \
  X(uint8_t, DayLightSavingStopDay, 0, public, plain)          \
  X(uint8_t, DayLightSavingStopWeekDay, 0, public, plain)      \
  X(uint8_t, DayLightSavingStopHour, 0, public, plain)         \
  X(uint8_t, DayLightSavingStopMinute, 0, public, plain)

class TMGPanelSetting : public TPanelSetting {
  HRVS_OPTION_CLASS(TMGPanelSetting, TPanelSetting, HRVS_MG_PANEL_SETTING)
 public:
  HRVS_OPTION_CONSTRUCTORS(TMGPanelSetting)
};

// InstallerID and InstallerName change only through the constructor and Assign.
#define HRVS_PANEL_INSTALLER(X)                                                \
  X(uint32_t, InstallerID, 0, public, fixed)                                   \
  X(std::string, InstallerCode, PanelDefaults().InstallerCode, public, plain)  \
  X(std::string, InstallerName, "1000", public, fixed)                         \
  X(uint8_t, InstallerLock, 0, public, plain)

class TPanelInstaller : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TPanelInstaller, foundation::THalvionObject, HRVS_PANEL_INSTALLER)
 public:
  HRVS_OPTION_CONSTRUCTORS(TPanelInstaller)
};

}  // namespace panel
