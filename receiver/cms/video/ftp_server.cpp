/*
 * Answers FTP commands from a boost::asio event loop on one thread and sends listings and file
 * contents over separate data connections. A control connection cycles through ReadLine, LineRead,
 * Dispatch and Reply, and the next line is read once the last reply is written, so one command
 * finishes before the next starts. A transfer goes through BeginTransfer, a 150 reply, OpenData
 * and the writes, then TransferDone or DataFailed, whose Reply resumes the cycle. Connections use
 * no locks because their handlers run on the loop's thread, and each pending handler holds a
 * shared_ptr that keeps its connection alive.
 */
#include "receiver/cms/video/ftp_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>

#include "foundation/helpers.h"
#include "receiver/cms/video/ftp_command_line.h"
#include "receiver/cms/video/ftp_paths.h"

namespace receiver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
// Bounds the whole wait for a data connection, including any accepts repeated after a wrong peer.
constexpr std::chrono::seconds kDataConnectTimeout{30};

void LogFTP(const std::string& Line) { foundation::DebugOutput("FTP: " + Line); }

// Closes a descriptor when it goes.
class TFd {
 public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Gives the descriptor up without closing it, for a callee that takes ownership; the destructor
  // then sees -1 and does nothing.
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

// Table-driven CRC-32 with the reflected polynomial. It neither sets the starting value nor
// inverts the result, so a caller can feed a file chunk by chunk: begin with 0xFFFFFFFF, pass each
// result into the next call and XOR with 0xFFFFFFFF at the end.
uint32_t Crc32Update(uint32_t Crc, const unsigned char* Data, size_t Size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight steps handle the eight bits of the index. For i = 128, seven shifts bring c to 1 and
      // the eighth step gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < Size; ++i) Crc = table[(Crc ^ Data[i]) & 0xFF] ^ (Crc >> 8);
  return Crc;
}

std::string UtcStamp(time_t Time) {
  struct tm t {};
  // The reentrant form writes into a local struct instead of the buffer that gmtime shares between
  // threads.
  gmtime_r(&Time, &t);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &t);
  return text;
}

// One line of a LIST answer, as ls -l writes it. The tree is read-only: nobody gets a
// write bit.
std::string ListLine(const std::string& Name, const struct stat& St) {
  const bool dir = S_ISDIR(St.st_mode);
  const char* perms = dir ? "dr-xr-xr-x" : "-r--r--r--";
  struct tm t {};
  localtime_r(&St.st_mtime, &t);
  const time_t now = time(nullptr);
  char date[32];
  // As ls does, an entry from the last 180 days shows its time of day, while an older one or one
  // dated in the future shows its year. The two spaces before the year keep both forms 12
  // characters wide.
  const bool recent = St.st_mtime <= now && now - St.st_mtime < 180L * 24 * 3600;
  std::strftime(date, sizeof date, recent ? "%b %d %H:%M" : "%b %d  %Y", &t);
  char line[128];
  std::snprintf(line, sizeof line, "%s 1 ftp ftp %13lld %s ", perms, static_cast<long long>(St.st_size), date);
  // The name is appended outside the fixed buffer, so a long one is not cut off.
  return line + Name + "\r\n";
}

// The facts of one entry (MLST, MLSD): type, size, modification time, permissions.
std::string MlsFacts(const std::string& Name, const struct stat& St) {
  const bool dir = S_ISDIR(St.st_mode);
  std::string facts = dir ? "type=dir;" : "type=file;";
  if (!dir) facts += "size=" + std::to_string(static_cast<long long>(St.st_size)) + ";";
  facts += "modify=" + UtcStamp(St.st_mtime) + ";";
  // In RFC 3659 terms, "el" lets a client enter and list a folder and "r" lets it retrieve a file;
  // no fact offers a change.
  facts += dir ? "perm=el;" : "perm=r;";
  // The space ends the facts; whatever follows it is the name, even if that contains spaces or
  // semicolons.
  return facts + " " + Name;
}

// The entries of an open folder (fd is taken), by name; symbolic links and other kinds
// are left out; "." and ".." are kept when Dots.
std::vector<std::pair<std::string, struct stat>> ReadFolder(int Fd, bool Dots) {
  std::vector<std::pair<std::string, struct stat>> entries;
  // On success the DIR owns Fd and closedir closes it. On failure ownership has not passed, so Fd
  // must be closed by hand.
  DIR* dir = ::fdopendir(Fd);
  if (dir == nullptr) {
    ::close(Fd);
    return entries;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (!Dots && (name == "." || name == "..")) continue;
    struct stat st {};
    // Looks the name up relative to the open folder, so no path is walked again.
    // AT_SYMLINK_NOFOLLOW reports a link as a link, which the next test drops. An entry that
    // vanished since readdir is skipped rather than failing the listing.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    entries.emplace_back(name, st);
  }
  ::closedir(dir);
  // readdir promises no order; sorting by name makes the listings repeatable.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

// Wraps a path in quotes for a 257 reply and doubles the quotes inside it, so the client can find
// the end: /a"b becomes "/a""b".
std::string Quoted(const std::string& Path) {
  std::string text = "\"";
  for (char c : Path) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// The path of a LIST, NLST or MLSD argument: leading switches ("-la") are dropped.
std::string ListArgument(const std::string& Argument) {
  std::string rest = Argument;
  // Each round drops one switch up to its space: "-l -a /x" becomes "-a /x", then "/x". A switch
  // with no space after it leaves an empty path. A name that itself begins with "-" has to be
  // written as "./-name".
  while (!rest.empty() && rest[0] == '-') {
    const size_t space = rest.find(' ');
    rest = space == std::string::npos ? std::string() : rest.substr(space + 1);
  }
  return rest;
}

}  // namespace

class TFTPConnection;

// What the loop's thread works on. Io is declared before the acceptor, the timer and the
// connections that use it, so it is built first and destroyed after them.
struct TVideoFTPServer::TImpl {
  explicit TImpl(THVXFTPSessionList& Sessions) : Sessions(Sessions), Acceptor(Io), Tick(Io) {}

  void Accept();
  void ArmTick();

  THVXFTPSessionList& Sessions;
  asio::io_context Io;
  tcp::acceptor Acceptor;
  asio::steady_timer Tick;
  std::set<std::shared_ptr<TFTPConnection>> Connections;  // the io thread's
  std::thread Thread;
  // Set before the thread starts and not changed afterwards, so Port() can read it from another
  // thread without a lock.
  uint16_t BoundPort = 0;
  // Start copies the server's public IdleTimeout here; a later change there takes effect at the
  // next Start.
  std::chrono::milliseconds IdleTimeout = TVideoFTPServer::kIdleTimeout;
};

// One control connection; every member runs on the server's thread.
class TFTPConnection : public std::enable_shared_from_this<TFTPConnection> {
 public:
  // Records both ends of the control connection: FPeer decides who may use a data connection, and
  // FLocal is the address passive ports are opened on.
  TFTPConnection(TVideoFTPServer::TImpl& Server, tcp::socket Socket)
      : FServer(Server), FControl(std::move(Socket)), FIdle(Server.Io), FDataTimer(Server.Io) {
    // A client may be gone already. With an error_code the lookups then give a default address
    // instead of throwing out of the accept handler.
    error_code ec;
    FPeer = FControl.remote_endpoint(ec).address();
    FLocal = FControl.local_endpoint(ec).address();
  }

  // Separate from the constructor because shared_from_this needs a shared_ptr that already owns
  // the object. Reading starts after the greeting is written.
  void Start() { Send("220 Video FTP service ready.", [self = shared_from_this()] { self->ReadLine(); }); }
  void Refuse() { Send("421 Too many connections, try later.", [self = shared_from_this()] { self->Close(); }); }

  // Ends the connection from whatever state it is in. Closing the sockets makes pending operations
  // complete with an error, and those handlers may call Close again; the second call finds nothing
  // left to release or erase. The object itself lives until the last handler drops its shared_ptr.
  void Close() {
    error_code ec;
    FIdle.cancel();
    FDataTimer.cancel();
    FControl.close(ec);
    if (FPassive) FPassive->close(ec);
    if (FData) FData->close(ec);
    // A connection that dies in mid-transfer must give back its hold on the session, or the
    // session would not expire.
    EndTransfer();
    FServer.Connections.erase(shared_from_this());
  }

 private:
  using TNext = std::function<void()>;

  // Writes one reply line, or several already joined by CRLF, and adds the final CRLF. Next runs
  // after everything is written; when the write fails the connection closes and Next is not run.
  void Send(const std::string& Text, TNext Next) {
    // async_write needs the bytes until it completes, long after this call has returned, so the
    // handler shares ownership of them.
    auto text = std::make_shared<std::string>(Text + "\r\n");
    asio::async_write(FControl, asio::buffer(*text),
                      [self = shared_from_this(), text, Next = std::move(Next)](const error_code& ec, size_t) {
                        if (ec) return self->Close();
                        if (Next) Next();
                      });
  }
  // The normal end of a command. Each path through Dispatch has to reach a Reply, or a Send that
  // closes, exactly once: with none the next line would not be read, with two the writes could
  // interleave.
  void Reply(const std::string& Text) { Send(Text, [self = shared_from_this()] { self->ReadLine(); }); }

  void ReadLine() {
    if (!FControl.is_open()) return;
    // The idle clock runs while waiting for a command and is cancelled in LineRead, so a long
    // transfer does not count as silence.
    FIdle.expires_after(FServer.IdleTimeout);
    // A line that arrived together with the time-out wins: its reply is the only write.
    FIdle.async_wait([self = shared_from_this(), read = FLinesRead](const error_code& ec) {
      if (ec || read != self->FLinesRead) return;
      self->Send("421 Idle too long, closing.", [self] { self->Close(); });
    });
    // FInput may already hold a complete line from the previous read; the operation then completes
    // without waiting for the socket. If kMaxLineBytes are buffered without a newline it ends with
    // not_found.
    asio::async_read_until(FControl, asio::dynamic_buffer(FInput, TVideoFTPServer::kMaxLineBytes), '\n',
                           [self = shared_from_this()](const error_code& ec, size_t n) { self->LineRead(ec, n); });
  }

  void LineRead(const error_code& ec, size_t n) {
    // Makes an idle handler that is already queued stale, since cancel can no longer stop it: its
    // saved count differs and it returns.
    ++FLinesRead;
    FIdle.cancel();
    if (ec == asio::error::not_found) {
      FInput.clear();
      return Send("500 Command line too long.", [self = shared_from_this()] { self->Close(); });
    }
    if (ec) return Close();
    const TFTPCommandLine command = SplitFTPCommandLine(FInput.substr(0, n));
    // Removes this line alone and keeps what followed it. If "USER a" and "PASS b" arrive
    // together, each with CRLF, n is 8 and the other 8 bytes wait for the next ReadLine.
    FInput.erase(0, n);
    Dispatch(command.Verb, command.Argument);
  }

  // Works as a gate from top to bottom: verbs tested before the FLoggedIn check work without a
  // login, and those after the Lookup need a session that still exists. Where a new command is
  // inserted therefore decides who may use it.
  void Dispatch(const std::string& verb, const std::string& arg) {
    // A new USER drops the earlier login and folder, so one user's rights do not carry over to
    // another name. The reply is the same whether or not the name has a session.
    if (verb == "USER") {
      FUser = arg;
      FLoggedIn = false;
      FCurrent = "/";
      return Reply("331 Password required.");
    }
    if (verb == "PASS") {
      if (FUser.empty()) return Reply("503 Login with USER first.");
      if (!FServer.Sessions.Authenticate(FUser, arg)) {
        FLoggedIn = false;
        return Reply("530 Login incorrect.");
      }
      FLoggedIn = true;
      FCurrent = "/";
      return Reply("230 User logged in.");
    }
    if (verb == "QUIT") return Send("221 Goodbye.", [self = shared_from_this()] { self->Close(); });
    if (verb == "FEAT")
      return Reply(
          "211-Features:\r\n SIZE\r\n MDTM\r\n MLST type*;size*;modify*;perm*;\r\n EPSV\r\n EPRT\r\n XCRC\r\n"
          " REST STREAM\r\n UTF8\r\n211 End");
    if (verb == "SYST") return Reply("215 UNIX Type: L8");
    if (verb == "OPTS")
      return Reply(FTPUpperText(arg) == "UTF8 ON" ? "200 UTF8 set to on." : "501 Option not understood.");
    if (!FLoggedIn) return Reply("530 Not logged in.");

    // Every command of a logged-in user looks the session up (which keeps it alive).
    const std::optional<TFTPSessionView> session = FServer.Sessions.Lookup(FUser);
    // The session can expire or be removed while its user stays connected; the next command then
    // falls back to the logged-out state.
    if (!session) {
      FLoggedIn = false;
      return Reply("530 Session ended.");
    }
    // The root is used during this call to open files. The asynchronous steps of a transfer go on
    // with an open descriptor or finished text and do not need it.
    const std::string& root = session->RootDir;

    if (verb == "NOOP") return Reply("200 OK.");
    if (verb == "PWD" || verb == "XPWD") return Reply("257 " + Quoted(FCurrent) + " is the current directory.");
    if (verb == "CWD" || verb == "XCWD" || verb == "CDUP" || verb == "XCUP") {
      const std::string wanted = verb == "CDUP" || verb == "XCUP" ? std::string("..") : arg;
      const std::string target = ResolveFTPPath(FCurrent, wanted);
      // The folder is opened just to prove that it exists below the root, and is closed again on
      // return. FCurrent changes after that, so a failed CWD leaves the user where he was.
      TFd fd(OpenBelowRoot(root, target, TFTPOpenKind::Directory));
      if (fd.Get() < 0) return Reply("550 Directory " + wanted + " not found");
      FCurrent = target;
      return Reply("250 Directory changed to " + FCurrent + ".");
    }
    if (verb == "TYPE") {
      const std::string type = FTPUpperText(arg);
      if (type == "I" || type == "L 8" || type == "A" || type == "A N") return Reply("200 Type set.");
      return Reply("504 Type not supported.");
    }
    if (verb == "MODE") return Reply(FTPUpperText(arg) == "S" ? "200 Mode set." : "504 Mode not supported.");
    if (verb == "STRU") return Reply(FTPUpperText(arg) == "F" ? "200 Structure set." : "504 Structure not supported.");
    if (verb == "REST") {
      char* end = nullptr;
      const unsigned long long offset = std::strtoull(arg.c_str(), &end, 10);
      // The whole argument must be a number: "1024" leaves end at the terminator, while "1024x"
      // leaves it at the "x" and gets 501.
      if (arg.empty() || *end != '\0') return Reply("501 Bad offset.");
      // Kept until the next RETR that opens its file takes it.
      FRestart = offset;
      return Reply("350 Restarting at " + std::to_string(offset) + ".");
    }
    if (verb == "PASV" || verb == "EPSV") return Passive(verb == "EPSV", arg);
    if (verb == "PORT") return Port(arg);
    if (verb == "EPRT") return ExtendedPort(arg);
    if (verb == "SIZE" || verb == "MDTM") {
      TFd fd(OpenBelowRoot(root, ResolveFTPPath(FCurrent, arg), TFTPOpenKind::RegularFile));
      struct stat st {};
      if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return Reply("550 File not found.");
      if (verb == "SIZE") return Reply("213 " + std::to_string(static_cast<long long>(st.st_size)));
      return Reply("213 " + UtcStamp(st.st_mtime));
    }
    if (verb == "XCRC") return Crc(root, arg);
    if (verb == "MLST") return Mlst(root, arg);
    if (verb == "LIST" || verb == "NLST" || verb == "MLSD") return List(root, verb, ListArgument(arg));
    if (verb == "RETR") return Retrieve(root, arg);
    if (verb == "STOR" || verb == "APPE" || verb == "STOU" || verb == "DELE" || verb == "MKD" || verb == "XMKD" ||
        verb == "RMD" || verb == "XRMD" || verb == "RNFR" || verb == "RNTO" || verb == "SITE")
      return Reply("550 Permission denied: the video files are read-only.");
    if (verb == "ABOR") return Reply("225 No transfer to abort.");
    if (verb == "ALLO") return Reply("202 No storage allocation necessary.");
    if (verb == "HELP") return Reply("214 See FEAT.");
    return Reply("502 Command not implemented.");
  }

  // ---- Data connections -------------------------------------------------------------------

  void Passive(bool Extended, const std::string& Argument) {
    if (Extended && FTPUpperText(Argument) == "ALL") return Reply("200 EPSV ALL accepted.");
    error_code ec;
    // The latest PASV, EPSV, PORT or EPRT wins: an older listener and an active target are both
    // dropped, so FPassive and FActive are not set together.
    if (FPassive) FPassive->close(ec);
    FActive.reset();
    FPassive = std::make_unique<tcp::acceptor>(FServer.Io);
    // Port 0 lets the system pick a free port. Using the control connection's local address keeps
    // the listener on the address the client has already reached.
    const tcp::endpoint local(FLocal, 0);
    FPassive->open(local.protocol(), ec);
    if (!ec) FPassive->bind(local, ec);
    if (!ec) FPassive->listen(1, ec);
    if (ec) {
      FPassive.reset();
      return Reply("425 Cannot open a passive port.");
    }
    const uint16_t port = FPassive->local_endpoint(ec).port();
    if (Extended) return Reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
    // The 227 reply has room for four address bytes, so an IPv6 connection is pointed to EPSV,
    // whose reply carries just the port.
    if (!FLocal.is_v4()) return Reply("425 Use EPSV on this connection.");
    const auto bytes = FLocal.to_v4().to_bytes();
    char text[96];
    // The port travels as two bytes, high one first: 50000 is sent as 195,80, because 195 * 256 +
    // 80 = 50000.
    std::snprintf(text, sizeof text, "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u).", bytes[0], bytes[1], bytes[2],
                  bytes[3], port >> 8, port & 0xFF);
    return Reply(text);
  }

  // Stores where the next transfer connects to, for PORT and EPRT alike. On a refusal it returns
  // false and leaves an earlier passive listener or target as it was.
  bool SetActive(const asio::ip::address& Address, unsigned Port) {
    // The peer of the control connection only (an IPv4 peer may come as a mapped IPv6 one).
    auto plain = [](const asio::ip::address& a) {
      return a.is_v6() && a.to_v6().is_v4_mapped() ? asio::ip::address(asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6())) : a;
    };
    // The range is checked before the cast to 16 bits below, which would turn 65536 into 0. Both
    // addresses go through plain, so the mapped and the ordinary form of one IPv4 address compare
    // equal.
    if (Port == 0 || Port > 65535 || plain(Address) != plain(FPeer)) return false;
    error_code ec;
    if (FPassive) FPassive->close(ec);
    FPassive.reset();
    FActive = tcp::endpoint(Address, static_cast<uint16_t>(Port));
    return true;
  }

  void Port(const std::string& Argument) {
    const std::optional<TFTPDataAddress> target = ParseFTPPortArgument(Argument);
    if (!target) return Reply("501 Bad PORT argument.");
    if (!SetActive(target->Address, target->Port)) return Reply("500 PORT refused: only to the client's own address.");
    return Reply("200 PORT command successful.");
  }

  void ExtendedPort(const std::string& Argument) {
    TFTPExtendedPortError error = TFTPExtendedPortError::None;
    const std::optional<TFTPDataAddress> target = ParseFTPExtendedPortArgument(Argument, &error);
    // Tested before the missing target so that an unsupported protocol gets 522, which tells the
    // client which ones it can use, instead of the general 501.
    if (error == TFTPExtendedPortError::Protocol) return Reply("522 Protocol not supported, use (1,2)");
    if (!target) return Reply("501 Bad EPRT argument.");
    if (!SetActive(target->Address, target->Port)) return Reply("500 EPRT refused: only to the client's own address.");
    return Reply("200 EPRT command successful.");
  }

  // Opens the data connection, then Then(socket); failures answer 425 themselves.
  void OpenData(std::function<void()> Then) {
    // Reached after the 150 reply has gone out, so the 425 here is the transfer's final reply.
    if (!FPassive && !FActive) return Reply("425 Use PORT, EPRT, PASV or EPSV first.");
    FData = std::make_unique<tcp::socket>(FServer.Io);
    FDataTimer.expires_after(kDataConnectTimeout);
    // On time-out this sends nothing. Closing the sockets makes the pending connect or accept
    // fail, and its handler, done, gives the single 425 reply.
    FDataTimer.async_wait([self = shared_from_this()](const error_code& ec) {
      if (ec) return;
      error_code ignored;
      if (self->FPassive) self->FPassive->close(ignored);
      if (self->FData) self->FData->close(ignored);
    });
    auto done = [self = shared_from_this(), Then](const error_code& ec) {
      // Without the cancel the timer would close the data socket 30 seconds into a running
      // transfer.
      self->FDataTimer.cancel();
      if (ec) return self->DataFailed("425 Cannot open the data connection.");
      Then();
    };
    if (FActive) {
      // The target is used up by one transfer; the next needs a new PORT or EPRT.
      const tcp::endpoint target = *FActive;
      FActive.reset();
      FData->async_connect(target, done);
      return;
    }
    AcceptData(std::move(done));
  }

  // Waits for the client on the passive port and calls Done once, with success or with the error
  // that ended the wait.
  void AcceptData(std::function<void(const error_code&)> Done) {
    FPassive->async_accept(*FData, [self = shared_from_this(), Done](const error_code& ec) {
      if (ec) return Done(ec);
      error_code ignored;
      const auto remote = self->FData->remote_endpoint(ignored).address();
      if (remote != self->FPeer) {
        // Somebody else took the passive port: not this client's data.
        LogFTP("a data connection from another address than the client's was refused");
        self->FData->close(ignored);
        // The wrong peer's socket is closed, so a fresh one is needed for the next accept. The
        // listener stays open and the time-out armed in OpenData keeps running, so strangers
        // cannot extend the wait.
        self->FData = std::make_unique<tcp::socket>(self->FServer.Io);
        return self->AcceptData(Done);
      }
      // One passive port serves one data connection; closing it here turns further callers away.
      self->FPassive->close(ignored);
      self->FPassive.reset();
      Done(ec);
    });
  }

  // Ends a failed transfer with the given reply but keeps the control connection. The data socket
  // and any listener are dropped, so the client must set up a new data connection before trying
  // again.
  void DataFailed(const std::string& Text) {
    error_code ec;
    if (FData) FData->close(ec);
    FData.reset();
    if (FPassive) FPassive->close(ec);
    FPassive.reset();
    EndTransfer();
    Reply(Text);
  }

  // Holds the session for the length of a transfer, so that the one-second tick does not remove it
  // while no commands arrive to keep it alive.
  void BeginTransfer() {
    FServer.Sessions.EnterSession(FUser);
    FTransferring = true;
  }
  void EndTransfer() {
    // Pairs each LeaveSession with one EnterSession, since TransferDone, DataFailed and Close can
    // each get here for the same transfer. No command is read in between, so FUser is still the
    // name that was entered.
    if (!FTransferring) return;
    FTransferring = false;
    FServer.Sessions.LeaveSession(FUser);
  }

  // Closing the data connection tells the client that the data is complete, as stream mode has no
  // length or end mark. That is why the close comes before the 226.
  void TransferDone() {
    error_code ec;
    if (FData) {
      FData->shutdown(tcp::socket::shutdown_both, ec);
      FData->close(ec);
    }
    FData.reset();
    EndTransfer();
    Reply("226 Transfer complete.");
  }

  // Sends Text on a data connection.
  void SendText(std::string Text) {
    BeginTransfer();
    // The listing is built in full beforehand; the handlers share this one copy until the last
    // byte is written.
    auto text = std::make_shared<std::string>(std::move(Text));
    Send("150 Opening data connection.", [self = shared_from_this(), text] {
      self->OpenData([self, text] {
        asio::async_write(*self->FData, asio::buffer(*text), [self, text](const error_code& ec, size_t) {
          if (ec) return self->DataFailed("426 Connection closed; transfer aborted.");
          self->TransferDone();
        });
      });
    });
  }

  // Collects the listing first and opens the data connection afterwards, so a bad path gets a 550
  // without a 150 before it.
  void List(const std::string& Root, const std::string& Verb, const std::string& Argument) {
    const std::string target = ResolveFTPPath(FCurrent, Argument);
    TFd fd(OpenBelowRoot(Root, target, TFTPOpenKind::Any));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return Reply("550 No such file or directory.");
    std::string text;
    const std::vector<std::string> parts = FTPPathComponents(target);
    if (S_ISDIR(st.st_mode)) {
      if (Verb == "NLST") {
        // ReadFolder closes the descriptor, so it has to be released here; otherwise fd would
        // close the same number a second time.
        for (const auto& [name, entry] : ReadFolder(fd.Release(), false)) text += name + "\r\n";
      } else if (Verb == "MLSD") {
        for (const auto& [name, entry] : ReadFolder(fd.Release(), false)) text += MlsFacts(name, entry) + "\r\n";
      } else {
        // Of the three listings, LIST alone shows "." and "..".
        for (const auto& [name, entry] : ReadFolder(fd.Release(), true)) text += ListLine(name, entry);
      }
    } else {
      if (Verb == "MLSD") return Reply("501 Not a directory.");
      // A path that names a file lists that file.
      const std::string name = parts.empty() ? std::string("/") : parts.back();
      text = Verb == "NLST" ? name + "\r\n" : ListLine(name, st);
    }
    SendText(std::move(text));
  }

  // Answers on the control connection, so no data connection has to be set up. The entry line
  // starts with a space and carries the full resolved path as its name.
  void Mlst(const std::string& Root, const std::string& Argument) {
    const std::string target = ResolveFTPPath(FCurrent, Argument);
    TFd fd(OpenBelowRoot(Root, target, TFTPOpenKind::Any));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return Reply("550 No such file or directory.");
    return Reply("250-Listing " + target + "\r\n " + MlsFacts(target, st) + "\r\n250 End");
  }

  void Crc(const std::string& Root, const std::string& Argument) {
    // XCRC "name" [start [end]]
    std::string name = Argument;
    // The defaults cover the whole file. The range includes start and excludes end.
    unsigned long long from = 0, to = ~0ull;
    // Quotes allow a range after the name; without them the whole argument, spaces included, is
    // the name. For "a.avi" 100 200 the rest holds both numbers and bytes 100 to 199 are summed.
    // With one number sscanf leaves to at its maximum, so the sum runs to the end of the file.
    if (!name.empty() && name[0] == '"') {
      const size_t close = name.find('"', 1);
      if (close == std::string::npos) return Reply("501 Bad XCRC argument.");
      const std::string rest = name.substr(close + 1);
      name = name.substr(1, close - 1);
      std::sscanf(rest.c_str(), "%llu %llu", &from, &to);
    }
    TFd fd(OpenBelowRoot(Root, ResolveFTPPath(FCurrent, name), TFTPOpenKind::RegularFile));
    if (fd.Get() < 0) return Reply("550 File not found.");
    std::vector<unsigned char> buffer(kChunkBytes);
    uint32_t crc = 0xFFFFFFFFu;
    unsigned long long offset = from;
    while (offset < to) {
      // Keeps the last read inside the range: for bytes 0 to 100000 the reads ask for 65536 and
      // then 34464.
      const size_t want = static_cast<size_t>(std::min<unsigned long long>(buffer.size(), to - offset));
      const ssize_t got = ::pread(fd.Get(), buffer.data(), want, static_cast<off_t>(offset));
      if (got < 0) return Reply("550 File cannot be read.");
      // A range that reaches past the end of the file stops at its last byte.
      if (got == 0) break;
      crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(got));
      offset += static_cast<unsigned long long>(got);
    }
    char text[32];
    // The final inversion of CRC-32. An empty range leaves crc at its starting value and so gives
    // 00000000.
    std::snprintf(text, sizeof text, "250 %08X", crc ^ 0xFFFFFFFFu);
    return Reply(text);
  }

  void Retrieve(const std::string& Root, const std::string& Argument) {
    // Shared by the chain of handlers; the file closes when the last of them is gone, however the
    // transfer ends.
    auto fd = std::make_shared<TFd>(OpenBelowRoot(Root, ResolveFTPPath(FCurrent, Argument), TFTPOpenKind::RegularFile));
    if (fd->Get() < 0) return Reply("550 File not found.");
    // Takes the REST offset and resets it, so it applies to one download. A RETR that failed to
    // open its file returned above and leaves the offset for the next try.
    const auto offset = std::make_shared<unsigned long long>(std::exchange(FRestart, 0));
    BeginTransfer();
    Send("150 Opening BINARY mode data connection.", [self = shared_from_this(), fd, offset] {
      self->OpenData([self, fd, offset] { self->SendChunk(fd, offset, std::make_shared<std::vector<char>>(kChunkBytes)); });
    });
  }

  // Sends one chunk and calls itself again from the write's completion, so a transfer holds a
  // single 64 KiB buffer and the client's pace sets the reading. A file of 150000 bytes goes out
  // as 65536, 65536 and 18928; the next read gives 0 and ends the transfer. An offset at or past
  // the end sends nothing and still gets 226.
  void SendChunk(std::shared_ptr<TFd> Fd, std::shared_ptr<unsigned long long> Offset,
                 std::shared_ptr<std::vector<char>> Buffer) {
    const ssize_t got = ::pread(Fd->Get(), Buffer->data(), Buffer->size(), static_cast<off_t>(*Offset));
    if (got < 0) return DataFailed("451 File cannot be read.");
    if (got == 0) return TransferDone();
    *Offset += static_cast<unsigned long long>(got);
    asio::async_write(*FData, asio::buffer(Buffer->data(), static_cast<size_t>(got)),
                      [self = shared_from_this(), Fd, Offset, Buffer](const error_code& ec, size_t) {
                        if (ec) return self->DataFailed("426 Connection closed; transfer aborted.");
                        self->SendChunk(Fd, Offset, Buffer);
                      });
  }

  TVideoFTPServer::TImpl& FServer;
  tcp::socket FControl;
  asio::steady_timer FIdle;
  asio::steady_timer FDataTimer;
  asio::ip::address FPeer, FLocal;
  // Bytes received but not yet consumed as commands; may hold several lines.
  std::string FInput;
  uint64_t FLinesRead = 0;
  std::string FUser;
  bool FLoggedIn = false;
  // True between BeginTransfer and EndTransfer, while this connection holds its session.
  bool FTransferring = false;
  std::string FCurrent = "/";
  unsigned long long FRestart = 0;
  // FPassive and FActive are the two ways to the next data connection; each is consumed when used.
  std::unique_ptr<tcp::acceptor> FPassive;
  std::optional<tcp::endpoint> FActive;
  std::unique_ptr<tcp::socket> FData;
};

void TVideoFTPServer::TImpl::Accept() {
  Acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
    // Stop closes the acceptor; returning without a new accept ends the chain. After other errors
    // the loop goes on listening.
    if (ec == asio::error::operation_aborted || !Acceptor.is_open()) return;
    if (!ec) {
      auto connection = std::make_shared<TFTPConnection>(*this, std::move(socket));
      // Counted before the insertion: with 32 connections present the next one is refused. It
      // still enters the set, so Stop can close it while its 421 is being written.
      const bool full = static_cast<int>(Connections.size()) >= kMaxConnections;
      Connections.insert(connection);
      if (full)
        connection->Refuse();
      else
        connection->Start();
    }
    Accept();
  });
}

// Rearms itself after each tick, so expiry runs on the same thread as the connections. Cancelling
// the timer in Stop arrives as an error and ends the chain.
void TVideoFTPServer::TImpl::ArmTick() {
  Tick.expires_after(kTickInterval);
  Tick.async_wait([this](const error_code& ec) {
    if (ec) return;
    Sessions.IncSessionInactivityTimer();
    ArmTick();
  });
}

TVideoFTPServer::TVideoFTPServer(THVXFTPSessionList& Sessions) : FSessions(Sessions) {}

TVideoFTPServer::~TVideoFTPServer() { Stop(); }

// Sets everything up in a local TImpl and publishes it in FImpl at the end, so a failed Start
// leaves the server stopped and ready for another try.
bool TVideoFTPServer::Start(const std::string& Address, uint16_t Port, std::string* Error) {
  if (FImpl) return true;
  auto impl = std::make_unique<TImpl>(FSessions);
  impl->IdleTimeout = IdleTimeout;
  error_code ec;
  const asio::ip::address address = asio::ip::make_address(Address, ec);
  if (ec) {
    if (Error) *Error = "\"" + Address + "\" is not an address to listen on";
    return false;
  }
  const tcp::endpoint endpoint(address, Port);
  impl->Acceptor.open(endpoint.protocol(), ec);
  // Lets a restarted server bind its port again while connections of the previous run linger in
  // TIME_WAIT.
  if (!ec) impl->Acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl->Acceptor.bind(endpoint, ec);
  if (!ec) impl->Acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (Error) *Error = "cannot listen on " + Address + ":" + std::to_string(Port) + ": " + ec.message();
    return false;
  }
  impl->BoundPort = impl->Acceptor.local_endpoint(ec).port();
  // The accept and the tick must be pending before the thread starts, because run returns at once
  // when there is no work.
  impl->Accept();
  impl->ArmTick();
  // Moving the unique_ptr into FImpl does not move the object, so this pointer stays valid until
  // Stop has joined the thread.
  TImpl* raw = impl.get();
  impl->Thread = std::thread([raw] {
    // An exception that left the thread function would terminate the process.
    try {
      raw->Io.run();
    } catch (const std::exception& e) {
      LogFTP(std::string("the server's thread ended: ") + e.what());
    }
  });
  FImpl = std::move(impl);
  return true;
}

// Closes on the loop's thread, waits, then stops the loop and joins. It must not be called from
// the loop's own thread, which would wait for itself.
void TVideoFTPServer::Stop() {
  if (!FImpl) return;
  TImpl* impl = FImpl.get();
  std::promise<void> closed;
  // Connections belong to the loop's thread, so closing them is posted there. The reference to
  // closed stays valid because the thread is joined before this function returns.
  asio::post(impl->Io, [impl, &closed] {
    error_code ec;
    impl->Acceptor.close(ec);
    impl->Tick.cancel();
    // Close() takes the connection out of the set.
    const auto connections = impl->Connections;
    for (const auto& connection : connections) connection->Close();
    closed.set_value();
  });
  // The thread may have ended already (an exception); then nothing runs the closing.
  if (closed.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready)
    LogFTP("the server's thread did not close its connections in time");
  // Makes run return even if handlers are still pending. After the join no other thread touches
  // the set, so it can be cleared here.
  impl->Io.stop();
  if (impl->Thread.joinable()) impl->Thread.join();
  impl->Connections.clear();
  FImpl.reset();
}

bool TVideoFTPServer::Active() const { return FImpl != nullptr; }

uint16_t TVideoFTPServer::Port() const { return FImpl ? FImpl->BoundPort : 0; }

}  // namespace receiver
