/*
 * Converts between the central station's payload words and the receiver's enumeration values, and
 * gives failure codes their texts. In the table-driven converters a word's position in its table
 * is its numeric value, so one table serves both directions. WordIndex searches a table by text,
 * WordOf picks from it by number, and the public converters add the cast and the default for
 * whatever the table lacks. Time units and dates follow rules of their own further down.
 */
#include "receiver/cms/requests/cms_receiver_words.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "foundation/ansi_text.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"

namespace receiver {

namespace {

// The position is the value: "High school name" is 3. Add new questions at the end only, or the
// numbers already in use change their meaning.
constexpr const char* kSecretQuestions[] = {"Favorite pet name",    "Favorite movie",
                                            "Mother's maiden name", "High school name",
                                            "Favorite teacher name", "Favorite sports team"};
// Seven words, values 0 to 6: 2 gives "NOTRESPONDING", while 7 or -1 falls back to the default.
constexpr const char* kAccountStatusWords[] = {"UNKNOWN",         "ONLINE",   "NOTRESPONDING", "SMSREGISTRATION",
                                               "DELETED",         "UPDATING", "PROFILEERROR"};

// The index of the word the trimmed text equals (letter case ignored), or -1.
template <size_t N>
int WordIndex(const char* const (&Words)[N], const std::string& Text) {
  // Both sides are upper-cased, so a table may hold mixed case. Only the searched text is trimmed,
  // so a table word must not begin or end with a blank.
  const std::string wanted = foundation::Utf8UpperCase(foundation::TrimBlanks(Text));
  for (size_t i = 0; i < N; ++i)
    if (foundation::Utf8UpperCase(Words[i]) == wanted) return static_cast<int>(i);
  return -1;
}

// The valid values are 0 to N - 1. In a table of six words, 5 gives the last one and 6 gives
// Unknown.
template <size_t N>
std::string WordOf(const char* const (&Words)[N], int32_t Value, const char* Unknown) {
  return Value >= 0 && static_cast<size_t>(Value) < N ? Words[Value] : Unknown;
}

}  // namespace

std::string CMSIErrorCodeDesc(int32_t ErrorCode) {
  // The failure codes are negative as int32_t; the cast lets them match the unsigned labels.
  switch (static_cast<uint32_t>(ErrorCode)) {
    case 0x82002A0Au: return "invalid operator ID";
    case 0x82002A0Cu: return "invalid account #";
    case 0x82002A21u: return "no more operator available";
    case 0x82002A22u: return "no more profile available";
    case 0x82002A23u: return "invalid profile ID";
    case 0x82002A24u: return "no more panel user available";
    case 0x82002A25u: return "invalid panel user #";
    case 0x82002A26u: return "operator ID is the system admin";
    case 0x82002A27u: return "panel user is not assigned";
    default: return "unknown error";
  }
}

// The cast is right only while kRights lists its words in the order of TOperatorGroup's values;
// the other enumeration converters depend on their tables likewise.
TOperatorGroup StrToOperatorGroup(const std::string& Text) {
  const int i = WordIndex(cms_word::kRights, Text);
  return i < 0 ? ogGuest : static_cast<TOperatorGroup>(i);
}
std::string OperatorGroupToStr(int32_t Value) { return WordOf(cms_word::kRights, Value, cms_word::kGUEST); }

// 255 lies outside the table, so SecretQuestionToStr turns it back into an empty text.
int32_t StrToSecretQuestion(const std::string& Text) {
  const int i = WordIndex(kSecretQuestions, Text);
  return i < 0 ? 255 : i;
}
std::string SecretQuestionToStr(int32_t Value) { return WordOf(kSecretQuestions, Value, ""); }

TOutputType StrToOutputType(const std::string& Text) {
  const int i = WordIndex(cms_word::kDeviceTypes, Text);
  return i < 0 ? totUnknown : static_cast<TOutputType>(i);
}
std::string OutputTypeToStr(int32_t Value) { return WordOf(cms_word::kDeviceTypes, Value, cms_word::kUNKNOWN); }

TReportingProtocol StrToReportingProtocol(const std::string& Text) {
  const int i = WordIndex(cms_word::kFormats, Text);
  return i < 0 ? tdpNone : static_cast<TReportingProtocol>(i);
}
std::string ReportingProtocolToStr(int32_t Value) { return WordOf(cms_word::kFormats, Value, cms_word::kUNKNOWN); }

TPanelSecurityGroup StrToPanelSecurityGroup(const std::string& Text) {
  const int i = WordIndex(cms_word::kSecurityLevels, Text);
  return i < 0 ? pgLowSecurity : static_cast<TPanelSecurityGroup>(i);
}
std::string PanelSecurityGroupToStr(int32_t Value) {
  return WordOf(cms_word::kSecurityLevels, Value, cms_word::kUNKNOWN);
}

std::string RegistrationTypeToStr(int32_t Value) {
  return WordOf(cms_word::kRegistrationTypes, Value, cms_word::kUNKNOWN);
}
std::string AccountStatusToStr(int32_t Value) { return WordOf(kAccountStatusWords, Value, cms_word::kUNKNOWN); }

TTimeUnit StrToTimeUnit(const std::string& Text) {
  // A table of one word gives this the same trimming and case rules as the rest: " hours " is
  // tuHour.
  const char* const hours[] = {cms_word::kHOURS};
  return WordIndex(hours, Text) == 0 ? tuHour : tuDay;
}
std::string TimeUnitToStr(int32_t Value) {
  if (Value == tuHour) return cms_word::kHOURS;
  if (Value == tuDay) return cms_word::kDAYS;
  return cms_word::kUNKNOWN;
}

bool TryCMSStrToDateTime(const std::string& Text, platform::DateTime& Value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, used = 0;
  const std::string trimmed(foundation::TrimBlanks(Text));
  platform::DateTime value = 0;
  // %n is not counted in sscanf's result, so 5 means that all the numbers were read. Comparing
  // used with the length refuses trailing text: "2024-03-05, 14:30" ends at 17 of 17, but with
  // ":10" added the scan stops at 17 of 20.
  if (std::sscanf(trimmed.c_str(), "%4d-%2d-%2d, %2d:%2d%n", &year, &month, &day, &hour, &minute, &used) == 5 &&
      static_cast<size_t>(used) == trimmed.size() &&
      platform::TryEncodeDateTime(year, month, day, hour, minute, 0, 0, value)) {
    Value = value;
    return true;
  }
  return false;
}

platform::DateTime CMSStrToDateTime(const std::string& Text) {
  platform::DateTime value = 0;
  // The fallback hides a parse failure; a caller that must tell the two apart needs
  // TryCMSStrToDateTime.
  return TryCMSStrToDateTime(Text, value) ? value : platform::Now();
}

}  // namespace receiver
