// The video FTP server with its sessions, on 127.0.0.1 and a temporary tree: libcurl's FTP
// client logs in, lists and downloads in passive mode; hostile commands on a raw control
// connection get their refusals and leave the tree as it was; sessions expire by ticks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "receiver/cms/video/ftp_paths.h"
#include "receiver/cms/video/ftp_server.h"
#include "receiver/cms/video/ftp_sessions.h"
#include "receiver/cms/video/testing/curl_ftp.h"

namespace ftp_server_test {

namespace fs = std::filesystem;
using receiver::THVXFTPSessionList;
using receiver::TVideoFTPServer;

// Drives the video FTP server over real loopback sockets, and calls the path resolver and the
// session list directly. The fixture builds a fresh folder tree, starts a server on a port the
// system picks and registers one session for kUser; the tests then talk to it through
// curl_ftp::Get for whole transfers or TControl for single replies. The session list is shared
// between test and server, so a test moves its time by calling IncSessionInactivityTimer instead
// of waiting. TControl relies on strict order: the greeting is read first, then one reply for each
// command.
constexpr char kUser[] = "5A0F4C1E-2B7D-4E42-9C11-0D3E5F6A7B8C";
constexpr char kPassword[] = "9E8D7C6B-5A49-4382-8171-605F4E3D2C1B";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
// A fixed seed gives the same bytes on every run, so a failure can be repeated. Each character is
// the low byte of one generator value, so long contents include CR, LF and NUL, and a transfer
// that translated line ends would show up as a difference.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// Every entry below a folder (links as links) with its content: what "unchanged" means.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> all;
  // The iterator does not follow links to folders by default. The fixture needs that, because its
  // "up" link points back to a parent of itself.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    // The link test has to come first: is_directory follows links and would record a link to a
    // folder as a plain "dir", losing its target.
    if (it->is_symlink())
      all[rel] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      all[rel] = "dir";
    else
      all[rel] = std::to_string(fs::file_size(it->path())) + " bytes, hash " +
                 std::to_string(std::hash<std::string>{}(ReadAll(it->path())));
  }
  return all;
}

// A listing with its line ends as LF (libcurl turns an ASCII listing's CR LF into LF).
std::string Lines(std::string text) {
  // Only the CR is erased, so "a\r\nb" becomes "a\nb"; each pass removes one character, which
  // makes the loop end.
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// A raw control connection: one command, one reply (multi-line replies read to their end).
class TControl {
 public:
  explicit TControl(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Five seconds without data end a read, so a server that stays silent fails the test instead
    // of hanging it.
    timeval tv{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // The greeting must be taken off the stream here; otherwise the first command would get it as
    // its reply and every later reply would be one behind.
    greeting_ = ReadReply();
  }
  ~TControl() { ::close(fd_); }
  bool Connected() const { return connected_; }
  const std::string& Greeting() const { return greeting_; }

  std::string Command(const std::string& line) {
    const std::string text = line + "\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. The text "send" then reads as code 0.
    if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) return "send";
    return ReadReply();
  }
  // atoi stops at the first character that is no digit, so "213 300000" gives 213. An empty reply,
  // after a timeout or a close, gives 0, which matches no FTP code.
  int Code(const std::string& line) { return std::atoi(Command(line).c_str()); }
  // The next reply without a command (the end of a transfer).
  std::string Next() { return ReadReply(); }
  bool LogIn(const std::string& user, const std::string& password) {
    // PASS is sent only when USER was answered with 331.
    return Code("USER " + user) == 331 && Code("PASS " + password) == 230;
  }
  // True when the server closed the connection (end of stream).
  bool Closed() {
    char c;
    ssize_t got;
    // Unread replies are drained first, since the end of stream shows up only behind them. A
    // timeout leaves EAGAIN or EWOULDBLOCK and counts as still open.
    while ((got = ::recv(fd_, &c, 1, 0)) == 1) {
    }
    // End of stream, or a reset when the server closed with our bytes unread.
    return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  // Reads one byte at a time so that nothing of a following reply is taken from the socket and
  // lost. On a timeout or a close it returns what has arrived, perhaps an empty text.
  std::string ReadLine() {
    std::string line;
    char c;
    while (::recv(fd_, &c, 1, 0) == 1) {
      line += c;
      if (c == '\n') return line;
    }
    return line;
  }
  std::string ReadReply() {
    std::string first = ReadLine();
    // A dash after the code opens a multi-line reply: "250-Listing" runs on until a line starting
    // with "250 ". Lines between them need no code of their own.
    if (first.size() >= 4 && first[3] == '-') {
      const std::string end = first.substr(0, 3) + " ";
      // An empty line text means that the read failed, since a blank line would still hold its
      // line end; this stops the loop when the closing line never comes.
      for (std::string l = ReadLine(); !l.empty(); l = ReadLine()) {
        first += l;
        if (l.compare(0, 4, end) == 0) break;
      }
    }
    return first;
  }
  int fd_;
  bool connected_ = false;
  std::string greeting_;
};

// One server, one session and one tree for each test. A fatal assertion in SetUp skips the test
// body, but TearDown still runs.
class VideoFTPServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs out of each other's folders.
    base_ = fs::temp_directory_path() / ("hrvs_ftp_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    // The root lies two levels below base_, so "../../secret.txt", if it were followed from the
    // root, would name the real secret file.
    root_ = base_ / "Video" / "00A1_Z3_20260101";
    // The names cover a space and a subfolder, and the sizes differ so that mixed-up files are
    // noticed.
    files_ = {{"clip.ts", RandomBytes(300000, 1)}, {"snap 1.jpg", RandomBytes(2500, 2)},
              {"more/inner.jpg", RandomBytes(4000, 3)}};
    for (const auto& [name, bytes] : files_) WriteAll(root_ / name, bytes);
    WriteAll(base_ / "secret.txt", "outside the root");
    // Both links lead out of the root, one to a file and one to a folder, so a path without any
    // ".." can try to escape too.
    fs::create_symlink(base_ / "secret.txt", root_ / "link.ts");
    fs::create_directory_symlink(base_, root_ / "up");
    // Port 0 lets the system choose a free port, which is read back before any client connects.
    ASSERT_TRUE(server_.Start("127.0.0.1", 0));
    port_ = server_.Port();
    ASSERT_NE(port_, 0);
    sessions_.AddSession(port_, kUser, kPassword, root_.string());
  }
  void TearDown() override {
    // The server stops before its tree is removed, so no transfer is running on files that are
    // being deleted.
    server_.Stop();
    fs::remove_all(base_);
  }
  std::string Url(const std::string& path) const { return curl_ftp::Url("127.0.0.1", port_, path); }

  fs::path base_, root_;
  std::map<std::string, std::string> files_;
  // A lifetime of 300 ticks: the session survives 300 idle ticks and goes at the 301st.
  THVXFTPSessionList sessions_{300};
  // Declared after sessions_, so it is built on a finished list and destroyed before that list.
  TVideoFTPServer server_{sessions_};
  uint16_t port_ = 0;
};

TEST_F(VideoFTPServer, CurlLogsInListsAndDownloadsEveryFileByteIdenticalInPassiveMode) {
  const curl_ftp::TResult names = curl_ftp::Get(Url(""), kUser, kPassword, true);
  ASSERT_EQ(names.code, CURLE_OK) << curl_easy_strerror(names.code);
  // Links are not served: neither listed nor followed.
  EXPECT_EQ(Lines(names.body), "clip.ts\nmore\nsnap 1.jpg\n");
  const curl_ftp::TResult listing = curl_ftp::Get(Url("more/"), kUser, kPassword);
  ASSERT_EQ(listing.code, CURLE_OK);
  EXPECT_NE(listing.body.find("-r--r--r-- 1 ftp ftp          4000 "), std::string::npos) << listing.body;
  EXPECT_NE(Lines(listing.body).find(" inner.jpg\n"), std::string::npos);
  for (const auto& [name, bytes] : files_) {
    std::string path;
    // A URL cannot hold a raw space, so "snap 1.jpg" is requested as "snap%201.jpg"; libcurl
    // decodes it before sending the name.
    for (char c : name) path += c == ' ' ? std::string("%20") : std::string(1, c);
    const curl_ftp::TResult file = curl_ftp::Get(Url(path), kUser, kPassword);
    ASSERT_EQ(file.code, CURLE_OK) << name << ": " << curl_easy_strerror(file.code);
    // Comparing inside EXPECT_TRUE keeps a failure from printing 300000 binary bytes.
    EXPECT_TRUE(file.body == bytes) << name << " differs (" << file.body.size() << " bytes)";
  }
  // The same through EPSV.
  const curl_ftp::TResult extended = curl_ftp::Get(Url("clip.ts"), kUser, kPassword, false, true);
  EXPECT_EQ(extended.code, CURLE_OK);
  EXPECT_TRUE(extended.body == files_["clip.ts"]);
}

TEST_F(VideoFTPServer, FactsOfFilesAndTheRoot) {
  TControl c(port_);
  ASSERT_TRUE(c.LogIn(kUser, kPassword));
  EXPECT_EQ(c.Command("SIZE clip.ts"), "213 300000\r\n");
  EXPECT_EQ(c.Code("MDTM more/inner.jpg"), 213);
  // MLST of "/" is one directory item named "/".
  const std::string root = c.Command("MLST /");
  // rfind with position 0 is a test for a prefix. The modification time that follows varies, so
  // the reply is checked in two pieces around it.
  EXPECT_EQ(root.rfind("250-Listing /\r\n type=dir;modify=", 0), 0u) << root;
  EXPECT_NE(root.find(";perm=el; /\r\n250 End\r\n"), std::string::npos) << root;
  EXPECT_EQ(c.Command("CWD nothere"), "550 Directory nothere not found\r\n");
  EXPECT_EQ(c.Code("CWD more"), 250);
  EXPECT_EQ(c.Command("PWD"), "257 \"/more\" is the current directory.\r\n");
  // The current folder is now /more, so this climbs one level and reaches /clip.ts, still inside
  // the root.
  EXPECT_EQ(c.Code("SIZE ../clip.ts"), 213);
  // CRC-32 of the file, as XCRC gives it.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : files_["more/inner.jpg"]) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  char expected[32];
  // Eight digits with leading zeros, in capitals: a checksum of 0xAB12 must read 0000AB12.
  std::snprintf(expected, sizeof expected, "250 %08X\r\n", crc ^ 0xFFFFFFFFu);
  EXPECT_EQ(c.Command("XCRC \"inner.jpg\""), expected);
}

TEST_F(VideoFTPServer, SizeOfAFileBeyondFourGiBIsItsWholeSize) {
  const fs::path big = root_ / "long.ts";
  { std::ofstream(big, std::ios::binary) << "x"; }
  // The size cut to 32 bits would be 5368709121 - 4294967296 = 1073741825, so a narrowed value
  // cannot pass for the right one.
  fs::resize_file(big, 5368709121ull);  // sparse: 5 GiB and one byte
  TControl c(port_);
  ASSERT_TRUE(c.LogIn(kUser, kPassword));
  EXPECT_EQ(c.Command("SIZE long.ts"), "213 5368709121\r\n");
}

TEST_F(VideoFTPServer, HostileCommandsAreRefusedAndTheTreeStaysAsItWas) {
  // Taken over base_ rather than root_, so a change outside the served folder is noticed as well.
  const auto before = Snapshot(base_);
  struct TCase {
    const char* command;
    int code;
  };
  // The codes separate the reasons: 550 for a refused path or change, 500 for a well-formed data
  // address that is not the client's, 501 for a malformed one and 522 for an unknown protocol. In
  // PORT the last two fields make the port: 4,1 is 4 * 256 + 1 = 1025.
  const TCase cases[] = {
      {"RETR ../secret.txt", 550},
      {"RETR ../../secret.txt", 550},
      {"SIZE /../secret.txt", 550},
      {"SIZE ..\\..\\secret.txt", 550},
      {"RETR /etc/passwd", 550},
      {"SIZE /etc/passwd", 550},
      {"SIZE link.ts", 550},          // a link to a file outside
      {"RETR link.ts", 550},
      {"CWD up", 550},                // a link to a folder outside
      {"SIZE up/secret.txt", 550},
      {"LIST up", 550},
      {"MLST ../secret.txt", 550},
      {"STOR new.ts", 550},
      {"STOR clip.ts", 550},
      {"APPE clip.ts", 550},
      {"STOU", 550},
      {"DELE clip.ts", 550},
      {"MKD made", 550},
      {"RMD more", 550},
      {"RNFR clip.ts", 550},
      {"RNTO renamed.ts", 550},
      {"PORT 127,0,0,2,4,1", 500},
      {"EPRT |1|127.0.0.2|1025|", 500},
      {"EPRT |1|10.1.2.3|1025|", 500},
      // Malformed data addresses, even ones naming the client itself.
      {"PORT 127,0,0,1, 4,1", 501},
      {"PORT 127,0,0,1,+4,1", 501},
      {"PORT 127,0,0,1,4,1,", 501},
      {"PORT 127,0,0,1,0,0", 501},
      {"EPRT |2|127.0.0.1|1025|", 501},
      {"EPRT |1|127.0.0.1|+1025|", 501},
      {"EPRT |1|127.0.0.1| 1025|", 501},
      {"EPRT |1|127.0.0.1|1025", 501},
      {"EPRT |3|127.0.0.1|1025|", 522},
  };
  TControl c(port_);
  ASSERT_TRUE(c.LogIn(kUser, kPassword));
  // All the cases share one login, so each refusal must also leave the connection usable for the
  // next command.
  for (const TCase& t : cases) EXPECT_EQ(c.Code(t.command), t.code) << t.command;
  // A NUL inside a name must not cut it down to "..".
  const std::string nul(1, '\0');
  // Built as std::string because a C string would end at the NUL and the server would never
  // receive the rest.
  EXPECT_EQ(c.Code("SIZE .." + nul + "/.." + nul + "/secret.txt"), 550);
  EXPECT_EQ(c.Code("CWD .." + nul), 550);
  // ".." at the root stays at the root.
  EXPECT_EQ(c.Code("CWD ../.."), 250);
  EXPECT_EQ(c.Command("PWD"), "257 \"/\" is the current directory.\r\n");
  EXPECT_EQ(c.Code("SIZE clip.ts"), 213);
  EXPECT_EQ(Snapshot(base_), before);

  // A wrong password, an unknown user, and commands before a login.
  TControl wrong(port_);
  EXPECT_EQ(wrong.Code("USER " + std::string(kUser)), 331);
  EXPECT_EQ(wrong.Code("PASS " + std::string(kUser)), 530);
  EXPECT_EQ(wrong.Code("RETR clip.ts"), 530);
  // An unknown user gets the same 331 as a known one; the refusal comes only with the password.
  EXPECT_EQ(wrong.Code("USER nobody"), 331);
  EXPECT_EQ(wrong.Code("PASS " + std::string(kPassword)), 530);
  EXPECT_EQ(wrong.Code("PASV"), 530);
  EXPECT_EQ(wrong.Code("SYST"), 215);

  // An overlong command line: 500, then the close.
  TControl flood(port_);
  EXPECT_EQ(flood.Code(std::string(5000, 'A')), 500);
  EXPECT_TRUE(flood.Closed());
  EXPECT_EQ(Snapshot(base_), before);
}

// A connection to 127.0.0.1 from the source address Source; the socket, or -1.
int ConnectFrom(const char* Source, uint16_t Port) {
  // The caller owns the returned socket and must close it; a failed bind or connect closes it
  // here.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, Source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(Port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding before connecting fixes the source address, and the zero port in it leaves the choice
  // of source port to the system.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string ReadToEnd(int fd) {
  std::string data;
  char buffer[65536];
  // Ends at the end of stream or at an error, the receive timeout included, and returns what came
  // until then.
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) data.append(buffer, static_cast<size_t>(got));
  return data;
}

TEST_F(VideoFTPServer, APassivePortServesOnlyTheClientsOwnAddress) {
  TControl c(port_);
  ASSERT_TRUE(c.LogIn(kUser, kPassword));
  const std::string reply = c.Command("EPSV");
  const size_t bar = reply.find("(|||");
  ASSERT_NE(bar, std::string::npos) << reply;
  // The port follows the four characters "(|||", so with "(|||50123|)" atoi starts at the 5 and
  // stops at the closing bar.
  const auto dataPort = static_cast<uint16_t>(std::atoi(reply.c_str() + bar + 4));
  // The 150 arrives before any data connection exists, so the transfer is already waiting when the
  // other address connects.
  EXPECT_EQ(c.Code("RETR snap 1.jpg"), 150);
  // Another address takes the port first: it gets nothing and is closed.
  const int intruder = ConnectFrom("127.0.0.2", dataPort);
  ASSERT_GE(intruder, 0);
  EXPECT_EQ(ReadToEnd(intruder), "");
  ::close(intruder);
  const int client = ConnectFrom("127.0.0.1", dataPort);
  ASSERT_GE(client, 0);
  EXPECT_TRUE(ReadToEnd(client) == files_["snap 1.jpg"]);
  ::close(client);
  // The closing 226 is still unread on the control connection; it shows that the turned-away
  // connection did not end the transfer.
  EXPECT_EQ(c.Next().substr(0, 3), "226");
}

TEST_F(VideoFTPServer, LoginPasswordIsComparedTrimmedAndCaseSensitive) {
  TControl blanks(port_);
  EXPECT_TRUE(blanks.LogIn(kUser, std::string("  ") + kPassword + " "));
  std::string lower = kPassword;
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  TControl other(port_);
  EXPECT_FALSE(other.LogIn(kUser, lower));
}

TEST_F(VideoFTPServer, ASessionPastItsTicksNoLongerLogsInAndUseKeepsItAlive) {
  TControl c(port_);
  ASSERT_TRUE(c.LogIn(kUser, kPassword));
  // One command a minute keeps the session.
  for (int minute = 0; minute < 10; ++minute) {
    for (int i = 0; i < 60; ++i) sessions_.IncSessionInactivityTimer();
    ASSERT_EQ(c.Code("NOOP"), 200) << minute;
  }
  // The last NOOP left the count at 0. After 300 ticks the test 300 > 300 is still false, and one
  // more tick makes it true.
  for (int i = 0; i < 300; ++i) sessions_.IncSessionInactivityTimer();
  EXPECT_EQ(sessions_.Count(), 1);
  sessions_.IncSessionInactivityTimer();  // the 301st idle tick
  EXPECT_EQ(sessions_.Count(), 0);
  // A connection that logged in earlier loses its access together with the session.
  EXPECT_EQ(c.Code("NOOP"), 530);
  TControl later(port_);
  EXPECT_FALSE(later.LogIn(kUser, kPassword));
}

TEST_F(VideoFTPServer, ConnectionsBeyondTheLimitAreTurnedAwayAndStopClosesEveryOne) {
  // Held by pointer because TControl closes its socket in the destructor, and a copy would close
  // it a second time.
  std::vector<std::unique_ptr<TControl>> open;
  for (int i = 0; i < TVideoFTPServer::kMaxConnections; ++i) {
    open.push_back(std::make_unique<TControl>(port_));
    ASSERT_EQ(open.back()->Greeting().substr(0, 3), "220") << i;
  }
  TControl extra(port_);
  EXPECT_EQ(extra.Greeting().substr(0, 3), "421");
  const auto started = std::chrono::steady_clock::now();
  server_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_FALSE(server_.Active());
  for (auto& c : open) EXPECT_TRUE(c->Closed());
}

TEST(VideoFTPIdle, ASilentConnectionGets421AndIsClosed) {
  THVXFTPSessionList sessions;
  TVideoFTPServer server(sessions);
  server.IdleTimeout = std::chrono::milliseconds(200);
  ASSERT_TRUE(server.Start("127.0.0.1", 0));
  TControl c(server.Port());
  EXPECT_EQ(c.Code("SYST"), 215);  // a command starts the count again
  // Next waits up to five seconds, far longer than the 200 ms idle limit set above.
  EXPECT_EQ(c.Next().substr(0, 3), "421");
  EXPECT_TRUE(c.Closed());
}

TEST(VideoFTPListen, AnAddressThatIsNotOneOrABusyPortIsReported) {
  THVXFTPSessionList sessions;
  TVideoFTPServer first(sessions), second(sessions), named(sessions);
  ASSERT_TRUE(first.Start("127.0.0.1", 0));
  std::string error;
  // The port is already held by the first server, so the bind must fail and fill in the error
  // text.
  EXPECT_FALSE(second.Start("127.0.0.1", first.Port(), &error));
  EXPECT_FALSE(error.empty());
  // Only a numeric address is accepted; a host name is refused rather than looked up.
  EXPECT_FALSE(named.Start("localhost", 0, &error));
  EXPECT_FALSE(second.Active());
}

TEST(FTPPaths, EveryPathStaysInsideTheRootedNameSpace) {
  struct TCase {
    const char* current;
    const char* argument;
    const char* resolved;
  };
  // Resolution works on text alone. A backslash separates like a slash, ".." at the top stays
  // there, and a leading separator discards the current folder. From /a, two steps up and then
  // etc, passwd give /etc/passwd, a name below the session's root and not the host's own file.
  const TCase cases[] = {
      {"/", "", "/"},
      {"/", "a", "/a"},
      {"/a", "b/c", "/a/b/c"},
      {"/a/b", "..", "/a"},
      {"/a", "../../..", "/"},
      {"/a", "/x/./y/../z", "/x/z"},
      {"/a", "..\\..\\etc\\passwd", "/etc/passwd"},
      {"/", "//x//y/", "/x/y"},
      {"/a", "\\b", "/b"},
  };
  for (const TCase& t : cases)
    EXPECT_EQ(receiver::ResolveFTPPath(t.current, t.argument), t.resolved) << t.current << " + " << t.argument;
}

TEST(FTPSessions, EachSessionHasItsOwnNameAndTheListRules) {
  THVXFTPSessionList list(300);
  EXPECT_EQ(list.AddSession(21, "U1", "P1", "/r1"), 0);
  // A second request with the same name changes neither password nor folder, which is why the
  // folder below is still /r1.
  EXPECT_EQ(list.AddSession(21, "U1", "other", "/r2"), 1);  // refreshed only
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetSession(" U1 ")->RootDir, "/r1");
  EXPECT_EQ(list.GetSession("u1"), nullptr);
  // A session a command holds outlives its ticks; released, the next tick frees it.
  list.EnterSession("U1");
  // 400 ticks exceed the lifetime of 300, so only the retain count keeps the session in the list.
  for (int i = 0; i < 400; ++i) list.IncSessionInactivityTimer();
  EXPECT_EQ(list.Count(), 1);
  list.LeaveSession("U1");
  // Releasing does not zero the inactivity count, so the session is already past its lifetime and
  // goes at once, without another tick.
  EXPECT_EQ(list.RemoveExpiredSession(), 1);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace ftp_server_test
