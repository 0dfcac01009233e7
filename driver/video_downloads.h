// The video files of video-verification events: the folder of each event and the names of
// its files below the download root, and the download managers (one web client per event,
// kept in TOQ50PFileManagerList until the host removes it) whose download threads tell the
// host of progress (1179), finished files (1180 with the file's index, -1 when all are
// done) and failures (1181).
//
// Freeing a manager stops its transfer and waits for its download thread, so a manager is
// always taken out of the list first and freed outside the list's lock, and never from
// its own callbacks (they run on that thread). The driver frees every manager this way
// before anything its callbacks use goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/thread_object_list.h"
#include "platform/clock.h"

namespace receiver {
class THVXOQ50P;
class THVXOQ50P_ItemFileList;
}  // namespace receiver

// The download managers, owned: deleting one from the list, clearing the list or freeing
// it frees the manager (which stops its download and waits for its thread).
class TOQ50PFileManagerList : public foundation::TThreadObjectList<receiver::THVXOQ50P> {
 public:
  TOQ50PFileManagerList();
  ~TOQ50PFileManagerList() override;

  receiver::THVXOQ50P* Items(int32_t index) { return GetItem(index); }
  void SetItems(int32_t index, receiver::THVXOQ50P* item) { SetItem(index, item); }

  // Adds the manager and runs `start` on it under the list's lock, so that no removal can
  // free it while its download is being started. `start` must not wait for the download.
  void AddAndStart(std::unique_ptr<receiver::THVXOQ50P> manager,
                   const std::function<void(receiver::THVXOQ50P&)>& start);
  // The first manager of that event taken out of the list (the caller frees it), or null.
  std::unique_ptr<receiver::THVXOQ50P> ExtractEvent(int32_t eventId);
  // Every manager taken out of the list, in list order.
  std::vector<std::unique_ptr<receiver::THVXOQ50P>> ExtractAll();
  // Calls `visit` on the first manager of that event under the list's lock; false when
  // there is none.
  bool VisitEvent(int32_t eventId, const std::function<void(receiver::THVXOQ50P&)>& visit);
};

// How a manager's download starts: by default the web client's own transfer from the
// panel's video device. A test or a fuzz target puts a function of its own in its place
// (one for the whole process), so that nothing is requested over the network; the
// manager is kept in the list either way. Null gives back the web client.
using TVideoDownloadStart = void (*)(receiver::THVXOQ50P& Manager, const std::string& Address,
                                     int32_t Port, bool UseHTTPS, const std::string& Path);
void SetVideoDownloadStartFunction(TVideoDownloadStart Start);

// The folder of one event below `Root` (a "/" added when it lacks one):
// "A<account>/Z<zone, 3 digits at least>/<dd>_<mm>_<yyyy>_<hh>_<nn>_<ss>/", ending with "/".
void FormatVideoFolder(const std::string& Account, int32_t ZoneNo, const std::string& Root,
                       std::string& Folder, platform::DateTime DateTime);

// The account text of folders and file names: the first four characters of the account
// number's hexadecimal text, every "A" written as "0".
std::string VideoAccountText(const std::vector<uint8_t>& AccountNo);

// The progress in percent of the file at `index` whose announced sizes are `sizes`: 0 when
// the index is outside them or the size is unknown (0 or less).
int32_t VideoDownloadPercent(const std::vector<int32_t>& sizes, int32_t index, int64_t bytes);
