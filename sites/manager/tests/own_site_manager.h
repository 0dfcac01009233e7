// A site manager on a communication manager of its own, with a main loop that is never run:
// for the tests of the site manager's own rules, where no panel connects.
#pragma once

#include <memory>

#include "platform/main_loop.h"
#include "receiver/datamodule/main_thread.h"
#include "sites/manager/site_manager.h"

namespace sites::tests {

struct TOwnSiteManager {
  TOwnSiteManager() : Manager(std::make_unique<comm::TCommunicationManager>()) {
    TSiteManagerParams params;
    params.MainThread = &Main;
    params.CommunicationManager = Manager.get();
    params.LibraryPath = "./";
    params.Times = {-36'000'000'000, -36'000'000'000};
    SM = std::make_unique<TSiteManager>(params);
  }
  ~TOwnSiteManager() {
    SM.reset();  // before the communication manager it runs on
    Manager.reset();
  }
  TOwnSiteManager(const TOwnSiteManager&) = delete;
  TOwnSiteManager& operator=(const TOwnSiteManager&) = delete;

  platform::MainLoop Loop;
  receiver::TLoopMainThread Main{Loop};
  std::unique_ptr<comm::TCommunicationManager> Manager;
  std::unique_ptr<TSiteManager> SM;
};

}  // namespace sites::tests
