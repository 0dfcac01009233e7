// TComLink: the base of a site's link thread. It holds the link's job queues, its status
// decoder (the panel's live status model), and the routine through which every notice of
// the link reaches its owner, the communication manager's thread.
#pragma once

#include "comm/jobs/com_thread.h"
#include "comm/jobs/job_queue.h"
#include "foundation/integer_list.h"
#include "monitoring/model/monitoring.h"
#include "netmsg/memory_stream.h"
#include "platform/clock.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace comm {

class TComLink : public TComThread {
 public:
  explicit TComLink(uint32_t aOwnerThreadID);
  ~TComLink() override;

  // Posts Msg to the owner thread with wParam = this thread's id: up to three attempts,
  // 100 ms apart; a notice that still cannot be posted is dropped and logged. True when
  // it was posted.
  bool NotifyOwner(uint32_t Msg, intptr_t LParam);

  // The status decoder, read under the lock; null until the link has one.
  monitoring::TMonitoring* Monitoring() const;

  // Answers from the decoder: 0, or E_FAIL without a decoder or when it raises. The
  // getters empty MS first (SetDoorStatus reads it instead).
  HRESULT GetZoneStatus(netmsg::TNXMemoryStream& MS, int32_t ZoneNo);
  HRESULT GetDoorStatus(netmsg::TNXMemoryStream& MS, int32_t DoorNo);
  HRESULT SetDoorStatus(netmsg::TNXMemoryStream& MS, int32_t DoorNo);
  HRESULT GetAreaStatus(netmsg::TNXMemoryStream& MS, int32_t AreaNo);
  HRESULT GetSupplyStatus(netmsg::TNXMemoryStream& MS, panel::TSupplyType SupplyID);
  HRESULT GetPGMStatus(netmsg::TNXMemoryStream& MS, int32_t index);
  HRESULT GetMacroStatus(netmsg::TNXMemoryStream& MS, uint16_t index);
  HRESULT GetOutputStatus(netmsg::TNXMemoryStream& MS, int32_t index);
  HRESULT GetAuxStatus(netmsg::TNXMemoryStream& MS, int32_t index);
  HRESULT GetGlobalSystemStatus(netmsg::TNXMemoryStream& MS);
  HRESULT GetGlobalSystemPanelStatus(netmsg::TNXMemoryStream& MS);
  HRESULT GetSystemPanelEventStatus(netmsg::TNXMemoryStream& MS);
  // RAMNo 3: the wireless zones' signal strengths; 4: the other wireless devices'; any
  // other number E_FAIL.
  HRESULT GetRFDeviceSignalStrength(foundation::TIntegerList& RSSList, int32_t RAMNo);
  HRESULT GetPanelDateTime(platform::DateTime& dt);
  // The registration errors of IP receiver IPRNo (1-based); E_FAIL when there is none.
  HRESULT GetIPRRegistrationErrors(int32_t IPRNo, panel::TIPRRegErrorsSet& lReErrorSet);

  // The job queues (their use comes with the link's job handling).
  TComJob EventList;
  TComJobList JobList;
  TComJobList InJobList;
  TComJobList InPassThroughJobList;
  TInternalProcessList InternalProcessList;

 protected:
  // Replaces the decoder under the lock.
  void SetMonitoring(std::unique_ptr<monitoring::TMonitoring> Monitor);

  // True while a notice to the owner is being posted (any thread may post one).
  std::atomic<bool> FPostThreadMessageSent{false};

 private:
  template <class Work>
  HRESULT FromDecoder(Work&& work);
  std::unique_ptr<monitoring::TMonitoring> FMonitor;  // under CS
};

}  // namespace comm
