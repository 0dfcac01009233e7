#include "driver/video_downloads.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <limits>
#include <mutex>

#include "driver/driver_log.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "foundation/streams.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"
#include "common/records/account_text.h"
#include "common/video_client/local_files.h"
#include "common/video_client/oq50p_client.h"

using receiver::THVXOQ50P;

namespace {

std::atomic<TVideoDownloadStart> gDownloadStart{nullptr};

}  // namespace

void SetVideoDownloadStartFunction(TVideoDownloadStart Start) { gDownloadStart = Start; }

// ---------------------------------------------------------------------------------------
// The manager list

TOQ50PFileManagerList::TOQ50PFileManagerList() : TThreadObjectList(true) {}

TOQ50PFileManagerList::~TOQ50PFileManagerList() {
  // The owner frees its managers outside the lock first (FreeFileManagers); whatever is
  // still here is freed the same way, so no download thread is waited for under the lock.
  ExtractAll();
}

void TOQ50PFileManagerList::AddAndStart(std::unique_ptr<THVXOQ50P> manager,
                                        const std::function<void(THVXOQ50P&)>& start) {
  std::lock_guard guard(Lock());
  THVXOQ50P* added = manager.get();
  Add(manager.release());
  start(*added);
}

std::unique_ptr<THVXOQ50P> TOQ50PFileManagerList::ExtractEvent(int32_t eventId) {
  // The search and the extraction hold the lock together: another removal cannot free a
  // manager while it is being looked at.
  std::lock_guard guard(Lock());
  for (int32_t i = 0; i < GetCount(); ++i) {
    THVXOQ50P* manager = GetItem(i);
    if (manager != nullptr && manager->ItemFileList().EventID == eventId)
      return std::unique_ptr<THVXOQ50P>(Extract(manager));
  }
  return nullptr;
}

std::vector<std::unique_ptr<THVXOQ50P>> TOQ50PFileManagerList::ExtractAll() {
  std::vector<std::unique_ptr<THVXOQ50P>> managers;
  std::lock_guard guard(Lock());
  while (GetCount() > 0) {
    THVXOQ50P* manager = GetItem(0);
    if (manager == nullptr) {
      Delete(0);
      continue;
    }
    managers.emplace_back(Extract(manager));
  }
  return managers;
}

bool TOQ50PFileManagerList::VisitEvent(int32_t eventId,
                                       const std::function<void(THVXOQ50P&)>& visit) {
  std::lock_guard guard(Lock());
  for (int32_t i = 0; i < GetCount(); ++i) {
    THVXOQ50P* manager = GetItem(i);
    if (manager != nullptr && manager->ItemFileList().EventID == eventId) {
      visit(*manager);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Folder and file names

namespace {

std::string Printf(const char* format, auto... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.resize(static_cast<size_t>(size));
  return text;
}

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Any address inside this library: its file's folder is the root when none is set.
void LibraryAnchor() {}

// The extension of a file of that type: "MP4" for the 360p clips, else the type as it is.
std::string VideoFileExtension(const std::string& FileType) {
  std::string upper = FileType;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("360PMP4") != std::string::npos ? "MP4" : FileType;
}

}  // namespace

std::string VideoAccountText(const std::vector<uint8_t>& AccountNo) {
  foundation::TMemoryStream stream(
      std::string_view(reinterpret_cast<const char*>(AccountNo.data()), AccountNo.size()));
  return receiver::AccountNoStreamToStr(&stream).substr(0, 4);
}

void FormatVideoFolder(const std::string& Account, int32_t ZoneNo, const std::string& Root,
                       std::string& Folder, platform::DateTime DateTime) {
  const platform::DateTimeParts t = platform::DecodeDateTime(DateTime);
  Folder = Root;
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  Folder += Printf("A%s/Z%.3d/%.2d_%.2d_%.2d_%.2d_%.2d_%.2d/", Account.c_str(), ZoneNo, t.day,
                   t.month, t.year, t.hour, t.minute, t.second);
}

int32_t VideoDownloadPercent(const std::vector<int32_t>& sizes, int32_t index, int64_t bytes) {
  if (index < 0 || static_cast<size_t>(index) >= sizes.size() || sizes[index] <= 0) return 0;
  const int64_t size = sizes[index];
  // bytes * 100 cannot overflow for any count a transfer reaches; the division first
  // keeps it from doing so for any value at all.
  const int64_t percent = bytes <= std::numeric_limits<int64_t>::max() / 100
                              ? bytes * 100 / size
                              : bytes / size * 100;
  return static_cast<int32_t>(std::clamp<int64_t>(percent, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void TNRX840::ConfigureHVNETVideoDownloadSettings(const char16_t* Path) {
  std::string folder = Path != nullptr ? platform::Utf16zToUtf8(Path) : std::string();
  std::lock_guard guard(CS);
  fVideoDownloadDir = std::move(folder);
}

void TNRX840::GetVideoDownloadFolder(const std::vector<uint8_t>* AccountNo, int32_t ZoneNo,
                                     std::string& Folder, platform::DateTime DateTime) {
  Folder.clear();
  if (AccountNo == nullptr) return;
  std::lock_guard guard(CS);
  if (IsBlank(fVideoDownloadDir))
    fVideoDownloadDir = platform::ModuleFolder(reinterpret_cast<const void*>(&LibraryAnchor));
  FormatVideoFolder(VideoAccountText(*AccountNo), ZoneNo, fVideoDownloadDir, Folder, DateTime);
}

void TNRX840::MakeVideoFileName(const std::string& Folder, const std::vector<uint8_t>* AccountNo,
                                std::string& FileName, platform::DateTime DateTime, int32_t Index,
                                const std::string& FileType) {
  FileName.clear();
  if (AccountNo == nullptr) return;
  const platform::DateTimeParts t = platform::DecodeDateTime(DateTime);
  const std::string name =
      Printf("A%s_D%.2d%.2d%.4d_T%.2d%.2d%.2d_%.2d.%s", VideoAccountText(*AccountNo).c_str(),
             t.day, t.month, t.year, t.hour, t.minute, t.second, Index,
             VideoFileExtension(FileType).c_str());
  // The type comes from the panel: a name it would turn into a path (a separator, a
  // control character) stays unnamed, and so the file is never written.
  if (!receiver::IsPlainFileName(name)) {
    DriverLogFormat(kLogLevelError, "MakeVideoFileName: file type refused for item %d", Index);
    return;
  }
  if (!platform::ForceFolders(Folder))
    DriverLogFormat(kLogLevelError, "MakeVideoFileName: cannot create %s", Folder.c_str());
  FileName = Folder + "/" + name;
}

int32_t TNRX840::SetVideoFileNames(const std::string& Folder, const std::vector<uint8_t>* AccountNo,
                                   receiver::THVXOQ50P_ItemFileList* ItemFileList,
                                   platform::DateTime DateTime) {
  if (ItemFileList == nullptr) return HVNET_E_FAIL;
  for (int32_t i = 0; i < ItemFileList->Count(); ++i) {
    receiver::THVXOQ50P_ItemFile* item = ItemFileList->Items(i);
    if (!item->Downloadable) continue;
    MakeVideoFileName(Folder, AccountNo, item->FileName, DateTime, i, item->FileType);
  }
  return HVNET_S_OK;
}

// ---------------------------------------------------------------------------------------
// Downloads

namespace {

// What the four callbacks of one event's download share. They all run on the download
// thread, one at a time; the driver outlives the thread (it frees every manager first).
struct TOQ50PDownloadRecord {
  TNRX840* Self = nullptr;
  int32_t nEventID = 0;
  int32_t nPercent = 0;
  // The announced sizes of the manager's files, by position, taken when the download
  // starts (the list does not change afterwards).
  std::vector<int32_t> ItemSizes;
};

}  // namespace

void TNRX840::DownloadOQ50PVideoFiles(const THVXOQ50P& Source,
                                      const std::vector<uint8_t>& LastIPAddress) {
  auto record = std::make_shared<TOQ50PDownloadRecord>();
  record->Self = this;
  record->nEventID = Source.ItemFileList().EventID;
  if (LastIPAddress.size() < 4) return;
  const std::string address = Printf("%u.%u.%u.%u", unsigned{LastIPAddress[0]},
                                     unsigned{LastIPAddress[1]}, unsigned{LastIPAddress[2]},
                                     unsigned{LastIPAddress[3]});

  auto manager = std::make_unique<THVXOQ50P>();
  manager->Assign(&Source);
  for (int32_t i = 0; i < manager->ItemFileList().Count(); ++i)
    record->ItemSizes.push_back(manager->ItemFileList().Items(i)->Size);

  auto onWork = [record](int32_t index, int64_t bytes) {
    record->nPercent = VideoDownloadPercent(record->ItemSizes, index, bytes);
    record->Self->PostHostMessage(WM_VideoDownloadProgress,
                                  static_cast<uintptr_t>(record->nEventID), record->nPercent);
  };
  auto onDownloadOk = [record](int32_t index) {
    record->Self->PostHostMessage(WM_VideoDownloadDone, static_cast<uintptr_t>(record->nEventID),
                                  index);
  };
  auto onError = [record](int32_t, int32_t code, const std::string&) {
    record->Self->PostHostMessage(WM_VideoDownloadFailed,
                                  static_cast<uintptr_t>(record->nEventID), code);
  };
  auto onCompleted = [record] {
    record->Self->PostHostMessage(WM_VideoDownloadDone, static_cast<uintptr_t>(record->nEventID),
                                  -1);
  };

  // The client builds the address from the account's last authenticated address and
  // requests nothing when the panel's port or path is unusable; it writes only names
  // inside the event's folder (RootDir).
  const int32_t port = Source.WebPort();
  const bool https = Source.UseHttps();
  const std::string path = Source.DwndAPI();
  const TVideoDownloadStart start = gDownloadStart.load();
  fOQ50PFileManagerList.AddAndStart(std::move(manager), [&](THVXOQ50P& added) {
    if (start != nullptr)
      start(added, address, port, https, path);
    else
      added.DownloadHTTPFiles(address, port, https, path, &added.ItemFileList(), onDownloadOk,
                              onWork, onError, onCompleted);
  });
}

int32_t TNRX840::GetFileManagerEventGUID(int32_t EventId, TGUID* EventGUID) {
  platform::Guid guid{};
  if (!fOQ50PFileManagerList.VisitEvent(
          EventId, [&](THVXOQ50P& manager) { guid = manager.ItemFileList().EventGUID; }))
    return HVNET_E_FAIL;
  if (EventGUID != nullptr) {
    EventGUID->D1 = guid.D1;
    EventGUID->D2 = guid.D2;
    EventGUID->D3 = guid.D3;
    std::copy(std::begin(guid.D4), std::end(guid.D4), EventGUID->D4);
  }
  return HVNET_S_OK;
}

int32_t TNRX840::RemoveFileManager(int32_t EventId) {
  std::unique_ptr<THVXOQ50P> manager = fOQ50PFileManagerList.ExtractEvent(EventId);
  if (!manager) return HVNET_E_FAIL;
  // Freed here, outside the list's lock: this stops a download still running and waits
  // for its thread.
  manager.reset();
  return HVNET_S_OK;
}

void TNRX840::FreeFileManagers() {
  // Taken out under the list's lock, freed after it is released.
  std::vector<std::unique_ptr<THVXOQ50P>> managers = fOQ50PFileManagerList.ExtractAll();
  managers.clear();
}
