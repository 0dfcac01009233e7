/*
 * Turns an HRESULT into its symbolic name. A code that carries a protocol number goes first to the
 * function registered for that protocol; if that gives no text, a fixed table of general names is
 * searched, and a catch-all name ends the search. The registered functions sit in one process-wide
 * map, which registration and lookup both reach under its mutex.
 */
#include "netmsg/result_codes.h"

#include "netmsg/message_units.h"

#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace netmsg {

namespace {

// Protocol numbers whose families name their codes through ResultCodeErrorString. Protocol
// 0011 is named by the base message, which names nothing.
constexpr std::array<uint16_t, 19> kDispatched = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009,
    0x000A, 0x000C, 0x000D, 0x0010, 0x0011, 0x002D, 0x0072, 0x00A5, 0x0111};

struct Run {
  uint32_t first;
  std::vector<const char*> names;
};

// General names, each run rising by one from its first code.
const std::vector<Run>& GeneralNames() {
  // A name's position is its code, so inserting or removing one inside a run renames all codes
  // after it. A gap in the numbers needs a new run: 0x81000001 with 16 names ends at 0x81000010,
  // and the next starts at 0x81000020.
  static const std::vector<Run> kGeneral = {
    {0x00000000, {"S_OK", "S_FALSE"}},
    {0x04FF0401,
     {"S_HN_STACK_MORE_DATA", "S_HN_STACK_MORE_BATCH", "S_HN_STACK_BATCH_COMPLETE",
      "S_HN_STACK_LIVE_EVENT", "S_HN_STACK_SYS_DIAG_DUMP", "S_HN_STACK_FORCE_WAIT_RETRY",
      "S_HN_STACK_ACK_RECEIVED", "S_HN_STACK_PUSH_RECEIVED", "S_HN_STACK_BUSY_RECEIVED",
      "S_HN_STACK_PANEL_RETRY", "S_HN_STACK_EXPECT_NO_ANSWER"}},
    {0x04FF0410,
     {"S_HN_STACK_MESSAGE_FOUND", "S_HN_STACK_MESSAGE_COMPLETED", "S_HN_STACK_RESET_RETRY_TIMEOUT"}},
    {0x80004004, {"E_ABORT", "E_FAIL"}},
    {0x8000FFFF, {"E_UNEXPECTED"}},
    {0x80070005, {"E_ACCESSDENIED"}},
    {0x80070057, {"E_INVALIDARG"}},
    {0x81000001,
     {"E_HN_STACK_INVALID_FRAME", "E_HN_PACK_FAIL", "E_HN_UNPACK_FAIL",
      "E_HN_STACK_INVALID_COMMAND", "E_HN_UNKNOWN_PID", "E_HN_STACK_INVALID_CRC",
      "E_HN_BUFFER_OVERFLOW", "E_HN_INVALID_SOURCE", "E_HN_INVALID_DESTINATION",
      "E_HN_INVALID_SESSION", "E_HN_ACCESS_DENIED", "E_HN_INVALID_PROPERTY",
      "E_HN_UNPACK_ECHOERROR", "E_HN_TASK_NOTFOUND", "E_HN_STACK_INVALID_LENGTH",
      "E_HN_STACK_UNEXPECTED_COMMAND"}},
    {0x81000020,
     {"E_HN_MSG_CANCELLED", "E_HN_MSG_TOO_MANY_RETRIES", "E_HN_INVALID_MESSAGE",
      "E_HN_MESSAGE_NOT_FOUND", "E_HN_QUEUE_EMPTY"}},
    {0x81000040,
     {"E_HN_QP903_NOT_CONNECTED", "E_HN_QP903_CONNECT_FAILED", "E_HN_QP903_DISCONNECTING",
      "E_HN_QP903_CONNECTING", "E_HN_QP903_UNSUPPORTED_REQUEST", "E_HN_QP903_BOOT_IP_ERR"}},
    {0x83000001,
     {"E_QP903_BAD_RESULT", "E_QP903_WEB_PAGE_IN_USE", "E_QP903_BAD_USERNAME",
      "E_QP903_BAD_PASSWORD", "E_QP903_KELVIX_IN_USE", "E_QP903_COMMAND_TIMEOUT",
      "E_QP903_PACKET_FORMAT", "E_QP903_PACKET_LENGTH", "E_QP903_PACKET_STARTBYTE",
      "E_QP903_PACKET_DESTINATION", "E_QP903_PACKET_WRONG_COMMAND", "E_QP903_USE_CONNECT_EX",
      "E_QP903_DATA_LENGTH", "E_QP903_ACQUIRE_REFUSED"}},
    {0x83000010,
     {"E_QP903_IPDUMP_ALREADY", "E_QP903_IPDUMP_TOO_MANY", "E_QP903_IPDUMP_NO_RIGHTS",
      "E_QP903_IPDUMP_INVALID_TYPE", "E_QP903_IPDUMP_CANNOT_SOCK"}},
    {0x84FF0101, {"E_HN_DNS_INVALID_SITE", "E_HN_DNS_INVALID_PASSWORD", "E_HN_DNS_REGISTER_FAILED"}},
    {0x84FF0201, {"E_HN_THREAD_TERMINATED", "E_HN_THREAD_TIMEOUT"}},
    {0x85000000,
     {"E_HN_CHNL_NOT_CONNECTED", "E_HN_CHNL_CONNECT_FAILED", "E_HN_CHNL_DISCONNECTING",
      "E_HN_CHNL_CONNECTING", "E_HN_CHNL_WRITE_FAILED", "E_HN_CHNL_READ_FAILED",
      "E_HN_CHNL_RAW_TIMEOUT"}},
  };
  return kGeneral;
}

struct FamilyRegistry {
  std::mutex lock;  // guards families
  std::map<uint16_t, ResultCodeErrorStringFn> families;
};

FamilyRegistry& Families() {
  // Built on first call, so registration also works from another file's static initialisers.
  static FamilyRegistry registry;
  return registry;
}

bool IsDispatched(uint16_t protocol) {
  for (uint16_t p : kDispatched)
    if (p == protocol) return true;
  return false;
}

}  // namespace

uint16_t ResultCodePID(HRESULT code) {
  const auto c = static_cast<uint32_t>(code);
  const uint32_t top = c >> 24;
  // Only top bytes 0x02 and 0x82 carry a protocol, in the middle 16 bits: 0x82000503 gives 0x0005.
  // For other codes 0xFFFF means no protocol.
  if (top == 0x02 || top == 0x82) return static_cast<uint16_t>((c >> 8) & 0xFFFF);
  return 0xFFFF;
}

bool RegisterResultCodeErrorString(uint16_t protocol, ResultCodeErrorStringFn fn,
                                   ResultCodeErrorStringFn* previous) {
  // Cleared before any test, so the caller reads null both for a refused protocol and for one that
  // had no function.
  if (previous) *previous = nullptr;
  if (!IsDispatched(protocol)) return false;
  FamilyRegistry& r = Families();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.families.find(protocol);
  if (previous && it != r.families.end()) *previous = it->second;
  // A null function removes the entry, and removing an absent one still returns true. Passing back
  // the value received in previous therefore restores the earlier state, even when that was null.
  if (fn)
    r.families[protocol] = fn;
  else if (it != r.families.end())
    r.families.erase(it);
  return true;
}

std::string ResultCodeErrorString(HRESULT code) {
  RegisterNetmsgUnits();  // the families join when their units register
  const uint16_t protocol = ResultCodePID(code);
  if (protocol == 0xFFFF) return {};
  // The pointer is copied under the lock and called after its release. The mutex is not recursive,
  // so a family function that registered or looked up a name while it was held would deadlock.
  ResultCodeErrorStringFn fn = nullptr;
  {
    FamilyRegistry& r = Families();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.families.find(protocol);
    if (it != r.families.end()) fn = it->second;
  }
  return fn ? fn(code) : std::string();
}

std::string ResultCodeName(HRESULT code) {
  std::string name = ResultCodeErrorString(code);
  if (!name.empty()) return name;
  const auto c = static_cast<uint32_t>(code);
  for (const Run& run : GeneralNames()) {
    // The first test keeps the unsigned subtraction from wrapping for codes below the run. For
    // 0x80004005 the run at 0x80004004 gives offset 1, E_FAIL; 0x80004006 gives 2, past its two
    // names, and the search goes on.
    if (c >= run.first && c - run.first < run.names.size())
      return *(run.names.begin() + (c - run.first));
  }
  return "E_PID_UNKNOWN_ERROR";
}

}  // namespace netmsg
