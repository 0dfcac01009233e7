// What connecting panels adds to the site manager: the events of a connection's progress,
// the reading of a panel's identification reply (auto-detection over a channel and over a
// modem), and the one-shot waits of the answering-machine override. Main thread only,
// except the timers' own thread, which only posts to the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "foundation/helpers.h"
#include "netmsg/pid0000_messages.h"

namespace comm {
class TAccount;
class TPanelInfo;
}  // namespace comm

namespace sites {

class TSiteManager;

// Result codes a connection reports.
inline constexpr foundation::HRESULT kNoSupportedPanel = static_cast<foundation::HRESULT>(0x82000420);
inline constexpr foundation::HRESULT kUseConnectEx = static_cast<foundation::HRESULT>(0x8300000C);
inline constexpr foundation::HRESULT kIPModuleUnsupportedRequest = static_cast<foundation::HRESULT>(0x81000044);
inline constexpr foundation::HRESULT kLoginAccepted = 0x02000400;
inline constexpr foundation::HRESULT kDialRinging = 0x05000102;
inline constexpr foundation::HRESULT kDialAnsweredByDevice = 0x05000103;

// The events of a connection's progress (raised only when assigned).
struct TConnectionEventSet {
  template <class Signature>
  using TEvent = std::function<Signature>;
  // One entry of the communication-status report: the operation ids, the status (0 done,
  // 1 failed, 3 in progress, 5 retried, 10 connection lost), the progress counts, the
  // result code and the job.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, const std::vector<int32_t>& Operations,
              int32_t IDStatus, int32_t ProgressValue, int32_t ProgressMax, int32_t ResultCode, uint32_t JobID)>
      OnComStatusChanged;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, const std::vector<int32_t>& Operations,
              int32_t IDStatus, int32_t ProgressValue, int32_t ProgressMax, int32_t ResultCode, uint32_t JobID)>
      OnAccountComStatusChanged;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnPanelAutoDetectCompleted;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t JobID)> OnUpdateConnectionJobId;
  TEvent<void(TSiteManager* Sender, int32_t Step, int32_t ResultCode, const std::string& Text)>
      OnGetModemConnectProgress;
};

// What a detection reply names. Result is 0, or kNoSupportedPanel when it names no
// supported product (the other fields are then meaningless).
struct TDetectedPanel {
  foundation::HRESULT Result = kNoSupportedPanel;
  uint32_t ProductID = 0;
  std::string SerialNo;
  uint16_t Version = 0, Revision = 0, Build = 0;
  // The module descriptor of the long form (38 bytes or more), else null.
  std::shared_ptr<netmsg::TNXPID0000_ModuleDescriptor> Descriptor;
};

// The product a 37-byte identification frame's family code names; 0 for any other code.
uint32_t ProductOfFamilyCode(uint8_t FamilyCode);
// The reply of a channel detection (TNXDetectHalvionDevice): the 37-byte frame (byte 0
// below 16), the short form (the product word at bytes 6-7), or a module descriptor from
// byte 1 (38 bytes or more). Products 41306 and 44347 read as 41251 and 173.
TDetectedPanel DecodeDetectReply(std::span<const uint8_t> Reply);
// The identification frame a modem connection's initiation answers: family code, version,
// revision and build from byte 4, the serial's four bytes from byte 17. A frame too short
// to hold them names no product.
TDetectedPanel DecodeModemDetectReply(std::span<const uint8_t> Reply);

// One-shot waits that end on the main thread. Schedule returns a ticket; Fire runs on the
// main thread (posted by the timers' own thread) unless cancelled first. Tests replace the
// scheduler of the site manager to run the clock themselves.
class TOneShotTimers {
 public:
  using TPost = std::function<void(std::function<void()>)>;
  explicit TOneShotTimers(TPost Post);
  ~TOneShotTimers();  // cancels every wait, joins the thread
  TOneShotTimers(const TOneShotTimers&) = delete;
  TOneShotTimers& operator=(const TOneShotTimers&) = delete;

  uint64_t Schedule(uint32_t DelayMs, std::function<void()> Fire);
  void Cancel(uint64_t Ticket);

 private:
  void Run();
  TPost FPost;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  uint64_t FNext = 1;
  struct TWait {
    std::chrono::steady_clock::time_point Due;
    std::function<void()> Fire;
  };
  std::map<uint64_t, TWait> FWaits;
  std::thread FThread;
};

}  // namespace sites
