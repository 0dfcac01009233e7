// The replies of a programming read or write come from the panel: any bytes, cut into a
// batch of replies (programming reads and writes, label broadcasts, user programming, module
// programming reads and writes) at any address, of any length and count, must be taken
// without crashing, reading past a reply or writing past an image. The first byte picks the
// class and the completion; then records of: kind, 32-bit address, count, length, data.
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/protocols/quillor/tests/fuzz/quillor_fuzz_site.h"
#include "netmsg/pid0004_messages.h"

namespace {

std::unique_ptr<netmsg::TNXCustomMessage> Reply(uint8_t Kind, uint32_t Address, uint8_t Count,
                                                const std::vector<uint8_t>& Data) {
  using namespace netmsg;
  std::unique_ptr<TNXCustomMessage> m;
  switch (Kind % 5) {
    case 0: {
      auto r = std::make_unique<TNXPID0004_ReadCPProgrammingMessage>();
      r->BlockStart = Address;
      r->BlockSize = Count;
      m = std::move(r);
      break;
    }
    case 1: {
      auto w = std::make_unique<TNXPID0004_WriteCPProgrammingMessage>();
      w->BlockStart = Address;
      m = std::move(w);
      break;
    }
    case 2: {
      auto l = std::make_unique<TNXPID0004_BroadcastLabelsMessage>();
      l->BlockStart = Address;
      m = std::move(l);
      break;
    }
    case 3: {
      auto u = std::make_unique<TNXPID0004_UserProgrammingMessage>();
      u->StartAt = static_cast<int32_t>(Address);
      u->Count = Count;
      m = std::move(u);
      break;
    }
    default: {
      auto r = std::make_unique<TNXPID0004_ReadModuleProgrammingMessage>();
      r->BlockStart = Address;
      r->BlockSize = Count;
      r->BusAddress = static_cast<uint8_t>(Address >> 24);
      m = std::move(r);
      break;
    }
  }
  static_cast<TNXStreamMessage*>(m.get())->SetData(Data);
  if (Kind & 0x80) m->ResultCode = -1;
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  FuzzSite& s = QuillorFuzzSite(mode & 1);
  netmsg::TNXBatchMessage batch;
  size_t at = 1;
  while (at + 7 <= size && batch.OutMsgList.Count() < 64) {
    const uint8_t kind = data[at];
    const uint32_t address = uint32_t{data[at + 1]} | uint32_t{data[at + 2]} << 8 | uint32_t{data[at + 3]} << 16 |
                             uint32_t{data[at + 4]} << 24;
    const uint8_t count = data[at + 5];
    const size_t length = std::min<size_t>(data[at + 6], size - at - 7);
    std::vector<uint8_t> bytes(data + at + 7, data + at + 7 + length);
    batch.OutMsgList.Add(Reply(kind, address, count, bytes));
    at += 7 + length;
  }
  switch ((mode >> 1) & 3) {
    case 0: s.P().NXProcess_PanelReadBatch(1, &batch, true); break;
    case 1: s.P().NXProcess_PanelReadBatch(1, &batch, false); break;
    case 2: s.P().NXProcess_PanelWriteBatch(1, &batch); break;
    default: s.P().NXProcess_ModuleRawReadMessage(1, &batch); break;
  }
  s.info.BlockCounterChanged = false;
  return 0;
}
