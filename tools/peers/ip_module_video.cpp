#include "tools/peers/ip_module_video.h"

namespace peers {

std::vector<uint8_t> VideoReportBody(int32_t echo, uint16_t sequence, const std::string& description) {
  std::vector<uint8_t> body;
  const auto u = static_cast<uint32_t>(echo);
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(u >> (8 * i)));
  body.push_back(static_cast<uint8_t>(sequence & 0xFF));
  body.push_back(static_cast<uint8_t>(sequence >> 8));
  body.insert(body.end(), description.begin(), description.end());
  return body;
}

std::optional<IpModuleReply> ReportVideoEvent(IpModuleSim& sim, uint16_t sequence,
                                              const std::string& description,
                                              std::chrono::milliseconds timeout,
                                              std::string* error, uint8_t command) {
  const std::string accountKey = sim.AccountKey();
  const std::vector<uint8_t> key(accountKey.begin(), accountKey.end());
  const std::vector<uint8_t> body = VideoReportBody(sim.Echo(), sequence, description);
  if (!sim.SendDatagram(sim.BuildFrame(command, 0, body, sim.Options().selector, key))) {
    if (error != nullptr) *error = "send failed";
    return std::nullopt;
  }
  const auto datagram = sim.WaitDatagram(timeout);
  if (!datagram) {
    if (error != nullptr) *error = "no reply";
    return std::nullopt;
  }
  auto reply = sim.OpenFrame(*datagram, key, error);
  if (reply) sim.SetEcho(reply->timeStamp);
  return reply;
}

}  // namespace peers
