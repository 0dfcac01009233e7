// What the Quillor panels answer is outside input: any bytes, taken as a block-counter
// reply of either class (at any address of the OLA panels' counter area and beyond, of any
// length and tag), as the identification frame of a modem connection, or as the serial
// number of an identification, must be taken without crashing or reading past the reply.
// The first byte picks the class and the kind of reply, the second the address; the rest is
// the body.
#include <cstdint>
#include <memory>
#include <string>

#include "comm/protocols/quillor/tests/fuzz/quillor_fuzz_site.h"
#include "netmsg/pid0004_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  FuzzSite& s = QuillorFuzzSite(mode & 1);
  const uint8_t* body = data + 2;
  const size_t length = size - 2;
  s.info.ReadMinimunPanelProgramming = (mode & 8) != 0;
  s.P().SetPanelForcetoUpdateFileBlockCounter((mode & 16) != 0);
  switch ((mode >> 1) & 3) {
    case 0:
    case 1: {
      netmsg::TNXPID0004_GetAllBlockCounters reply;
      reply.BlockStart = (mode & 1) ? 8160u : 0x9E00u + uint32_t{data[1]} * 4;
      reply.Tag = (mode & 2) ? 1 : 3;
      if (length > 0) reply.Data.Write(body, static_cast<int64_t>(length));
      reply.Data.SetPosition(0);
      s.P().NXProcess_BlockCounter(1, &reply, 3);
      s.info.BlockCounterChanged = false;
      break;
    }
    case 2: {
      foundation::TMemoryStream frame;
      if (length > 0) frame.Write(body, static_cast<int64_t>(length));
      s.P().NXUpdatePanelInfoOnModemConnection(&frame);
      break;
    }
    default: {
      netmsg::TNXPID0004_PanelIdentifyMessage reply;
      reply.PanelDescriptor.FamilyID = data[1];
      reply.PanelDescriptor.ProductID = length > 0 ? body[0] : 0;
      reply.PanelDescriptor.FirmVersion = 2;
      reply.PanelDescriptor.FirmRevision = 0x30;
      reply.PanelDescriptor.SerialNo.assign(reinterpret_cast<const char*>(body), length);
      int32_t status = 2;
      s.P().NXHandleSuccessfullPanelIdentification(&reply, 1, status);
      break;
    }
  }
  return 0;
}
