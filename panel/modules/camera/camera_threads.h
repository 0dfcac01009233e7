// The worker threads of a camera module (or of the locating adapter) and the exception
// family of the camera requests.
//
// TThreadListEx owns its workers: each runs one operation and, when it ends, hands its end
// handler to the module main thread, which removes it from the list and joins it. A worker
// that was told to terminate calls nothing more on the main thread (CallMain refuses it).
// WaitForAsync and the destructor tell every worker to terminate and run the main thread's
// tasks until all have ended, so a module goes away only after its workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace panel {

class IModuleMainThread;

class TThreadListEx {
 public:
  TThreadListEx() = default;
  // WaitForAsync. On the main thread.
  ~TThreadListEx();
  TThreadListEx(const TThreadListEx&) = delete;
  TThreadListEx& operator=(const TThreadListEx&) = delete;

  // Starts Work on a new worker of this list. False, starting nothing, when no module main
  // thread is registered (nothing could run the end handler).
  bool AddThread(std::function<void()> Work);
  // Asks every listed worker to terminate; does not wait. Any thread.
  void TerminateAllThread();
  // Tells every worker to terminate, then runs the main thread's tasks until the list is
  // empty (the end handlers run meanwhile; a terminated worker's main-thread calls do
  // nothing). Off the main thread it only waits.
  void WaitForAsync();
  // Workers still listed (under the list's lock).
  int Count() const;

  // In a worker of any list: whether it was told to terminate (false outside a worker).
  static bool CurrentTerminated();
  // In a worker: runs Task on the main thread and waits for it, unless the worker was told
  // to terminate (looked at on the main thread, where termination is asked). False when the
  // task did not run. Outside a worker it runs Task at once.
  static bool CallMain(const std::function<void()>& Task);
  // In a worker: sleeps up to Ms, ending early when the worker is told to terminate; false
  // then.
  static bool SleepUnlessTerminated(uint32_t Ms);

 private:
  struct TWorker {
    std::thread Thread;
    std::atomic<bool> Terminated{false};
    IModuleMainThread* MainThread = nullptr;
  };
  void OnThreadTerminate(const TWorker* Worker);

  mutable std::mutex FLock;
  std::list<std::shared_ptr<TWorker>> FThreads;  // guarded by FLock
};

// Every request failure: a message and a signed 32-bit code.
class ECV47ModuleException : public std::runtime_error {
 public:
  ECV47ModuleException(int32_t AErrorCode, const std::string& AReplyMessage)
      : std::runtime_error(AReplyMessage), ErrorCode(AErrorCode) {}
  static ECV47ModuleException CreateError(int32_t AErrorCode, const std::string& AReplyMessage) {
    return ECV47ModuleException(AErrorCode, AReplyMessage);
  }
  int32_t ErrorCode;
};

#define HRVS_CV47_EXCEPTION(Name)                                                                 \
  class Name : public ECV47ModuleException {                                                     \
   public:                                                                                      \
    Name(int32_t AErrorCode, const std::string& AReplyMessage) : ECV47ModuleException(AErrorCode, AReplyMessage) {} \
  };
HRVS_CV47_EXCEPTION(ECV47PingException)
HRVS_CV47_EXCEPTION(ECV47LoginException)
HRVS_CV47_EXCEPTION(ECV47LogoutException)
HRVS_CV47_EXCEPTION(ECV47ReadParamsException)
HRVS_CV47_EXCEPTION(ECV47WriteParamsException)
HRVS_CV47_EXCEPTION(ECV47RegisterToReceiverException)
HRVS_CV47_EXCEPTION(ECV47UnregisterFromHLCException)
HRVS_CV47_EXCEPTION(ECV47GetSiteIDFromHLCException)
#undef HRVS_CV47_EXCEPTION

// The camera's address could not be used: nothing was sent.
class ECameraAddressError : public std::runtime_error {
 public:
  enum class TKind { NoHost, NoPort, Unparsable };
  explicit ECameraAddressError(TKind AKind);
  TKind Kind;
};

}  // namespace panel
