// The fixture of the tests that link the driver and play the network library themselves:
// a driver object whose host thread is the test's own thread, every message it sends
// caught by a PushRecorder and answered by the test. Needs GoogleTest (the including test
// links it); the rest of this library does not.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/log_capture.h"
#include "platform/thread_messages.h"

namespace hvnet_test {

// A message posted to the host.
struct HostMsg {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  bool operator==(const HostMsg&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const HostMsg& m) {
  return os << m.message << "(" << m.wParam << ", " << m.lParam << ")";
}

class InProcessDriver : public ::testing::Test {
 public:  // the tests' tables of cases reach the fixture through a reference
  void SetUp() override {
    platform::EnsureMessageQueue();
    hvnet::SetMemoryLogParameters({{1, 0}});
    NewDriver();
  }
  void TearDown() override {
    driver_.reset();
    hvnet::ResetLibrarySettings();
    platform::CloseMessageQueue();
  }

  // A fresh driver with the test's thread as its host.
  virtual void NewDriver() { driver_ = NewDriverHostedHere(); }

  // These receiver events reach the host only (not reported); what configuring them posted
  // is dropped. A receiver event also needs an output device.
  void ReceiverEventsForHostOnly(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) {
      TReceiverEventStruct record{};
      record.ID = id;
      std::memcpy(record.event_code, "350", 3);
      record.Reportable = 0;
      driver_->ConfigureReceiverEvent(&record);
    }
    Host();
    ReceiverEvents();
  }

  // The host's messages since the last call, the new receiver events apart.
  std::vector<HostMsg> Host() {
    Drain();
    return std::exchange(host_, {});
  }
  // The receiver events the host was told of since the last call, as the host fetched
  // them: their receiver-event ids.
  std::vector<int> ReceiverEvents() {
    Drain();
    return std::exchange(receiverEvents_, {});
  }

  // Runs a channel configuration that posts one message to the host and sends the log
  // configuration; the manager id of that message.
  int32_t ConfiguredManager(const std::function<void()>& configure) {
    configure();
    const auto host = Host();
    EXPECT_EQ(host.size(), 1u);
    recorder_.Take();  // the log configuration
    return host.empty() ? 0 : static_cast<int32_t>(host[0].wParam);
  }

  // The library hands back every message sent, with `result`, until the driver sends
  // nothing more; the messages as they were sent (the driver may change the answers it is
  // handed), in sending order.
  std::vector<PushedMessage> RunChain(int32_t result = 0) {
    std::vector<PushedMessage> all;
    for (int step = 0; step < 20; ++step) {
      auto pushed = recorder_.Take();
      if (pushed.empty()) break;
      for (auto& p : pushed) {
        all.push_back({p.manager, p.msg->Clone()});
        p.msg->ResultCode = result;
        driver_->HandleManagerAnswer(*p.msg, p.manager);
      }
    }
    return all;
  }
  // The class names of RunChain's messages.
  std::vector<std::string> RunChainNames(int32_t result = 0) {
    std::vector<std::string> names;
    for (const auto& p : RunChain(result)) names.push_back(p.msg->ClassName());
    return names;
  }

  LogCapture log_;
  PushRecorder recorder_;
  std::unique_ptr<TNRX840> driver_;

 private:
  void Drain() {
    for (const auto& m : TakeHostMessages()) {
      if (m.message != WM_NewEvent) {
        host_.push_back({m.message, m.wParam, m.lParam});
        continue;
      }
      TReportingEventWithStatus record{};
      record.ReportingEvent.EventID = static_cast<int32_t>(m.wParam);
      EXPECT_EQ(driver_->GetEventWithStatus(&record), 0);
      EXPECT_TRUE(record.InternalEvent.ReceiverInternalEvent);
      EXPECT_EQ(record.ReportingStatus, tesNotReportable);
      receiverEvents_.push_back(+record.InternalEvent.TroubleID);
    }
  }

  std::vector<HostMsg> host_;
  std::vector<int> receiverEvents_;
};

}  // namespace hvnet_test
