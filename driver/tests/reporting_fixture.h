// A driver object with one WAN channel: frames are handed to the frame handler as the
// state-machine thread would hand them, and the messages the driver pushes towards the
// network library are caught by the driver's push seam and rebuilt from their stream, as
// the library would read them. The account-key file lives in a temporary folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/driver_settings.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/le_bytes.h"
#include "netmsg/reporting_messages.h"
#include "platform/thread_messages.h"
#include "tools/peers/ip_module_sim.h"

namespace hvnet_test {

// The four bytes of `v` as frame bodies carry it, least significant first.
inline std::vector<uint8_t> Int32(int32_t v) {
  std::vector<uint8_t> out;
  netmsg::AppendDWordLE(out, static_cast<uint32_t>(v));
  return out;
}

struct PushedReply {
  std::vector<uint8_t> data;
  std::vector<uint8_t> address;
  uint16_t port = 0;
  std::string phone;
  bool sms = false;
};

class ReportingFixture : public ::testing::Test {
 protected:
  static constexpr uint16_t kPanelPort = 40001;

  void SetUp() override {
    platform::EnsureMessageQueue();
    // HVNET_TEST_LOG=1 shows the driver's lines on stderr while a test is being examined.
    if (getenv("HVNET_TEST_LOG") != nullptr) {
      TMemoryLogParameters log{};
      log.CommonLogParams.Enable = 1;
      hvnet::SetMemoryLogParameters(log);
      hn_test_set_debug_log("stderr");
    }
    receiver_ = std::make_unique<TNRX840>();
    receiver_->fClientThreadID = platform::CurrentThreadId();
    // The account file is not what these tests are about; none is written beside the tests.
    receiver_->fUseACCStorage = false;
    Pushed().clear();
    TNRX840::SetManagerPushFunction(&CapturePush);
    auto wan = std::make_unique<TWAN>();
    wan->ManagerID = static_cast<int32_t>(wanManager_);
    wan->Enabled = true;
    receiver_->fWANs.Add(std::move(wan));
    receiver_->ConfigureHVNETPassword(u"secret", 6);
  }

  void TearDown() override {
    receiver_.reset();
    TNRX840::SetManagerPushFunction(nullptr);
    platform::CloseMessageQueue();
  }

  int32_t Deliver(const std::vector<uint8_t>& frame, uint16_t port = kPanelPort) {
    netmsg::TNXPID0011_Message msg;
    msg.Data.Assign(frame);
    msg.SenderIPAddress.Assign({127, 0, 0, 1});
    msg.SenderPort = port;
    return ipr::HandlePID0011Message(*receiver_, msg, static_cast<int32_t>(wanManager_), "");
  }

  // What the driver pushed to the library, by manager id, oldest first (the frame handler
  // runs on the test's thread here).
  static std::deque<std::pair<uint32_t, std::vector<uint8_t>>>& Pushed() {
    static std::deque<std::pair<uint32_t, std::vector<uint8_t>>> pushed;
    return pushed;
  }
  static int32_t CapturePush(uint32_t managerID, const uint8_t* data, uint32_t size) {
    Pushed().emplace_back(managerID, std::vector<uint8_t>(data, data + size));
    return 0;
  }

  // The next message the driver pushed to a manager, if any.
  static std::optional<PushedReply> TakePushed(uint32_t manager) {
    auto& pushed = Pushed();
    auto it = std::find_if(pushed.begin(), pushed.end(),
                           [&](const auto& entry) { return entry.first == manager; });
    if (it == pushed.end()) return std::nullopt;
    netmsg::TNXMemoryStream bytes;
    bytes.Assign(it->second);
    pushed.erase(it);
    std::unique_ptr<netmsg::TNXCustomMessage> msg;
    if (netmsg::StreamToMessage(msg, &bytes) < 0 || !msg) return std::nullopt;
    PushedReply reply;
    if (auto* frame = dynamic_cast<netmsg::TNXPID0011_Message*>(msg.get())) {
      reply.data = frame->Data.Bytes();
      reply.address = frame->SenderIPAddress.Bytes();
      reply.port = frame->SenderPort;
    } else if (auto* sms = dynamic_cast<netmsg::TNXPID0011_SMSMessage*>(msg.get())) {
      reply.data = sms->Data.Bytes();
      reply.phone = sms->RemotePhoneNumber;
      reply.sms = true;
    } else {
      return std::nullopt;
    }
    return reply;
  }
  std::optional<PushedReply> TakeReply() { return TakePushed(wanManager_); }

  // Host messages posted so far (the library's own notifications are skipped).
  std::vector<platform::ThreadMessage> HostMessages() {
    std::vector<platform::ThreadMessage> out;
    platform::ThreadMessage msg;
    while (platform::PeekMessage(msg, true))
      if (msg.message < 0x8000) out.push_back(msg);
    return out;
  }

  // One request from the simulated module through the handler, and its reply opened with
  // `key` (nothing when the driver did not answer).
  std::optional<peers::IpModuleReply> Exchange(peers::IpModuleSim& sim, uint8_t command,
                                               uint8_t sub, const std::vector<uint8_t>& body,
                                               uint8_t selector, const std::vector<uint8_t>& key,
                                               int32_t* result = nullptr,
                                               uint16_t port = kPanelPort) {
    const int32_t r = Deliver(sim.BuildFrame(command, sub, body, selector, key), port);
    if (result) *result = r;
    auto pushed = TakeReply();
    if (!pushed) return std::nullopt;
    std::string error;
    auto reply = sim.OpenFrame(pushed->data, key, &error);
    EXPECT_TRUE(reply.has_value()) << error;
    if (reply) sim.SetEcho(reply->timeStamp);
    return reply;
  }

  AccountKeyFile keyFile_;
  std::unique_ptr<TNRX840> receiver_;
  uint32_t wanManager_ = 7001;  // a manager id of the driver's channel; not a library manager
};

}  // namespace hvnet_test
