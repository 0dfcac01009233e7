// The description text of THVXOQ50P: one JSON object whose key set follows the web API
// version (0: upper-case keys; above 0: the newer keys).
#include <cstdio>

#include "foundation/ansi_text.h"
#include "foundation/format_settings.h"
#include "common/video_client/json_fields.h"
#include "common/video_client/oq50p_client.h"

namespace receiver {

using json_fields::Json;

namespace {

// The account number's hexadecimal text as a value; a text with another character gives 0.
uint32_t HexTextValue(const std::string& text) {
  uint32_t value = 0;
  for (const char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return 0;
    }
    // "1A2B" goes through 1, 26 and 418 to 6699. Beyond eight digits the unsigned value wraps and
    // keeps the last eight; an empty text gives 0.
    value = value * 16 + digit;
  }
  return value;
}

// Upper case, padded to at least four digits: 26 gives "001A" and 6699 gives "1A2B". Eight digits
// is the longest result, so the buffer is large enough.
std::string HexText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4X", value);
  return text;
}

// "API": {"Version": "<text>"}; 0 when missing, not an object, not a JSON string, or not
// a number.
double ReadApiVersion(const Json& js) {
  const auto api = js.find("API");
  if (api == js.end() || !api->is_object()) return 0;
  const Json* version = json_fields::FindMember(*api, "VERSION");
  if (version == nullptr || !version->is_string()) return 0;
  foundation::TFormatSettings fs = foundation::FormatSettings();
  // Changes a local copy of the settings, so that a text such as "1.5" does not depend on the
  // decimal separator set for the program.
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = '.';
  // The 0 for a text that is no number makes LoadFromString read the upper-case key set.
  return foundation::TryStrToFloat(version->get<std::string>(), fs).value_or(0);
}

}  // namespace

double THVXOQ50P::ProtocolIDToAPIVersion(int32_t ProtocolID) { return ProtocolID == 8 ? 1.0 : 0.0; }

std::string THVXOQ50P::toJsonString() const {
  // The list has a version field of its own, brought into line before its toJson runs. This writes
  // to the list although the method is const, so two threads must not call it on one object at the
  // same time.
  FItemFileList->HVNETVersion = fHVNETVersion;
  Json js = FItemFileList->toJson();
  // Whole seconds: a fraction of a second in fItemDateTime is lost in the text.
  const int64_t time = json_fields::DateTimeToUnixSeconds(fItemDateTime);
  if (fHVNETVersion > 0) {
    Json api = Json::object();
    api["Version"] = foundation::FloatToStr(fHVNETVersion);
    js["API"] = std::move(api);
    js["VodLink"] = fVODApi;
    // The newer key set has one session key. LoadFromString puts it into both fields, so a
    // different live-stream key does not survive saving and loading.
    js["SID"] = fDownloadSessionKey;
    js["GUID"] = fItemId;
    // Written as a number: "001A" becomes 26 and loads as "001A" again, while "1a" comes back as
    // "001A" and a text that is not hexadecimal as "0000".
    js["Account"] = HexTextValue(fAccountNo);
    Json service = Json::object();
    service["Port"] = fWebPort;
    js["Webservice"] = std::move(service);
    js["Area"] = fPartitionNo;
    js["Zone"] = fZoneNo;
    js["RootDir"] = fRootDir;
    js["Name"] = fItemName;
    js["Time"] = time;
  } else {
    js["DWND_API"] = fDwndAPI;
    js["VOD_API"] = fVODApi;
    js["USE_HTTPS"] = fUseHttps;
    js["WEB_PORT"] = fWebPort;
    js["DOWNLOAD_SESSIONKEY"] = fDownloadSessionKey;
    js["LIVESTREAM_SESSIONKEY"] = fLivestreamSessionKey;
    js["ITEMID"] = fItemId;
    js["ACCOUNT_NO"] = fAccountNo;
    js["PARTITION"] = fPartitionNo;
    js["ZONE"] = fZoneNo;
    js["ROOTDIR"] = fRootDir;
    js["ITEMNAME"] = fItemName;
    js["ITEMDATETIME"] = time;
  }
  return json_fields::BodyText(js);
}

void THVXOQ50P::LoadFromString(const std::string& jsonString) {
  const Json js = json_fields::Parse(jsonString);
  if (!js.is_object()) return;
  fHVNETVersion = ReadApiVersion(js);
  // Emptied first, so the new description replaces the old files instead of adding to them.
  FItemFileList->Clear();
  FItemFileList->HVNETVersion = fHVNETVersion;
  FItemFileList->ConstructItemFileListFromJson(js);

  // Each field is read on its own: one that is missing or of another kind keeps its value.
  int64_t time = 0;
  // Tells a missing time from a time of 0; without it a description that has none would set the
  // item's date to 1970.
  bool has_time = false;
  if (fHVNETVersion > 0) {
    // Both paths are fixed for the newer key set; the "VodLink" that toJsonString writes is not
    // read back.
    fDwndAPI = "/recording/download";
    fVODApi = "/vod/play";
    const auto service = js.find("Webservice");
    if (service != js.end() && service->is_object()) {
      const Json* port = json_fields::FindMember(*service, "PORT");
      if (port != nullptr && port->is_number()) {
        // ReadInt looks a field up by name in an object, so the port found is wrapped under a
        // known name. A port that is not a number leaves fWebPort as it was.
        const Json holder = {{"Port", *port}};
        json_fields::ReadInt(holder, "Port", fWebPort);
      }
    }
    std::string sid;
    // Read into a local first, so that both keys change together or, without a usable "SID",
    // neither does.
    if (js.contains("SID") && json_fields::ReadText(js, "SID", sid)) {
      fDownloadSessionKey = sid;
      fLivestreamSessionKey = sid;
    }
    json_fields::ReadText(js, "GUID", fItemId);
    int64_t account = 0;
    if (js.contains("Account") && json_fields::ReadInt64(js, "Account", account)) {
      // The cast keeps the low 32 bits: 4294967297 gives "0001" and -1 gives "FFFFFFFF".
      fAccountNo = HexText(static_cast<uint32_t>(account));
    }
    json_fields::ReadInt(js, "Area", fPartitionNo);
    json_fields::ReadInt(js, "Zone", fZoneNo);
    json_fields::ReadText(js, "RootDir", fRootDir);
    json_fields::ReadText(js, "Name", fItemName);
    has_time = js.contains("Time") && json_fields::ReadInt64(js, "Time", time);
  } else {
    json_fields::ReadText(js, "DWND_API", fDwndAPI);
    json_fields::ReadText(js, "VOD_API", fVODApi);
    json_fields::ReadBool(js, "USE_HTTPS", fUseHttps);
    json_fields::ReadInt(js, "WEB_PORT", fWebPort);
    json_fields::ReadText(js, "DOWNLOAD_SESSIONKEY", fDownloadSessionKey);
    json_fields::ReadText(js, "LIVESTREAM_SESSIONKEY", fLivestreamSessionKey);
    json_fields::ReadText(js, "ITEMID", fItemId);
    json_fields::ReadText(js, "ACCOUNT_NO", fAccountNo);
    json_fields::ReadInt(js, "PARTITION", fPartitionNo);
    json_fields::ReadInt(js, "ZONE", fZoneNo);
    json_fields::ReadText(js, "ROOTDIR", fRootDir);
    json_fields::ReadText(js, "ITEMNAME", fItemName);
    has_time = js.contains("ITEMDATETIME") && json_fields::ReadInt64(js, "ITEMDATETIME", time);
  }
  if (has_time) fItemDateTime = json_fields::UnixSecondsToDateTime(time);
}

void THVXOQ50P::SaveToStream(foundation::TStream& aStream) const {
  const foundation::AnsiString text = foundation::ToAnsi(toJsonString());
  aStream.SetPosition(0);
  aStream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
  // Cuts the stream after writing: 300 bytes over an earlier 500 would otherwise leave 200 old
  // bytes behind the JSON, and LoadFromStream reads to the end.
  aStream.SetSize(static_cast<int64_t>(text.size()));
}

void THVXOQ50P::LoadFromStream(foundation::TStream& aStream) {
  // Rewound first, so a stream just filled by SaveToStream can be passed on as it is.
  aStream.SetPosition(0);
  const std::string bytes = aStream.ReadRest();
  LoadFromString(foundation::FromAnsi(foundation::AnsiString(bytes)));
}

}  // namespace receiver
