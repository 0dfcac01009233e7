/*
 * Carries notices from a link to its owner thread and answers status queries from the link's
 * decoder. Each query goes through FromDecoder, which holds CS, checks that a decoder exists, runs
 * the query's lambda on it and reduces the outcome to 0 or E_FAIL. SetMonitoring swaps the decoder
 * under the same lock, so it cannot change in the middle of a query. Notices take a separate path
 * that does not lock CS here: they are posted with retries, and a failure is logged.
 */
#include "comm/link/com_link.h"

#include "platform/thread_messages.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace comm {

using foundation::E_FAIL;

TComLink::TComLink(uint32_t aOwnerThreadID) : TComThread(aOwnerThreadID) {}

TComLink::~TComLink() {
  // The thread uses the lists: it ends first. Then the lists go in their order.
  Close();
  // InternalProcessList and the decoder are not named here; they go with the members, after this
  // body.
  EventList.Clear();
  JobList.Clear();
  InJobList.Clear();
  InPassThroughJobList.Clear();
}

// The caller waits through the pauses between attempts, so a failing post can hold it for about
// 200 ms.
bool TComLink::NotifyOwner(uint32_t Msg, intptr_t LParam) {
  const bool posted = PostWithRetries(
      [&] {
        // Raised for each attempt and lowered after it, so the flag is false during the pauses.
        FPostThreadMessageSent.store(true);
        // ThreadID() names the link whichever thread makes the call, so the owner can tell which
        // link a notice concerns.
        const bool sent = platform::PostThreadMessage(FOwnerThreadID, Msg, ThreadID(), LParam);
        FPostThreadMessageSent.store(false);
        return sent;
      },
      std::chrono::milliseconds(100));
  if (!posted) {
    Log("a notice to the owner was dropped (message " + std::to_string(Msg) + ", " + std::to_string(LParam) + ")");
  }
  return posted;
}

// The lock covers only the reading of the pointer. The object stays owned by the link and lives
// until SetMonitoring replaces it or the link ends.
monitoring::TMonitoring* TComLink::Monitoring() const {
  std::lock_guard guard(const_cast<platform::CriticalSection&>(CS));
  return FMonitor.get();
}

void TComLink::SetMonitoring(std::unique_ptr<monitoring::TMonitoring> Monitor) {
  // Declared outside the locked block so that the former decoder is destroyed after CS is
  // released, not while other threads wait for it.
  std::unique_ptr<monitoring::TMonitoring> old;
  {
    std::lock_guard guard(CS);
    old = std::move(FMonitor);
    FMonitor = std::move(Monitor);
  }
}

template <class Work>
HRESULT TComLink::FromDecoder(Work&& work) {
  std::lock_guard guard(CS);
  // The work is not run without a decoder, so a getter's stream then keeps its former content.
  if (!FMonitor) return E_FAIL;
  try {
    const HRESULT result = work(*FMonitor);
    // Only the sign counts: a result of 1 becomes 0, and any negative code becomes E_FAIL, so
    // callers never see the decoder's own codes.
    return result < 0 ? E_FAIL : 0;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT TComLink::GetZoneStatus(netmsg::TNXMemoryStream& MS, int32_t ZoneNo) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetZoneStatus(&MS, ZoneNo);
  });
}
HRESULT TComLink::GetDoorStatus(netmsg::TNXMemoryStream& MS, int32_t DoorNo) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetDoorStatus(&MS, DoorNo);
  });
}
HRESULT TComLink::SetDoorStatus(netmsg::TNXMemoryStream& MS, int32_t DoorNo) {
  // MS carries the input here, so it is not cleared.
  return FromDecoder([&](monitoring::TMonitoring& m) { return m.SetDoorStatus(&MS, DoorNo); });
}
HRESULT TComLink::GetAreaStatus(netmsg::TNXMemoryStream& MS, int32_t AreaNo) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetAreaStatus(&MS, AreaNo);
  });
}
HRESULT TComLink::GetSupplyStatus(netmsg::TNXMemoryStream& MS, panel::TSupplyType SupplyID) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetSupplyStatus(&MS, SupplyID);
  });
}
HRESULT TComLink::GetPGMStatus(netmsg::TNXMemoryStream& MS, int32_t index) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetPGMStatus(&MS, index);
  });
}
HRESULT TComLink::GetMacroStatus(netmsg::TNXMemoryStream& MS, uint16_t index) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetMacroStatus(&MS, index);
  });
}
HRESULT TComLink::GetOutputStatus(netmsg::TNXMemoryStream& MS, int32_t index) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetOutputStatus(&MS, index);
  });
}
HRESULT TComLink::GetAuxStatus(netmsg::TNXMemoryStream& MS, int32_t index) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetAUXStatus(&MS, index);
  });
}
HRESULT TComLink::GetGlobalSystemStatus(netmsg::TNXMemoryStream& MS) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetGlobalStatusStatus(&MS);
  });
}
HRESULT TComLink::GetGlobalSystemPanelStatus(netmsg::TNXMemoryStream& MS) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetGlobalPanelStatus(&MS);
  });
}
HRESULT TComLink::GetSystemPanelEventStatus(netmsg::TNXMemoryStream& MS) {
  return FromDecoder([&](monitoring::TMonitoring& m) {
    MS.Clear();
    return m.GetPanelEventStatus(&MS);
  });
}

HRESULT TComLink::GetRFDeviceSignalStrength(foundation::TIntegerList& RSSList, int32_t RAMNo) {
  return FromDecoder([&](monitoring::TMonitoring& m) -> HRESULT {
    // The list is handed on as it is, without being emptied here. With a RAMNo other than 3 or 4
    // it is not touched.
    if (RAMNo == 3) return m.GetRFZonesSignalStrength(RSSList);
    if (RAMNo == 4) return m.GetOtherRFSignalStrength(RSSList);
    return E_FAIL;
  });
}

HRESULT TComLink::GetPanelDateTime(platform::DateTime& dt) {
  return FromDecoder([&](monitoring::TMonitoring& m) -> HRESULT {
    dt = m.PanelDateTime;
    return 0;
  });
}

HRESULT TComLink::GetIPRRegistrationErrors(int32_t IPRNo, panel::TIPRRegErrorsSet& lReErrorSet) {
  return FromDecoder([&](monitoring::TMonitoring& m) -> HRESULT {
    // Receivers count from 1 and the list from 0: with four receivers, 4 reads Items(3), while 0
    // and 5 fail and leave lReErrorSet as it was.
    if (IPRNo < 1 || IPRNo > m.IPReceivers.Count()) return E_FAIL;
    lReErrorSet = m.IPReceivers.Items(IPRNo - 1)->RegErrorsSet;
    return 0;
  });
}

}  // namespace comm
