/*
 * Builds the body of a video event report and sends it through the simulator's account exchange,
 * so keying, waiting and the echo update all happen there.
 */
#include "tools/peers/ip_module_video.h"

#include "netmsg/le_bytes.h"

namespace peers {

std::vector<uint8_t> VideoReportBody(int32_t echo, uint16_t sequence, const std::string& description) {
  std::vector<uint8_t> body;
  // The cast keeps the bits of a negative echo: -1 goes out as four 0xFF bytes.
  netmsg::AppendDWordLE(body, static_cast<uint32_t>(echo));
  netmsg::AppendWordLE(body, sequence);
  body.insert(body.end(), description.begin(), description.end());
  return body;
}

std::optional<IpModuleReply> ReportVideoEvent(IpModuleSim& sim, uint16_t sequence,
                                              const std::string& description,
                                              std::chrono::milliseconds timeout,
                                              std::string* error, uint8_t command) {
  return sim.AccountExchange(command, 0, VideoReportBody(sim.Echo(), sequence, description),
                             timeout, error);
}

}  // namespace peers
