// What the tests of the site routines and of the panel protocols share: the process's
// communication manager started once per test program and wired to a recording site manager
// (its thread and its hidden window), and sites whose panel is a stand-in of a family's class
// (with the family's status decoder played by the test decoder), reached over the simulated
// panel of tools/peers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/sites/sites.h"
#include "netmsg/memory_stream.h"
#include "platform/testing/owner_thread.h"

namespace comm::engine_fixture {

// Registers the stream classes, the stand-ins and the test decoder, and starts the process's
// communication manager for the whole test program (closed at its end). A test environment
// of the fixture calls them: a program that links the fixture needs nothing more.
void StartEngine();
void StopEngine();

// The site manager the manager relays to, and the one the protocols see: records the
// window messages, and closes a site's link when asked to destroy it.
class RecordingSiteManager : public IEngineSiteManager {
 public:
  RecordingSiteManager();
  ~RecordingSiteManager() override;

  platform::test_support::OwnerThread& thread();
  // How many window messages have come so far.
  size_t WindowMark();
  // Waits for a window message from index `from` on that `match` accepts (a hang guard of
  // 60 s). Marks keep a site from matching what an earlier site at the same address had.
  bool WaitWindow(size_t from, const std::function<bool(const platform::ThreadMessage&)>& match);
  // The first window message from index `cursor` on that `match` accepts, waited for (the
  // same guard); `cursor` moves past it. False when none came.
  bool NextWindow(size_t& cursor, const std::function<bool(const platform::ThreadMessage&)>& match,
                  platform::ThreadMessage& out);
  // The window messages from index `from` on (what a failed wait saw).
  std::vector<platform::ThreadMessage> WindowMessages(size_t from);
  // Sites whose links NXDestroyComLink is to close.
  void AddSite(TSite* Site) { sites_.push_back(Site); }
  void RemoveSite(TSite* Site) { std::erase(sites_, Site); }
  int destroyed = 0;

  void NXDestroyComLink(panel::THalvion_Panel* Panel) override;

 private:
  std::vector<TSite*> sites_;
};

// The recording site manager of the test program (registered with the engine).
RecordingSiteManager& SiteManager();

// An account, its panel information and the open site, whose panel is a stand-in of
// panelClass reporting `product`.
struct SiteUnderTest {
  SiteUnderTest(const std::string& panelClass, uint32_t product, const std::string& name);
  ~SiteUnderTest();
  TAccount account;
  TPanelInfo& info = *account.PanelInfo();
  std::unique_ptr<TSite> site;
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(site.get()); }
};

// Creates the site's link and logs it in to the simulated panel listening on TCP `port`.
void ConnectAndLogIn(SiteUnderTest& s, uint16_t port);
// Waits for the step code of the connection sequence at the site manager's window, from the
// window message `from` on.
bool WaitStep(SiteUnderTest& s, int32_t code, size_t from);

}  // namespace comm::engine_fixture
