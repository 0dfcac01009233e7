/*
 * Holds the field layout of the communicator as constant rows and hands it out as one table
 * searched by field name. A caller looks up a name, gets the map text and passes it to the EEPROM
 * manager, which works out byte positions and masks from it. The mapping window does this with the
 * "Map_LP896_Mapping" row, replacing only the byte count and keeping the rest. The names are
 * therefore keys: renaming a row means changing the strings that look it up. Its address 32 must
 * also stay equal to kMappingFirstAddress, from which the window's address labels are made.
 */
#include "panel/families/lp896/lp896_map_table.h"

#include <array>

namespace panel {

namespace {

// Name = byte count, stride, address, mask; in the order the communicator's tools list them.
constexpr std::array<TMapEntry, 83> kLP896Rows{{
    {"Map_LP896_Mapping", "001 001 000032 255"},
    {"Map_LP896_End_User_Password", "003 001 000050 255"},
    {"Map_LP896_Panel_ID", "002 001 000053 255"},
    {"Map_LP896_PC_Password", "002 001 000055 255"},
    {"Map_LP896_SerialComBaudRateBetweenLP896andPC", "004 001 000057 255"},
    {"Map_LP896_Reporting_Sequence_Trigger_Telephone_Number_1", "032 032 000064 255"},
    {"Map_LP896_Reporting_Sequence_Channel_Type_1", "001 001 000128 255"},
    {"Map_LP896_Reporting_Sequence_Serial_Primary_1", "001 001 000130 255"},
    {"Map_LP896_Reporting_Sequence_Primary_Number_Of_Attempts_1", "001 001 000132 255"},
    {"Map_LP896_Reporting_Sequence_Serial_Backup_1", "001 001 000134 255"},
    {"Map_LP896_Reporting_Sequence_Backup_1_Number_Of_Attempts_1", "001 001 000136 255"},
    {"Map_LP896_Reporting_Sequence_Serial_Backup_2_1", "001 001 000138 255"},
    {"Map_LP896_Reporting_Sequence_Backup_2_Number_Of_Attempts_1", "001 001 000140 255"},
    {"Map_LP896_Receiver_IPReportingEnabled_1", "001 001 000142 255"},
    {"Map_LP896_Receiver_GPRSReportingEnabled_1", "001 001 000143 255"},
    {"Map_LP896_LandlineMonitoringEnable", "001 001 000144 255"},
    {"Map_LP896_Receiver_TroubleReportingEnabled", "001 001 000145 255"},
    {"Map_LP896_LocalEventAccountNumber", "002 001 000146 255"},
    {"Map_LP896_LocalEventsSequenceToUseWhenReporting", "001 001 000148 255"},
    {"Map_LP896_DialerSensitivityAttenuation", "001 001 000160 255"},
    {"Map_LP896_Dialer_Dial_Tone_Frequency_1", "002 001 000161 255"},
    {"Map_LP896_Dialer_Dial_Tone_Frequency_2", "002 001 000163 255"},
    {"Map_LP896_Dialer_Handshake_Off_Hook_Duration", "002 001 000165 255"},
    {"Map_LP896_Dialer_Handshake_Tone_1_Frequency", "002 001 000167 255"},
    {"Map_LP896_Dialer_Handshake_Tone_1_Duration", "002 001 000169 255"},
    {"Map_LP896_Dialer_Handshake_Pause_Duration", "002 001 000171 255"},
    {"Map_LP896_Dialer_Handshake_Tone_2_Frequency", "002 001 000173 255"},
    {"Map_LP896_Dialer_Handshake_Tone_2_Duration", "002 001 000175 255"},
    {"Map_LP896_Dialer_Kissoff_Tone_Frequency", "002 001 000177 255"},
    {"Map_LP896_Dialer_Kissoff_Tone_Duration", "002 001 000179 255"},
    {"Map_LP896_Receiver_WAN_1_IP_Address_1", "004 004 000192 255"},
    {"Map_LP896_Receiver_WAN_1_IP_Port_1", "002 002 000200 255"},
    {"Map_LP896_Receiver_Register_Password_1", "016 016 000204 255"},
    {"Map_LP896_Receiver_WAN_2_IP_Address_1", "004 004 000236 255"},
    {"Map_LP896_Receiver_WAN_2_IP_Port_1", "002 002 000244 255"},
    {"Map_LP896_Receiver_WAN_1_DNS_1", "032 032 000248 255"},
    {"Map_LP896_Receiver_WAN_2_DNS_1", "032 032 000312 255"},
    {"Map_LP896_Receiver_WAN_1_Option_1", "001 001 000376 255"},
    {"Map_LP896_Receiver_WAN_2_Option_1", "001 001 000378 255"},
    {"Map_LP896_Receiver_Security_Profile_1", "001 001 000380 255"},
    {"Map_LP896_Receiver_Account_Number_1", "004 004 000382 255"},
    {"Map_LP896_Receiver_Reporting_Format_1", "001 001 000390 255"},
    {"Map_LP896_IP_Module_IP_Receiver_Registration_Status_1", "002 002 000392 255"},
    {"Map_LP896_MDX_Module_IP_Receiver_Registration_Status_1", "002 002 000396 255"},
    {"Map_LP896_Ethernet_Options", "001 001 000416 131"},
    {"Map_LP896_Ethernet_Static_IP_Address", "004 016 000417 255"},
    {"Map_LP896_Ethernet_Static_Subnet_Mask", "004 016 000421 255"},
    {"Map_LP896_Ethernet_Static_Gateway", "004 016 000425 255"},
    {"Map_LP896_Ethernet_Static_DNS_Address", "004 016 000429 255"},
    {"Map_LP896_Ethernet_IP_Address_Status", "004 016 000433 255"},
    {"Map_LP896_Ethernet_Subnet_Mask_Status", "004 016 000437 255"},
    {"Map_LP896_Ethernet_Gateway_Status", "004 016 000441 255"},
    {"Map_LP896_Ethernet_DNS_Address_Status", "004 016 000445 255"},
    {"Map_LP896_Ethernet_Software_Port", "002 001 000449 255"},
    {"Map_LP896_HTTP_Port", "002 001 000451 255"},
    {"Map_LP896_HTTPS_Port", "002 001 000453 255"},
    {"Map_LP896_HLC_Polling_Time", "002 001 000455 255"},
    {"Map_LP896_IP_GPRS_Module_Failure_Time", "001 001 000464 255"},
    {"Map_LP896_SMS_Language", "001 001 000465 255"},
    {"Map_LP896_SMSPhoneNumber", "016 018 000496 255"},
    {"Map_LP896_SMSEventCallDirection", "001 018 000512 255"},
    {"Map_LP896_SMSAreaAssignment", "001 018 000513 255"},
    {"Map_LP896_SIM_Card_APN_1", "032 032 000640 255"},
    {"Map_LP896_SIM_Card_User_Name_1", "032 032 000704 255"},
    {"Map_LP896_SIM_Card_Paswword_1", "032 032 000768 255"},
    {"Map_LP896_GPRS_Module_Password_1", "016 001 000832 255"},
    {"Map_LP896_GPRS_IP_Address_Status", "004 001 000848 255"},
    {"Map_LP896_GPRS_Software_Port", "002 001 000852 255"},
    {"Map_LP896_GPRS_DNS_Address", "004 001 000854 255"},
    {"Map_LP896_SIM_Card_Options_1", "001 001 000890 255"},
    {"Map_LP896_GPRS_Module_Reset_CID_Code", "002 002 000892 255"},
    {"Map_LP896_SIM_Card_PIN_Lock_1", "004 004 000895 255"},
    {"Map_LP896_SIM_Card_PUK_Lock_1", "004 004 000903 255"},
    {"Map_LP896_SIM_Card_PIN_Lock_Status_1", "004 004 000911 255"},
    {"Map_LP896_PrePaidNotificationSMSPhoneTrigger_1", "016 001 000913 255"},
    {"Map_LP896_PrePaidNotificationSMSPhoneTrigger_2", "016 001 000929 255"},
    {"Map_LP896_ReportableCode", "002 002 000960 255"},
    {"Map_LP896_IPWebPageLanguage", "032 001 001120 255"},
    {"Map_LP896_ModuleInfo", "016 016 001152 255"},
    {"Map_LP896_IPMacAddress", "006 006 001184 255"},
    {"Map_LP896_GPRSMacAddress", "006 006 001190 255"},
    {"Map_LP896_ReplaceIncomingAccountNumber", "001 001 001196 255"},
    {"Map_LP896_RT6_RT3_Options", "001 001 001198 255"},
}};

}  // namespace

// Rows with a common stride can describe parts of one record. The SMS rows step by 18: item 1 has
// its number at 496 to 511, its call direction at 512 and its area assignment at 513, and item 2
// starts at 514. Changing one of these strides alone would pull the parts of later items away from
// each other. Where the byte count exceeds the stride, as in "016 001 000832 255", item 2 would
// begin at 833, inside item 1, so such a row serves Index 1 only. Mask 131 at address 416 covers
// bits 0, 1 and 7; a map write leaves bits 2 to 6 as they were.
const TMapTable& LP896MapTable() {
  // Built on the first call, and the language makes concurrent first callers wait until
  // construction is done. The rows have static storage, so they stay valid for as long as the
  // table lives. The row array has a fixed length of 83: an added row does not compile until that
  // number is raised, while a removed one would leave an empty entry at the end unless it is
  // lowered.
  static const TMapTable table(kLP896Rows);
  // The reference stays valid until the static objects are destroyed at program exit, so callers
  // may keep it and must not free it.
  return table;
}

}  // namespace panel
