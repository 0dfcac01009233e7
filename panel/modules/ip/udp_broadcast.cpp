/*
 * A run is a chain of callbacks on one main thread: StartListening empties the lists, sends the
 * first request and starts two timers. The broadcast timer rebuilds the bindings and sends again,
 * the listening timer ends the run, and HandleDatagram parses replies and reports new modules.
 * FListening and the activation number recorded at the start decide whether a queued datagram
 * still belongs to the run. Parsed modules gather in FFoundModules, and those with a MAC not yet
 * seen are copied to FIPModuleList.
 */
#include "panel/modules/ip/udp_broadcast.h"

#include <exception>
#include <unordered_set>

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "panel/modules/ip/udp_server.h"
#include "panel/modules/module_main_thread.h"

namespace panel {

namespace {

constexpr int kTextConnectionDropped = 2184;

// A thread passed in wins over the registered one. Throwing here, in the first member initialiser,
// stops construction before the server and timers are built on the reference.
IModuleMainThread& RequireMainThread(IModuleMainThread* given) {
  IModuleMainThread* mainThread = given ? given : ModuleMainThread();
  if (!mainThread) throw foundation::Exception("TUDPBroadcast: no main thread is registered");
  return *mainThread;
}

// A MAC text as the lists compare them: letter case ignored.
std::string MacKey(const std::string& mac) {
  // Only ASCII letters change, so "0a-1b" and "0A-1B" give the same key whatever the locale.
  std::string key = mac;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

}  // namespace

TUDPBroadcast::TUDPBroadcast(IModuleMainThread* MainThread)
    : FMainThread(RequireMainThread(MainThread)),
      FServer(std::make_unique<TUDPServer>(FMainThread)),
      FBroadcastTimer(std::make_unique<TModuleTimer>(FMainThread, [this] { BroadcastTimer(); })),
      FListeningTimer(std::make_unique<TModuleTimer>(FMainThread, [this] { ListeningTimer(); })) {
  FFoundModules.MaxCount = kMaxModulesPerRun;
  // The callbacks capture this, which is why the object can be neither copied nor assigned.
  FServer->OnRead = [this](const TUDPDatagram& Datagram) { HandleDatagram(Datagram); };
  FServer->OnException = [this](const std::string& Message, const std::string& ExceptionClass) {
    if (OnIpModuleDetectionException) OnIpModuleDetectionException(*this, Message, ExceptionClass);
  };
}

TUDPBroadcast::~TUDPBroadcast() {
  // The timers and the server go first, while the lists and event handlers that their callbacks
  // use still exist. Default member destruction would take the lists before them.
  FBroadcastTimer.reset();
  FListeningTimer.reset();
  FServer.reset();
}

foundation::HRESULT TUDPBroadcast::StartListening() {
  try {
    // A start during a run replaces that run without firing the stop event; everything left from
    // it is dropped before the new request goes out.
    FBroadcastTimer->Stop();
    FListeningTimer->Stop();
    FListening = false;
    FServer->ClearBindings();
    FIPModuleList.Clear();
    FFoundModules.Clear();
    FLimitLogged = false;
    if (OnIpModuleListClear) OnIpModuleListClear(*this);

    // StopListening sets this port to 0, so each start has to set it again.
    FServer->DefaultPort = ListeningPort;
    FServer->AddBinding("0.0.0.0");
    // The request leaves through the binding, which opens its socket for it.
    FServer->Send(BroadcastMessage, RequestAddress, BroadcastPort);
    FServer->SetActive(true);
    // Read after activation, this number marks where the run begins. Datagrams with a lower one
    // came through earlier bindings, while later repetitions are still accepted.
    FFirstActivation = FServer->Activations();
    FListening = true;

    FListeningTimer->Start(ListeningTime);
    FBroadcastTimer->Start(BroadcastEveryAmoutOfTime);
    return 0;
  } catch (...) {
    // The error is reported before StopListening, so handlers learn the reason before they see the
    // run end.
    ReportError(std::current_exception());
    StopListening();
    return foundation::E_FAIL;
  }
}

// The stop event fires on each call, even when no run is active.
foundation::HRESULT TUDPBroadcast::StopListening() {
  FBroadcastTimer->Stop();
  FListeningTimer->Stop();
  FListening = false;
  FServer->ClearBindings();
  FServer->DefaultPort = 0;
  if (OnIpModuleStopListening) OnIpModuleStopListening(*this);
  return 0;
}

void TUDPBroadcast::ReportError(const std::exception_ptr& Failure) {
  if (!OnIpModuleDetectionError) return;
  // Failures that are not socket errors keep the code -1.
  int code = -1;
  std::string message;
  try {
    std::rethrow_exception(Failure);
  } catch (const EUDPSocketError& e) {
    code = e.LastError;
    message = foundation::TranslateConst(kTextConnectionDropped, "Connection Dropped");
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  OnIpModuleDetectionError(*this, code, message);
}

void TUDPBroadcast::BroadcastTimer() {
  // A disabled listening timer means that the run is over, and a late tick must not open bindings
  // again.
  if (!FListeningTimer->Enabled()) return;
  try {
    // Each repetition leaves from every listed local address.
    FServer->ClearBindings();
    if (FBroadcastIPAddressList.empty()) {
      FServer->AddBinding(BroadcastIPAddress);
    } else {
      for (const std::string& address : FBroadcastIPAddressList) FServer->AddBinding(address);
    }
    FServer->Send(BroadcastMessage, RequestAddress, BroadcastPort);
    FServer->SetActive(true);
  } catch (...) {
    // The next repetition tries again; the run goes on until its end.
    ReportError(std::current_exception());
  }
}

void TUDPBroadcast::ListeningTimer() { StopListening(); }

void TUDPBroadcast::HandleDatagram(const TUDPDatagram& Datagram) {
  // A datagram still waiting from an earlier run, or from after the end of this one.
  if (!FListening || Datagram.Activation < FFirstActivation) return;
  try {
    // The check comes before parsing, so a full list costs no more work per reply; the notice is
    // logged once per run.
    if (FFoundModules.Count() >= kMaxModulesPerRun) {
      if (!FLimitLogged)
        foundation::DebugOutput("LAN discovery: " + std::to_string(kMaxModulesPerRun) +
                                " modules answered; further replies are ignored until the next search");
      FLimitLogged = true;
      return;
    }
    // Parsing adds to the modules from earlier replies, so the loop below meets old ones again and
    // relies on the MAC set to skip them.
    FFoundModules.Parse(Datagram.Data, false);
    // The MACs already reported, gathered once: the walk stays linear in the list's length.
    std::unordered_set<std::string> reported;
    for (int i = 0; i < FIPModuleList.Count(); ++i)
      if (const TIPModule* module = FIPModuleList.GetItems(i)) reported.insert(MacKey(module->MacString));
    // A handler that ends the run ends the reports too.
    for (int i = 0; FListening && i < FFoundModules.Count(); ++i) {
      TIPModule* found = FFoundModules.GetItems(i);
      // A failed insert means that the MAC was reported before, or appeared earlier in this same
      // walk, so one test covers both kinds of duplicate.
      if (!found || !reported.insert(MacKey(found->MacString)).second) continue;
      if (FIPModuleList.Count() >= kMaxModulesPerRun) break;
      // The address is set before Assign so that the copy, and thus the event, carries it.
      found->NetworkInterfaceIpAddress = Datagram.BindingIP;
      auto copy = std::make_unique<TIPModule>();
      copy->Assign(*found);
      // The reference is taken before ownership moves into the list; the object itself stays in
      // place, so it can still be handed to the event.
      TIPModule& added = *copy;
      FIPModuleList.Add(std::move(copy));
      if (OnIpModuleDetected) OnIpModuleDetected(*this, added);
    }
  } catch (...) {
    // A reply that cannot be handled ends here; the run goes on.
  }
}

}  // namespace panel
