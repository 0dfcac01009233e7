// Finding the stored video-verification event that a central station's video request names
// (recorded files and live streaming alike): account number, zone and the nearest report
// time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace receiver {

class TDMHalvionReceiver;
class THVXReceiverEvent;
class THVXReceiverAccount;

namespace cms_video_result {
inline constexpr int32_t kDone = 0x02002A00;
inline constexpr int32_t kFTPServerUnavailable = static_cast<int32_t>(0x82002A15u);
inline constexpr int32_t kVideoEventNotFound = static_cast<int32_t>(0x82002A16u);
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);  // E_FAIL
}  // namespace cms_video_result

struct TFoundVideoEvent {
  // Valid while the event and account lists are not changed (the caller's main-thread work).
  THVXReceiverEvent* Event = nullptr;
  THVXReceiverAccount* Account = nullptr;
  int32_t EventId = 0;
  std::string RootDir;  // the event's folder, inside the video download folder
};

// Among the listed video-verification events, those whose description names AccountNo (its
// hexadecimal text read as a number) and the zone (ZoneNo's low byte); of these the one
// whose report time is nearest to DateTime in whole seconds (the first on equal distance).
// 0 when found; kVideoEventNotFound when none, or when its RootDir does not resolve inside
// the settings' VideoDownloadLocation (a restored event may carry any folder; logged);
// kFail when no account of that number has the event's sender's MAC address. Takes
// ReceiverListsLock. ServesFolder false (live streaming, which reads nothing from the
// folder): the folder is not checked.
int32_t FindVideoEvent(TDMHalvionReceiver& DM, uint32_t AccountNo, uint16_t ZoneNo, platform::DateTime DateTime,
                       TFoundVideoEvent& Found, bool ServesFolder = true);

// The account number of a description's text (hexadecimal digits, blanks around allowed);
// false for any other text.
bool VideoAccountNumber(const std::string& Text, uint32_t& Number);

// Whether Folder resolves (symbolic links of its existing part followed) strictly inside
// Base; false when either is empty.
bool FolderInside(const std::string& Folder, const std::string& Base);

}  // namespace receiver
