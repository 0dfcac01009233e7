#include "common/video_client/json_fields.h"

#include <cmath>

#include "platform/clock.h"

namespace receiver::json_fields {

namespace {
constexpr double kUnixDateDelta = 25569.0;  // 1970-01-01 in days since 1899-12-30
}

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Json Parse(std::string_view text) {
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

Json ParseOrRaise(std::string_view text) { return Json::parse(text.begin(), text.end()); }

bool ReadText(const Json& object, const char* key, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool ReadInt64(const Json& object, const char* key, int64_t& out) {
  const auto it = object.find(key);
  if (it == object.end()) return true;
  if (it->is_number_integer()) {
    out = it->is_number_unsigned() ? static_cast<int64_t>(it->get<uint64_t>()) : it->get<int64_t>();
    return true;
  }
  if (it->is_number_float()) {
    const double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18) return false;
    out = static_cast<int64_t>(v);
    return true;
  }
  return false;
}

bool ReadInt(const Json& object, const char* key, int32_t& out) {
  int64_t value = out;
  if (!ReadInt64(object, key, value)) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

bool ReadBool(const Json& object, const char* key, bool& out) {
  const auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

const Json* FindMember(const Json& object, std::string_view upperName) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (UpperAscii(Trim(it.key())) == upperName) return &it.value();
  }
  return nullptr;
}

int32_t ResultCode(const Json& answer) {
  int32_t code = 0;
  if (answer.is_object()) ReadInt(answer, "ResultCode", code);
  return code;
}

std::string ResultStr(const Json& answer) {
  std::string text;
  if (answer.is_object()) ReadText(answer, "ResultStr", text);
  return text;
}

std::string BodyText(const Json& body) {
  return body.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

int64_t DateTimeToUnixSeconds(double dateTime) {
  const double ms = std::round((dateTime - kUnixDateDelta) * 86400000.0);
  if (!std::isfinite(ms) || std::fabs(ms) > 9.2e18) return 0;
  return static_cast<int64_t>(ms) / 1000;  // whole seconds, toward 1970
}

double UnixSecondsToDateTime(int64_t seconds) {
  return kUnixDateDelta + static_cast<double>(seconds) / 86400.0;
}

std::string ClientDateTime() { return std::to_string(DateTimeToUnixSeconds(platform::Now())); }

}  // namespace receiver::json_fields
