/*
 * Keeps the central table of option classes and derives from it both the subset with published
 * properties and the registration by class name. The full table is built on first use, the subset
 * is filtered from it, and registration walks the full table before adding the list classes, which
 * the table does not hold. All three results are computed once and kept in function-local statics,
 * so later calls return or rely on the same data.
 */
#include "panel/options/option_classes.h"

#include "panel/options/lp896_settings.h"
#include "panel/options/wq1550_reporting.h"
#include "panel/options/comm_settings.h"
#include "panel/options/ola_sirens.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/system_options_rt.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/ventrima_options.h"

namespace panel {

const std::vector<const netmsg::TClassInfo*>& OptionClasses() {
  // Built on the first call, which C++ makes safe when several threads arrive together. Being
  // local, it does not depend on the order in which source files initialise their globals. The
  // entries are pointers to the class descriptions, not copies. A new option class has to be
  // entered here to be registered and, if it publishes properties, to appear among the streamed
  // ones.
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
      // The WQ/RT and Solvanta option groups, the containers, the WQ1550 and RT options.
      &TMGGeneralSystemOptions::StaticClassInfo(),   &TMGGeneralCodeOptions::StaticClassInfo(),
      &TFB35_Options::StaticClassInfo(),             &TMGPanicOptions::StaticClassInfo(),
      &TMGArmingDisarmingOptions1::StaticClassInfo(), &TMGArmingDisarmingOptions2::StaticClassInfo(),
      &TMGDialerOptions::StaticClassInfo(),          &TMGDialerReportOptions::StaticClassInfo(),
      &TMGQuillorOptions::StaticClassInfo(),         &TMGGeneralZoneOptions1::StaticClassInfo(),
      &TMGGeneralZoneOptions2::StaticClassInfo(),    &TMGDaylightOptions::StaticClassInfo(),
      &TMGEventCallDirection1::StaticClassInfo(),    &TMGEventCallDirection2::StaticClassInfo(),
      &TMGEventCallDirection3::StaticClassInfo(),    &TSolvanta_HardwareOptions::StaticClassInfo(),
      &TSolvanta_ZoneOptions1::StaticClassInfo(),    &TSolvanta_ZoneOptions2::StaticClassInfo(),
      &TSolvanta_ArmInhibitOptions::StaticClassInfo(), &TSolvanta_UserOptions::StaticClassInfo(),
      &TSolvanta_AccessOptions::StaticClassInfo(),   &TSolvanta_PhoneOptions1::StaticClassInfo(),
      &TSolvanta_ReportingOptions1::StaticClassInfo(), &TSolvanta_PCModemOptions::StaticClassInfo(),
      &TSolvanta_BDMQ3Options::StaticClassInfo(),    &TPanelSysOption::StaticClassInfo(),
      &TKRNSystemOptions::StaticClassInfo(),         &TMGSystemOptions::StaticClassInfo(),
      &TSolvanta_SystemOptions::StaticClassInfo(),   &TSolvanta_EventOptions::StaticClassInfo(),
      &TWQ1550SystemOptions::StaticClassInfo(),      &TWQ1550GeneralOptionsA::StaticClassInfo(),
      &TWQ1550GeneralOptionsC::StaticClassInfo(),    &TWQ1550GeneralOptionsD::StaticClassInfo(),
      &TWQ1550ArmingDisarmingOptions::StaticClassInfo(), &TWQ1550ZoneOptionsA::StaticClassInfo(),
      &TWQ1550ZoneOptionsB::StaticClassInfo(),       &TWQ1550DialerOptionsA::StaticClassInfo(),
      &TWQ1550DialerOptionsB::StaticClassInfo(),     &TWQ1550DialerOptionsC::StaticClassInfo(),
      &TSPSystemOptions::StaticClassInfo(),          &TSPDialerReportOptions::StaticClassInfo(),
      &TRT44SystemOptions::StaticClassInfo(),        &TEN50131Options::StaticClassInfo(),
      // The timings of every family, the communication settings and the OLA wireless sirens.
      &TKRNPanelTiming::StaticClassInfo(),           &TOLAPanelTiming::StaticClassInfo(),
      &TMGBasePanelTiming::StaticClassInfo(),        &TMGPanelTiming::StaticClassInfo(),
      &TRT44PanelTiming::StaticClassInfo(),          &TWQ1550PanelTiming::StaticClassInfo(),
      &TMGCommunicationSetting::StaticClassInfo(),   &TKRNCommunicationSetting::StaticClassInfo(),
      &TSolvanta_CommunicationSetting::StaticClassInfo(), &TOlaWirelessSiren::StaticClassInfo(),
      // The WQ1550 reporting objects, the LP896 settings and items.
      &TWQ1550SIMCard::StaticClassInfo(),            &TWQ1550SiteName::StaticClassInfo(),
      &TWQ1550PersonalEventGroupSelectionA::StaticClassInfo(),
      &TWQ1550PersonalEventGroupSelectionB::StaticClassInfo(),
      &TWQ1550PersonalReporting::StaticClassInfo(),  &TWQ1550CentralStationReceiversSetting::StaticClassInfo(),
      &TWQ1550HoldQPath::StaticClassInfo(),          &TLP896PanelSetting::StaticClassInfo(),
      &TLP896SIMCard::StaticClassInfo(),             &TLP896ReportingSequence::StaticClassInfo(),
      &TLP896SMSPhone::StaticClassInfo(),            &TLP896ReportableCode::StaticClassInfo(),
  };
  // The reference stays valid until the static is destroyed at program exit, so callers can keep
  // it without copying the table.
  return classes;
}

// Positions here differ from those in OptionClasses, because classes without properties are
// skipped: if the first of three classes publishes nothing, the second is at index 1 there and at
// index 0 here. Inserting, moving or removing a streamed class shifts the ones after it, and so
// does giving a class in the middle its first published property. Adding a publishing class at the
// end of the full table keeps the existing positions.
const std::vector<const netmsg::TClassInfo*>& StreamedOptionClasses() {
  static const std::vector<const netmsg::TClassInfo*> classes = [] {
    std::vector<const netmsg::TClassInfo*> streamed;
    // Walking the full table in order and only appending is what keeps the relative order of the
    // two lists the same.
    for (const netmsg::TClassInfo* info : OptionClasses())
      if (!info->Props().empty()) streamed.push_back(info);
    return streamed;
  }();
  return classes;
}

void RegisterOptionClasses() {
  // The static's initialiser does the work, so it runs on the first call only, and a thread
  // calling meanwhile waits until it has finished. If a registration throws, the static stays
  // uninitialised and the next call starts again from the first class.
  static const bool registered = [] {
    // Takes the full table, so classes that publish no properties are registered by name as well.
    for (const netmsg::TClassInfo* info : OptionClasses()) netmsg::RegisterClass(*info);
    // The list classes are named here because OptionClasses holds none of them; a new list class
    // needs its own entry in one of these two loops. The braces form an initializer list of
    // pointers that lives as long as the loop.
    for (const netmsg::TClassInfo* info :
         {&TCommReportingAccountList::StaticClassInfo(), &TCommPhoneNumberList::StaticClassInfo(),
          &TPanel_IPReceiverList::StaticClassInfo(), &TPanel_SMSReceiverList::StaticClassInfo(),
          &TReportingFormatList::StaticClassInfo(), &TDaylightSavingTimeScheduleList::StaticClassInfo(),
          &TSolvanta_SpecialSettingsList::StaticClassInfo(), &TOlaWirelessSirenList::StaticClassInfo()})
      netmsg::RegisterClass(*info);
    // The lists of the WQ1550 reporting objects and the LP896 items, registered in the same way.
    for (const netmsg::TClassInfo* info :
         {&TWQ1550SIMCardList::StaticClassInfo(), &TWQ1550PersonalReportingList::StaticClassInfo(),
          &TLP896SIMCardList::StaticClassInfo(), &TLP896ReportingSequenceList::StaticClassInfo(),
          &TLP896SMSPhoneList::StaticClassInfo(), &TLP896ReportableCodeList::StaticClassInfo()})
      netmsg::RegisterClass(*info);
    // The value itself carries no information; it only gives the static something to be
    // initialised with.
    return true;
  }();
  (void)registered;
}

}  // namespace panel
