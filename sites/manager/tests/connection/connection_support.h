// What the connection tests share: one site manager for the whole program on the process's
// communication manager (the Quillor protocols reach that one), the family site managers
// of the OLA, WQ/RT and auto-detect panels, accounts filed in the tree with their panels
// opened, and seams: a batch state a test gives the step handler, the batches the site
// manager starts, and the override's clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "receiver/datamodule/main_thread.h"
#include "sites/manager/site_manager.h"
#include "tools/peers/quillor_panel_sim.h"

namespace sites::connection_test {

// One entry of the communication-status report.
struct TReport {
  std::vector<int32_t> Operations;
  int32_t IDStatus;
  int32_t ResultCode;
  uint32_t JobID;
};

// A batch started by the site manager.
struct TStarted {
  comm::TSite* Site;
  uint32_t JobID;
  std::vector<std::string> Classes;
  std::shared_ptr<comm::progress::THNPConnection> Connection;
};

// A wait of the override's clock.
struct TWait {
  uint64_t Ticket;
  uint32_t DelayMs;
  std::function<void()> Fire;
  bool Cancelled = false;
};

class TTestSiteManager : public TSiteManager {
 public:
  using TSiteManager::TSiteManager;

  // When set, the step handler reads this batch state instead of the link's.
  std::optional<comm::progress::THNPConnection*> State;
  int32_t StateOut = 0, StateIn = 0;
  // When false, started batches are only recorded.
  bool ForwardBatches = true;
  std::vector<TStarted> Started;

  bool ReadConnectionState(comm::TSite* Site, comm::progress::THNPConnection& Connection, int32_t& OutCount,
                           int32_t& InCount) override;
  foundation::HRESULT StartConnectionBatch(comm::TSite* Site, comm::progress::THNPConnection& Connection,
                                           uint32_t JobID) override;
};

// The product of the panel a site's protocol still referred to when the site got its new
// protocol site manager (0: none), as the family makers of the test see it.
extern uint32_t gPanelBeforeNewSiteManager;

// The program's one site manager and its main loop.
platform::MainLoop& Loop();
TTestSiteManager& SM();

class Connection : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new account numbered No with a panel of Product (0: unknown), its panel opened.
  comm::TAccount* AddAccount(int32_t No, uint32_t Product, uint16_t Version = 0, uint16_t Revision = 0);
  comm::TSite* SiteOf(comm::TAccount* Account) const;
  // A WQ/RT panel (RT1630 at 2.30) reached over TCP at Port through its IP module, and the
  // simulated panel listening for it (Port set).
  comm::TAccount* WQRTAccount(int32_t No, uint16_t Port);
  static std::unique_ptr<peers::QuillorPanelSim> WQRTPanel(uint16_t& Port);
  // Runs the main loop until Done or the time-out; true when Done.
  bool RunUntil(const std::function<bool()>& Done, uint32_t TimeoutMs = 30000);
  // The test's own clock for the override's waits.
  void UseTestClock();

  std::vector<TReport> Reports;
  std::vector<TWait> Waits;
  comm::TGroup* Group = nullptr;
};

}  // namespace sites::connection_test
