/*
 * Finds the stored video event a request means and the account it belongs to. FindVideoEvent walks
 * the event list under ReceiverListsLock, reads each description's account text with
 * VideoAccountNumber, keeps the event nearest in time, and lets FolderInside check that event's
 * folder where files are to be served. The pointers it hands back outlive the lock, so the caller
 * must keep the lists unchanged while using them.
 */
#include "receiver/cms/video/video_event_finder.h"

#include <cmath>
#include <filesystem>
#include <mutex>

#include "foundation/helpers.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

// "0123" gives 0x123, which is 291. Eight hexadecimal digits just fill 32 bits, so the sum cannot
// overflow. Number is left as it was when the text is refused.
bool VideoAccountNumber(const std::string& Text, uint32_t& Number) {
  const std::string_view digits = foundation::TrimBlanks(Text);
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  Number = value;
  return true;
}

// Paths are compared component by component, not as text, so "/video2/a" does not count as inside
// "/video".
bool FolderInside(const std::string& Folder, const std::string& Base) {
  namespace fs = std::filesystem;
  if (Folder.empty() || Base.empty()) return false;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::path(Folder), ec);
  if (ec) return false;
  const fs::path base = fs::weakly_canonical(fs::path(Base), ec);
  if (ec) return false;
  auto f = folder.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++f) {
    if (b->empty()) continue;  // the trailing separator of "/x/"
    if (f == folder.end() || *f != *b) return false;
  }
  for (; f != folder.end(); ++f)
    if (!f->empty()) return true;
  return false;
}

int32_t FindVideoEvent(TDMHalvionReceiver& DM, uint32_t AccountNo, uint16_t ZoneNo, platform::DateTime DateTime,
                       TFoundVideoEvent& Found, bool ServesFolder) {
  // Cleared first, so a failed search leaves no event or account of an earlier one.
  Found = TFoundVideoEvent{};
  std::lock_guard lock(ReceiverListsLock);
  THVXReceiverEventList* events = DM.HVXReceiverEventList();
  if (events == nullptr) return cms_video_result::kVideoEventNotFound;
  THVXReceiverEvent* best = nullptr;
  long long bestDistance = 0;
  for (int i = 0; i < events->Count(); ++i) {
    THVXReceiverEvent* event = events->Item(i);
    if (event == nullptr || !event->IsOQ50PEvent) continue;
    const THVXOQ50P& video = event->HVXOQ50P();
    uint32_t number = 0;
    if (!VideoAccountNumber(video.AccountNo(), number) || number != AccountNo) continue;
    // Only the low byte of the zone counts: a request for 0x0105 matches zone 5.
    if (video.ZoneNo() != (ZoneNo & 0xFF)) continue;
    // Date values count days, hence 86400 seconds each. After rounding, events 0.2 and 0.4 seconds
    // away both have distance 0, and the strict comparison below keeps the first.
    const long long distance = std::llround(std::fabs(event->EventReportDateTime - DateTime) * 86400.0);
    if (best == nullptr || distance < bestDistance) {
      best = event;
      bestDistance = distance;
    }
  }
  if (best == nullptr) return cms_video_result::kVideoEventNotFound;
  const std::string& root = best->HVXOQ50P().RootDir();
  const THVXReceiverSettings* settings = DM.HVXReceiverSettings();
  // Only the nearest event is checked. When its folder is refused, the search does not fall back
  // to the next nearest one.
  if (ServesFolder && (settings == nullptr || !FolderInside(root, settings->VideoDownloadLocation))) {
    foundation::DebugOutput("CMS: video event " + std::to_string(best->EventId) +
                            " refused: its folder is not inside the video download folder");
    return cms_video_result::kVideoEventNotFound;
  }
  THVXReceiverAccount* account = DM.GetAccountNo(static_cast<int32_t>(AccountNo), best->ReceivedFrom);
  if (account == nullptr) return cms_video_result::kFail;
  Found.Event = best;
  Found.Account = account;
  Found.EventId = best->EventId;
  Found.RootDir = root;
  return 0;
}

}  // namespace receiver
