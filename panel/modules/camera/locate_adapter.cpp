/*
 * Runs a LAN broadcast and a web service query side by side and merges their findings into one
 * list keyed by serial number. LocateAll marks both searches as running and starts them; the query
 * works on a worker thread and passes its result to the main thread, while the broadcast reports
 * through two handlers. Each search clears its own status bit when it ends, and the one that finds
 * the other's bit already clear calls Finish. The list and the status have no lock, so they may be
 * touched on the main thread only; the last error has one because the worker writes it.
 */
#include "panel/modules/camera/locate_adapter.h"

#include "panel/modules/camera/locating_service.h"
#include "panel/modules/ip/udp_broadcast.h"
#include "panel/modules/ip/usock.h"
#include "panel/modules/module_main_thread.h"

#include "foundation/language_manager.h"

#include <nlohmann/json.hpp>

namespace panel {

namespace {

constexpr uint16_t kAdapterListeningMs = 10000;
constexpr uint16_t kAdapterBroadcastEveryMs = 5000;
constexpr int kTextUnableToGetRegisteredModules = 1865;
constexpr const char* kRegisteredModulesPath = "/GetPanelRegisteredModules";

// A serial number as the searches compare it: trimmed of characters 0 to 32, upper case.
std::string LocateSerialKey(const std::string& Serial) {
  std::string key(foundation::TrimBlanks(Serial));
  // toupper is undefined for negative values, so a char above 127 must pass through unsigned char
  // first.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// A port text as a number from 1 to 65535, or nothing.
bool LocatePortOf(const std::string& Text, int32_t& Port) {
  const std::string text(foundation::TrimBlanks(Text));
  // Five digits keep the value at 99999 or less, so the sum cannot overflow. "70000" gets through
  // here and fails the range check below; on any failure Port keeps the caller's value.
  if (text.empty() || text.size() > 5) return false;
  int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  Port = value;
  return true;
}

// A service failure: "Unable to GetPanelRegisteredModules from <address> (<why>)".
std::string RegisteredModulesFailure(const std::string& URL, const std::string& Why) {
  return foundation::TranslateConst(kTextUnableToGetRegisteredModules, "Unable to GetPanelRegisteredModules from") +
         " " + URL + " (" + Why + ")";
}

std::unique_ptr<TLocateIPModuleAdapter>& GlobalAdapter() {
  static std::unique_ptr<TLocateIPModuleAdapter> adapter;
  return adapter;
}

}  // namespace

TLocateIPModuleAdapter* GlobalLocateIPModuleAdapter() { return GlobalAdapter().get(); }

// GlobalLocateIPModuleAdapter() already gives nullptr while the old adapter is being destroyed, so
// tasks run during that wait cannot reach it through the global. Passing nullptr just frees the
// old one.
void SetGlobalLocateIPModuleAdapter(std::unique_ptr<TLocateIPModuleAdapter> Adapter) {
  // The old adapter goes first: its worker may still hand work to the main thread.
  GlobalAdapter().reset();
  GlobalAdapter() = std::move(Adapter);
}

TLocateIPModuleAdapter::TLocateIPModuleAdapter(IModuleMainThread* MainThread)
    : FIPModuleList(std::make_unique<TIPModuleList>()),
      FUDPBroadcast(std::make_unique<TUDPBroadcast>(MainThread)),
      FThreadList(std::make_unique<TThreadListEx>()) {
  FUDPBroadcast->ListeningTime = kAdapterListeningMs;
  FUDPBroadcast->BroadcastEveryAmoutOfTime = kAdapterBroadcastEveryMs;
  // The handlers hold a bare this, which works because the adapter owns the broadcast and frees it
  // in its own destructor.
  FUDPBroadcast->OnIpModuleDetected = [this](TUDPBroadcast&, TIPModule& IPModule) { HandleIPModuleDetected(IPModule); };
  FUDPBroadcast->OnIpModuleStopListening = [this](TUDPBroadcast&) { HandleStopListening(); };
}

TLocateIPModuleAdapter::~TLocateIPModuleAdapter() {
  // This must go first: a query that is still finishing may merge its findings into FIPModuleList,
  // so the list has to outlive the worker.
  FThreadList.reset();  // tells the query to stop and waits for it
  FIPModuleList.reset();
  FUDPBroadcast.reset();
}

int32_t TLocateIPModuleAdapter::LastErrorCode() const {
  std::lock_guard lock(FLock);
  return FLastErrorCode;
}

std::string TLocateIPModuleAdapter::LastErrorMsg() const {
  std::lock_guard lock(FLock);
  return FLastErrorMsg;
}

void TLocateIPModuleAdapter::LocateAll(const std::string& PanelSerialNo, uint16_t ListeningTime) {
  FUDPBroadcast->ListeningTime = ListeningTime;
  // Both search bits are set before either search starts, so one that ends quickly does not take
  // the other for finished. The set starts as 1 + 4 + 8 = 13; if the query ends first it drops to
  // 5, the end of the broadcast makes it 1, and Finish replaces it with 2.
  FLocateStatus = LocateStatusOf(ms_LocateInProcess) | LocateStatusOf(ms_BroadcastingLAN) |
                  LocateStatusOf(ms_RequestingWAN);
  // Modules kept from earlier searches lose the mark here, and only those the service names this
  // time get it back.
  for (int i = 0; i < FIPModuleList->Count(); ++i)
    if (TIPModule* module = FIPModuleList->GetItems(i)) module->RegisteredToHLC = false;
  LocateWAN(PanelSerialNo);
  LocateLAN();
}

foundation::HRESULT TLocateIPModuleAdapter::LocateLAN() {
  FUDPBroadcast->SetBroadcastIPAddressList(LocalLANAddresses());
  return FUDPBroadcast->StartListening() != 0 ? foundation::E_FAIL : 0;
}

foundation::HRESULT TLocateIPModuleAdapter::LocateWAN(const std::string& SerialNo) {
  // SerialNo is copied because the worker runs on after this call returns. A result of 0 says only
  // that the worker started; a failed query shows later in LastErrorCode and LastErrorMsg.
  return FThreadList->AddThread([this, SerialNo] { QueryService(SerialNo); }) ? 0 : foundation::E_FAIL;
}

void TLocateIPModuleAdapter::CancelAll() {
  FUDPBroadcast->StopListening();
  FThreadList->WaitForAsync();
}

std::vector<TLocateIPModuleAdapter::TServiceModule> TLocateIPModuleAdapter::ParseRegisteredModules(
    const std::string& ReplyText, const std::string& URL) {
  std::vector<TServiceModule> found;
  nlohmann::json reply;
  try {
    reply = nlohmann::json::parse(ReplyText);
  } catch (const std::exception& e) {
    throw std::runtime_error(RegisteredModulesFailure(URL, e.what()));
  }
  if (!reply.is_object())
    throw ECV47LoginException(static_cast<int32_t>(0x80000000u), "Unable to RequestHLC to " + URL + kRegisteredModulesPath);
  const auto code = reply.find("ResultCode");
  // Only a negative integer counts as a refusal. A missing code, or one of another type, lets the
  // reading go on.
  if (code != reply.end() && code->is_number_integer() && code->get<int64_t>() < 0) {
    const auto text = reply.find("ResultStr");
    throw std::runtime_error(
        RegisteredModulesFailure(URL, text != reply.end() && text->is_string() ? text->get<std::string>() : ""));
  }
  // The modules sit in "Modules" arrays inside the sites of "d". Elements of an unexpected shape
  // are skipped, so one bad entry does not cost the others, and a reply without "d" gives an empty
  // list rather than an error.
  const auto sites = reply.find("d");
  if (sites != reply.end() && sites->is_array()) {
    for (const auto& site : *sites) {
      if (!site.is_object()) continue;
      const auto modules = site.find("Modules");
      if (modules == site.end() || !modules->is_array()) continue;
      for (const auto& module : *modules) {
        if (!module.is_object()) continue;
        TServiceModule entry;
        const auto text = [&module](const char* key) {
          const auto member = module.find(key);
          return member != module.end() && member->is_string() ? member->get<std::string>() : std::string();
        };
        entry.SerialNumber = LocateSerialKey(text("SerialNumber"));
        if (entry.SerialNumber.empty()) continue;
        entry.IpAddress = std::string(foundation::TrimBlanks(text("IpAddress")));
        // Ports count only as JSON integers, so a quoted "8080" leaves 0. The range is not checked
        // here but when GetIPAddress reads the port texts.
        const auto http = module.find("HttpPort");
        const auto https = module.find("HttpsPort");
        if (http != module.end() && http->is_number_integer()) entry.HttpPort = http->get<int64_t>();
        if (https != module.end() && https->is_number_integer()) entry.HttpsPort = https->get<int64_t>();
        found.push_back(std::move(entry));
      }
    }
  }
  return found;
}

// Runs on the worker. Standard exceptions end here as the last error, stored before the main
// thread is called so that an OnLocateDone handler can already read it. A later success does not
// clear it.
void TLocateIPModuleAdapter::QueryService(const std::string& SerialNo) {
  std::vector<TServiceModule> found;
  try {
    const std::string url = LocatingServiceURL();
    nlohmann::ordered_json body;
    body["key"] = RequireLocatingServiceKey();
    body["panelSerialNumbers"] = nlohmann::ordered_json::array({SerialNo});
    std::string replyText;
    try {
      replyText = PostToLocatingService(kRegisteredModulesPath, body.dump());
    } catch (const ELocatingServiceUnavailable&) {
      // Rethrown as it is, so its own text becomes the last error without the "Unable to" wording
      // that other failures get.
      throw;
    } catch (const std::exception& e) {
      throw std::runtime_error(RegisteredModulesFailure(url, e.what()));
    }
    found = ParseRegisteredModules(replyText, url);
  } catch (const std::exception& e) {
    {
      std::lock_guard lock(FLock);
      FLastErrorCode = -1;
      FLastErrorMsg = e.what();
    }
    TThreadListEx::CallMain([this] {
      Exclude(ms_RequestingWAN);
      if (!InLocateStatus(ms_BroadcastingLAN)) Finish();
    });
    return;
  }
  // The list's items are read on the main thread: the findings are merged there.
  TThreadListEx::CallMain([this, &found] {
    // found is borrowed from the worker's stack, so CallMain must not return before this task has
    // run. The merge precedes Finish so that OnLocateDone sees the new modules; OnLocateIPModule
    // follows, and can therefore arrive after OnLocateDone.
    MergeServiceModules(found);
    Exclude(ms_RequestingWAN);
    if (!InLocateStatus(ms_BroadcastingLAN)) Finish();
    if (OnLocateIPModule) OnLocateIPModule(*this, *FIPModuleList);
  });
}

void TLocateIPModuleAdapter::MergeServiceModules(const std::vector<TServiceModule>& Modules) {
  for (const TServiceModule& entry : Modules) {
    TIPModule* module = GetIPModule(entry.SerialNumber);
    // A full list only stops additions: the loop goes on, because later entries may still update
    // modules that are already listed.
    if (!module) {
      // A service could name any number of modules: the list keeps as many as a LAN run.
      if (FIPModuleList->Count() >= TUDPBroadcast::kMaxModulesPerRun) continue;
      auto added = std::make_unique<TIPModule>();
      added->SerialNoString = entry.SerialNumber;
      module = added.get();
      FIPModuleList->Add(std::move(added));
    }
    module->RegisteredToHLC = true;
    module->WAN_IPString = entry.IpAddress;
    module->WAN_HTTPPortString = std::to_string(entry.HttpPort);
    module->WAN_HTTPSPortString = std::to_string(entry.HttpsPort);
    // An address found on the LAN wins over the service's, whichever came first: here a discovered
    // module gets only its WAN_ values, and HandleIPModuleDetected overwrites the address of one
    // the service had added.
    if (!module->DiscoverOnLAN) {
      module->IPString = entry.IpAddress;
      module->UseHTTPSString = "False";
      module->WebPortString = module->WAN_HTTPPortString;
      module->HTTPSPortString = module->WAN_HTTPSPortString;
    }
  }
}

void TLocateIPModuleAdapter::HandleIPModuleDetected(TIPModule& IPModule) {
  if (IPModule.TypeString != "CV47" && IPModule.TypeString != "CV48") return;
  try {
    // A module without a serial number cannot be matched, so it is not listed, though
    // OnLocateIPModule still fires.
    if (!foundation::TrimBlanks(IPModule.SerialNoString).empty()) {
      if (TIPModule* listed = GetIPModule(IPModule.SerialNoString)) {
        // The fields are copied one by one, so the RegisteredToHLC mark and the WAN_ values set by
        // the service stay in place.
        listed->DiscoverOnLAN = true;
        listed->WebPortString = "80";
        listed->HTTPSPortString = "443";
        listed->MacString = IPModule.MacString;
        listed->IPString = IPModule.IPString;
        listed->NetMaskString = IPModule.NetMaskString;
        listed->DHCPString = IPModule.DHCPString;
        listed->TypeString = IPModule.TypeString;
        listed->SiteNameString = IPModule.SiteNameString;
        listed->VersionString = IPModule.VersionString;
        listed->IPPortString = IPModule.IPPortString;
        listed->LanguageString = IPModule.LanguageString;
        listed->SerialNoString = IPModule.SerialNoString;
        listed->Zonelabel = IPModule.Zonelabel;
        listed->UseHTTPSString = IPModule.UseHTTPSString;
        listed->LAN_IPString = IPModule.LAN_IPString;
        listed->LAN_HTTPPortString = IPModule.LAN_HTTPPortString;
        listed->LAN_HTTPSPortString = IPModule.LAN_HTTPSPortString;
      } else if (FIPModuleList->Count() < TUDPBroadcast::kMaxModulesPerRun) {
        auto copy = std::make_unique<TIPModule>();
        copy->Assign(IPModule);
        copy->DiscoverOnLAN = true;
        copy->WebPortString = "80";
        copy->HTTPSPortString = "443";
        FIPModuleList->Add(std::move(copy));
      }
    }
    if (OnLocateIPModule) OnLocateIPModule(*this, *FIPModuleList);
  } catch (const std::exception& e) {
    // An exception from the OnLocateIPModule handler also ends here and does not reach the
    // broadcast that made the call.
    foundation::DebugOutput(std::string("HandleIPModuleDetected Exception: ") + e.what());
  }
}

void TLocateIPModuleAdapter::HandleStopListening() {
  Exclude(ms_BroadcastingLAN);
  // After a LocateLAN started on its own the query's bit is not set, so the end of the broadcast
  // alone raises OnLocateDone, and does so before OnIpModuleStopListening.
  if (!InLocateStatus(ms_RequestingWAN)) Finish();
  if (OnIpModuleStopListening) OnIpModuleStopListening(*this);
}

void TLocateIPModuleAdapter::Finish() {
  FLocateStatus = LocateStatusOf(ms_LocateDone);
  if (OnLocateDone) OnLocateDone(*this, *FIPModuleList);
}

// Gives the first match. The list keeps ownership, so the pointer is good only while the module
// stays listed.
TIPModule* TLocateIPModuleAdapter::GetIPModule(const std::string& SerialNo) const {
  const std::string wanted = LocateSerialKey(SerialNo);
  for (int i = 0; i < FIPModuleList->Count(); ++i) {
    TIPModule* module = FIPModuleList->GetItems(i);
    if (module && LocateSerialKey(module->SerialNoString) == wanted) return module;
  }
  return nullptr;
}

TIPModule* TLocateIPModuleAdapter::GetIPAddress(const std::string& SerialNo, std::string& MACAddress,
                                                std::string& IPAddress, int32_t& WebPort, int32_t& HTTPSPort,
                                                bool& DiscoverOnLAN) const {
  MACAddress.clear();
  IPAddress.clear();
  WebPort = 80;
  HTTPSPort = 443;
  TIPModule* module = GetIPModule(SerialNo);
  if (!module) return nullptr;
  MACAddress = module->MacString;
  IPAddress = module->IPString;
  // The results can be ignored, since a rejected text leaves the default: "0", from a service
  // entry without a port, gives 80, while "8080" gives 8080.
  LocatePortOf(module->WebPortString, WebPort);
  LocatePortOf(module->HTTPSPortString, HTTPSPort);
  DiscoverOnLAN = module->DiscoverOnLAN;
  return module;
}

void TLocateIPModuleAdapter::RemoveIPModule(TIPModule* Module) {
  // The null check lets a GetIPModule result be passed straight in, even when nothing was found.
  if (Module) FIPModuleList->Remove(Module);
}

}  // namespace panel
