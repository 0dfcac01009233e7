// A full programming read of a Quillor panel through a site's link, the protocol and the
// simulated Quillor panel, over a pseudo-terminal and over TCP (through the IP module): an
// OLA889 (every record, reads of at most 64 bytes) and a WQ/RT panel (32-byte reads). It
// prints reads and bytes per second and the time of the read's merge into the images.
//
// Ceilings measured in the same run, in rounds that take turns with the reads: the
// library-only road (the same reads, in one batch as the link pushes them, through the
// network library to a second simulated panel of the same kind, with an owner thread that
// pushes and pops the messages itself: no link, no protocol), a bare request/answer loop of
// the same sizes and the one-way byte rate over the same kind of pseudo-terminal and TCP
// socket, one pass over the 131,072-byte image, and two ceilings of the merge: a bare loop
// copying the same reply bytes to their image offsets, and a bare loop doing what the
// merge must do (the replies into the device image, the three-way merge of the touched
// 256-byte pages and their counters, or of the whole 8192-byte image, and the whole images
// stored once as the image record). Medians of five rounds.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/link/engine_messages.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/testing/protocol_fixture.h"
#include "comm/site_routines/site_routines.h"
#include "comm/site_routines/testing/engine_fixture.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_messages.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"
#include "notice_owner.h"
#include "pass_timing.h"
#include "tools/peers/quillor_panel_sim.h"

namespace {

using namespace comm;
using namespace comm::engine_fixture;
using Bytes = std::vector<uint8_t>;

// The program's site manager as far as a read reaches it: counts the completed reads.
class FakeSiteManager : public FakeProtocolSiteManager {
 public:
  int jobsCompleted = 0;
  std::function<void(IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*)> OnConnectionCompleted;
  void RaiseConnectionCompleted(TPanelInfo* PanelInfo) override {
    if (OnConnectionCompleted) OnConnectionCompleted(this, PanelInfo, &PanelInfo->ModuleStatusList);
  }
  void RaiseJobCompletedInitSender(uint32_t) override { ++jobsCompleted; }
};

struct QuillorSite : ProtocolSite {
  QuillorSite(FakeSiteManager& Fake, int32_t Product, uint8_t Version, uint8_t Revision, const std::string& Name)
      : ProtocolSite(Fake, Product, Version, Revision, Name, CreateQuillorSiteManager) {
    if (site->BaseSiteManager()) SiteManager().AddSite(site.get());
  }
  ~QuillorSite() { SiteManager().RemoveSite(site.get()); }
  TQuillorCOMProtocol& P() const { return static_cast<TQuillorCOMProtocol&>(Protocol()); }
};

// The site manager's part in the connection: identification, initiation, login, counters.
class ConnectionDriver : public ProtocolConnectionDriver {
 public:
  ConnectionDriver(QuillorSite& Site, TSMConnectionSequence Sequence, std::string Password1, std::string Password2,
                   bool Installer)
      : ProtocolConnectionDriver(Site, Sequence, std::move(Password1), std::move(Password2), Installer, 7),
        s_(Site) {}
  bool RunSteps() {
    namespace sc = engine_messages::step;
    TCommunicationManager* manager = GetCommunicationManager();
    for (;;) {
      int32_t step = 0;
      if (!NextStep(step)) return false;
      if (step == sc::kIdentifyDone) {
        Identify();
        if (identifyResult != 0 || identifyStatus == 0) return false;
      } else if (step == sc::kInitiateDone) {
        manager->ContinueConnectionLogin(s_.site.get());
      } else if (step == sc::kPanelLoginDone) {
        std::unique_ptr<netmsg::TNXCustomMessage> reply = LastReply();
        s_.P().NXHandleLoginSuccessfull(job_, reply.get());
        s_.info.QueryingBlockCounter = true;
        manager->ContinueConnectionLoadBlockCounter(s_.site.get());
        return true;
      } else if (step == sc::kIdentifyFailed || step == sc::kInitiateFailed || step == sc::kPanelLoginFailed ||
                 step == sc::kConnectionParamsFailed || step == sc::kIPModuleFailed || step == sc::kPushFailed ||
                 step == sc::kConnectionLost || step == sc::kSocketFailed || step == sc::kSerialFailed) {
        return false;
      }
    }
  }

 private:
  QuillorSite& s_;
};

enum class Link { Pty, Tcp };

struct Reading {
  double seconds = 0;
  size_t reads = 0, bytes = 0;
};

struct Session {
  std::unique_ptr<peers::QuillorPanelSim> sim;
  std::unique_ptr<QuillorSite> site;
  std::unique_ptr<ConnectionDriver> driver;
  int completed = 0;
  panel::TSRecordTypeList rtl;
  std::vector<std::pair<uint32_t, uint32_t>> replies;  // start, size of each read
};

bool Connect(FakeSiteManager& fake, Session& s, bool variable, Link link, int32_t port) {
  peers::QuillorPanelSimOptions options = variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
  options.panel.ipModule = link == Link::Tcp;
  s.sim = std::make_unique<peers::QuillorPanelSim>(options);
  s.site = variable ? std::make_unique<QuillorSite>(fake, 41251, 0x02, 0x10, "ola")
                    : std::make_unique<QuillorSite>(fake, 42014, 0x02, 0x30, "wqrt");
  TPanelInfo& info = s.site->info;
  info.ReadMinimunPanelProgramming = true;
  std::string error;
  if (link == Link::Pty) {
    if (!s.sim->Panel().OpenPty(&error)) return false;
    hn_set_serial_port_path(port, s.sim->Panel().SlavePath().c_str());
    info.SelectedConnectionType = TConnectionType::ctSerial;
    info.ConnectSerialParams().SerialPort = port;
  } else {
    uint16_t tcp = 0;
    if (!s.sim->Panel().ListenTcp(&tcp, "127.0.0.1", &error)) return false;
    info.SelectedConnectionType = TConnectionType::ctIPSocket;
    info.ConnectSocketParams().Address = "127.0.0.1";
    info.ConnectSocketParams().Port = tcp;
    info.ConnectSocketParams().UDP = false;
  }
  fake.OnConnectionCompleted = [&s](IEngineSiteManager*, TPanelInfo*, monitoring::TModuleStatusList*) {
    ++s.completed;
  };
  s.driver = std::make_unique<ConnectionDriver>(*s.site, TSMConnectionSequence::csConnectAndLogin, options.panelId,
                                                options.pcPassword, true);
  s.driver->Start();
  if (!s.driver->RunSteps() || !s.driver->RunJobs([&s] { return s.completed > 0; })) return false;
  info.ReadMinimunPanelProgramming = false;
  s.sim->ChangeImage(0, Bytes(variable ? 0x9F00 : 8191, 0x5A));
  if (variable) {
    s.site->P().NXPanelPrepareReadData(&info, &s.rtl, false);
    auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(s.site->Panel());
    panel::TPanelGroupAddressList groups;
    TNXOlaClassRecordTypeParser().FillTransferAddresslistFromDS(&ola->OLA_PseudoRecordTypeList(), &s.rtl, groups,
                                                                false);
    for (int g = 0; g < groups.Count(); ++g)
      for (int i = 0; i < groups.GetItem(g)->Count(); ++i) {
        const panel::TPanelAddressRange* r = groups.GetItem(g)->GetItem(i);
        for (uint64_t a = r->StartAdd; a <= r->EndAdd; a += 64)
          s.replies.emplace_back(static_cast<uint32_t>(a), static_cast<uint32_t>(std::min<uint64_t>(64, r->EndAdd - a + 1)));
      }
  } else {
    for (uint32_t i = 0; i < 133; ++i) s.replies.emplace_back(16 + 32 * (i % 110), 32);
  }
  return true;
}

Reading FullRead(FakeSiteManager& fake, Session& s) {
  Reading r;
  const size_t before = s.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size();
  const int target = fake.jobsCompleted + 1;
  const double start = bench::NowNs();
  uint32_t job = 0;
  s.site->P().NXPanelReadAllData(&s.site->info, job, s.site->P().IsVariable() ? &s.rtl : nullptr, true, false,
                                 false);
  s.driver->RunJobs([&] { return fake.jobsCompleted >= target; });
  r.seconds = (bench::NowNs() - start) / 1e9;
  r.reads = s.sim->FramesOf("TNXPID0004_ReadCPProgrammingMessage").size() - before;
  r.bytes = r.reads * (s.site->P().IsVariable() ? 64 : 32);
  return r;
}

// ---- The same reads through the network library alone -----------------------------------

Bytes Serialized(netmsg::TNXCustomMessage& m) {
  netmsg::TNXMemoryStream stream;
  netmsg::MessageToStream(&m, &stream);
  return stream.Bytes();
}

// An owner thread of its own pushing the messages to a manager of its own and popping the
// answers as bytes, to a second simulated panel with the same options.
class LibraryRoad {
 public:
  LibraryRoad(bool Variable, Link L, int32_t SerialPort) : variable_(Variable) {
    options_ = Variable ? peers::OlaPanelOptions() : peers::WQRTPanelOptions();
    options_.panel.ipModule = L == Link::Tcp;
    sim_ = std::make_unique<peers::QuillorPanelSim>(options_);
    hn_manager_create(owner_.id(), &manager_);
    ok_ = Open(L, SerialPort);
  }
  ~LibraryRoad() {
    hn_manager_delete(manager_);
    if (serialPort_ > 0) hn_set_serial_port_path(serialPort_, nullptr);
  }
  bool Ok() const { return ok_; }
  peers::QuillorPanelSim& Sim() { return *sim_; }

  // The reads in one batch; the seconds from the push to the batch popped.
  double Read(const std::vector<std::pair<uint32_t, uint32_t>>& Reads) {
    netmsg::TNXBatchMessage batch;
    for (auto [start, size] : Reads) {
      auto read = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
      read->RetryTimeout = 10000;
      read->EEProm64KChunk = static_cast<uint8_t>(start >> 16);
      read->BlockStart = start;
      read->BlockSize = static_cast<uint8_t>(size);
      batch.InMsgList.Add(std::move(read));
    }
    const double start = bench::NowNs();
    if (!Exchange(batch)) return -1;
    return (bench::NowNs() - start) / 1e9;
  }

 private:
  bool Exchange(netmsg::TNXCustomMessage& m) {
    const size_t mark = owner_.Size();
    const Bytes bytes = Serialized(m);
    if (hn_manager_push(manager_, bytes.data(), static_cast<uint32_t>(bytes.size())) != HN_OK) return false;
    if (!owner_.WaitCount(mark, 1, [&](const bench::Notice& n) {
          return n.message == WM_HN_MANAGER_MSG_COMPLETED && n.lParam == static_cast<intptr_t>(m.MsgNumber);
        }))
      return false;
    hn_stream s{buffer_.data(), static_cast<uint32_t>(buffer_.size()), 0};
    int32_t r = hn_manager_pop(manager_, m.MsgNumber, &s);
    if (r == E_HN_BUFFER_OVERFLOW) {
      buffer_.resize(s.size);
      s = hn_stream{buffer_.data(), static_cast<uint32_t>(buffer_.size()), 0};
      r = hn_manager_pop(manager_, m.MsgNumber, &s);
    }
    return r == HN_OK;
  }
  bool Open(Link L, int32_t SerialPort) {
    std::string error;
    std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> steps;
    auto config = std::make_unique<netmsg::TNXConfigPanelMessage>();
    config->HeartBeatTimeout = 8000;
    steps.push_back(std::move(config));
    auto stack = std::make_unique<netmsg::TNXConfigSelectStackMessage>();
    stack->StackType = variable_ ? netmsg::TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_Variable
                                 : netmsg::TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_37;
    stack->StackOverQP903 = L == Link::Tcp;
    steps.push_back(std::move(stack));
    if (L == Link::Pty) {
      if (!sim_->Panel().OpenPty(&error)) return false;
      serialPort_ = SerialPort;
      hn_set_serial_port_path(SerialPort, sim_->Panel().SlavePath().c_str());
      auto serial = std::make_unique<netmsg::TNXChannel_ConnectSerialMessage>();
      serial->SerialPort = SerialPort;
      serial->BaudRate = variable_ ? 57600 : 9600;
      steps.push_back(std::move(serial));
    } else {
      uint16_t tcp = 0;
      if (!sim_->Panel().ListenTcp(&tcp, "127.0.0.1", &error)) return false;
      auto socket = std::make_unique<netmsg::TNXChannel_ConnectSocketMessage>();
      socket->Address = "127.0.0.1";
      socket->Port = tcp;
      steps.push_back(std::move(socket));
    }
    auto params = std::make_unique<netmsg::TNXPID0004_ConfigureConnectionParams>();
    params->LoginMode = netmsg::TNXLoginMode::lmInstaller;
    params->PanelId = options_.panelId;
    params->PCPassword = options_.pcPassword;
    steps.push_back(std::move(params));
    steps.push_back(std::make_unique<netmsg::TNXPID0004_InstallerLoginMessage>());
    for (auto& step : steps)
      if (!Exchange(*step)) return false;
    return sim_->LoggedIn();
  }

  bool variable_;
  peers::QuillorPanelSimOptions options_;
  std::unique_ptr<peers::QuillorPanelSim> sim_;
  bench::NoticeOwner owner_;
  uint32_t manager_ = 0;
  int32_t serialPort_ = 0;
  bool ok_ = false;
  Bytes buffer_ = Bytes(1 << 20);
};

// The merge of one full read's replies into the images (the protocol's completion).
double MergeNs(Session& s) {
  netmsg::TNXBatchMessage batch;
  for (auto [start, size] : s.replies) {
    auto read = std::make_unique<netmsg::TNXPID0004_ReadCPProgrammingMessage>();
    read->BlockStart = start;
    read->BlockSize = static_cast<uint8_t>(size);
    read->SetData(Bytes(size, static_cast<uint8_t>(start)));
    batch.OutMsgList.Add(std::move(read));
  }
  auto pass = [&] { s.site->P().NXProcess_PanelReadBatch(1, &batch, true); };
  return bench::PassNs(pass);
}

// The same reply bytes copied to their image offsets, and nothing else.
double BareCopyNs(const Session& s, size_t imageSize) {
  Bytes image(imageSize, 0);
  std::vector<Bytes> data;
  for (auto [start, size] : s.replies) data.emplace_back(size, static_cast<uint8_t>(start));
  auto pass = [&] {
    for (size_t i = 0; i < data.size(); ++i)
      std::memcpy(image.data() + s.replies[i].first, data[i].data(), data[i].size());
    asm volatile("" : : "r"(image.data()) : "memory");
  };
  return bench::PassNs(pass);
}

// What the merge must do and nothing more, over plain vectors: each reply's bytes into the
// device image; variable class: for each 256-byte counter page a reply touches, the page's
// counter taken from the device and the page merged three-way into the file image (once per
// page: a later merge of the same page changes only the bytes that came since, which are
// merged as they come); 37-byte class: the whole image merged three-way, the last byte from
// the device; then the whole file and device images stored once as the image record.
double RequiredMergeNs(const Session& s, bool Variable) {
  const size_t imageSize = Variable ? 131072 : 8192;
  Bytes file(imageSize, 0x11), device(imageSize, 0x22), old(imageSize, 0x22), recordFile, recordDevice;
  Bytes counterFile(209, 0), counterDevice(209, 1);
  std::vector<Bytes> data;
  for (auto [start, size] : s.replies) data.emplace_back(size, static_cast<uint8_t>(start));
  std::vector<std::pair<size_t, int>> pages;  // page start (ascending), counter
  for (int g = 1; g <= TNXOlaClassRecordTypeParser::kCounterCount; ++g)
    pages.emplace_back(TNXOlaClassRecordTypeParser::CounterStart(g), g);
  std::vector<uint8_t> merged(pages.size());
  // Sixteen bytes at a time (the fastest plain form at this build's flags): a byte as it
  // was in the old image takes the device's value.
  using Lanes = int8_t __attribute__((vector_size(16)));
  auto merge = [&](size_t first, size_t end) {
    size_t i = first;
    for (; i + 16 <= end; i += 16) {
      Lanes f, d, o;
      std::memcpy(&f, file.data() + i, 16);
      std::memcpy(&d, device.data() + i, 16);
      std::memcpy(&o, old.data() + i, 16);
      const Lanes same = f == o;
      f = (d & same) | (f & ~same);
      std::memcpy(file.data() + i, &f, 16);
    }
    for (; i < end; ++i) file[i] = file[i] == old[i] ? device[i] : file[i];
  };
  auto pass = [&] {
    for (size_t r = 0; r < data.size(); ++r) {
      const size_t start = s.replies[r].first, size = data[r].size();
      std::memcpy(device.data() + start, data[r].data(), size);
      if (!Variable) continue;
      auto it = std::lower_bound(pages.begin(), pages.end(), start,
                                 [](const std::pair<size_t, int>& q, size_t a) { return q.first + 256 <= a; });
      for (; it != pages.end() && it->first < start + size; ++it) {
        const size_t p = static_cast<size_t>(it - pages.begin()), page = it->first;
        if (!merged[p]) {
          merged[p] = 1;
          counterFile[static_cast<size_t>(pages[p].second)] = counterDevice[static_cast<size_t>(pages[p].second)];
          merge(page, page + 256);
        } else {
          merge(std::max(page, start), std::min(page + 256, start + size));
        }
      }
    }
    if (!Variable) {
      merge(0, imageSize - 1);
      file.back() = device.back();
    }
    recordFile.assign(file.begin(), file.end());
    recordDevice.assign(device.begin(), device.end());
    std::fill(merged.begin(), merged.end(), 0);
    asm volatile("" : : "r"(recordFile.data()), "r"(recordDevice.data()) : "memory");
  };
  return bench::PassNs(pass);
}

double ImagePassNs() {
  Bytes image(131072, 7);
  volatile uint32_t sink = 0;
  auto pass = [&] {
    uint32_t sum = 0;
    for (uint8_t b : image) sum += b;
    sink = sink + sum;
  };
  return bench::PassNs(pass);
}

// A connected pair of descriptors: a TCP connection on 127.0.0.1 or a raw pseudo-terminal.
bool Pair(Link link, int& a, int& b) {
  if (link == Link::Pty) {
    if (openpty(&a, &b, nullptr, nullptr, nullptr) != 0) return false;
    termios t{};
    for (int fd : {a, b}) {
      tcgetattr(fd, &t);
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    return true;
  }
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listener, 1) != 0) return false;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  a = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(a, reinterpret_cast<sockaddr*>(&addr), len) != 0) return false;
  b = accept(listener, nullptr, nullptr);
  close(listener);
  int one = 1;
  setsockopt(a, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return b >= 0;
}

bool ReadFull(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Request/answer exchanges per second: a 16-byte request, an answer of `size` bytes.
double RequestAnswerRate(Link link, size_t size, int exchanges) {
  int a = -1, b = -1;
  if (!Pair(link, a, b)) return 0;
  std::thread server([&] {
    Bytes request(16), answer(size, 1);
    for (int i = 0; i < exchanges; ++i) {
      if (!ReadFull(b, request.data(), request.size())) return;
      if (write(b, answer.data(), answer.size()) < 0) return;
    }
  });
  Bytes request(16, 2), answer(size);
  const double start = bench::NowNs();
  for (int i = 0; i < exchanges; ++i) {
    if (write(a, request.data(), request.size()) < 0 || !ReadFull(a, answer.data(), answer.size())) break;
  }
  const double seconds = (bench::NowNs() - start) / 1e9;
  server.join();
  close(a);
  close(b);
  return exchanges / seconds;
}

// One-way bytes per second.
double ByteRate(Link link, size_t total) {
  int a = -1, b = -1;
  if (!Pair(link, a, b)) return 0;
  std::thread reader([&] {
    Bytes buffer(65536);
    size_t got = 0;
    while (got < total) {
      const ssize_t n = read(b, buffer.data(), buffer.size());
      if (n <= 0) return;
      got += static_cast<size_t>(n);
    }
  });
  Bytes chunk(4096, 3);
  const double start = bench::NowNs();
  for (size_t sent = 0; sent < total;) {
    const ssize_t n = write(a, chunk.data(), std::min(chunk.size(), total - sent));
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  reader.join();
  const double seconds = (bench::NowNs() - start) / 1e9;
  close(a);
  close(b);
  return total / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // "merge", "link" or "library" runs that part alone, ten rounds, for a profiler.
  const std::string only = argc > 1 ? argv[1] : "";
  const int rounds = only.empty() ? 5 : 10;
  engine_fixture::StartEngine();
  hn_set_bind_address("127.0.0.1");
  panel::RegisterPanelModelClasses();
  panel::RegisterModuleHolders();
  panel::RegisterVentrimaPanelClasses();
  panel::RegisterWQRTPanels();
  GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  int port = 70;
  for (bool variable : {true, false}) {
    for (Link link : {Link::Pty, Link::Tcp}) {
      FakeSiteManager fake;
      RegisterSiteManager(&fake);
      Session s;
      if (!Connect(fake, s, variable, link, port++)) {
        std::printf("%s over %s: no connection\n", variable ? "OLA889" : "WQ/RT", link == Link::Pty ? "pty" : "TCP");
        RegisterSiteManager(&engine_fixture::SiteManager());
        continue;
      }
      const size_t size = variable ? 64 : 32;
      LibraryRoad library(variable, link, port++);
      if (!library.Ok()) std::printf("  library road: no connection\n");
      library.Sim().ChangeImage(0, Bytes(variable ? 0x9F00 : 8191, 0x5A));
      std::vector<double> readRate, byteRate, libRate, bareRate, oneWay, merge, bare, required, image;
      size_t reads = 0;
      const bool all = only.empty();
      for (int round = 0; round < rounds; ++round) {
        if (all || only == "link") {
          const Reading r = FullRead(fake, s);
          reads = r.reads;
          readRate.push_back(r.reads / r.seconds);
          byteRate.push_back(r.bytes / r.seconds);
        }
        if ((all || only == "library") && library.Ok()) libRate.push_back(s.replies.size() / library.Read(s.replies));
        if (all) {
          bareRate.push_back(RequestAnswerRate(link, size, 2000));
          oneWay.push_back(ByteRate(link, 8u << 20));
        }
        if (all || only == "merge") merge.push_back(MergeNs(s));
        if (all) {
          bare.push_back(BareCopyNs(s, variable ? 131072 : 8192));
          required.push_back(RequiredMergeNs(s, variable));
          image.push_back(ImagePassNs());
        }
      }
      if (!all) {
        auto median = [](const std::vector<double>& v) { return v.empty() ? 0.0 : bench::Median(v); };
        std::printf("%s over %s: link %.0f reads/s, library %.0f reads/s, merge %.1f us\n",
                    variable ? "OLA889" : "WQ/RT", link == Link::Pty ? "pty" : "TCP", median(readRate),
                    median(libRate), median(merge) / 1e3);
        std::fflush(stdout);
        s.site.reset();
        s.sim.reset();
        RegisterSiteManager(&engine_fixture::SiteManager());
        hn_set_serial_port_path(port - 2, nullptr);
        continue;
      }
      const double lib = libRate.empty() ? 0 : bench::Median(libRate);
      std::printf(
          "%s over %s: %zu reads of %zu bytes: %.0f reads/s, %.0f bytes/s | library only %.0f reads/s (link/library "
          "%.2f) | bare request/answer %.0f/s, one-way %.1f MB/s\n  merge %.1f us | required work %.1f us (%.1fx) | "
          "bare copy %.1f us (%.1fx) | pass over 131,072 bytes %.1f us\n",
          variable ? "OLA889" : "WQ/RT", link == Link::Pty ? "pty" : "TCP", reads, size, bench::Median(readRate),
          bench::Median(byteRate), lib, lib > 0 ? bench::Median(readRate) / lib : 0, bench::Median(bareRate),
          bench::Median(oneWay) / 1e6, bench::Median(merge) / 1e3, bench::Median(required) / 1e3,
          bench::Median(merge) / bench::Median(required), bench::Median(bare) / 1e3,
          bench::Median(merge) / bench::Median(bare), bench::Median(image) / 1e3);
      std::fflush(stdout);
      s.site.reset();
      s.sim.reset();
      RegisterSiteManager(&engine_fixture::SiteManager());
      hn_set_serial_port_path(port - 2, nullptr);
    }
  }
  hn_set_bind_address(nullptr);
  engine_fixture::StopEngine();
  return 0;
}
