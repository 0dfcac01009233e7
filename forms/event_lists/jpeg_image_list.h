// The snapshots of a video-verification event as pictures: GetJPEGImageList decodes the
// event's "JPG" files, and TThumbnailLoader does it in the background for the video panel.
// The pictures come from devices: each is decoded with QImageReader only when its header
// announces no more than kThumbnailAllocationLimit bytes of pixels.
//
// ThumbnailLock is the process-wide lock of the thumbnail lists: a loader holds it only
// while it swaps a decoded list in, a reader while it copies one picture out. Decoding runs
// outside it.
#pragma once

#include <QImage>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/critical_section.h"
#include "platform/waitable.h"

namespace receiver {
class THVXOQ50P_ItemFileList;
}

namespace forms {

inline constexpr int64_t kThumbnailAllocationLimit = 64LL * 1024 * 1024;

platform::CriticalSection& ThumbnailLock();

// The local names of the list's files of type "JPG" that exist, in list order.
std::vector<std::string> JPEGFileNames(const receiver::THVXOQ50P_ItemFileList& Files);
// One picture; null when the file cannot be read, is not a picture, or is larger than the
// allocation limit.
QImage ReadThumbnailImage(const std::string& FileName);
// Empties List and fills it with the decoded "JPG" files of Files (those that exist and
// decode), under ThumbnailLock.
void GetJPEGImageList(const receiver::THVXOQ50P_ItemFileList& Files, std::vector<QImage>& List);

// One background worker that fills a window's thumbnail list. Owned by the window and
// joined in its destructor, so no load outlives the list it fills. Each Load supersedes the
// ones before it: a load whose generation is no longer the current one when its pictures
// are decoded leaves the list alone.
class TThumbnailLoader {
 public:
  // OnLoaded runs on the loader's thread after List was filled for that generation.
  TThumbnailLoader(std::vector<QImage>& List, std::function<void(uint64_t Generation)> OnLoaded);
  ~TThumbnailLoader();
  TThumbnailLoader(const TThumbnailLoader&) = delete;
  TThumbnailLoader& operator=(const TThumbnailLoader&) = delete;

  // Starts loading these files (copied: the event may go while they load); the new
  // generation.
  uint64_t Load(std::vector<std::string> FileNames);
  // Any running load is dropped unused.
  void Cancel() { ++FGeneration; }
  uint64_t Generation() const { return FGeneration; }
  // The generation of the last load that ended (filled or dropped).
  uint64_t FinishedGeneration() const { return FFinished; }

 private:
  void Run();

  std::vector<QImage>& FList;
  std::function<void(uint64_t)> FOnLoaded;
  std::atomic<uint64_t> FGeneration{0};
  std::atomic<uint64_t> FFinished{0};
  // Guards the request below (the main thread writes it, the loader takes it).
  platform::CriticalSection FRequestLock;
  std::vector<std::string> FRequestNames;
  uint64_t FRequestGeneration = 0;
  bool FRequestPending = false;
  bool FStop = false;
  platform::Event FWake{false, false};
  std::thread FThread;
};

}  // namespace forms
