#include "common/video_client/item_files.h"

#include "foundation/errors.h"
#include "common/video_client/json_fields.h"

namespace receiver {

using json_fields::Json;

void THVXOQ50P_ItemFile::Assign(const THVXOQ50P_ItemFile* Source) {
  if (Source == nullptr) return;
  FileName = Source->FileName;
  fNotes = Source->fNotes;
  Downloadable = Source->Downloadable;
  Size = Source->Size;
  FileType = Source->FileType;
  FileId = Source->FileId;
  LocalCameraFileName = Source->LocalCameraFileName;
}

THVXOQ50P_ItemFile* THVXOQ50P_ItemFileList::Items(int index) const {
  if (index < 0 || index >= Count()) foundation::RaiseListIndexError(index);
  return items_[static_cast<size_t>(index)].get();
}

THVXOQ50P_ItemFile* THVXOQ50P_ItemFileList::Add() {
  items_.push_back(std::make_unique<THVXOQ50P_ItemFile>());
  return items_.back().get();
}

void THVXOQ50P_ItemFileList::Assign(const THVXOQ50P_ItemFileList* Source) {
  if (Source == nullptr || Source == this) return;
  Clear();
  EventID = Source->EventID;
  EventGUID = Source->EventGUID;
  HVNETVersion = Source->HVNETVersion;
  for (const auto& file : Source->items_) Add()->Assign(file.get());
}

namespace {

// The keys of one file object: the upper-case set of version 0, the newer set above it.
struct FileKeys {
  const char* list;
  const char* id;
  const char* size;
  const char* type;
  const char* local_name;
  const char* camera_name;
};
constexpr FileKeys kKeysV0{"FILES", "FILEID", "SIZE", "TYPE", "HRVS7FILENAME", "FILENAME"};
constexpr FileKeys kKeysV1{"Files", "Id", "Size", "Type", "HRVS7FILENAME", "Name"};

const FileKeys& KeysOf(double version) { return version > 0 ? kKeysV1 : kKeysV0; }

}  // namespace

nlohmann::ordered_json THVXOQ50P_ItemFileList::toJson() const {
  const FileKeys& keys = KeysOf(HVNETVersion);
  Json files = Json::array();
  for (const auto& file : items_) {
    Json one = Json::object();
    one[keys.id] = file->FileId;
    one[keys.size] = file->Size;
    one[keys.type] = file->FileType;
    one[keys.local_name] = file->FileName;
    one[keys.camera_name] = file->LocalCameraFileName;
    files.push_back(std::move(one));
  }
  Json result = Json::object();
  result[keys.list] = std::move(files);
  return result;
}

void THVXOQ50P_ItemFileList::ConstructItemFileListFromJson(const nlohmann::ordered_json& js) {
  if (!js.is_object()) return;
  const FileKeys& keys = KeysOf(HVNETVersion);
  const auto array = js.find(keys.list);
  if (array == js.end() || !array->is_array()) return;
  for (const Json& element : *array) {
    THVXOQ50P_ItemFile* file = Add();
    file->Downloadable = true;
    if (!element.is_object()) continue;
    // Fields in order; the first one of the wrong kind ends the reading of this file.
    json_fields::ReadInt(element, keys.id, file->FileId) &&
        json_fields::ReadInt(element, keys.size, file->Size) &&
        json_fields::ReadText(element, keys.type, file->FileType) &&
        json_fields::ReadText(element, keys.local_name, file->FileName) &&
        json_fields::ReadText(element, keys.camera_name, file->LocalCameraFileName);
  }
}

void THVXOQ50P_ItemFileList::ConstructItemFileListFromJsonString(const std::string& jsonString) {
  const Json js = json_fields::Parse(jsonString);
  if (js.is_object()) ConstructItemFileListFromJson(js);
}

std::string THVXOQ50P_ItemFileList::GetVideoFileName() const {
  for (const auto& file : items_) {
    if (json_fields::Trim(file->FileType) == kOQ50PVideoType) return file->FileName;
  }
  return {};
}

}  // namespace receiver
