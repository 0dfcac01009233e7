// Places of the fields in the packed records shared with the host (the sizes are asserted
// where the records are declared).
#include <cstddef>

#include "driver/exports/nrx840_defs.h"

namespace records_test {

// ProfileID takes a single byte, and LastPollTime follows at the odd offset 15. Default alignment
// could move such a field, so the records depend on being packed.
static_assert(offsetof(TRegisteredAccount, ProfileID) == 14);
static_assert(offsetof(TRegisteredAccount, LastPollTime) == 15);
static_assert(offsetof(TRegisteredAccount, PanelSerialNo) == 55);
static_assert(offsetof(TRegisteredAccount, ModuleProperty) == 63);
static_assert(offsetof(TRegisteredAccount, LastEventNo) == 66);
static_assert(offsetof(TRegisteredAccountEx, AccountKey) == 68);

// The info record carries the key where TRegisteredAccount carries PanelSerialNo.
static_assert(offsetof(TRegisteredAccountInfo, AccountKey) == 55);
// 55 + 32 = 87: the 32-byte key ends exactly where ProtocolID begins.
static_assert(offsetof(TRegisteredAccountInfo, ProtocolID) == 87);
static_assert(offsetof(TRegisteredAccountInfo, RegistrationType) == 92);
static_assert(offsetof(TRegisteredAccountInfo, LastPhoneNumber) == 93);
static_assert(offsetof(TRegisteredAccountInfo, PanelSerialNo) == 109);
static_assert(offsetof(TRegisteredAccountInfo, ModuleSerialNo) == 113);
static_assert(offsetof(TRegisteredAccountInfo, LastSequenceNo) == 118);

static_assert(offsetof(TReportingEvent, FormatID) == 12);
static_assert(offsetof(TReportingEvent, RawEvent) == 14);
// RawEvent runs from 14 to 46, which leaves 32 bytes for the raw data of an event.
static_assert(offsetof(TReportingEvent, IsOQ50PMessage) == 46);
static_assert(offsetof(TReportingEvent, OQ50P_SizeURLData) == 47);
static_assert(offsetof(TReportingEvent, OQ50PURLData) == 51);
static_assert(offsetof(TReportingEvent, ReportDateTime) == 5052);
static_assert(offsetof(TReportingEventWithStatus, ReportingStatus) == 5060);
// The internal event starts right after the one-byte status. Its own offsets below count from its
// start, so TroubleID lies at 5061 + 9 = 5070 in the whole record.
static_assert(offsetof(TReportingEventWithStatus, InternalEvent) == 5061);
static_assert(offsetof(TInternalEvent, TroubleID) == 9);
static_assert(offsetof(TInternalEvent, EventReinserted) == 13);
static_assert(offsetof(TInternalEvent, EventGUID) == 14);

// Both retry counts and the supervision time-out sit 5 bytes apart; a field widened in between
// would shift those after it.
static_assert(offsetof(TSecurityProfileEx, PollingRetries) == 5);
static_assert(offsetof(TSecurityProfileEx, SupervisionTimeOut) == 10);
static_assert(offsetof(TSecurityProfileEx, EventRetries) == 15);
static_assert(offsetof(TReceiverEventStruct, Reportable) == 7);
static_assert(offsetof(TWAN_Parameters, WANEnabled) == 10);
static_assert(offsetof(TGPRSModem_Parameters, Phone) == 10);
static_assert(offsetof(TGPRSModem_Parameters, SimcardPIN) == 42);
static_assert(offsetof(TGPRSModem_Parameters, NetworkLostReportingCode) == 62);
static_assert(offsetof(TGPRSModem_Parameters, NetworkMonitoringFrequency) == 65);

static_assert(offsetof(TOutputDevice_Parameters, SerialParams) == 2);
static_assert(offsetof(TOutputDevice_Parameters, IPParams) == 7);
// Offsets inside the nested parameters add to this one: WaitForACK is at 14 + 6 = 20 of the device
// record.
static_assert(offsetof(TOutputDevice_Parameters, AutomationParams) == 14);
static_assert(offsetof(TOutputDevice_IPParameters, IPAddress) == 3);
static_assert(offsetof(TOutputDevice_AutomationParameters, WaitForACK) == 6);
static_assert(offsetof(TOutputDevice_AutomationParameters, TestMsgDelay) == 11);
static_assert(offsetof(TOutputDevice_AutomationParameters, MonitoringAccountNo) == 15);
static_assert(offsetof(TOutputDevice_AutomationParameters, UseMACAddress) == 21);

// The offsets 2 and 10 leave exactly 8 bytes from MaxDiskSize to FileInterval.
static_assert(offsetof(TFileLogParameters, MaxDiskSize) == 2);
static_assert(offsetof(TFileLogParameters, FileInterval) == 10);

// These values cross to the host as plain numbers, so an enumerator inserted ahead of one of them
// would silently change its meaning there.
static_assert(tesInvalidEventFormat == 11 && tartSMS == 2 && totIP == 2 && tdpSurGardMLR2DG == 3);

}  // namespace records_test
