// Message streams come from the network: any bytes must either rebuild a message or fail
// with a result code or a stream error, without crashing, hanging or leaking. A message
// that was rebuilt must write itself again and read back the same.
#include "netmsg/custom_message.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netmsg::TNXMemoryStream stream;
  stream.Assign(std::vector<uint8_t>(data, data + size));
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
  try {
    if (netmsg::StreamToMessage(msg, &stream) != netmsg::S_OK) return 0;
  } catch (const foundation::Exception&) {
    if (msg) std::abort();  // a failed read must not leave a message behind
    return 0;
  }
  if (!msg) std::abort();
  // What was read writes out and reads back to the same bytes.
  netmsg::TNXMemoryStream first;
  netmsg::MessageToStream(msg.get(), &first);
  std::unique_ptr<netmsg::TNXCustomMessage> again;
  if (netmsg::StreamToMessage(again, &first) != netmsg::S_OK || !again) std::abort();
  netmsg::TNXMemoryStream second;
  netmsg::MessageToStream(again.get(), &second);
  if (first.Bytes() != second.Bytes()) std::abort();
  return 0;
}
