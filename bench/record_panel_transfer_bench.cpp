// The whole programming of record-based panels through the protocol: a full read and a full
// write of a Solvanta panel's image (product 173, protocol version 1) and of a WQ1550 panel,
// through the communication manager, a site's link and the simulated record-based panel on
// 127.0.0.1 (the Solvanta panel through its IP module's socket, the WQ1550 panel over its
// serial line, a pseudo-terminal), the replies stored in the panel's image on this (the main)
// thread.
//
// Ceiling in the same run: a bare loop that sends the very request frames the panel received
// during the protocol's transfer (token and counter reads included) to a simulator holding
// the same records, over the same road, one request and its answer at a time. Records per
// second of both and their ratio; each the median of three rounds in which the two take
// turns. The target is at least half the bare loop's rate. A round of the WQ1550 panel times
// several full reads (writes) one after the other, on both roads alike: one of its 136
// records alone takes a few milliseconds.
//
// Each panel takes its own road, and its bare loop the same one: the Solvanta panel's IP
// connection is a UDP socket (the version-1 protocol has no TCP road), so its loop sends one
// datagram and reads one back; the WQ1550 panel's static-address IP road opens without an
// identification, which the connection driver here does not follow, so the panel keeps its
// serial line and its loop writes the frames into a pseudo-terminal of its own simulator.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comm/protocols/testing/record_based_support.h"
#include "comm/site_routines/site_routines.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0007_messages.h"
#include "panel/items/panel_model_classes.h"
#include "panel/record_types.h"
#include "pass_timing.h"
#include "tools/peers/record_panel_sim.h"

namespace {

using namespace comm;
using namespace comm::record_based_test;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 3;
// Full reads (writes) of the WQ1550 panel per round, on both roads.
constexpr int kWQ1550Passes = 8;
constexpr int32_t kSerialPort = 62;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The panel's image (file images) into the simulator's record store.
void ImageToSim(panel::TDataStreamManager& DSM, peers::PanelSim& Sim) {
  for (const auto& type : DSM.RTGList().List()) {
    if (type->RecordType >= 65536) continue;
    for (const auto& record : type->List())
      for (const auto& group : record->List()) {
        const panel::TDSMemoryStream& file = group->EepromData()->FileData();
        if (file.Size() == 0) continue;
        Sim.SetRecord(static_cast<uint16_t>(type->RecordType), static_cast<uint16_t>(record->RecordNo),
                      static_cast<uint16_t>(group->GroupID), Bytes(file.Memory(), file.Memory() + file.Size()));
      }
  }
}

struct Road {
  double protocolPerSecond = 0;
  double barePerSecond = 0;
};

class Bench {
 public:
  explicit Bench(bool Wireless) : wireless_(Wireless) {}

  bool Open() {
    options_ = wireless_ ? peers::WQ1550PanelOptions() : peers::SolvantaPanelOptions();
    // The panels' own roads: the Solvanta panel through its IP module, the WQ1550 panel over
    // its serial line.
    options_.panel.ipModule = !wireless_;
    sim_ = std::make_unique<peers::RecordPanelSim>(options_);
    if (wireless_) {
      sim_->Panel().SetRecord(28, 1, 0, Bytes(panel::GetWQ1550GroupIDLength(28, 0, false), 1));
      sim_->Panel().SetRecord(28, 1, 1, Bytes(8, 1));
    } else {
      sim_->Panel().SetRecord(23, 0, 0, Bytes(64, 1));
    }
    std::unique_ptr<RecordSite> made;
    OpenSimulatedSite(fake_, made, *sim_, wireless_, false, kSerialPort);
    if (!made) return false;
    site_ = std::move(made);
    ImageToSim(*site_->Panel()->DSMan(), sim_->Panel());
    int completed = 0;
    fake_.OnConnectionCompleted = [&completed] { ++completed; };
    driver_ = std::make_unique<ConnectionDriver>(*site_, TSMConnectionSequence::csConnectAndLogin,
                                                 options_.panel.loginName, options_.panel.password);
    driver_->Start();
    if (!driver_->RunSteps() || !driver_->RunJobs([&completed] { return completed > 0; })) {
      std::printf("the connection failed (step %d)\n", driver_->failedStep);
      return false;
    }
    fake_.OnConnectionCompleted = nullptr;
    return true;
  }

  // Full reads, Passes of them one after the other: each from the prepared list of
  // everything readable, done when the panel has answered every read and the program stored
  // the last reply. The rate is of the reads' time together (the preparations left out).
  bool ProtocolRead(int Passes, double& PerSecond, size_t& Records, size_t& FromFrame) {
    TRecordBasedCOMProtocol& p = site_->P();
    const size_t before = sim_->Panel().Count("TNXPID0007_ReadMessage");
    FromFrame = sim_->Panel().Frames().size();
    double seconds = 0;
    bool done = true;
    for (int pass = 0; pass < Passes && done; ++pass) {
      panel::TSRecordTypeList rtl;
      if (p.NXPanelPrepareReadData(&site_->info, &rtl, false) < 0) return false;
      const int stored = fake_.readWriteCompleted;
      const size_t progress = fake_.progressJobs.size();
      uint32_t job = 0;
      const auto start = Clock::now();
      if (p.NXPanelReadAllData(&site_->info, job, &rtl, true, false, false) < 0) return false;
      // The reads the protocol queued: every frame of the job (counted by the simulator).
      done = driver_->RunJobs([&] {
        return wireless_ ? fake_.readWriteCompleted > stored
                         : std::count(fake_.progressJobs.begin() + static_cast<std::ptrdiff_t>(progress),
                                      fake_.progressJobs.end(), job) >= ReadContainers(rtl);
      });
      seconds += Seconds(start);
    }
    Records = sim_->Panel().Count("TNXPID0007_ReadMessage") - before;
    PerSecond = static_cast<double>(Records) / seconds;
    return done;
  }

  // Full writes of every record, Passes of them one after the other; each done when the
  // block counters after the writes came back (version 1) or the writes' results were stored
  // (WQ1550).
  bool ProtocolWrite(int Passes, double& PerSecond, size_t& Records, size_t& FromFrame) {
    TRecordBasedCOMProtocol& p = site_->P();
    const size_t before = Writes();
    FromFrame = sim_->Panel().Frames().size();
    double seconds = 0;
    bool done = true;
    for (int pass = 0; pass < Passes && done; ++pass) {
      const size_t counters = sim_->Panel().Count("TNXPID0007_ReadMessage");
      uint32_t job = 0;
      const auto start = Clock::now();
      if (p.NXPanelWriteAllData(&site_->info, job, false, nullptr, true, false, true, false, false) < 0) return false;
      // Version 1: the counter read queued behind the writes ends the transfer; the WQ1550's
      // writes (a job of their own, after the panel's token) end with their stored results.
      const int stored = fake_.readWriteCompleted;
      done = wireless_
                 ? driver_->RunJobs([&] { return fake_.readWriteCompleted > stored; })
                 : sim_->Panel().WaitForFrames("TNXPID0007_ReadMessage", counters + 1, std::chrono::seconds(120)) &&
                       driver_->RunJobs([&] {
                         return site_->info.ChangedBlockCounterJobID != 0 && !site_->info.QueryingBlockCounter;
                       });
      seconds += Seconds(start);
    }
    Records = Writes() - before;
    PerSecond = static_cast<double>(Records) / seconds;
    return done;
  }

  // The frames the panel received from FromFrame on, serialized as they came.
  std::vector<Bytes> FramesSince(size_t FromFrame) {
    std::vector<Bytes> out;
    const std::vector<peers::PanelFrame> frames = sim_->Panel().Frames();
    for (size_t i = FromFrame; i < frames.size(); ++i) {
      const std::string& name = frames[i].className;
      if (name.rfind("TNXPID0007_", 0) != 0 && name.rfind("TNXPID000A_", 0) != 0) continue;
      netmsg::TNXMemoryStream stream;
      netmsg::MessageToStream(frames[i].message.get(), &stream);
      out.push_back(stream.Bytes());
    }
    return out;
  }

  // Record writes the panel received (with or without block counters).
  size_t Writes() const {
    return sim_->Panel().Count("TNXPID0007_WriteMessage") + sim_->Panel().Count("TNXPID0007_WriteWithBlockCounterMessage");
  }
  const peers::RecordPanelSimOptions& Options() const { return options_; }
  void Fill(peers::PanelSim& Sim) { ImageToSim(*site_->Panel()->DSMan(), Sim); }

  FakeSiteManager fake_;

 private:
  static int ReadContainers(const panel::TSRecordTypeList& RTL) {
    int n = 0;
    for (int i = 0; i < RTL.Count(); ++i) {
      auto* type = dynamic_cast<panel::TSRecordType*>(RTL.GetItems(i));
      if (!type) continue;
      for (int k = 0; k < type->RecordNoList().Count(); ++k)
        if (type->RecordNoList().GetItems(k)->Selected) {
          ++n;
          break;
        }
    }
    return n;
  }

  bool wireless_;
  peers::RecordPanelSimOptions options_;
  std::unique_ptr<peers::RecordPanelSim> sim_;
  std::unique_ptr<RecordSite> site_;
  std::unique_ptr<ConnectionDriver> driver_;
};

// One request and its answer over a connected socket or a terminal: a frame (length,
// message) written whole, the answer read whole: over UDP one datagram each way, over the
// terminal the length and then the message.
bool ReadAll(int fd, uint8_t* to, size_t n) {
  while (n > 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    const ssize_t got = ::read(fd, to, n);
    if (got <= 0) return false;
    to += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* from, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, from, n);
    if (put <= 0) return false;
    from += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool Exchange(int fd, bool Datagram, const Bytes& Message, Bytes& Frame, Bytes& Answer) {
  Frame.resize(4);
  const auto size = static_cast<uint32_t>(Message.size());
  std::memcpy(Frame.data(), &size, 4);
  Frame.insert(Frame.end(), Message.begin(), Message.end());
  if (!WriteAll(fd, Frame.data(), Frame.size())) return false;
  if (Datagram) {
    Answer.resize(65536);
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1 && ::recv(fd, Answer.data(), Answer.size(), 0) > 4;
  }
  uint32_t length = 0;
  if (!ReadAll(fd, reinterpret_cast<uint8_t*>(&length), 4) || length > (1u << 20)) return false;
  Answer.resize(length);
  return ReadAll(fd, Answer.data(), length);
}

// The Solvanta panel's road: a UDP socket connected to the simulator's.
int OpenUdpRoad(peers::PanelSim& Sim) {
  uint16_t port = 0;
  std::string error;
  if (!Sim.OpenUdp(&port, &error)) return -1;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The WQ1550 panel's road: the simulator's pseudo-terminal, opened raw at the rate the
// protocol sets on its serial line.
int OpenSerialRoad(peers::PanelSim& Sim) {
  std::string error;
  if (!Sim.OpenPty(&error)) return -1;
  const int fd = ::open(Sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::cfsetispeed(&raw, B57600);
  ::cfsetospeed(&raw, B57600);
  ::tcsetattr(fd, TCSANOW, &raw);
  return fd;
}

// The same request frames, one at a time, to a simulator of the same records over the
// panel's own road; records (requests of the counted class) per second.
double BareLoop(Bench& B, bool Wireless, const std::vector<Bytes>& Frames, size_t Records) {
  peers::RecordPanelSim sim(B.Options());
  B.Fill(sim.Panel());
  const int fd = Wireless ? OpenSerialRoad(sim.Panel()) : OpenUdpRoad(sim.Panel());
  if (fd < 0) return 0;
  const bool datagram = !Wireless;
  netmsg::TNXPID0001_LoginMessage login;
  login.LoginName = B.Options().panel.loginName;
  login.Password = B.Options().panel.password;
  netmsg::TNXMemoryStream stream;
  netmsg::MessageToStream(&login, &stream);
  Bytes frame, answer;
  bool ok = Exchange(fd, datagram, stream.Bytes(), frame, answer);
  const auto start = Clock::now();
  for (const Bytes& f : Frames) ok = ok && Exchange(fd, datagram, f, frame, answer);
  const double seconds = Seconds(start);
  ::close(fd);
  return ok ? static_cast<double>(Records) / seconds : 0;
}

// Passes is how many full reads (writes) one round times, on both roads: the WQ1550's 136
// records take a few milliseconds, too short a span for a steady figure on a shared machine.
void RunPanel(const char* Name, bool Wireless, int Passes) {
  std::vector<double> readP, readB, writeP, writeB;
  size_t readRecords = 0, writeRecords = 0;
  std::vector<Bytes> readFrames, writeFrames;
  for (int round = 0; round < kRounds; ++round) {
    Bench b(Wireless);
    RegisterSiteManager(&b.fake_);
    if (!b.Open()) {
      RegisterSiteManager(nullptr);
      return;
    }
    double rate = 0;
    size_t records = 0, from = 0;
    // The two take turns: odd rounds run the bare loop first (with the frames of the round
    // before).
    const bool bareFirst = round % 2 == 1;
    if (bareFirst) readB.push_back(BareLoop(b, Wireless, readFrames, readRecords));
    if (!b.ProtocolRead(Passes, rate, records, from)) std::printf("  %s: the read did not complete\n", Name);
    readRecords = records;
    readFrames = b.FramesSince(from);
    readP.push_back(rate);
    if (!bareFirst) readB.push_back(BareLoop(b, Wireless, readFrames, records));
    if (bareFirst) writeB.push_back(BareLoop(b, Wireless, writeFrames, writeRecords));
    if (!b.ProtocolWrite(Passes, rate, records, from)) std::printf("  %s: the write did not complete\n", Name);
    writeRecords = records;
    writeFrames = b.FramesSince(from);
    writeP.push_back(rate);
    if (!bareFirst) writeB.push_back(BareLoop(b, Wireless, writeFrames, records));
    RegisterSiteManager(nullptr);
  }
  const std::string passes = "  [" + std::to_string(Passes) + " passes a round]";
  auto line = [&](const char* what, size_t n, const std::vector<double>& p, const std::vector<double>& bare) {
    const double mp = bench::Median(p), mb = bench::Median(bare);
    std::printf("  %-8s %-6s %6zu records  protocol %9.0f /s   bare loop %9.0f /s   ratio %.2f (target >= 0.50)%s\n",
                Name, what, n, mp, mb, mb > 0 ? mp / mb : 0.0, Passes > 1 ? passes.c_str() : "");
  };
  line("read", readRecords, readP, readB);
  line("write", writeRecords, writeP, writeB);
}

}  // namespace

int main() {
  hn_set_bind_address("127.0.0.1");
  engine_fixture::StartEngine();
  panel::RegisterPanelModelClasses();
  panel::RegisterSolvantaPanels();
  panel::RegisterWQ1550Panel();
  netmsg::RegisterClass(panel::TWQ1550Panel::StaticClassInfo());
  GetCommunicationManager()->SetCloseWait(std::chrono::milliseconds(1000));
  std::printf("record-based panels: full read and write through the protocol (medians of %d rounds)\n", kRounds);
  RunPanel("V1 173", false, 1);
  RunPanel("WQ1550", true, kWQ1550Passes);
  engine_fixture::StopEngine();
  hn_set_bind_address(nullptr);
  return 0;
}
