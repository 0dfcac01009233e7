// Reading and writing the fields of the JSON texts the devices and panels send: small
// helpers shared by the description, the file list and the web requests of this folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace receiver::json_fields {

using Json = nlohmann::ordered_json;

// Outer characters up to and including the blank removed, as the system trims.
std::string Trim(std::string_view text);
std::string UpperAscii(std::string_view text);

// Parses a text; a discarded value (not JSON at all) when it does not parse.
Json Parse(std::string_view text);
// Parses a text; raises the parser's error (a std::exception) when it does not parse.
Json ParseOrRaise(std::string_view text);

// A present field of the wanted kind is copied into `out` (true); a missing field leaves
// `out` alone (true); a field of another kind leaves it alone and gives false.
bool ReadText(const Json& object, const char* key, std::string& out);
bool ReadInt(const Json& object, const char* key, int32_t& out);
bool ReadInt64(const Json& object, const char* key, int64_t& out);
bool ReadBool(const Json& object, const char* key, bool& out);

// The first member whose key, trimmed and upper-cased, equals `upperName`; null when none.
const Json* FindMember(const Json& object, std::string_view upperName);

// "ResultCode" of an answer as a 32-bit value (0 when missing or not a number), and its
// "ResultStr" (empty when missing or not a text).
int32_t ResultCode(const Json& answer);
std::string ResultStr(const Json& answer);

// The request body's text: ASCII only (other characters as \u escapes), so that it reads
// the same in any 8-bit code page.
std::string BodyText(const Json& body);

// Whole seconds since 1970-01-01 00:00 of a local date-time, and back.
int64_t DateTimeToUnixSeconds(double dateTime);
double UnixSecondsToDateTime(int64_t seconds);
// "ClientDateTime": the local time now in those seconds, as decimal text.
std::string ClientDateTime();

}  // namespace receiver::json_fields
