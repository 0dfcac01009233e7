// One running copy per installation. The first copy takes an exclusive lock (flock) on
// "<GUID>.lock" in the installation's "Run" folder and keeps it for its whole life; the
// lock goes with the process, so a crashed copy never blocks the next start.
//
// The first copy also listens on a local socket, "<GUID>.sock" in "Run/user-<uid>/"
// (folder 0700, socket 0600; the peer's credentials are checked on every connection),
// through which a second copy of the same user asks it to bring its main window forward:
// the registered message "HalvionIPReceiverNotify" with first parameter 1, addressed to
// the window class "TfrmEvents". The window code registers, per window class, the
// function that receives such messages; it is called on the listener's own thread, so a
// window posts the work to its own thread from there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace foundation {

inline constexpr const char* kNotifyMessageName = "HalvionIPReceiverNotify";
inline constexpr const char* kEventsWindowClass = "TfrmEvents";

// The number of a message registered by name: the same name gives the same number for the
// life of the process, numbers count from 0xC000 as registered window messages do.
uint32_t RegisterWindowMessage(const std::string& Name);
// NotifyMessageId, registered under "HalvionIPReceiverNotify" by RegisterNotifyMessage
// (0 before).
extern uint32_t NotifyMessageId;
void RegisterNotifyMessage();

// Finds a window by class name, letter case ignored.
class THVXEnumhelper {
 public:
  explicit THVXEnumhelper(std::string aClassname) : FClassName(std::move(aClassname)) {}
  // On a class name equal to the wanted one (letter case ignored) stores it and answers true.
  bool Matches(const std::string& WindowClassName);
  const std::string& ClassName() const { return FClassName; }
  const std::string& FoundWindow() const { return FFoundWindow; }

 private:
  std::string FClassName;
  std::string FFoundWindow;
};

// Receives a registered message: its number and the two parameters.
using TNotifyWindowHandler = std::function<void(uint32_t Msg, uint32_t WParam, uint32_t LParam)>;

class TSingleInstance {
 public:
  // RunFolder: the folder that holds the lock files (created when missing); Name: the
  // installation GUID text.
  TSingleInstance(std::string RunFolder, std::string Name);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // True: this is the first copy, the lock is held and the socket listens. False: another
  // copy holds the lock. Raises Exception when the lock file cannot be opened.
  bool Claim();
  bool Claimed() const { return FLockFd >= 0; }
  // Whether second copies can reach this one (false when the socket could not be set up
  // safely; the copy still runs alone).
  bool Listening() const { return FListenFd >= 0; }
  // Lets go of the socket and the lock.
  void Release();

  // The function that receives messages for windows of the class (replacing an earlier
  // one); an empty function removes it.
  void RegisterWindow(const std::string& ClassName, TNotifyWindowHandler Handler);

  std::string LockFileName() const;
  std::string SocketFolder() const;
  std::string SocketFileName() const;

 private:
  bool StartListening();
  void ListenerLoop();
  void Serve(int connection);

  std::string FRunFolder;
  std::string FName;
  int FLockFd = -1;
  int FListenFd = -1;
  int FStopFd = -1;
  std::thread FListener;
  // Guards FWindows: registered from the window thread, read on the listener thread.
  std::mutex FWindowsLock;
  std::map<std::string, TNotifyWindowHandler> FWindows;
};

enum class TNotifyResult { Posted, NoWindow, Failed };

// What a second copy does: asks the running copy of the installation Name to send its
// window of ClassName the message "HalvionIPReceiverNotify" with parameters 1 and 0.
// Tries at most three times, with a short pause between tries, until one request is
// delivered; NoWindow when the running copy has no such window (nothing is posted),
// Failed when it could not be reached.
TNotifyResult NotifyFirstInstance(const std::string& RunFolder, const std::string& Name,
                                  const std::string& ClassName = kEventsWindowClass);

// The claim at the end of the environment start-up (InitApplicationEnvironment makes it),
// for ApplicationEnvironment.GUID under the installation's "Run" folder. A second copy
// notifies the first, says on standard error that another copy runs for this installation
// and ends the process at once with exit status 1. Nothing when this
// process holds the claim already.
extern std::unique_ptr<TSingleInstance> SingleInstance;
void ClaimSingleInstanceOrHalt();
// End of the program: the lock is released and the per-user configuration file name cleared.
void ReleaseSingleInstance();

}  // namespace foundation
