/*
 * Generates the out-of-class code of the Solvanta option groups, one macro call per class, from
 * the same lists that declare the fields. The phone group also has a hand-written constructor that
 * sends its defaults through the setters.
 */
#include "panel/options/system_options_solvanta_groups.h"

namespace panel {

HRVS_OPTION_DEFINE(TSolvanta_HardwareOptions, HRVS_SOLVANTA_HARDWARE_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_ZoneOptions1, HRVS_SOLVANTA_ZONE_OPTIONS1)
HRVS_OPTION_DEFINE(TSolvanta_ZoneOptions2, HRVS_SOLVANTA_ZONE_OPTIONS2)
HRVS_OPTION_DEFINE(TSolvanta_ArmInhibitOptions, HRVS_SOLVANTA_ARM_INHIBIT_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_UserOptions, HRVS_SOLVANTA_USER_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_AccessOptions, HRVS_SOLVANTA_ACCESS_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_PhoneOptions1, HRVS_SOLVANTA_PHONE_OPTIONS1)
HRVS_OPTION_DEFINE(TSolvanta_ReportingOptions1, HRVS_SOLVANTA_REPORTING_OPTIONS1)
HRVS_OPTION_DEFINE(TSolvanta_PCModemOptions, HRVS_SOLVANTA_PC_MODEM_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_BDMQ3Options, HRVS_SOLVANTA_BDMQ3_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_EventOptions, HRVS_SOLVANTA_EVENT_OPTIONS)

TSolvanta_PhoneOptions1::TSolvanta_PhoneOptions1() {
  // These values repeat the defaults in HRVS_SOLVANTA_PHONE_OPTIONS1. Change both together: a
  // differing value here would replace the list's default and count as a change.
  SetTLMOptions(tlmDisabled);
  SetToneDialing(false);
  SetPulseRatio(false);
  SetBusyToneDetection(false);
  SetSwitchToPulse(false);
  SetAlternateDialing(false);
  SetDialToneDelay(false);
}

}  // namespace panel
