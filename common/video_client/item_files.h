// The files that a video device recorded for one item (one alarm): where each is kept
// locally, its name and type on the device, and the list's JSON form, whose keys follow
// the web API version of the description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/guid.h"

namespace receiver {

class THVXOQ50P_ItemFile {
 public:
  // Copies all seven properties; a missing source changes nothing.
  void Assign(const THVXOQ50P_ItemFile* Source);

  const std::string& Notes() const { return fNotes; }  // copied, never filled here

  std::string FileName;             // local path where the file is or will be stored
  bool Downloadable = false;
  int32_t Size = 0;                 // bytes, as the device reports them
  std::string FileType;             // "JPG", "360pMP4", or others that are never fetched
  int32_t FileId = 0;               // the device's file number
  std::string LocalCameraFileName;  // the file's name on the device

 private:
  std::string fNotes;
};

// The file types that DownloadHTTPFiles fetches, snapshots first.
inline constexpr const char* kOQ50PSnapshotType = "JPG";
inline constexpr const char* kOQ50PVideoType = "360pMP4";

class THVXOQ50P_ItemFileList {
 public:
  THVXOQ50P_ItemFileList() = default;
  THVXOQ50P_ItemFileList(const THVXOQ50P_ItemFileList&) = delete;
  THVXOQ50P_ItemFileList& operator=(const THVXOQ50P_ItemFileList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises foundation::EListError for an index out of bounds.
  THVXOQ50P_ItemFile* Items(int index) const;
  THVXOQ50P_ItemFile* Add();  // a new empty file at the end, owned by the list
  void Clear() { items_.clear(); }

  // Clears, copies EventID, EventGUID and HVNETVersion and appends a copy of each file;
  // a missing source changes nothing.
  void Assign(const THVXOQ50P_ItemFileList* Source);

  // A new JSON object holding only the file array, under the version's key.
  nlohmann::ordered_json toJson() const;
  // Appends one file per element of the version's file array of `js` (nothing when the
  // array is missing). Every file read is Downloadable; an element whose reading fails
  // part-way is still appended with what was read.
  void ConstructItemFileListFromJson(const nlohmann::ordered_json& js);
  // The same from text; nothing when the text is not a JSON object.
  void ConstructItemFileListFromJsonString(const std::string& jsonString);

  // FileName of the first file whose trimmed FileType is "360pMP4"; empty when none.
  std::string GetVideoFileName() const;

  int32_t EventID = 0;
  platform::Guid EventGUID{};
  double HVNETVersion = 0;  // 0: the upper-case key set; above 0 the newer keys

 private:
  std::vector<std::unique_ptr<THVXOQ50P_ItemFile>> items_;
};

}  // namespace receiver
