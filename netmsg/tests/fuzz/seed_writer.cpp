// Writes the seed corpus of stream_to_message_fuzz from the class registry: for every
// registered message class, its stream as constructed (<Class>.bin) and with every
// published property filled (<Class>_filled.bin; stream messages also carry three data
// bytes). What a new message takes from the clock, the GUID source, the message counter
// and the PC's adapters is pinned, so the same classes always give the same bytes.
//
//   hrvs_netmsg_fuzz_seed_writer <folder>
#include "netmsg/custom_message.h"
#include "netmsg/local_adapters.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/tests/fill_properties.h"
#include "platform/clock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace netmsg;

constexpr double kPinnedTime = 45000.5;  // 2023-03-15 12:00

// Date-times that a constructor took from the clock (anything within a day of now).
void PinClock(TPersistent& obj, double now) {
  for (const TPropInfo* p : obj.ClassInfo().Props()) {
    if (p->ReadOnly) continue;
    if (p->Kind == TPropKind::Float && p->GetFloat(obj) > now - 1 && p->GetFloat(obj) < now + 1)
      p->SetFloat(obj, kPinnedTime);
    if (p->Kind == TPropKind::Object)
      if (TPersistent* nested = p->GetObject(obj)) PinClock(*nested, now);
  }
}

// The values that differ from one construction to the next: fixed for the seeds, in the
// message and in the messages its batch lists hold.
void Pin(TNXCustomMessage& msg) {
  msg.MsgNumber = 1;
  PinClock(msg, platform::Now());
  msg.SetGUIDStr("{5EED5EED-0000-4000-8000-000000000001}");
  if (msg.Is<TNXCustomBatchMessage>()) {
    auto& batch = static_cast<TNXCustomBatchMessage&>(msg);
    for (TNXCustomMessageList* list : {&batch.InMsgList, &batch.OutMsgList})
      for (int i = 0; i < list->Count(); ++i)
        if (TNXCustomMessage* item = list->GetItems(i)) Pin(*item);
  }
}

// One Ethernet adapter with a fixed address, in place of the machine's own: the second
// log-in version carries the address of the PC's first Ethernet adapter.
class TPinnedAdapters : public INXAdapterSource {
 public:
  bool GetAdapters(std::vector<TNXAdapterRecord>& adapters) override {
    TNXAdapterRecord eth;
    eth.Index = 2;
    eth.AdapterName = "eth0";
    eth.Description = "eth0";
    eth.Address = {0x02, 0x00, 0x5E, 0xED, 0x00, 0x01};
    eth.AddressLength = 6;
    eth.Type = kAdapterTypeEthernet;
    adapters = {eth};
    return true;
  }
};

bool Write(const std::filesystem::path& file, TNXCustomMessage& msg) {
  TNXMemoryStream stream;
  if (MessageToStream(&msg, &stream) != S_OK) return false;
  const std::vector<uint8_t> bytes = stream.Bytes();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  RegisterNetmsgUnits();
  SetLocalAdapterSource(std::make_shared<TPinnedAdapters>());
  int seed = 0;
  for (const TClassInfo* cls : RegisteredClasses()) {
    if (!cls->InheritsFrom(TNXCustomMessage::StaticClassInfo())) continue;
    const std::string name(cls->Name());
    std::unique_ptr<TNXCustomMessage> msg(static_cast<TNXCustomMessage*>(cls->CreateInstance().release()));
    Pin(*msg);
    if (!Write(folder / (name + ".bin"), *msg)) {
      std::fprintf(stderr, "cannot write the seed of %s\n", name.c_str());
      return 1;
    }
    testing::FillAll(*msg, ++seed);
    if (msg->Is<TNXStreamMessage>()) static_cast<TNXStreamMessage&>(*msg).SetData({1, 2, 3});
    if (!Write(folder / (name + "_filled.bin"), *msg)) {
      std::fprintf(stderr, "cannot write the filled seed of %s\n", name.c_str());
      return 1;
    }
  }
  std::printf("%d classes, %d seeds written to %s\n", seed, 2 * seed, folder.string().c_str());
  return 0;
}
