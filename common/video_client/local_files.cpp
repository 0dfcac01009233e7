#include "common/video_client/local_files.h"

#include <sys/stat.h>

namespace receiver {

std::string ChangeFileExt(const std::string& fileName, const std::string& extension) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

int64_t FileSizeOf(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool IsConfinedFileName(const std::string& folder, const std::string& fileName) {
  if (folder.empty() || fileName.size() <= folder.size() || fileName.compare(0, folder.size(), folder) != 0) {
    return false;
  }
  size_t rest = folder.size();
  if (folder.back() != '/' && fileName[rest] != '/') return false;  // "/ev1" must not match "/ev10/x"
  while (rest < fileName.size() && fileName[rest] == '/') ++rest;
  return IsPlainFileName(std::string_view(fileName).substr(rest));
}

}  // namespace receiver
