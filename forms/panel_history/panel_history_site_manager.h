// What the panel-event history uses of the site manager: whether the program is shutting
// down, the panel selected in the site tree, a panel's connection status, the refresh of an
// account's monitoring state, and the event raised after a live panel event was stored.
#pragma once

#include <cstdint>
#include <functional>

namespace comm {
class TPanelInfo;
class TAccount;
}  // namespace comm
namespace receiver {
using comm::TAccount;
using comm::TPanelInfo;
}  // namespace receiver

namespace forms {

class IPanelHistorySiteManager {
 public:
  virtual bool Exiting() const = 0;
  // The panel selected in the site tree; null when none.
  virtual void* SelectedPanel() const = 0;
  // 0 when the panel has no site link.
  virtual int32_t NXConnectionStatus(receiver::TPanelInfo* PanelInfo) = 0;
  virtual receiver::TAccount* GetAccount(int32_t AccountNo, bool AutoCreate) = 0;
  virtual void UpdateMonitoringStatus(receiver::TAccount* Account) = 0;

  // Raised after a newly read live panel event was stored (its row id and buffered flag).
  using TSaveEventToTable = std::function<void(void* Sender, int64_t EventID, bool Buffered)>;
  TSaveEventToTable OnSaveEventToTable;

 protected:
  ~IPanelHistorySiteManager() = default;
};

}  // namespace forms
