/*
 * Checks that one copy per installation holds the claim and that a later copy reaches its window
 * through a Unix socket. The first tests stay in one process: several TSingleInstance objects
 * stand for separate copies, told apart by GUID. The last two start real processes through Peer,
 * with installations told apart by data folder, and follow them over pipes. Notifications run on
 * the listener's thread, so Received collects them under a lock.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/application_environment.h"
#include "foundation/single_instance.h"

extern char** environ;

namespace foundation {
namespace single_instance_test {

namespace fs = std::filesystem;

// mkdtemp replaces the six X characters in place, so the pattern buffer itself becomes the path of
// the new folder.
fs::path MakeTempFolder(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

// Copies with the same GUID compete for one claim; copies with different GUIDs run side by side,
// even in one run folder.
constexpr const char* kGuidA = "{11111111-2222-4333-8444-555555555555}";
constexpr const char* kGuidB = "{66666666-7777-4888-9999-AAAAAAAAAAAA}";

// What a registered window received.
struct Received {
  std::mutex lock;  // the handler runs on the listener's thread
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> messages;
  // The handler holds a pointer to this object, so no message may arrive once the object is gone.
  TNotifyWindowHandler Handler() {
    return [this](uint32_t msg, uint32_t w, uint32_t l) {
      std::lock_guard guard(lock);
      messages.emplace_back(msg, w, l);
    };
  }
  size_t Count() {
    std::lock_guard guard(lock);
    return messages.size();
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder("hrvs_single");
    // The folder is only named here, not created: Claim has to succeed while it is still absent.
    run_ = root_.string() + "/Run/";
    // Sets NotifyMessageId, which the tests compare with the number the window receives.
    RegisterNotifyMessage();
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
  std::string run_;
};

TEST(SingleInstanceNames, ClassNamesMatchIgnoringCaseAndMessagesKeepTheirNumbers) {
  THVXEnumhelper search("TfrmEvents");
  EXPECT_TRUE(search.FoundWindow().empty());
  EXPECT_FALSE(search.Matches("TfrmEventsX"));
  EXPECT_TRUE(search.FoundWindow().empty());
  EXPECT_TRUE(search.Matches("TFRMEVENTS"));
  // A match keeps the window's own spelling, not the one searched for; the failed match before it
  // left the result empty.
  EXPECT_EQ(search.FoundWindow(), "TFRMEVENTS");

  uint32_t id = RegisterWindowMessage("HalvionIPReceiverNotify");
  // As with the Windows function of this name, numbers start at 0xC000 and the same name gives the
  // same number again.
  EXPECT_GE(id, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("HalvionIPReceiverNotify"), id);
  EXPECT_NE(RegisterWindowMessage("AnotherMessage"), id);
  RegisterNotifyMessage();
  EXPECT_EQ(NotifyMessageId, id);
}

TEST_F(SingleInstanceTest, SecondClaimFailsAndNotifiesTheFirstCopysWindow) {
  TSingleInstance first(run_, kGuidA);
  ASSERT_TRUE(first.Claim());
  ASSERT_TRUE(first.Listening());
  Received events;
  first.RegisterWindow("TfrmEvents", events.Handler());

  TSingleInstance second(run_, kGuidA);
  EXPECT_FALSE(second.Claim());
  EXPECT_FALSE(second.Claimed());
  EXPECT_EQ(NotifyFirstInstance(run_, kGuidA), TNotifyResult::Posted);
  // Counted without waiting, so Posted may be returned only after the handler has run.
  ASSERT_EQ(events.Count(), 1u);
  EXPECT_EQ(events.messages[0], std::make_tuple(NotifyMessageId, 1u, 0u));

  // Another installation runs beside it.
  TSingleInstance other(run_, kGuidB);
  EXPECT_TRUE(other.Claim());
  EXPECT_EQ(NotifyFirstInstance(run_, kGuidB), TNotifyResult::NoWindow);  // no window registered there
  EXPECT_EQ(events.Count(), 1u);

  // The lock and the socket go with the first copy.
  first.Release();
  // Failed means that no copy could be reached, while NoWindow above came from a copy that
  // answered but had no such window.
  EXPECT_EQ(NotifyFirstInstance(run_, kGuidA), TNotifyResult::Failed);
  EXPECT_FALSE(fs::exists(first.SocketFileName()));
  // The object whose claim failed earlier is used again, so a failed claim must leave it able to
  // try later.
  EXPECT_TRUE(second.Claim());
}

TEST_F(SingleInstanceTest, SocketIsPrivateToTheUser) {
  TSingleInstance first(run_, kGuidA);
  ASSERT_TRUE(first.Claim());
  struct stat folder {}, socket {};
  ASSERT_EQ(::stat(first.SocketFolder().c_str(), &folder), 0);
  ASSERT_EQ(::stat(first.SocketFileName().c_str(), &socket), 0);
  // The mask drops the file type bits and leaves the permissions: the owner alone may enter the
  // folder.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0777, 0600u);
  EXPECT_EQ(first.SocketFolder(), run_ + "user-" + std::to_string(::geteuid()) + "/");

  // A folder opened to others is not trusted by a second copy.
  ::chmod(first.SocketFolder().c_str(), 0755);
  EXPECT_EQ(NotifyFirstInstance(run_, kGuidA), TNotifyResult::Failed);
  ::chmod(first.SocketFolder().c_str(), 0700);
}

TEST_F(SingleInstanceTest, LeftoverSocketAndMalformedRequestsDoNotStopTheCopy) {
  // A socket file left by a copy that crashed.
  {
    TSingleInstance crashed(run_, kGuidA);
    ASSERT_TRUE(crashed.Claim());
    // Release removes the socket's name, but a hard link keeps the file itself. Renaming the link
    // back leaves a socket file with no listener behind it, as after a crash.
    std::string leftover = crashed.SocketFileName() + ".keep";
    ASSERT_EQ(::link(crashed.SocketFileName().c_str(), leftover.c_str()), 0);
    crashed.Release();
    ASSERT_EQ(::rename(leftover.c_str(), crashed.SocketFileName().c_str()), 0);
  }
  TSingleInstance first(run_, kGuidA);
  // Binding to a path that already exists fails, so the claim has to clear the leftover before it
  // can listen.
  ASSERT_TRUE(first.Claim());
  ASSERT_TRUE(first.Listening());
  Received events;
  first.RegisterWindow("tfrmevents", events.Handler());

  // Garbage and a request cut short: the connection is dropped, the copy listens on.
  for (std::string bytes : {std::string("\xFF garbage"), std::string("\x17HalvionIPReceiverNotify", 24)}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed, so copying at most one byte less than the field keeps the path
    // terminated.
    std::strncpy(address.sun_path, first.SocketFileName().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // In the second request 0x17 is 23, the length of the name behind it; the 24 bytes end right
    // after that name.
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    // Waits until the copy drops the connection: 0 is a plain close, -1 a reset, and a positive
    // result would be an answer.
    EXPECT_LE(::recv(fd, &answer, 1, 0), 0);
    ::close(fd);
  }
  EXPECT_EQ(NotifyFirstInstance(run_, kGuidA, "TfrmEvents"), TNotifyResult::Posted);
  EXPECT_EQ(events.Count(), 1u);
  // An empty handler takes the window away. The copy still listens, so the next request gets
  // NoWindow and not Failed.
  first.RegisterWindow("tfrmevents", {});
  EXPECT_EQ(NotifyFirstInstance(run_, kGuidA), TNotifyResult::NoWindow);
}

TEST_F(SingleInstanceTest, SecondCopyReachesAFirstCopyStillOpeningItsSocket) {
  TSingleInstance first(run_, kGuidA);
  Received events;
  // Registered before the claim, so that a request arriving as soon as the socket opens already
  // finds its window.
  first.RegisterWindow("TfrmEvents", events.Handler());
  // The second copy starts asking before the first has its lock and socket.
  auto notified = std::async(std::launch::async, [this] { return NotifyFirstInstance(run_, kGuidA); });
  // Gives the other thread time to find no socket, so it succeeds only if it keeps trying.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(first.Claim());
  ASSERT_TRUE(first.Listening());
  EXPECT_EQ(notified.get(), TNotifyResult::Posted);
  // However many attempts were needed, the window must get one message.
  EXPECT_EQ(events.Count(), 1u);
}

TEST_F(SingleInstanceTest, LongFolderPathsStillReachTheSocket) {
  // The two folder names alone take 120 characters, more than the 108 bytes Linux gives sun_path,
  // so neither side can use the full path as the address.
  std::string deep = root_.string() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/Run/";
  TSingleInstance first(deep, kGuidA);
  ASSERT_TRUE(first.Claim());
  ASSERT_GT(first.SocketFileName().size(), sizeof(sockaddr_un::sun_path));
  ASSERT_TRUE(first.Listening());
  Received events;
  first.RegisterWindow("TfrmEvents", events.Handler());
  EXPECT_EQ(NotifyFirstInstance(deep, kGuidA), TNotifyResult::Posted);
  EXPECT_EQ(events.Count(), 1u);
}

// ---- Two real processes ---------------------------------------------------------------------------

// A started copy of the start-up program with pipes on its standard streams.
class Peer {
 public:
  Peer(const fs::path& dataDir, const fs::path& home, std::vector<std::string> args = {}) {
    // Starts from this process's environment; the map holds each name once, so the settings below
    // replace inherited ones.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    env["HRVS_DATA_DIR"] = dataDir.string();
    env["HOME"] = home.string();
    env["XDG_DOCUMENTS_DIR"] = (home / "Documents").string();
    std::vector<std::string> entries;
    for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    // These pointers lead into the strings of entries, which must not change before the spawn.
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The child keeps only the ends copied to 0, 1 and 2, because dup2 clears the close-on-exec
    // flag. Without the flag, a later Peer would inherit the write end of an earlier one's input,
    // and closing it here would no longer end that copy.
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string program = HRVS_STARTUP_PEER;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // With the child's ends closed here, reading its output reaches the end once the child is
    // gone.
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }
  ~Peer() {
    CloseInput();
    // pid_ starts at -1, and kill with -1 would signal every process this user may signal.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      // Collects the killed process so that it does not stay behind as a zombie.
      Wait();
    }
    ::close(stdout_);
    ::close(stderr_);
  }
  // The next line of standard output; empty at its end. A generous guard keeps a broken
  // copy from hanging the suite.
  std::string ReadLine() {
    std::string line;
    char c;
    for (;;) {
      pollfd p{stdout_, POLLIN, 0};
      // After 60 seconds without output, returns whatever part of the line has arrived.
      if (::poll(&p, 1, 60000) <= 0) return line;
      if (::read(stdout_, &c, 1) != 1 || c == '\n') return line;
      line += c;
    }
  }
  // Reads to the end of the stream, so it blocks until the copy has closed its standard error.
  std::string ReadStderr() {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(stderr_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  void CloseInput() {
    if (stdin_ >= 0) ::close(stdin_);
    // Lets the destructor call this again without closing a descriptor number that may have been
    // reused.
    stdin_ = -1;
  }
  // The exit status, or -1 when it did not exit normally.
  int Wait() {
    // Blocks without a time limit, so the copy must be ending or its input closed beforehand.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
  bool exited_ = false;
};

TEST(SingleRunningCopy, SecondStartNotifiesTheFirstAndEnds) {
  fs::path root = MakeTempFolder("hrvs_copies");
  fs::path dataA = root / "installA", dataB = root / "installB", home = root / "home";
  // Without a data file a start ends with an error, as the next test shows.
  ASSERT_TRUE(CreateDataCfgIfMissing(dataA.string()));
  ASSERT_TRUE(CreateDataCfgIfMissing(dataB.string()));
  {
    // The start-up alone makes the claim; a program that claims once more after it still runs.
    Peer first(dataA, home, {"--claim-again"});
    // READY is written after the window is registered, so from here on the second copy has a claim
    // to lose and a window to notify.
    ASSERT_EQ(first.ReadLine(), "READY");

    Peer second(dataA, home);
    EXPECT_EQ(second.ReadLine(), "") << "the second copy ends before showing anything";
    second.CloseInput();  // a copy that wrongly runs on must not hang the test
    EXPECT_EQ(second.Wait(), 1) << "a copy that did not start ends as a failed start";
    EXPECT_EQ(first.ReadLine(), "NOTIFY HalvionIPReceiverNotify 1 0");

    Peer otherInstallation(dataB, home);
    EXPECT_EQ(otherInstallation.ReadLine(), "READY");

    first.CloseInput();
    EXPECT_EQ(first.Wait(), 0);
    otherInstallation.CloseInput();
    EXPECT_EQ(otherInstallation.Wait(), 0);

    // With the first copy gone, the next start runs.
    Peer next(dataA, home);
    // This copy is left running; its destructor ends it at the closing brace, before the folders
    // are removed.
    EXPECT_EQ(next.ReadLine(), "READY");
  }
  fs::remove_all(root);
}

TEST(SingleRunningCopy, StartWithoutDataFileStopsWithMessage351) {
  fs::path root = MakeTempFolder("hrvs_nodata");
  {
    Peer copy(root / "install", root / "home");
    EXPECT_EQ(copy.ReadLine(), "");
    EXPECT_EQ(copy.Wait(), 1);
    // Read after the exit: the short message waits in the pipe.
    EXPECT_EQ(copy.ReadStderr(),
              "HRVS-7: A configuration file is missing or is corrupted. Please re-install application.\n");
  }
  fs::remove_all(root);
}

}  // namespace single_instance_test
}  // namespace foundation
