/*
 * Turns an event's snapshot files into pictures, either at once for the caller or on a worker
 * thread. Both ways decode into a private vector and swap it into the shared list under
 * ThumbnailLock, so a reader holding the lock finds a complete old or new set. The worker takes
 * one request at a time, and a generation number decides whether its result is still wanted.
 */
#include "forms/event_lists/jpeg_image_list.h"

#include <QImageReader>
#include <mutex>

#include "common/video_client/item_files.h"
#include "foundation/helpers.h"
#include "platform/folders.h"

namespace forms {

namespace {

// For " JPG\r\n" first is 1 and the last kept index 3, so three characters remain. Blank text
// returns early because substr would throw on npos.
std::string Trimmed(const std::string& Text) {
  const size_t first = Text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

// Pictures that cannot be read are dropped, so an index in the result need not match the index in
// FileNames.
std::vector<QImage> DecodeAll(const std::vector<std::string>& FileNames) {
  std::vector<QImage> images;
  images.reserve(FileNames.size());
  for (const std::string& name : FileNames) {
    QImage image = ReadThumbnailImage(name);
    if (!image.isNull()) images.push_back(std::move(image));
  }
  return images;
}

}  // namespace

platform::CriticalSection& ThumbnailLock() {
  static platform::CriticalSection lock;
  return lock;
}

std::vector<std::string> JPEGFileNames(const receiver::THVXOQ50P_ItemFileList& Files) {
  std::vector<std::string> names;
  for (int i = 0; i < Files.Count(); ++i) {
    const receiver::THVXOQ50P_ItemFile* file = Files.Items(i);
    if (Trimmed(file->FileType) == receiver::kOQ50PSnapshotType && !file->FileName.empty() &&
        platform::FileExists(file->FileName))
      names.push_back(file->FileName);
  }
  return names;
}

QImage ReadThumbnailImage(const std::string& FileName) {
  QImageReader reader(QString::fromStdString(FileName));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // The header's size decides before any pixel is allocated; a picture that does not say
  // its size is not read.
  if (!size.isValid() || size.isEmpty()) return {};
  // Counts 4 bytes per pixel, widened to 64 bits before multiplying so that large sizes cannot
  // overflow. 4096 x 4096 gives 67108864, exactly the limit, and is still read.
  if (static_cast<int64_t>(size.width()) * size.height() * 4 > kThumbnailAllocationLimit) {
    foundation::DebugOutput("Thumbnail " + FileName + " left out: larger than the allocation limit");
    return {};
  }
  QImage image = reader.read();
  return image;
}

void GetJPEGImageList(const receiver::THVXOQ50P_ItemFileList& Files, std::vector<QImage>& List) {
  std::vector<QImage> images = DecodeAll(JPEGFileNames(Files));
  // The previous pictures end up in images, which is declared before the lock and so is freed
  // after its release.
  std::lock_guard<platform::CriticalSection> lock(ThumbnailLock());
  List.swap(images);
}

TThumbnailLoader::TThumbnailLoader(std::vector<QImage>& List, std::function<void(uint64_t)> OnLoaded)
    : FList(List), FOnLoaded(std::move(OnLoaded)) {
  FThread = std::thread([this] { Run(); });
}

// Joining waits for a decode under way, and OnLoaded may still run until then, so whatever it uses
// must live that long.
TThumbnailLoader::~TThumbnailLoader() {
  {
    std::lock_guard<platform::CriticalSection> lock(FRequestLock);
    FStop = true;
  }
  ++FGeneration;  // a load under way fills nothing any more
  FWake.Set();
  if (FThread.joinable()) FThread.join();
}

// A request not yet taken is overwritten, so its generation never appears in FinishedGeneration; a
// caller waiting for it should accept a higher number.
uint64_t TThumbnailLoader::Load(std::vector<std::string> FileNames) {
  const uint64_t generation = ++FGeneration;
  {
    std::lock_guard<platform::CriticalSection> lock(FRequestLock);
    FRequestNames = std::move(FileNames);
    FRequestGeneration = generation;
    FRequestPending = true;
  }
  FWake.Set();
  return generation;
}

void TThumbnailLoader::Run() {
  for (;;) {
    FWake.Wait();
    std::vector<std::string> names;
    uint64_t generation = 0;
    {
      std::lock_guard<platform::CriticalSection> lock(FRequestLock);
      if (FStop) return;
      if (!FRequestPending) continue;
      names.swap(FRequestNames);
      generation = FRequestGeneration;
      FRequestPending = false;
    }
    try {
      std::vector<QImage> images = DecodeAll(names);
      bool filled = false;
      {
        std::lock_guard<platform::CriticalSection> lock(ThumbnailLock());
        // If load 5 is decoding when Load returns 6, 5 no longer matches here and the list keeps
        // its content until 6 is decoded.
        if (generation == FGeneration) {
          FList.swap(images);
          filled = true;
        }
      }
      // Called after ThumbnailLock is released, so the handler can take that lock to read the
      // list.
      if (filled && FOnLoaded) FOnLoaded(generation);
    } catch (const std::exception& e) {
      foundation::DebugOutput(std::string("Thumbnail load failed: ") + e.what());
    }
    FFinished = generation;
  }
}

}  // namespace forms
