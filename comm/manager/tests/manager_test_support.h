// What the communication manager's tests share: a fake site manager (an owner thread and a
// window target that record what the manager relays), sites with stand-in panels under the
// families' class names, and the stand-in decoder of the WQ1550 panel (the simulated panel's
// test decoder under the family decoder's name).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/manager/communication_manager.h"
#include "comm/sites/sites.h"
#include "comm/window_target/window_target.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/message_lists.h"
#include "panel/panel_base.h"
#include "panel/panel_factory.h"
#include "platform/testing/owner_thread.h"
#include "tools/peers/panel_sim.h"

namespace comm::manager_test_support {

namespace em = engine_messages;
using platform::test_support::OwnerThread;

// ---- Stand-ins under the families' names.
class TWQ1550Panel : public panel::THalvion_Panel {
  NX_CLASS(TWQ1550Panel, panel::THalvion_Panel)
};
class TSolvanta : public panel::THalvion_Panel {
  NX_CLASS(TSolvanta, panel::THalvion_Panel)
};
class TOtherPanel : public panel::THalvion_Panel {
  NX_CLASS(TOtherPanel, panel::THalvion_Panel)
};
class THNPMonitoringWQ1550Class : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringWQ1550Class, monitoring::THNPMonitoringTest)
};
void RegisterStandIns();

// The site manager as the manager meets it: its thread and its hidden window.
class FakeSiteManager {
 public:
  FakeSiteManager();
  ~FakeSiteManager();

  OwnerThread& thread() { return thread_; }
  TWindowHandle window() const { return window_; }
  std::vector<platform::ThreadMessage> WindowReceived();
  // Waits for a window message `match` accepts (a hang guard of 60 s).
  bool WaitWindow(const std::function<bool(const platform::ThreadMessage&)>& match);
  // The same within `limit`, without failing the test when it does not come.
  bool WaitWindowWithin(const std::function<bool(const platform::ThreadMessage&)>& match,
                        std::chrono::milliseconds limit);
  bool WaitThread(const std::function<bool(const platform::ThreadMessage&)>& match) {
    return thread_.WaitForMatch(0, match) >= 0;
  }

 private:
  OwnerThread thread_;
  TWindowHandle window_ = 0;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<platform::ThreadMessage> received_;
};

// An account, its panel information and the open site, whose panel is a stand-in of class
// panelClass reporting `product`.
struct SiteUnderTest {
  SiteUnderTest(const std::string& panelClass, uint32_t product, uint32_t infoProduct, const std::string& name);
  TAccount account;
  TPanelInfo& info = *account.PanelInfo();
  std::unique_ptr<TSite> site;
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(site.get()); }
};

// A started manager wired to the fake site manager.
std::unique_ptr<TCommunicationManager> StartedManager(FakeSiteManager& owner);

// The connection sequence of the simulated panel at that port, as a stream.
netmsg::TNXMemoryStream LoginSequence(uint16_t port);
netmsg::TNXMemoryStream StreamOf(netmsg::TNXCustomMessage& message);

}  // namespace comm::manager_test_support
