#include "panel/options/option_classes.h"

#include "panel/options/panel_settings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/ventrima_options.h"

namespace panel {

const std::vector<const netmsg::TClassInfo*>& OptionClasses() {
  static const std::vector<const netmsg::TClassInfo*> classes = {
      &TKRNPanelExtraOptions::StaticClassInfo(),     &TKRNSystemOptions1::StaticClassInfo(),
      &TKRNPartitionOptions1::StaticClassInfo(),     &TKRNPartitionOptions2::StaticClassInfo(),
      &TKRNSystemOptions2::StaticClassInfo(),        &TKRNSystemOptions3::StaticClassInfo(),
      &TKRNRestrictOptions::StaticClassInfo(),       &TKRNDialerOptions1::StaticClassInfo(),
      &TKRNDialerOptions2::StaticClassInfo(),        &TKRNAccessOptions::StaticClassInfo(),
      &TCommReportingAccount::StaticClassInfo(),     &TCommPhoneNumber::StaticClassInfo(),
      &TSolvanta_CommPhoneNumber::StaticClassInfo(), &TPanel_IPReportingOptions::StaticClassInfo(),
      &TPanel_IPReceiver::StaticClassInfo(),         &TLP896IPReceiver::StaticClassInfo(),
      &TPanel_SMSReceiver::StaticClassInfo(),        &TPanelSetting::StaticClassInfo(),
      &TKRNPanelSetting::StaticClassInfo(),          &TOLAPanelSetting::StaticClassInfo(),
      &TMGPanelSetting::StaticClassInfo(),           &TPanelInstaller::StaticClassInfo(),
      &TReportingFormat::StaticClassInfo(),          &TDaylightSavingTimeSchedule::StaticClassInfo(),
      &TSolvanta_SpecialSettings::StaticClassInfo(),
  };
  return classes;
}

const std::vector<const netmsg::TClassInfo*>& StreamedOptionClasses() {
  static const std::vector<const netmsg::TClassInfo*> classes = [] {
    std::vector<const netmsg::TClassInfo*> streamed;
    for (const netmsg::TClassInfo* info : OptionClasses())
      if (!info->Props().empty()) streamed.push_back(info);
    return streamed;
  }();
  return classes;
}

void RegisterOptionClasses() {
  static const bool registered = [] {
    for (const netmsg::TClassInfo* info : OptionClasses()) netmsg::RegisterClass(*info);
    for (const netmsg::TClassInfo* info :
         {&TCommReportingAccountList::StaticClassInfo(), &TCommPhoneNumberList::StaticClassInfo(),
          &TPanel_IPReceiverList::StaticClassInfo(), &TPanel_SMSReceiverList::StaticClassInfo(),
          &TReportingFormatList::StaticClassInfo(), &TDaylightSavingTimeScheduleList::StaticClassInfo(),
          &TSolvanta_SpecialSettingsList::StaticClassInfo()})
      netmsg::RegisterClass(*info);
    return true;
  }();
  (void)registered;
}

}  // namespace panel
