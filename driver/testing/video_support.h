// Shared parts of the video download tests: file contents and listings,
// the description a panel sends, and the download messages a host receives as texts.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/exports/host_messages.h"
#include "platform/thread_messages.h"

namespace video_test {

using Json = nlohmann::ordered_json;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below `folder`, relative to it.
inline std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) files.insert(std::filesystem::relative(it->path(), folder).string());
  return files;
}

// `size` bytes of a recognisable pattern, starting with the name.
inline std::string Content(const std::string& name, size_t size) {
  std::string bytes = name + ":";
  while (bytes.size() < size) bytes += static_cast<char>('a' + bytes.size() % 26);
  bytes.resize(size);
  return bytes;
}

struct DescribedFile {
  std::string type;
  std::string cameraName;
  int32_t size = 0;
  std::string localName;  // what the panel puts as HRVS7FILENAME (the driver replaces it)
};

// A description in the upper-case key set, as a panel sends it.
inline std::string Description(int port, const std::string& api, int32_t zone, int64_t itemTime,
                               const std::vector<DescribedFile>& files) {
  Json js = Json::object();
  Json list = Json::array();
  int32_t id = 1;
  for (const DescribedFile& f : files) {
    Json one = Json::object();
    one["FILEID"] = id++;
    one["SIZE"] = f.size;
    one["TYPE"] = f.type;
    one["HRVS7FILENAME"] = f.localName;
    one["FILENAME"] = f.cameraName;
    list.push_back(std::move(one));
  }
  js["FILES"] = std::move(list);
  js["DWND_API"] = api;
  js["USE_HTTPS"] = false;
  js["WEB_PORT"] = port;
  js["DOWNLOAD_SESSIONKEY"] = "SK-0001";
  js["ITEMID"] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
  js["ACCOUNT_NO"] = "1234";
  js["ZONE"] = zone;
  js["ROOTDIR"] = "/tmp/elsewhere/";
  js["ITEMDATETIME"] = itemTime;
  return js.dump();
}

// A download message as text ("progress <percent>", "done <index>", "failed <code>"), or
// empty for any other message or another event.
inline std::string VideoMessageText(const platform::ThreadMessage& msg, int32_t eventId) {
  if (static_cast<int32_t>(msg.wParam) != eventId) return {};
  const std::string value = std::to_string(static_cast<int32_t>(msg.lParam));
  switch (msg.message) {
    case WM_VideoDownloadProgress: return "progress " + value;
    case WM_VideoDownloadDone: return "done " + value;
    case WM_VideoDownloadFailed: return "failed " + value;
    default: return {};
  }
}

// The texts without the progress messages.
inline std::vector<std::string> WithoutProgress(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& t : texts)
    if (t.rfind("progress ", 0) != 0) out.push_back(t);
  return out;
}

}  // namespace video_test
