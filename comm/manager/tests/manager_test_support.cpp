#include "comm/manager/tests/manager_test_support.h"

#include <mutex>

namespace comm::manager_test_support {

NX_DEFINE_CLASS(TWQ1550Panel)
NX_DEFINE_CLASS(TSolvanta)
NX_DEFINE_CLASS(TOtherPanel)
NX_DEFINE_CLASS(THNPMonitoringWQ1550Class)

void RegisterStandIns() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const netmsg::TClassInfo* info : {&TWQ1550Panel::StaticClassInfo(), &TSolvanta::StaticClassInfo(),
                                           &TOtherPanel::StaticClassInfo(),
                                           &THNPMonitoringWQ1550Class::StaticClassInfo()}) {
      netmsg::RegisterClass(*info);
    }
  });
}

FakeSiteManager::FakeSiteManager() {
  window_ = RegisterWindowTarget([this](uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
    {
      std::lock_guard guard(mutex_);
      received_.push_back({Msg, WParam, LParam});
    }
    arrived_.notify_all();
    return true;
  });
}

FakeSiteManager::~FakeSiteManager() { UnregisterWindowTarget(window_); }

std::vector<platform::ThreadMessage> FakeSiteManager::WindowReceived() {
  std::lock_guard guard(mutex_);
  return received_;
}

bool FakeSiteManager::WaitWindow(const std::function<bool(const platform::ThreadMessage&)>& match) {
  const bool seen = WaitWindowWithin(match, std::chrono::seconds(60));
  EXPECT_TRUE(seen) << "the awaited window message did not come";
  return seen;
}

bool FakeSiteManager::WaitWindowWithin(const std::function<bool(const platform::ThreadMessage&)>& match,
                                       std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, limit, [&] {
    for (const auto& m : received_) {
      if (match(m)) return true;
    }
    return false;
  });
}

SiteUnderTest::SiteUnderTest(const std::string& panelClass, uint32_t product, uint32_t infoProduct,
                             const std::string& name) {
  RegisterStandIns();
  info.ProductID = infoProduct;
  info.Name = name;
  info.SerialNo = "SN-" + name;
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanelOfClass(panelClass);
  EXPECT_TRUE(made) << panelClass;
  if (made) {
    made->SetProductID(product);
    info.LinkedObject = made.release();  // the site owns it from here
  }
  site = std::make_unique<TSite>();
  site->SetAccount(&account);
}

std::unique_ptr<TCommunicationManager> StartedManager(FakeSiteManager& owner) {
  auto manager = std::make_unique<TCommunicationManager>();
  manager->SetLibraryPath("./");
  manager->SetOwnerHandle(owner.window());
  manager->SetOwnerThreadID(owner.thread().id());
  manager->Start();
  return manager;
}

netmsg::TNXMemoryStream LoginSequence(uint16_t port) {
  progress::THNPConnection sequence;
  for (auto& step : peers::TcpLoginSteps(port)) sequence.Batch.InMsgList.Add(std::move(step));
  netmsg::TNXMemoryStream stream;
  sequence.SaveToStream(stream);
  return stream;
}

netmsg::TNXMemoryStream StreamOf(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream stream;
  EXPECT_EQ(netmsg::MessageToStream(&message, &stream), 0);
  stream.SetPosition(0);
  return stream;
}

}  // namespace comm::manager_test_support
