// Any description a panel could send, named as the driver names a video-verification
// event's files: every name the driver gives is empty or a plain name inside the event's
// folder, and nothing is created outside the download root.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "driver/nrx840.h"
#include "foundation/streams.h"
#include "platform/clock.h"
#include "common/video_client/local_files.h"
#include "common/video_client/oq50p_client.h"

namespace {

std::string& Root() {
  static std::string root;
  return root;
}

TNRX840& VideoReceiver() {
  static TNRX840* receiver = [] {
    auto* r = new TNRX840;  // lives for the whole run
    char root[] = "/tmp/hvnet_video_fuzz_XXXXXX";
    if (::mkdtemp(root) == nullptr) abort();
    Root() = root;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Root(), ec);
    });
    const std::u16string path(Root().begin(), Root().end());
    r->ConfigureHVNETVideoDownloadSettings(path.c_str());
    return r;
  }();
  return *receiver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TNRX840& r = VideoReceiver();
  foundation::TMemoryStream description(std::string_view(reinterpret_cast<const char*>(data), size));
  receiver::THVXOQ50P video(description);
  const std::vector<uint8_t> accountNo{0x12, 0x34};
  std::string folder;
  // A fixed report time keeps every run in the same few folders.
  r.GetVideoDownloadFolder(&accountNo, video.ZoneNo(), folder,
                           platform::EncodeDateTime(2024, 3, 7, 14, 5, 9));
  if (folder.rfind(r.fVideoDownloadDir + "/", 0) != 0) abort();
  r.SetVideoFileNames(folder, &accountNo, &video.ItemFileList(), video.ItemDateTime());
  for (int32_t i = 0; i < video.ItemFileList().Count(); ++i) {
    const std::string& name = video.ItemFileList().Items(i)->FileName;
    if (!name.empty() && !receiver::IsConfinedFileName(folder, name)) {
      std::fprintf(stderr, "name outside the event folder: %s\n", name.c_str());
      abort();
    }
  }
  return 0;
}
