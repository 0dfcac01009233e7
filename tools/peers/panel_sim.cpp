/*
 * Plays a panel for tests over TCP, UDP or a pseudo-terminal. One background thread polls the
 * link, cuts incoming bytes into frames, works out the answer and puts it in an outbox ordered by
 * due time, from which it also does the writing. The public methods run on the test's thread: they
 * change the shared state under one mutex, and those that queue work then wake the poll through a
 * pipe. A transport has to be opened before there is a thread to carry out closes and sends.
 * Records, token, module memories and image live in memory and are changed by requests as well as
 * by the test.
 */
#include "tools/peers/panel_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <mutex>
#include <thread>

#include "netmsg/channel_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0020_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000d_messages.h"
#include "tools/peers/ip_discovery_sim.h"
#include "tools/peers/peer_errors.h"

namespace peers {

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Bounds on the length a frame announces. The upper one, 1 MiB, also caps what ReadMemory returns
// and how far WriteMemory lets a memory grow.
constexpr uint32_t kMinStream = 8;
constexpr uint32_t kMaxStream = 1u << 20;
// These codes have their top bit set, so as 32-bit results they are negative numbers; the casts
// keep the bit pattern.
constexpr int32_t kUnsupportedByModule = static_cast<int32_t>(0x81000044);
constexpr int32_t kInvalidSession = static_cast<int32_t>(0x82000101);
constexpr int32_t kInvalidLogin = static_cast<int32_t>(0x82000103);
constexpr int32_t kInvalidPassword = static_cast<int32_t>(0x82000104);

// Reads four bytes, least significant first; the caller has checked that they are there. The casts
// come before the shifts because a byte promoted to int would shift into the sign bit.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Appends the low byte first: 0x00100001 becomes 01 00 10 00.
void PutLe32(Bytes& out, uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

// The frame of a message: its stream's length, then the stream.
Bytes FrameOf(netmsg::TNXCustomMessage& message) {
  // An empty result means the message could not be put into a stream. SendUnsolicited reports that
  // as false, and WriteBytes skips empty input.
  netmsg::TNXMemoryStream stream;
  if (netmsg::MessageToStream(&message, &stream) != 0) return {};
  const Bytes& bytes = stream.Bytes();
  Bytes frame;
  PutLe32(frame, static_cast<uint32_t>(bytes.size()));
  frame.insert(frame.end(), bytes.begin(), bytes.end());
  return frame;
}

// Null for bytes that do not decode, whether the decoder returns an error or throws. An exception
// must not leave here, as it would end the process from the simulator's thread; ReadLink takes
// null as a sign that no frame starts at this place.
std::unique_ptr<netmsg::TNXCustomMessage> MessageOf(const uint8_t* data, size_t size) {
  try {
    netmsg::TNXMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int64_t>(size));
    // Writing left the position at the end; decoding has to start from the first byte.
    stream.SetPosition(0);
    std::unique_ptr<netmsg::TNXCustomMessage> message;
    if (netmsg::StreamToMessage(message, &stream) != 0) return nullptr;
    return message;
  } catch (...) {
    return nullptr;
  }
}

// Searching backwards from position 0 can match at the very start and nowhere else, so a long text
// is not scanned.
bool HasPrefix(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

void PutLe16(Bytes& out, uint16_t n) {
  out.push_back(static_cast<uint8_t>(n));
  out.push_back(static_cast<uint8_t>(n >> 8));
}

// The first counter group of a record type's section (record type 23, record 0); -1 when
// the record type has none.
int FirstCounterGroup(uint16_t recordType) {
  // The distance to the next type's start is the room a type has. Type 1 starts at 9 and type 2 at
  // 11, so type 1 has groups 9 and 10, which at 64 records a group holds records 0 to 127.
  static const std::map<uint16_t, int> kFirst = {
      {0, 1},    {1, 9},    {2, 11},   {3, 12},   {4, 75},   {5, 79},   {6, 83},   {7, 84},
      {8, 88},   {9, 89},   {10, 93},  {11, 94},  {12, 96},  {13, 97},  {18, 98},  {19, 100},
      {20, 104}, {21, 108}, {22, 141}, {25, 145}, {26, 146}, {27, 147}, {28, 148}, {29, 149},
      {30, 150}, {31, 151}, {32, 152}, {33, 247}, {34, 251}};
  auto found = kFirst.find(recordType);
  return found == kFirst.end() ? -1 : found->second;
}

// The counters are ordinary entries of `records` under these keys, so a client fetches them with
// the same read request as other records.
constexpr uint16_t kBlockCounterType = 23;
constexpr uint16_t kWirelessCounterType = 28;
constexpr uint16_t kWirelessCounterRecord = 1;
// The smallest size the wireless counter block is created with, one byte for each of the record
// types 1 to 29.
constexpr size_t kWirelessGlobalCounters = 29;
// The group number that marks a report as the notice of a lost token; see ReleaseTokenByPanel.
constexpr uint16_t kTokenNoticeGroup = 0xFFFF;
constexpr uint16_t kOlaCounterType = 29;
constexpr uint16_t kOlaCounterRecord = 1;

// A family with size 0 starts with an empty image, and ChangeImageLocked then drops changes until
// SetImage supplies one.
size_t ImageSizeOf(PanelImageFamily family) {
  switch (family) {
    case PanelImageFamily::yClass: case PanelImageFamily::lp896: return 8192;
    case PanelImageFamily::ola: return 131072;
    default: return 0;
  }
}

// Count bytes of Memory from Address; 0xFF where the memory holds none.
Bytes ReadMemory(const Bytes& memory, uint64_t address, uint64_t count) {
  // The count comes from a request, so it is capped before the buffer is allocated. With a memory
  // of 4 bytes, reading 4 from address 2 gives bytes 2 and 3, then FF FF.
  Bytes out(static_cast<size_t>(std::min<uint64_t>(count, kMaxStream)), 0xFF);
  for (size_t i = 0; i < out.size() && address + i < memory.size(); ++i) out[i] = memory[static_cast<size_t>(address + i)];
  return out;
}

// The bytes at Address; a shorter memory grows (0xFF) to take them.
void WriteMemory(Bytes& memory, uint64_t address, const Bytes& bytes) {
  // A write that would end beyond 1 MiB is dropped whole. Otherwise a gap is filled: two bytes at
  // address 6 of a 4-byte memory make it 8 long, with FF at 4 and 5.
  if (bytes.empty() || address + bytes.size() > kMaxStream) return;
  if (memory.size() < address + bytes.size()) memory.resize(static_cast<size_t>(address + bytes.size()), 0xFF);
  std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<std::ptrdiff_t>(address));
}

}  // namespace

// State and thread behind PanelSim. Once Start has run, the descriptors and `input` are the
// thread's own until Stop has joined it; the members from `mutex` down are shared and need the
// lock.
struct PanelSim::Impl {
  // The transport decides three things: whether CloseLink also shuts a listener, whether bytes
  // travel as datagrams or as a stream, and whether LineRate has a line to ask.
  enum class Kind { kNone, kTcpListen, kTcp, kUdp, kPty };

  // Bytes to write (or the link to close) once due.
  struct Action {
    Bytes bytes;
    bool close = false;
    int64_t liveIndex = -1;  // a live report: its place in liveTimes
    // Zero means "not an answer", so no time is kept for an answer numbered 0.
    uint32_t answerOf = 0;   // an answer: the number of the request
  };
  using RecordKey = std::tuple<uint16_t, uint16_t, uint16_t>;

  explicit Impl(PanelSimOptions o) : options(std::move(o)) {}

  PanelSimOptions options;
  std::unique_ptr<IpDiscoverySim> discovery;  // the IP module's face on the LAN
  Kind kind = Kind::kNone;
  int listenFd = -1;
  int linkFd = -1;  // the connection, the UDP socket or the terminal's master
  int slaveFd = -1;
  // A pipe that breaks the poll: the thread waits on wake[0], other threads write to wake[1].
  int wake[2] = {-1, -1};
  std::string slavePath;
  // The sender of the latest datagram, to whom the UDP writes go.
  sockaddr_in udpPeer{};
  bool udpPeerKnown = false;
  // Bytes of a TCP or terminal link that do not yet make a whole frame.
  Bytes input;
  // Entries with the same due time keep the order they were inserted in. OnMessage relies on that
  // to put extra frames ahead of the answer they belong to.
  std::multimap<Clock::time_point, Action> outbox;  // the thread's; guarded by `mutex`
  std::thread thread;

  mutable std::mutex mutex;
  // Signalled when a peer comes or goes, a request arrives or the link is closed. Mutable, like
  // the mutex, so that the const Wait methods can use it.
  mutable std::condition_variable changed;
  bool stopping = false;
  // Set by Close and cleared by the thread in the same locked stretch that closes the link, so a
  // waiter who sees it false finds the link closed.
  bool closeRequested = false;
  bool peer = false;
  // Set when the other side ends the connection. A close by the simulator itself leaves it as it
  // is, and the next accepted connection clears it.
  bool peerGone = false;
  bool loggedIn = false;
  // Keyed by the class name of the request.
  std::map<std::string, PanelReply> scripts;
  std::vector<PanelFrame> frames;
  // Requests per class name since the start; counting goes on while keepFrames is off.
  std::map<std::string, size_t> counts;
  bool keepFrames = true;
  std::map<RecordKey, Bytes> records;
  bool tokenHeld = false;
  bool tokenBusy = false;
  bool liveRegistered = false;
  std::map<std::string, bool> fileOpen;
  std::map<std::string, bool> moduleSession;
  // Keyed by serial number. A module first touched by a request gets an empty memory, which reads
  // as 0xFF.
  std::map<std::string, Bytes> moduleMemory;
  // Sized from `options`, which must therefore stay declared above this member: members are
  // initialised in the order of declaration.
  Bytes image = Bytes(ImageSizeOf(options.imageFamily), 0);
  std::vector<Bytes> progressFrames;  // written before the answer being made
  // One entry per report of the latest SendLiveReports; a default time point stands for a report
  // not written yet.
  std::vector<Clock::time_point> liveTimes;
  std::map<uint32_t, Clock::time_point> answeredAt;

  // Call it last when opening a transport: the new thread reads kind and descriptors without the
  // lock, so they have to be set by then. It runs once per object, because assigning to a
  // std::thread that still runs terminates the process.
  bool Start(std::string* error) {
    // Non-blocking at both ends: the draining loop in Run must stop at an empty pipe, and Wake
    // must not hang on a full one.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      SetError(error, std::strerror(errno));
      return false;
    }
    thread = std::thread([this] { Run(); });
    return true;
  }

  // The byte's value means nothing. A write refused because the pipe is full can be ignored, since
  // the bytes already in it will end the poll.
  void Wake() {
    const char b = 1;
    (void)!::write(wake[1], &b, 1);
  }

  // The flag is set before the wake; the other way round the thread could drain the pipe, find
  // nothing to do and sleep again. Descriptors are closed after the join, so the thread does not
  // poll a number the system has given to something else.
  void Stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    if (thread.joinable()) {
      Wake();
      thread.join();
    }
    // With the fields back at -1 a second Stop finds nothing to close.
    for (int* fd : {&listenFd, &linkFd, &slaveFd, &wake[0], &wake[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // ---- the thread ----

  void Run() {
    // One pass does the due work under the lock, works out how long to sleep, then polls without
    // the lock so that other threads can queue work meanwhile.
    for (;;) {
      int timeout = -1;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        if (closeRequested) {
          closeRequested = false;
          CloseLink();
        }
        const auto now = Clock::now();
        while (!outbox.empty() && outbox.begin()->first <= now) {
          // Moved out and erased before it is carried out, because CloseLink clears the outbox and
          // would destroy an entry still in use. That clearing also ends this loop.
          Action action = std::move(outbox.begin()->second);
          outbox.erase(outbox.begin());
          if (action.close) {
            CloseLink();
          } else {
            WriteBytes(action.bytes);
            // A newer SendLiveReports may have made the list shorter while reports of the previous
            // one were still queued, hence the check against its size.
            if (action.liveIndex >= 0 && static_cast<size_t>(action.liveIndex) < liveTimes.size())
              liveTimes[static_cast<size_t>(action.liveIndex)] = Clock::now();
            if (action.answerOf != 0) answeredAt[action.answerOf] = Clock::now();
          }
        }
        if (!outbox.empty()) {
          const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(outbox.begin()->first - now);
          // The cast to milliseconds cuts the fraction, so one is added: with 2.7 ms left the poll
          // sleeps 3 ms. Sleeping 2 would wake it too early and make it go round again. With an
          // empty outbox the timeout stays -1 and a descriptor has to end the wait.
          timeout = static_cast<int>(std::max<int64_t>(1, wait.count() + 1));
        }
      }
      // poll skips entries with a negative descriptor, so a missing listener or link needs no
      // special case.
      pollfd fds[3] = {{wake[0], POLLIN, 0}, {listenFd, POLLIN, 0}, {linkFd, POLLIN, 0}};
      if (::poll(fds, 3, timeout) < 0 && errno != EINTR) return;
      if (fds[0].revents != 0) {
        char drain[64];
        // Emptied completely, as one leftover byte would make the next poll return at once.
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
      }
      if (listenFd >= 0 && (fds[1].revents & POLLIN) != 0) AcceptOne();
      // Tests for any event, not just readable data: a hang-up or error also has to reach the
      // read, which is where the end of the link is noticed.
      if (linkFd >= 0 && fds[2].revents != 0) ReadLink();
    }
  }

  void AcceptOne() {
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard lock(mutex);
    // One link at a time: a new connection replaces the current one. The old one's unfinished
    // input goes too, or its bytes would stand in front of the first new frame.
    if (linkFd >= 0) ::close(linkFd);
    linkFd = fd;
    input.clear();
    peer = true;
    peerGone = false;
    changed.notify_all();
  }

  void ReadLink() {
    // Larger than the largest UDP datagram, so a datagram arrives whole in one call.
    uint8_t buffer[70000];
    if (kind == Kind::kUdp) {
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = ::recvfrom(linkFd, buffer, sizeof buffer, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) return;
      {
        std::lock_guard lock(mutex);
        // Remembered before the content is checked, so a datagram that holds no frame still makes
        // its sender the peer.
        udpPeer = from;
        udpPeerKnown = true;
        peer = true;
        changed.notify_all();
      }
      // A datagram has to be exactly one frame: one of 104 bytes must announce 100. Anything else
      // is dropped without an answer.
      if (n >= 4 + kMinStream && Le32(buffer) == static_cast<uint32_t>(n) - 4) {
        if (auto message = MessageOf(buffer + 4, static_cast<size_t>(n) - 4))
          OnMessage(std::move(message), static_cast<size_t>(n));
      }
      return;
    }
    const ssize_t n = ::read(linkFd, buffer, sizeof buffer);
    // End of stream or a real error. The listener, if there is one, stays open, so a client can
    // connect again.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      std::lock_guard lock(mutex);
      ::close(linkFd);
      linkFd = -1;
      peer = false;
      peerGone = true;
      changed.notify_all();
      return;
    }
    if (n < 0) return;
    input.insert(input.end(), buffer, buffer + n);
    // Offset of the first byte not yet dealt with. The buffer is trimmed once after the loop, not
    // for each frame.
    size_t at = 0;
    while (input.size() - at >= 4) {
      // Finds its way back after noise by trying one byte further on. A stray DE AD BE EF reads as
      // length 0xEFBEADDE, far over the limit, so one byte is skipped and the next four are tried.
      const uint32_t length = Le32(&input[at]);
      // With 4 to 7 bytes present the length alone is judged; the signature check waits until its
      // four bytes are in.
      const bool signatureSeen = input.size() - at >= 8;
      if (length < kMinStream || length > kMaxStream ||
          (signatureSeen && std::memcmp(&input[at + 4], "TPF0", 4) != 0)) {
        ++at;  // no frame starts here
        continue;
      }
      // The frame is incomplete; its start stays in `input` for the next read.
      if (input.size() - at - 4 < length) break;
      auto message = MessageOf(&input[at + 4], length);
      if (!message) {
        // One byte on, not the announced length: where nothing decodes, the length may be noise
        // too.
        ++at;
        continue;
      }
      at += 4 + length;
      // OnMessage takes the mutex itself, so it has to be called without it.
      OnMessage(std::move(message), 4 + static_cast<size_t>(length));
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Under `mutex`.
  void WriteBytes(const Bytes& bytes) {
    if (linkFd < 0 || bytes.empty()) return;
    if (kind == Kind::kUdp) {
      // Until a first datagram has come there is nowhere to send to.
      if (!udpPeerKnown) return;
      (void)::sendto(linkFd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&udpPeer),
                     sizeof udpPeer);
      return;
    }
    // A stream may take part of the bytes, so the rest is offered again until the frame is out. An
    // interrupted call is repeated, a full link is waited for, and other failures drop the rest.
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(linkFd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd p{linkFd, POLLOUT, 0};
        ::poll(&p, 1, 1000);
        continue;
      }
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  // Under `mutex`.
  void CloseLink() {
    // For a listening panel the listener goes as well, so nobody can connect again after a close.
    // Clearing the outbox drops answers and reports still waiting, and login, live registration
    // and token end with the link.
    if (linkFd >= 0) ::close(linkFd);
    linkFd = -1;
    if (kind == Kind::kTcpListen && listenFd >= 0) {
      ::close(listenFd);
      listenFd = -1;
    }
    outbox.clear();
    peer = false;
    loggedIn = false;
    liveRegistered = false;
    tokenHeld = false;
    changed.notify_all();
  }

  // ---- answers ----

  // The rate the library set on the terminal's line (the master reports the slave's), in
  // bits per second; 0 for another transport.
  uint32_t LineRate() const {
    if (kind != Kind::kPty || linkFd < 0) return 0;
    termios t{};
    if (::tcgetattr(linkFd, &t) != 0) return 0;
    // The B constants are codes, not numbers of bits, hence the table. A rate missing from it
    // gives 0, as a failed query does.
    switch (::cfgetospeed(&t)) {
      case B9600: return 9600;
      case B19200: return 19200;
      case B38400: return 38400;
      case B57600: return 57600;
      case B115200: return 115200;
      case B230400: return 230400;
      case B460800: return 460800;
      case B921600: return 921600;
      default: return 0;
    }
  }
  // The line rate seen at each request of a rate-gated class, answered or not.
  std::vector<uint32_t> gatedRates;

  void OnMessage(std::unique_ptr<netmsg::TNXCustomMessage> message, size_t size) {
    // Runs on the simulator's thread and writes nothing itself: it records the request, decides on
    // the reply and queues it for the next pass of Run.
    std::lock_guard lock(mutex);
    PanelFrame frame;
    frame.className = message->ClassName();
    frame.msgNumber = message->MsgNumber;
    frame.size = size;
    ++counts[frame.className];
    if (keepFrames) {
      // The record keeps a clone of its own; the copies that Frames hands out share it.
      frame.message = std::shared_ptr<netmsg::TNXCustomMessage>(message->Clone().release());
      frames.push_back(frame);
    }
    // A waiter gets the mutex once this method has returned. When WaitForFrames succeeds, a reply
    // is therefore queued, but it need not have been written.
    changed.notify_all();

    if (std::find(options.rateGatedClasses.begin(), options.rateGatedClasses.end(), frame.className) !=
        options.rateGatedClasses.end()) {
      const uint32_t rate = LineRate();
      gatedRates.push_back(rate);
      // At a rate the panel does not answer, the request stays counted and recorded but gets
      // silence. With {19200} and a line at 9600 nothing goes back; an empty list answers at every
      // rate.
      if (!options.answeringRates.empty() &&
          std::find(options.answeringRates.begin(), options.answeringRates.end(), rate) == options.answeringRates.end())
        return;
    }

    PanelReply reply;
    auto script = scripts.find(frame.className);
    // The script's counters run down in order: `answered` requests get the normal reply, then
    // `silences` requests get none, then the scripted reply holds until Script replaces it. With
    // answered 1 and silences 2, the first request is served normally, the second and third are
    // ignored, and the fourth is the first to get the script.
    if (script != scripts.end() && script->second.answered > 0) {
      --script->second.answered;
    } else if (script != scripts.end()) {
      if (script->second.silences > 0) {
        --script->second.silences;
        return;
      }
      reply = script->second;
    }
    // This changes the panel's state (login, token, records) even if the script then replaces the
    // answer or closes the link.
    std::unique_ptr<netmsg::TNXCustomMessage> answer = Answer(*message);
    if (options.amendAnswer) options.amendAnswer(*answer);
    std::vector<std::shared_ptr<netmsg::TNXCustomMessage>> before;
    if (options.framesBeforeAnswer) before = options.framesBeforeAnswer(*answer);
    // Set after both hooks, so a scripted result wins over one that amendAnswer put there.
    if (reply.result) answer->ResultCode = *reply.result;
    // One due time for the whole reply; the frames then go out in the order they are queued below.
    const auto due = Clock::now() + reply.delay;
    auto later = [&](Bytes bytes, bool close = false) { outbox.emplace(due, Action{std::move(bytes), close}); };
    for (const auto& own : before)
      if (own) later(FrameOf(*own));
    for (const auto& extra : reply.unsolicited) later(FrameOf(*extra));
    for (Bytes& progress : progressFrames) later(std::move(progress));
    // Emptied for the next request, as moving the frames out leaves their empty shells in the
    // list.
    progressFrames.clear();
    if (reply.garbage) later({0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0xFF, 'T', 'P', 0x13});
    // A header announcing 1048577 bytes, one over the limit, with the right signature and no body
    // behind it.
    if (reply.oversized) {
      Bytes header;
      PutLe32(header, kMaxStream + 1);
      header.insert(header.end(), {'T', 'P', 'F', '0'});
      later(header);
    }
    // The close takes the place of the answer. It is queued behind the extra frames, so those are
    // still written first.
    if (reply.close) return later({}, true);
    // The number is carried over, so the class is what tells this reply from the expected one.
    if (reply.wrongClass) {
      netmsg::TNXPID0000_ErrorMessage other;
      other.MsgNumber = answer->MsgNumber;
      answer = other.Clone();
    }
    // An answer numbered 7 goes out as 1007.
    if (reply.wrongNumber) answer->MsgNumber += 1000;
    const Bytes bytes = FrameOf(*answer);
    // Filed under the number actually sent, so after wrongNumber AnswerTime finds it under the
    // raised one. The repeated copy below carries no number, which leaves the first copy's time in
    // place.
    outbox.emplace(due, Action{bytes, false, -1, answer->MsgNumber});
    if (reply.twice) later(bytes);
  }

  // The panel's own answer to a request (under `mutex`).
  std::unique_ptr<netmsg::TNXCustomMessage> Answer(const netmsg::TNXCustomMessage& request) {
    // Starts from a copy of the request, so what no branch changes goes back as it came. The
    // branches down to the logout are reached without a login; whatever follows them needs one and
    // otherwise gets kInvalidSession.
    std::unique_ptr<netmsg::TNXCustomMessage> answer = request.Clone();
    answer->ResultCode = 0;
    const std::string& name = request.ClassName();
    if (HasPrefix(name, "TNXQP903_") || HasPrefix(name, "TNXMDX_")) {
      answer->ResultCode = options.ipModule ? 0 : kUnsupportedByModule;
    } else if (auto* identify = dynamic_cast<netmsg::TNXPID0000_IdentifyMessage*>(answer.get())) {
      identify->Descriptor.FamilyID = options.familyId;
      identify->Descriptor.ProductID = options.productId;
      identify->Descriptor.SerialNo = options.serialNo;
    } else if (auto* list = dynamic_cast<netmsg::TNXPID0000_PIDListMessage*>(answer.get())) {
      Bytes pids;
      // Two bytes each, low byte first: 0x000D becomes 0D 00.
      for (uint16_t pid : options.pids) pids.insert(pids.end(), {static_cast<uint8_t>(pid), static_cast<uint8_t>(pid >> 8)});
      list->PIDList.Assign(pids);
    } else if (name == "TNXDetectHalvionDevice") {
      // A panel is there: that, and its identification reply when it has one, is the answer.
      if (auto* detect = dynamic_cast<netmsg::TNXStreamMessage*>(answer.get()); detect && !options.detectReply.empty())
        detect->SetData(options.detectReply);
    } else if (auto* login = dynamic_cast<netmsg::TNXPID0001_LoginMessage*>(answer.get())) {
      // The name is checked first, so when both are wrong the result is kInvalidLogin.
      if (login->LoginName != options.loginName) {
        login->ResultCode = kInvalidLogin;
      } else if (login->Password != options.password) {
        login->ResultCode = kInvalidPassword;
      } else {
        login->SessionID = options.sessionId;
        loggedIn = true;
      }
      login->Password.clear();  // never sent back
    } else if (dynamic_cast<netmsg::TNXPID0001_LogoutMessage*>(answer.get()) != nullptr) {
      if (!loggedIn) answer->ResultCode = kInvalidSession;
      loggedIn = false;
    } else if (!loggedIn) {
      answer->ResultCode = kInvalidSession;
    } else {
      AnswerInSession(*answer);
    }
    return answer;
  }

  // ---- the panel's store, token and modules (under `mutex`) ----

  void AnswerInSession(netmsg::TNXCustomMessage& answer) {
    // The first class that matches decides. A request matching no branch goes back as copied, with
    // result 0.
    if (auto* read = dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(&answer)) {
      Bytes ids;
      read->GetData(ids);
      Bytes body;
      // The request lists group numbers of two bytes; the reply holds group, length and bytes for
      // each one stored. Asked for 01 00 02 00 with group 1 holding AA BB and no group 2, it
      // returns 01 00 02 AA BB. A missing group is left out, not reported as an error.
      for (size_t at = 0; at + 2 <= ids.size(); at += 2) {
        const auto group = static_cast<uint16_t>(ids[at] | (ids[at + 1] << 8));
        auto found = records.find({read->RecordType, read->RecordNoStart, group});
        if (found == records.end()) continue;
        // The length field is one byte, so a longer group is cut at 255.
        const size_t n = std::min<size_t>(found->second.size(), 255);
        PutLe16(body, group);
        body.push_back(static_cast<uint8_t>(n));
        body.insert(body.end(), found->second.begin(), found->second.begin() + static_cast<std::ptrdiff_t>(n));
      }
      read->SetData(body);
    } else if (auto* write = dynamic_cast<netmsg::TNXPID0007_WriteMessage*>(&answer)) {
      // Without the token nothing is stored and no counter moves.
      if (!tokenHeld) {
        answer.ResultCode = kTokenNotHeld;
        return;
      }
      Bytes body;
      write->GetData(body);
      // The same layout as a read reply. An entry whose length runs past the end stops the loop;
      // the entries before it stay stored.
      for (size_t at = 0; at + 3 <= body.size();) {
        const auto group = static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
        const size_t n = body[at + 2];
        if (at + 3 + n > body.size()) break;
        records[{write->RecordType, write->RecordNoStart, group}] =
            Bytes(body.begin() + static_cast<std::ptrdiff_t>(at + 3), body.begin() + static_cast<std::ptrdiff_t>(at + 3 + n));
        at += 3 + n;
      }
      // One bump per message, however many groups it carried. A plain write moves the counters
      // too; the variant below also reports their new values.
      const auto [level1, level2] = BumpBlockCounters(write->RecordType, write->RecordNoStart);
      if (auto* withCounters = dynamic_cast<netmsg::TNXPID0007_WriteWithBlockCounterMessage*>(write)) {
        withCounters->BlockCounterLevel1 = level1;
        withCounters->BlockCounterLevel2 = level2;
      }
      if (!options.echoWrites) write->SetData({});
    } else if (answer.Is<netmsg::TNXPID000A_AcquireMessage>()) {
      // Busy wins even if this client holds the token already.
      if (tokenBusy) {
        answer.ResultCode = kTokenBusy;
      } else {
        tokenHeld = true;
      }
    } else if (answer.Is<netmsg::TNXPID000A_ReleaseMessage>()) {
      tokenHeld = false;
    } else if (answer.Is<netmsg::TNXPID0003_RegisterLiveMessage>()) {
      liveRegistered = true;
    } else if (auto* banks = dynamic_cast<netmsg::TNXPID0020_Message_RegisterLiveEvents*>(&answer)) {
      // One bank with action 1 is enough to register; other actions do not undo a registration.
      for (int i = 0; i < banks->Banks.Count(); ++i)
        if (banks->Banks.Items(i)->BankAction == 1) liveRegistered = true;
    } else if (auto* list = dynamic_cast<netmsg::TNXPID000D_GetListMessage*>(&answer)) {
      Bytes body;
      for (const PanelSimModule& module : options.modules) {
        PutLe16(body, module.busAddress);
        std::string serial = module.serialNo;
        // Makes the serial number exactly 16 characters, so an entry is 18 bytes with its bus
        // address: "1234" becomes "1234000000000000", and a longer one is cut.
        serial.resize(16, '0');
        body.insert(body.end(), serial.begin(), serial.end());
      }
      list->SetData(body);
    } else if (auto* begin = dynamic_cast<netmsg::TNXPID000D_BeginMessage*>(&answer)) {
      // Looking up an unknown serial number adds it as "not open", so a module the test has not
      // mentioned can be begun.
      if (fileOpen[begin->SerialNo]) {
        answer.ResultCode = kModuleFileAlreadyOpen;
      } else {
        moduleSession[begin->SerialNo] = true;
      }
    } else if (auto* end = dynamic_cast<netmsg::TNXPID000D_EndMessage*>(&answer)) {
      moduleSession[end->SerialNo] = false;
    } else if (auto* readPhysical = dynamic_cast<netmsg::TNXPID000D_ReadPhysicalMessage*>(&answer)) {
      AnswerPhysicalRead(*readPhysical);
    } else if (auto* readAll = dynamic_cast<netmsg::TNXPID000D_ReadAllMessage*>(&answer)) {
      for (int i = 0; i < readAll->MsgList.Count(); ++i) {
        auto* inner = dynamic_cast<netmsg::TNXPID000D_ReadPhysicalMessage*>(readAll->MsgList.GetItems(i));
        if (!inner) continue;
        // An inner read that names no module of its own is meant for the module of the outer
        // message.
        if (inner->SerialNo.empty() || inner->SerialNo == std::string(16, '0')) inner->SerialNo = readAll->SerialNo;
        AnswerPhysicalRead(*inner);
        // Each inner read also goes out as a progress frame ahead of the answer, tied to it by the
        // outer message number. Numbers are places in the list counted from 1, so three reads give
        // 1, 2 and 3 of 3.
        netmsg::TNXPID000D_ReadPhysicalProgress progress;
        progress.ItemMsgNumber = readAll->MsgNumber;
        progress.ItemNumber = static_cast<uint32_t>(i + 1);
        progress.ItemCount = static_cast<uint32_t>(readAll->MsgList.Count());
        progress.SetMessage(inner);
        progressFrames.push_back(FrameOf(progress));
      }
    } else if (auto* read9 = dynamic_cast<netmsg::TNXPID0009_ReadMessage*>(&answer)) {
      if (Bytes* memory = ModuleAt(read9->BusAdd, answer)) read9->SetData(ReadMemory(*memory, read9->StartAdd, read9->DataLength));
    } else if (auto* write9 = dynamic_cast<netmsg::TNXPID0009_WriteMessage*>(&answer)) {
      Bytes data;
      write9->GetData(data);
      // The shorter of the data and the announced length is written; a larger announced length
      // adds no padding.
      data.resize(std::min<size_t>(data.size(), write9->DataLength));
      if (Bytes* memory = ModuleAt(write9->BusAdd, answer)) WriteMemory(*memory, write9->StartAdd, data);
    } else if (auto* readModule = dynamic_cast<netmsg::TNXPID0004_ReadModuleProgrammingMessage*>(&answer)) {
      if (Bytes* memory = ModuleAt(readModule->BusAddress, answer))
        readModule->SetData(ReadMemory(*memory, readModule->BlockStart, readModule->BlockSize));
    } else if (auto* writeModule = dynamic_cast<netmsg::TNXPID0004_WriteSingleModuleProgrammingMessage*>(&answer)) {
      Bytes data;
      writeModule->GetData(data);
      // This message writes one block, of 16 bytes at most.
      data.resize(std::min<size_t>(data.size(), 16));
      if (Bytes* memory = ModuleAt(writeModule->BusAddress, answer)) WriteMemory(*memory, writeModule->BlockStart, data);
    } else if (auto* readImage = dynamic_cast<netmsg::TNXPID0004_ReadCPProgrammingMessage*>(&answer)) {
      readImage->SetData(ReadMemory(image, readImage->BlockStart, readImage->BlockSize));
    } else if (auto* writeImage = dynamic_cast<netmsg::TNXPID0004_WriteCPProgrammingMessage*>(&answer)) {
      Bytes data;
      writeImage->GetData(data);
      ChangeImageLocked(writeImage->BlockStart, data);
    } else if (auto* writePhysical = dynamic_cast<netmsg::TNXPID000D_WritePhysicalMessage*>(&answer)) {
      // A physical write needs a begin for the same serial number first; reads do not ask for one.
      if (!moduleSession[writePhysical->SerialNo]) {
        answer.ResultCode = kModuleNotOpen;
        return;
      }
      Bytes data;
      writePhysical->GetData(data);
      Bytes& memory = moduleMemory[writePhysical->SerialNo];
      if (memory.size() < writePhysical->Address + data.size()) memory.resize(writePhysical->Address + data.size(), 0xFF);
      std::copy(data.begin(), data.end(), memory.begin() + writePhysical->Address);
      writePhysical->SetData({});
    }
  }

  // Under `mutex`.
  void AnswerPhysicalRead(netmsg::TNXPID000D_ReadPhysicalMessage& read) {
    // Success here is kPhysicalReadDone, not 0, and goes for the parts of a read-all as well.
    read.SetData(ReadMemory(moduleMemory[read.SerialNo], read.Address, read.Length));
    read.ResultCode = kPhysicalReadDone;
  }

  // The memory of the module at the bus address; null (the answer's result set) for none.
  Bytes* ModuleAt(uint16_t busAddress, netmsg::TNXCustomMessage& answer) {
    // Memories are kept by serial number, so access by bus address and by serial number meets the
    // same bytes. The pointer stays good when other modules are added, as a map does not move its
    // entries.
    for (const PanelSimModule& module : options.modules)
      if (module.busAddress == busAddress) return &moduleMemory[module.serialNo];
    answer.ResultCode = kNoModuleAtAddress;
    return nullptr;
  }

  // The bytes into the image (within it only) and the image's counter bumped.
  void ChangeImageLocked(uint64_t address, const Bytes& bytes) {
    // A change reaching past the end is dropped whole, not cut, and moves no counter.
    if (bytes.empty() || address + bytes.size() > image.size()) return;
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(address));
    switch (options.imageFamily) {
      // The counter is part of the image: the last byte here, byte 33 for lp896. It is raised
      // after the copy, so a write over it is counted on top of the value written.
      case PanelImageFamily::yClass: ++image.back(); break;
      case PanelImageFamily::lp896: ++image[33]; break;
      case PanelImageFamily::ola:
        for (uint16_t group = 1; group <= 208; ++group) {
          // Each group covers 256 bytes: 1 to 160 the addresses 0 to 40959, 161 to 208 the
          // addresses 86416 to 98703. A change in between moves no counter.
          const uint64_t first = group <= 160 ? (group - 1u) * 256u : (group - 161u) * 256u + 86416u;
          // True when the two ranges overlap. Four bytes at 254 reach 257, so groups 1 and 2 are
          // both bumped.
          if (first < address + bytes.size() && address < first + 256) {
            Bytes& counter = records[{kOlaCounterType, kOlaCounterRecord, group}];
            if (counter.empty()) counter.push_back(0);
            ++counter[0];
          }
        }
        break;
      default: break;
    }
  }

  // Under `mutex`. The counter's new value.
  uint8_t BumpCounterByte(uint16_t group, size_t index) {
    Bytes& bytes = records[{kBlockCounterType, 0, group}];
    // Group 0 is created with 64 bytes and the others with 32, unless the index needs more. A
    // counter is one byte, so 255 is followed by 0.
    if (bytes.size() <= index) bytes.resize(std::max<size_t>(index + 1, group == 0 ? 64 : 32), 0);
    return ++bytes[index];
  }

  // The record type's global counter and the record's counter after a change (the wireless
  // panel keeps the global one only: byte [record type - 1] of record type 28, record 1,
  // group 0).
  std::pair<uint8_t, uint8_t> BumpBlockCounters(uint16_t recordType, uint16_t recordNo) {
    if (options.wirelessCounters) {
      Bytes& bytes = records[{kWirelessCounterType, kWirelessCounterRecord, 0}];
      // The byte used is the record type less one, so type 0 has no counter.
      if (recordType == 0) return {0, 0};
      if (bytes.size() < recordType) bytes.resize(std::max<size_t>(recordType, kWirelessGlobalCounters), 0);
      const uint8_t level = ++bytes[recordType - 1u];
      return {level, 0};
    }
    // Record types from 63 up share the last byte of the group.
    const uint8_t level1 = BumpCounterByte(0, recordType < 64 ? recordType : 63);
    const int first = FirstCounterGroup(recordType);
    if (first < 0) return {level1, 0};
    const uint32_t n = recordNo;
    // Normally one counter stands for 2 records and a group for 64. Type 4, record 130: group 75 +
    // 2 = 77, index 2 / 2 = 1.
    uint32_t group = static_cast<uint32_t>(first) + n / 64;
    uint32_t index = (n % 64) / 2;
    // These three types put more records on a counter: 32 for type 21, 16 for types 33 and 34.
    // Type 21, record 1100: group 108 + 1 = 109, index 76 / 32 = 2. Type 34 has two counters per
    // group, so record 50 is group 252, index 1.
    if (recordType == 21) {
      group = static_cast<uint32_t>(first) + n / 1024;
      index = (n % 1024) / 32;
    } else if (recordType == 33) {
      group = static_cast<uint32_t>(first) + n / 512;
      index = (n % 512) / 16;
    } else if (recordType == 34) {
      group = static_cast<uint32_t>(first) + n / 32;
      index = (n % 32) / 16;
    }
    return {level1, BumpCounterByte(static_cast<uint16_t>(group), index)};
  }

  // A report of the panel's own, written at `due` (under `mutex`).
  void QueueReport(Clock::time_point due, uint32_t eventId, uint16_t group, uint16_t item, int64_t liveIndex) {
    // Queues it without waking the thread: the caller has to call Wake after giving up the lock,
    // or the report waits until something else ends the poll.
    netmsg::TNXPID0003_LiveEventMessage report;
    Bytes body;
    // Eight bytes in all, low byte first: event 0x102, group 1, item 5 gives 02 01 00 00 01 00 05
    // 00.
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(eventId >> (8 * i)));
    PutLe16(body, group);
    PutLe16(body, item);
    report.SetData(body);
    outbox.emplace(due, Action{FrameOf(report), false, liveIndex});
  }
};

std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> TcpLoginSteps(uint16_t port, const PanelSimOptions& options) {
  std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> steps;
  auto config = std::make_unique<netmsg::TNXConfigPanelMessage>();
  config->HeartBeatTimeout = 0;
  steps.push_back(std::move(config));
  auto stack = std::make_unique<netmsg::TNXConfigSelectStackMessage>();
  stack->StackType = netmsg::TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  stack->StackOverQP903 = false;
  steps.push_back(std::move(stack));
  auto socket = std::make_unique<netmsg::TNXChannel_ConnectSocketMessage>();
  socket->Address = "127.0.0.1";
  socket->Port = port;
  steps.push_back(std::move(socket));
  steps.push_back(std::make_unique<netmsg::TNXPID0000_IdentifyMessage>());
  auto login = std::make_unique<netmsg::TNXPID0001_LoginMessage>();
  login->LoginName = options.loginName;
  login->Password = options.password;
  steps.push_back(std::move(login));
  return steps;
}

// Fixed values apart from the panel's port and its serial number, which also appears in the site
// name.
std::string PanelSim::DiscoveryLine(uint16_t panelPort) const {
  DiscoveryModule module;
  module.mac = "02-00-00-00-00-01";
  module.ip = "127.0.0.1";
  module.netmask = "255.0.0.0";
  module.dhcp = "0";
  module.type = "QP910";
  module.sitename = "Panel " + impl_->options.serialNo;
  module.ver = "1.0";
  module.portne = std::to_string(panelPort);
  module.portweb = "80";
  module.https = "0";
  module.porthttps = "443";
  module.sn = impl_->options.serialNo;
  module.lang = "en";
  return DiscoveryReply(module);
}

bool PanelSim::AnswerDiscovery(uint16_t* port, uint16_t panelPort, std::string* error) {
  if (!impl_->options.ipModule) {
    SetError(error, "a panel without its IP module answers no discovery");
    return false;
  }
  IpDiscoveryOptions options;
  options.replies = {DiscoveryLine(panelPort)};
  // Runs beside the panel link with a port of its own; a second call replaces the first responder.
  impl_->discovery = std::make_unique<IpDiscoverySim>(options);
  if (!impl_->discovery->Listening()) {
    SetError(error, impl_->discovery->Error());
    return false;
  }
  if (port != nullptr) *port = impl_->discovery->Port();
  return true;
}

PanelSim::PanelSim(PanelSimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The thread has to be joined before Impl goes, since destroying a running std::thread terminates
// the process.
PanelSim::~PanelSim() { impl_->Stop(); }

bool PanelSim::ListenTcp(uint16_t* port, const std::string& address, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one; getsockname then writes the chosen port back
  // into `at`.
  sockaddr_in at{};
  at.sin_family = AF_INET;
  socklen_t length = sizeof at;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || ::inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    SetError(error, std::string("listen: ") + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (port != nullptr) *port = ntohs(at.sin_port);
  impl_->listenFd = fd;
  impl_->kind = Impl::Kind::kTcpListen;
  return impl_->Start(error);
}

// The panel as the calling side. The connect runs on the caller's thread, so the link stands or
// the error is known before the simulator's thread starts.
bool PanelSim::ConnectTcp(const std::string& address, uint16_t port, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (fd < 0 || ::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    SetError(error, std::string("connect: ") + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  impl_->linkFd = fd;
  impl_->kind = Impl::Kind::kTcp;
  impl_->peer = true;
  return impl_->Start(error);
}

// Bound to the loopback address at a port the system picks. There is no peer until the first
// datagram arrives.
bool PanelSim::OpenUdp(uint16_t* port, std::string* error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    SetError(error, std::string("udp: ") + std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  if (port != nullptr) *port = ntohs(at.sin_port);
  impl_->linkFd = fd;
  impl_->kind = Impl::Kind::kUdp;
  return impl_->Start(error);
}

bool PanelSim::OpenPty(std::string* error) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    SetError(error, std::string("openpty: ") + std::strerror(errno));
    return false;
  }
  // Raw mode, because a terminal's usual echo and line-end translation would damage binary frames.
  termios raw{};
  ::tcgetattr(master, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master, TCSANOW, &raw);
  impl_->slavePath = ::ttyname(slave);
  impl_->linkFd = master;
  impl_->slaveFd = slave;  // held, so the master stays readable while the library reopens it
  impl_->kind = Impl::Kind::kPty;
  // A terminal has no connect event to wait for, so the peer counts as present from the start.
  impl_->peer = true;
  return impl_->Start(error);
}

std::string PanelSim::SlavePath() const { return impl_->slavePath; }

std::vector<uint32_t> PanelSim::GatedRequestRates() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->gatedRates;
}

// Hands the close to the thread and waits for it to be done. It needs an opened transport: with no
// thread to clear the flag, the call waits out the 60 seconds.
void PanelSim::Close() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closeRequested = true;
  }
  impl_->Wake();
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait_for(lock, std::chrono::seconds(60), [&] { return !impl_->closeRequested; });
}

// Replaces the class's earlier script together with what was left of its counters.
void PanelSim::Script(const std::string& className, PanelReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripts[className] = std::move(reply);
}

// True means queued, not written. Unlike a live report, this asks for no login or registration.
bool PanelSim::SendUnsolicited(netmsg::TNXCustomMessage& message) {
  Bytes frame = FrameOf(message);
  if (frame.empty()) return false;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->outbox.emplace(Clock::now(), Impl::Action{std::move(frame), false});
  }
  impl_->Wake();
  return true;
}

std::vector<PanelFrame> PanelSim::Frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->frames;
}

size_t PanelSim::Count(const std::string& className) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->counts.find(className);
  return found == impl_->counts.end() ? 0 : found->second;
}

bool PanelSim::WaitForFrames(const std::string& className, size_t count,
                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Looks at the running totals, so it also works with kept frames off, and the count includes
  // requests from before the call.
  return impl_->changed.wait_for(lock, timeout, [&] {
    auto found = impl_->counts.find(className);
    return found != impl_->counts.end() && found->second >= count;
  });
}

// Sets up the store without moving a counter, as if the record had been like this from the start;
// ChangeRecord is the one a client can notice.
void PanelSim::SetRecord(uint16_t recordType, uint16_t recordNo, uint16_t group, std::vector<uint8_t> bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->records[{recordType, recordNo, group}] = std::move(bytes);
}

void PanelSim::ChangeRecord(uint16_t recordType, uint16_t recordNo, uint16_t group, std::vector<uint8_t> bytes) {
  std::lock_guard guard(impl_->mutex);
  impl_->records[{recordType, recordNo, group}] = std::move(bytes);
  impl_->BumpBlockCounters(recordType, recordNo);
}

std::vector<uint8_t> PanelSim::Record(uint16_t recordType, uint16_t recordNo, uint16_t group) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->records.find({recordType, recordNo, group});
  return found == impl_->records.end() ? std::vector<uint8_t>{} : found->second;
}

// One record per line: type, number and group in decimal, then the bytes in hex, as in "4 130 77
// 0AFF" for the bytes 0A FF. Empty lines and lines starting with # are skipped. Lines before a
// faulty one stay loaded.
bool PanelSim::LoadRecords(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    SetError(error, "cannot open " + path);
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned type = 0, record = 0, group = 0;
    std::string hex;
    // The numbers are read wider than they are stored, so one over 65535 is refused here instead
    // of being cut by the casts below.
    if (!(fields >> type >> record >> group >> hex) || hex.size() % 2 != 0 || type > 0xFFFF || record > 0xFFFF ||
        group > 0xFFFF) {
      SetError(error, path + ":" + std::to_string(lineNo) + ": not a record line");
      return false;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    SetRecord(static_cast<uint16_t>(type), static_cast<uint16_t>(record), static_cast<uint16_t>(group), std::move(bytes));
  }
  return true;
}

// Affects later requests for the token; one already held is not taken away.
void PanelSim::SetTokenBusy(bool busy) {
  std::lock_guard lock(impl_->mutex);
  impl_->tokenBusy = busy;
}

bool PanelSim::TokenHeld() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->tokenHeld;
}

void PanelSim::ReleaseTokenByPanel() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->tokenHeld = false;
    // The notice is queued under the same lock that drops the token, so no request is handled
    // between the two. It goes out whether or not the client registered for live reports.
    impl_->QueueReport(Clock::now(), 0, kTokenNoticeGroup, 0, -1);
  }
  impl_->Wake();
}

void PanelSim::SetModuleFileOpen(const std::string& serialNo, bool open) {
  std::lock_guard lock(impl_->mutex);
  impl_->fileOpen[serialNo] = open;
}

void PanelSim::SetModuleMemory(const std::string& serialNo, std::vector<uint8_t> bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->moduleMemory[serialNo] = std::move(bytes);
}

std::vector<uint8_t> PanelSim::Image() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->image;
}

// Takes an image of whatever size without moving a counter, which ChangeImage does.
void PanelSim::SetImage(std::vector<uint8_t> bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->image = std::move(bytes);
}

void PanelSim::ChangeImage(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->ChangeImageLocked(address, bytes);
}

uint8_t PanelSim::OlaCounter(uint16_t group) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->records.find({kOlaCounterType, kOlaCounterRecord, group});
  return found == impl_->records.end() || found->second.empty() ? 0 : found->second[0];
}

std::vector<uint8_t> PanelSim::ModuleMemory(const std::string& serialNo) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->moduleMemory.find(serialNo);
  return found == impl_->moduleMemory.end() ? std::vector<uint8_t>{} : found->second;
}

// Queues the whole series and returns without waiting for it; false if the client has not
// registered for live reports. LiveReportTimes tells when each was written.
bool PanelSim::SendLiveReports(size_t count, double perSecond, uint32_t firstId) {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->liveRegistered) return false;
    impl_->liveTimes.assign(count, Clock::time_point{});
    const auto start = Clock::now();
    for (size_t i = 0; i < count; ++i) {
      // At 50 per second report i is due i times 20 ms after the start. A rate of zero or less
      // makes them all due at once.
      const auto offset = perSecond > 0 ? std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(static_cast<double>(i) / perSecond))
                                        : Clock::duration::zero();
      // Items run from 1 to 384 and start over, so the 385th report has item 1 again; the event
      // numbers simply count up from firstId.
      impl_->QueueReport(start + offset, firstId + static_cast<uint32_t>(i), 1, static_cast<uint16_t>(i % 384 + 1),
                         static_cast<int64_t>(i));
    }
  }
  impl_->Wake();
  return true;
}

bool PanelSim::SendLiveReport(uint32_t eventId, uint16_t group, uint16_t item) {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->liveRegistered) return false;
    impl_->QueueReport(Clock::now(), eventId, group, item, -1);
  }
  impl_->Wake();
  return true;
}

std::vector<std::chrono::steady_clock::time_point> PanelSim::LiveReportTimes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->liveTimes;
}

// Empty until an answer with this number has been written, so it stays empty for a request met
// with silence.
std::optional<std::chrono::steady_clock::time_point> PanelSim::AnswerTime(uint32_t msgNumber) const {
  std::lock_guard lock(impl_->mutex);
  auto found = impl_->answeredAt.find(msgNumber);
  if (found == impl_->answeredAt.end()) return std::nullopt;
  return found->second;
}

void PanelSim::SetKeepFrames(bool keep) {
  std::lock_guard lock(impl_->mutex);
  impl_->keepFrames = keep;
}

bool PanelSim::WaitForPeer(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->peer; });
}

bool PanelSim::WaitForPeerGone(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->peerGone; });
}

bool PanelSim::LoggedIn() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->loggedIn;
}

}  // namespace peers
