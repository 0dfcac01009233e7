// Message streams come from the network: any bytes must either rebuild a message or fail
// with a result code or a stream error, without crashing, hanging or leaking. A message
// that was rebuilt must write itself again in a form that reads back without error (not
// always the same bytes: a value equal to 0 is left out and then reads back as the
// constructor's default, the start time for one). A stream that the look without a
// message (ScanWrittenReportingMessage) accepts must rebuild, as the class and with the
// number the look gave.
#include "netmsg/custom_message.h"
#include "netmsg/reporting_messages.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netmsg::TNXMemoryStream stream;
  stream.Assign(std::vector<uint8_t>(data, data + size));
  netmsg::TNXScannedMessage scanned;
  const bool vouched = netmsg::ScanWrittenReportingMessage(data, size, scanned);
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
  try {
    if (netmsg::StreamToMessage(msg, &stream) != netmsg::S_OK) {
      if (vouched) std::abort();
      return 0;
    }
  } catch (const foundation::Exception&) {
    if (msg || vouched) std::abort();  // a failed read must not leave a message behind
    return 0;
  }
  if (!msg) std::abort();
  if (vouched && (scanned.Class != &msg->ClassInfo() || scanned.MsgNumber != msg->MsgNumber))
    std::abort();
  netmsg::TNXMemoryStream written;
  netmsg::MessageToStream(msg.get(), &written);
  std::unique_ptr<netmsg::TNXCustomMessage> again;
  try {
    if (netmsg::StreamToMessage(again, &written) != netmsg::S_OK || !again) std::abort();
  } catch (const foundation::Exception&) {
    std::abort();  // what this library writes, it must read
  }
  if (&again->ClassInfo() != &msg->ClassInfo()) std::abort();
  return 0;
}
