#include "panel/options/panel_settings.h"

#include "netmsg/published_properties.h"

namespace panel {

HRVS_OPTION_DEFINE(TPanelSetting, HRVS_PANEL_SETTING)
HRVS_OPTION_DEFINE(TKRNPanelSetting, HRVS_KRN_PANEL_SETTING)
HRVS_OPTION_DEFINE(TOLAPanelSetting, HRVS_OLA_PANEL_SETTING)
HRVS_OPTION_DEFINE(TMGPanelSetting, HRVS_MG_PANEL_SETTING)
HRVS_OPTION_DEFINE(TPanelInstaller, HRVS_PANEL_INSTALLER)

namespace {

// Stores Value when it differs from Field once both are trimmed of blanks at both ends.
bool StoreIfTrimmedDiffers(std::string& Field, const std::string& Value) {
  const std::string text = CutShortText(Value);
  if (TrimBlanks(Field) == TrimBlanks(text)) return false;
  Field = text;
  return true;
}

}  // namespace

void TPanelSetting::SetPCPassword(const std::string& Value) {
  if (StoreIfTrimmedDiffers(FPCPassword, Value)) SetChanged(true);
}

void TPanelSetting::SetPCNumber(const std::string& Value) {
  if (StoreIfTrimmedDiffers(FPCNumber, Value)) SetChanged(true);
}

}  // namespace panel
