// The result codes of the central station's requests, the per-item error texts, and the
// converters between the receiver's enumerations and the payload's words.
//
// Text-to-value converters trim the text and ignore letter case; an unknown text gives the
// listed default. Value-to-text converters give the listed word, or the default text for an
// unknown value.
#pragma once

#include <cstdint>
#include <string>

#include "common/records/receiver_types.h"
#include "driver/exports/nrx840_defs.h"
#include "platform/clock.h"
#include "receiver/records/receiver_accounts.h"

namespace receiver {

// Result codes (signed, as the records and the payloads carry them).
namespace cms_result {
inline constexpr int32_t kDone = 0x02002A00;
inline constexpr int32_t kAccepted = 0x02002A01;
inline constexpr int32_t kFailure = static_cast<int32_t>(0x82002A00u);
inline constexpr int32_t kInvalidSession = static_cast<int32_t>(0x82002A02u);
inline constexpr int32_t kInvalidOperatorName = static_cast<int32_t>(0x82002A03u);
inline constexpr int32_t kInvalidOperatorPassword = static_cast<int32_t>(0x82002A05u);
inline constexpr int32_t kInvalidOperatorRights = static_cast<int32_t>(0x82002A06u);
inline constexpr int32_t kOperatorDisabled = static_cast<int32_t>(0x82002A07u);
inline constexpr int32_t kAlreadyConnected = static_cast<int32_t>(0x82002A08u);
inline constexpr int32_t kInvalidOperatorID = static_cast<int32_t>(0x82002A0Au);
inline constexpr int32_t kInvalidAccountNo = static_cast<int32_t>(0x82002A0Cu);
inline constexpr int32_t kNotConnected = static_cast<int32_t>(0x82002A0Eu);
inline constexpr int32_t kNotSupported = static_cast<int32_t>(0x82002A0Fu);
inline constexpr int32_t kSessionTimeout = static_cast<int32_t>(0x82002A10u);
inline constexpr int32_t kInvalidDateTimeFormat = static_cast<int32_t>(0x82002A11u);
inline constexpr int32_t kNoMoreOperators = static_cast<int32_t>(0x82002A21u);
inline constexpr int32_t kNoMoreProfiles = static_cast<int32_t>(0x82002A22u);
inline constexpr int32_t kInvalidProfileID = static_cast<int32_t>(0x82002A23u);
inline constexpr int32_t kOperatorIsSystemAdmin = static_cast<int32_t>(0x82002A26u);
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);  // E_FAIL
}  // namespace cms_result

// The text of a per-item failure code ("unknown error" for codes without one).
std::string CMSIErrorCodeDesc(int32_t ErrorCode);

TOperatorGroup StrToOperatorGroup(const std::string& Text);            // unknown: ogGuest
std::string OperatorGroupToStr(int32_t Value);                         // unknown: "GUEST"
int32_t StrToSecretQuestion(const std::string& Text);                  // unknown: 255
std::string SecretQuestionToStr(int32_t Value);                        // unknown: empty
TOutputType StrToOutputType(const std::string& Text);                  // unknown: totUnknown
std::string OutputTypeToStr(int32_t Value);                            // unknown: "UNKNOWN"
TReportingProtocol StrToReportingProtocol(const std::string& Text);    // unknown: tdpNone
std::string ReportingProtocolToStr(int32_t Value);                     // unknown: "UNKNOWN"
TPanelSecurityGroup StrToPanelSecurityGroup(const std::string& Text);  // unknown: pgLowSecurity
std::string PanelSecurityGroupToStr(int32_t Value);                    // unknown: "UNKNOWN"
std::string RegistrationTypeToStr(int32_t Value);                      // unknown: "UNKNOWN"
std::string AccountStatusToStr(int32_t Value);                         // unknown: "UNKNOWN"
TTimeUnit StrToTimeUnit(const std::string& Text);                      // every text but "HOURS": tuDay
std::string TimeUnitToStr(int32_t Value);                              // unknown: "UNKNOWN"
// "yyyy-MM-dd, HH:mm"; a text that does not parse gives the current local date and time.
platform::DateTime CMSStrToDateTime(const std::string& Text);
// "yyyy-MM-dd, HH:mm" (blanks around it allowed) into Value; false, Value untouched, for any
// other text or a date or time that does not exist.
bool TryCMSStrToDateTime(const std::string& Text, platform::DateTime& Value);

}  // namespace receiver
