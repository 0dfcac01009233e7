// The synchronous requests of THVXOQ50P: login, logout, the item list and playback.
#include "foundation/ansi_text.h"
#include "common/video_client/http_exchange.h"
#include "common/video_client/json_fields.h"
#include "common/video_client/oq50p_client.h"

namespace receiver {

using json_fields::Json;

namespace {

// A JSON request body to `url`, as every request of the web API sends it.
video_http::Request JsonPost(const std::string& url, const Json& body, video_http::Connection connection,
                             long read_timeout_ms) {
  video_http::Request request;
  request.method = "POST";
  request.url = url;
  request.body = json_fields::BodyText(body);
  request.content_type = "application/json";
  request.connection = connection;
  request.read_timeout_ms = read_timeout_ms;
  return request;
}

std::string Format2(const char* pattern, const std::string& a, const std::string& b) {
  std::string out = pattern;
  const size_t first = out.find("%s");
  if (first != std::string::npos) out.replace(first, 2, a);
  const size_t second = out.find("%s", first == std::string::npos ? 0 : first + a.size());
  if (second != std::string::npos) out.replace(second, 2, b);
  return out;
}

// The answer's text: the devices answer in the system's 8-bit code page.
std::string AnswerText(const std::string& bytes) { return foundation::FromAnsi(foundation::AnsiString(bytes)); }

}  // namespace

void THVXOQ50P::Login() {
  Json body = Json::object();
  body["ClientDateTime"] = json_fields::ClientDateTime();
  body["DeveloperKey"] = fDeveloperKey;
  body["ServerPassword"] = fServerPassword;
  body["UserCode"] = fUserCode;
  body["UserName"] = fUserName;
  body["CPUserId"] = fUserID;
  std::string answer;
  const video_http::Result result =
      video_http::Perform(JsonPost(fURL + "/app/login", body, video_http::Connection::Plain, 10000), answer);
  if (!result.ok) {
    throw EOQ50PLoginException(kOQ50PLoginExchangeFailed, Format2("Unable to login to %s (%s)", fURL, result.message));
  }
  Json js;
  try {
    js = json_fields::ParseOrRaise(AnswerText(answer));
  } catch (const std::exception& e) {
    throw EOQ50PLoginException(kOQ50PLoginParseFailed, Format2("Unable to login to %s (%s)", fURL, e.what()));
  }
  if (!js.is_object()) throw EOQ50PLoginException(kOQ50PNotAnObject, "Unable to login to " + fURL);
  const int32_t code = json_fields::ResultCode(js);
  std::string key;
  json_fields::ReadText(js, "sessionKey", key);
  fDownloadSessionKey = key;
  fLivestreamSessionKey = key;
  if (!fDownloadSessionKey.empty()) {
    fLogged = true;
    return;
  }
  throw EOQ50PLoginException(code, Format2("Unable to login to %s (%s)", fURL, json_fields::ResultStr(js)));
}

void THVXOQ50P::Logout() {
  Json body = Json::object();
  body["ClientDateTime"] = json_fields::ClientDateTime();
  body["SessionKey"] = fLivestreamSessionKey;
  video_http::Request request = JsonPost(fURL + "/app/logout", body, video_http::Connection::TlsCapable, 10000);
  request.connect_timeout_ms = 10000;
  std::string answer;
  const video_http::Result result = video_http::Perform(request, answer);
  if (!result.ok) {
    throw EOQ50PLogoutException(kOQ50PLogoutExchangeFailed,
                                Format2("Unable to logout from %s (%s)", fURL, result.message));
  }
  Json js;
  try {
    js = json_fields::ParseOrRaise(AnswerText(answer));
  } catch (const std::exception& e) {
    throw EOQ50PLogoutException(kOQ50PLogoutParseFailed, Format2("Unable to logout from %s (%s)", fURL, e.what()));
  }
  if (!js.is_object()) throw EOQ50PLogoutException(kOQ50PNotAnObject, "Unable to Logout to " + fURL);
  const int32_t code = json_fields::ResultCode(js);
  if (code < 0) {
    throw EOQ50PLogoutException(code, Format2("Unable to logout from %s (%s)", fURL, json_fields::ResultStr(js)));
  }
  fLogged = false;
}

void THVXOQ50P::getItemFiles(int32_t nFilesMax) {
  Json body = Json::object();
  body["ClientDateTime"] = json_fields::ClientDateTime();
  body["SessionKey"] = fDownloadSessionKey;
  body["ItemsCount"] = nFilesMax;
  body["OrderBy"] = "name";
  body["Direction"] = "ascending";
  std::string answer;
  const video_http::Result result = video_http::Perform(
      JsonPost(fURL + "/fil/getitemlist", body, video_http::Connection::Plain, 10000), answer);
  if (!result.ok) throw EOQ50PTransferError(result.http_error ? result.status : -1, result.message);
  const std::string text = AnswerText(answer);
  const Json js = json_fields::Parse(text);
  if (!js.is_object()) throw THVXOQ50p_GetFileListException("Unable to get file list :" + text);
  const auto items = js.find("Items");
  if (items == js.end()) {
    const std::string reason = json_fields::ResultStr(js);
    throw THVXOQ50p_GetFileListException(reason.empty() ? "Unable to get files name from " + fURL : reason);
  }
  FItemFileList->Clear();
  if (!items->is_array()) return;
  for (const Json& element : *items) {
    THVXOQ50P_ItemFile* file = FItemFileList->Add();
    if (!element.is_object()) continue;
    json_fields::ReadBool(element, "Downloadable", file->Downloadable);
    json_fields::ReadInt(element, "Size", file->Size);
  }
}

void THVXOQ50P::RequestPlayback(foundation::TStream& answer) {
  Json body = Json::object();
  body["ClientDateTime"] = json_fields::ClientDateTime();
  body["SessionKey"] = fDownloadSessionKey;
  body["ItemId"] = fItemId;
  body["ItemResolution"] = 360;
  body["Action"] = 0;
  std::string bytes;
  const video_http::Result result = video_http::Perform(
      JsonPost(fURL + "/fil/playback", body, video_http::Connection::Plain, 10000), bytes);
  if (!result.ok) throw EOQ50PTransferError(result.http_error ? result.status : -1, result.message);
  answer.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace receiver
