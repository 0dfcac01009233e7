// What the communicator answers is outside input: any bytes, taken as a programming read or
// write reply at any address (merged or not), a counter reply, an initiate reply, an
// event-status reply, or as the positions of the event read plan, must be taken without
// crashing or reaching past the images. The first byte picks the kind of reply, the next
// two the address; the rest is the body.
#include <cstdint>
#include <memory>

#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/sites/sites.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/items/panel_model_classes.h"
#include "panel/panel_factory.h"

namespace {

// One connected-looking site without a link: account, panel, site manager and protocol are wired
// by hand, so replies can be passed straight to the protocol's handlers.
struct LP896FuzzSite {
  LP896FuzzSite() {
    // release() gives up the unique_ptr's ownership, so the panel outlives this statement; it is
    // linked first because the steps below pass site.Panel() on.
    info.LinkedObject = panel::CreatePanel(41845, nullptr, nullptr, 1, 0x10).release();
    site.SetAccount(&account);
    site.SetBaseSiteManager(comm::CreateLP896SiteManager(&site, site.Panel()));
    site.BaseSiteManager()->AfterCreation(&account);
    site.BaseSiteManager()->COMProtocol()->SetPanel(site.Panel());
  }
  comm::TLP896CommProtocolV1& P() {
    return static_cast<comm::TLP896CommProtocolV1&>(*site.BaseSiteManager()->COMProtocol());
  }
  comm::TAccount account;
  // Refers into account, so account must stay declared above it: members are initialised in
  // declaration order.
  comm::TPanelInfo& info = *account.PanelInfo();
  comm::TSite site;
};

// Reads two bytes, low byte first: 0x80 0x04 gives 0x0480, or 1152. The caller must ensure both
// bytes exist.
uint32_t LP896FuzzWord(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept for the whole run, so images and protocol state carry over
  // from one input to the next.
  static LP896FuzzSite* s = nullptr;
  if (!s) {
    netmsg::RegisterNetmsgUnits();
    panel::RegisterPanelModelClasses();
    panel::RegisterLP896Panel();
    s = new LP896FuzzSite();
  }
  // Also keeps size - 3 below from wrapping round to a huge length.
  if (size < 3) return 0;
  const uint8_t mode = data[0];
  const uint32_t address = LP896FuzzWord(data + 1);
  const uint8_t* body = data + 3;
  const size_t length = size - 3;
  auto fill = [&](netmsg::TNXStreamMessage& m) {
    if (length > 0) m.Data.Write(body, static_cast<int64_t>(length));
    // Rewinds after the write, so the handler reads the body from its start.
    m.Data.SetPosition(0);
  };
  switch (mode % 6) {
    case 0:
    case 1: {
      netmsg::TNXBatchMessage batch;
      auto read = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
      read->BlockStart = address;
      fill(*read);
      batch.OutMsgList.Add(std::move(read));
      // Bit 3 is tested on the whole byte, not the remainder: 0 merges, 1 does not, while 12 and
      // 13 take the heartbeat path.
      if (mode & 8) {
        s->P().ApplyHeartBeatReads(1, batch);
      } else {
        const bool merge = (mode % 6) == 0;
        s->P().ProcessReadReply(1, batch, merge, merge);
      }
      break;
    }
    case 2: {
      netmsg::TNXBatchMessage batch;
      auto write = std::make_unique<netmsg::TNXPID0004_WriteCPProgrammingMessage>();
      write->BlockStart = address;
      fill(*write);
      batch.OutMsgList.Add(std::move(write));
      if (mode & 8) {
        auto counter = std::make_unique<netmsg::TNXPID0004_GetAllBlockCounters>();
        // The counter's place in the image, fixed whatever address the input gives.
        counter->BlockStart = 33;
        fill(*counter);
        batch.OutMsgList.Add(std::move(counter));
      }
      s->P().ProcessWriteReply(1, batch);
      break;
    }
    case 3: {
      netmsg::TNXPID0004_GetAllBlockCounters counter;
      counter.BlockStart = 33;
      counter.Tag = (mode & 8) ? 1 : 3;
      fill(counter);
      s->P().NXProcess_BlockCounter(1, &counter, 3);
      break;
    }
    case 4: {
      netmsg::TNXPID0004_InitiateConnectionMessage initiate;
      fill(initiate);
      s->P().NXProcess_InitiateConnectionMessage(1, &initiate);
      netmsg::TNXPID0004_MonitoringMessage status;
      // Keeps the block number within 0 to 3.
      status.BlockNo = static_cast<uint16_t>(address & 3);
      fill(status);
      s->info.BufferEventProgress.TotalEvent = address;
      // Planned after the initiate reply, from which the protocol takes its event buffer geometry.
      s->P().PlanBufferedEventReads(&status, &s->info);
      break;
    }
    default: {
      // Six two-byte words are read, the last from bytes 10 and 11.
      if (length < 12) return 0;
      comm::PlanLP896EventReads(LP896FuzzWord(body), LP896FuzzWord(body + 2), LP896FuzzWord(body + 4),
                                LP896FuzzWord(body + 6), LP896FuzzWord(body + 8), LP896FuzzWord(body + 10), address);
      break;
    }
  }
  return 0;
}
