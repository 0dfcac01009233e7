#include "tools/peers/ip_module_reports.h"

namespace peers {

namespace {

constexpr uint8_t kCommandReport = 1;
constexpr uint8_t kCommandUpdate = 3;

void PutWord(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutInt(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t GetInt(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                              (static_cast<uint32_t>(b[at + 3]) << 24));
}

std::vector<uint8_t> AccountKey(const IpModuleSim& sim) {
  const std::string key = sim.AccountKey();
  return {key.begin(), key.end()};
}

std::optional<IpModuleReply> Exchange(IpModuleSim& sim, uint8_t command, uint8_t subCommand,
                                      const std::vector<uint8_t>& body,
                                      std::chrono::milliseconds timeout, std::string* error) {
  const std::vector<uint8_t> key = AccountKey(sim);
  if (!sim.SendDatagram(sim.BuildFrame(command, subCommand, body, sim.Options().selector, key))) {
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

}  // namespace

std::vector<uint8_t> EventReportBody(int32_t echo, uint16_t sequence, uint16_t formatId,
                                     const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> body;
  PutInt(body, echo);
  PutWord(body, sequence);
  PutWord(body, formatId);
  body.insert(body.end(), raw.begin(), raw.end());
  return body;
}

std::vector<uint8_t> UpdateRequestBody(const IpModuleSim& sim, int32_t echo) {
  const IpModuleSimOptions& o = sim.Options();
  std::vector<uint8_t> body;
  PutInt(body, echo);
  if (o.version > 1) {
    body.insert(body.end(), 11, 0);
    body.insert(body.end(), o.panelSerialNo.begin(), o.panelSerialNo.end());
    body.insert(body.end(), o.moduleSerialNo.begin(), o.moduleSerialNo.end());
    body.push_back(o.moduleProperty);
  }
  if (o.version > 2)
    body.insert(body.end(), {o.moduleVersion, o.moduleRevision, o.panelVersion, o.panelRevision});
  return body;
}

std::optional<IpModuleReply> ReportEvent(IpModuleSim& sim, uint16_t sequence, uint16_t formatId,
                                         const std::vector<uint8_t>& raw,
                                         std::chrono::milliseconds timeout, std::string* error) {
  return Exchange(sim, kCommandReport, 0, EventReportBody(sim.Echo(), sequence, formatId, raw),
                  timeout, error);
}

std::optional<IpModuleReply> ReplayFrame(IpModuleSim& sim, const std::vector<uint8_t>& frame,
                                         std::chrono::milliseconds timeout, std::string* error) {
  if (!sim.SendDatagram(frame)) {
    if (error != nullptr) *error = "send failed";
    return std::nullopt;
  }
  const auto datagram = sim.WaitDatagram(timeout);
  if (!datagram) {
    if (error != nullptr) *error = "no reply";
    return std::nullopt;
  }
  return sim.OpenFrame(*datagram, AccountKey(sim), error);
}

std::optional<IpModuleReply> RequestUpdate(IpModuleSim& sim, std::chrono::milliseconds timeout,
                                           std::string* error) {
  return Exchange(sim, kCommandUpdate, 0x10, UpdateRequestBody(sim, sim.Echo()), timeout, error);
}

std::optional<IpModuleReply> CompleteUpdate(IpModuleSim& sim, std::chrono::milliseconds timeout,
                                            std::string* error) {
  std::vector<uint8_t> body;
  PutInt(body, sim.Echo());
  return Exchange(sim, kCommandUpdate, 0x12, body, timeout, error);
}

std::optional<UpdateInformation> ReadUpdateInformation(const IpModuleReply& reply) {
  if (reply.subCommand != 0x11 || reply.body.size() < 15) return std::nullopt;
  UpdateInformation info;
  info.timeStamp = GetInt(reply.body, 0);
  info.linkTime = static_cast<uint32_t>(GetInt(reply.body, 4));
  info.linkRetries = reply.body[8];
  info.linkDelay = GetInt(reply.body, 9);
  info.eventRetries = reply.body[13];
  info.eventDelay = reply.body[14];
  if (reply.body.size() > 15) info.profileId = reply.body[15];
  return info;
}

std::vector<uint8_t> ContactIdRawEvent(std::string_view fifteenDigits) {
  std::vector<uint8_t> nibbles;
  int sum = 0;
  for (size_t i = 0; i < 15; ++i) {
    const int digit = i < fifteenDigits.size() ? fifteenDigits[i] - '0' : 0;
    sum += digit == 0 ? 10 : digit;
    nibbles.push_back(static_cast<uint8_t>(digit == 0 ? 0xA : digit));
  }
  nibbles.push_back(static_cast<uint8_t>((15 - sum % 15) % 15));
  std::vector<uint8_t> raw;
  for (size_t i = 0; i < 16; i += 2)
    raw.push_back(static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
  return raw;
}

}  // namespace peers
