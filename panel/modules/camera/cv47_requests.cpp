// The camera module's web API frame: one request (address checks, body, POST with one
// retry, reply checks), the workers of the public operations with their error mapping, and
// the session cycle of login, keep-alive and re-login.
#include "panel/modules/camera/camera_defaults.h"
#include "panel/modules/camera/camera_http.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/module_main_thread.h"

#include "foundation/language_manager.h"
#include "platform/text_utf16.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace panel {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr uint32_t kPollingIntervalMs = 30000;
constexpr const char* kStatusSuccessText = "Get status request successful";

// "%s" replaced by the values in order.
std::string FormatText(const char* Template, std::initializer_list<std::string> Values) {
  std::string out;
  auto value = Values.begin();
  for (const char* p = Template; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (value != Values.end()) out += *value++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Whole seconds from 1970-01-01 00:00 to the workstation's local date and time, counted as
// if it were UTC, as decimal text.
std::string ClientDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(static_cast<int64_t>(timegm(&local)));
}

int64_t IntMember(const Json& Object, const char* Key, int64_t Missing) {
  const auto it = Object.find(Key);
  if (it == Object.end() || !it->is_number_integer()) return Missing;
  return it->get<int64_t>();
}

std::string TextMember(const Json& Object, const char* Key) {
  const auto it = Object.find(Key);
  if (it == Object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

enum class TRequestClass { Ping, Login, Logout, ReadParams, WriteParams, Register, None };

}  // namespace

struct TCV47Module::TRequestSpec {
  const char* Path;
  bool LongRead;
  TRequestClass Class;
  int32_t PostCode;
  int32_t ParseCode;
  const char* Template;       // address and the failure's message
  const char* ShortTemplate;  // the reply was no object: address
};

void TCV47Module::Raise(const TRequestSpec& Spec, int32_t Code, const std::string& Message) const {
  switch (Spec.Class) {
    case TRequestClass::Ping: throw ECV47PingException(Code, Message);
    case TRequestClass::Login: throw ECV47LoginException(Code, Message);
    case TRequestClass::Logout: throw ECV47LogoutException(Code, Message);
    case TRequestClass::ReadParams: throw ECV47ReadParamsException(Code, Message);
    case TRequestClass::WriteParams: throw ECV47WriteParamsException(Code, Message);
    case TRequestClass::Register: throw ECV47RegisterToReceiverException(Code, Message);
    case TRequestClass::None: break;
  }
  throw ECV47ModuleException(Code, Message);
}

std::string TCV47Module::URL() const {
  return FormatText(UseHTTPS() ? "HTTPS://%s:%s" : "HTTP://%s:%s",
                    {platform::Utf16ToUtf8(IPAddress()), std::to_string(WebPort)});
}

bool TCV47Module::HasModuleAddress() const {
  const std::u16string& address = IPAddress();
  bool blank = true;
  for (char16_t c : address)
    if (c > 32) blank = false;
  return !blank && WebPort > 0;
}

Json TCV47Module::SendRequest(const TRequestSpec& Spec, OrderedJson& Body) {
  const std::string host = platform::Utf16ToUtf8(IPAddress());
  const bool https = UseHTTPS();
  // An address the request cannot use sends nothing and is no POST failure.
  CheckCameraAddress(host, WebPort);
  const TCameraDefaults defaults = CameraDefaults();
  if (!https && !defaults.AllowPlainHTTP)
    throw std::runtime_error("Plain HTTP to the camera is refused: its codes and session would travel in clear");
  const TCameraHttpTimings timings = CameraHttpTimings();
  TCameraPost post;
  post.Https = https;
  post.Host = host;
  post.Port = WebPort;
  post.Path = Spec.Path;
  post.Body = Body.dump();
  post.BindAddress = platform::Utf16ToUtf8(NetworkInterfaceIpAddress);
  post.ReadTimeoutMs = Spec.LongRead ? timings.LongReadMs : timings.ReadMs;
  post.VerifyCertificates = defaults.VerifyCertificates;
  post.CAFile = defaults.CAFile;
  post.Stop = [] { return TThreadListEx::CurrentTerminated(); };

  const std::string url = URL();
  std::string reply;
  try {
    reply = CameraPost(post);
  } catch (const ECameraAddressError&) {
    throw;
  } catch (const std::exception&) {
    if (!TThreadListEx::SleepUnlessTerminated(timings.RetryDelayMs)) throw std::runtime_error("The request was stopped");
    try {
      reply = CameraPost(post);
    } catch (const std::exception& e) {
      Raise(Spec, Spec.PostCode, FormatText(Spec.Template, {url, e.what()}));
    }
  }
  try {
    return Json::parse(reply);
  } catch (const std::exception& e) {
    Raise(Spec, Spec.ParseCode, FormatText(Spec.Template, {url, e.what()}));
  }
}

namespace {

OrderedJson NewBody() { return OrderedJson{{"ClientDateTime", ClientDateTime()}}; }

const TCV47Module::TRequestSpec kLoginSpec{"/app/login", false, TRequestClass::Login,
                                            static_cast<int32_t>(0x800FF006u), static_cast<int32_t>(0x800FF007u),
                                            "Unable to login to %s (%s)", "Unable to login to %s"};
const TCV47Module::TRequestSpec kLogoutSpec{"/app/logout", false, TRequestClass::Logout,
                                             static_cast<int32_t>(0x800FF008u), static_cast<int32_t>(0x800FF009u),
                                             "Unable to logout from %s (%s)", "Unable to Logout to %s"};
// The session check and the keep-alive raise nothing for a failed POST or an unparsable
// reply: they answer false.
const TCV47Module::TRequestSpec kSessionSpec{"/app/sessionexists", false, TRequestClass::None, -1, -1, "%s (%s)",
                                              "Unable to get Session # from %s"};
const TCV47Module::TRequestSpec kStatusSpec{"/app/getstatus", false, TRequestClass::None, -1, -1, "%s (%s)", "%s"};

}  // namespace

// ---- requests ---------------------------------------------------------------------------------------

bool TCV47Module::RequestSessionExists() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return false;
  }
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  Json reply;
  try {
    reply = SendRequest(kSessionSpec, body);
  } catch (const std::exception&) {
    return false;
  }
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatText(kSessionSpec.ShortTemplate, {URL()}));
  return IntMember(reply, "ResultCode", 0) >= 0;
}

int32_t TCV47Module::RequestLogin() {
  if (RequestSessionExists()) return 0;
  OrderedJson body = NewBody();
  body["DeveloperKey"] = DeveloperKey();
  body["ServerPassword"] = ServerPassword();
  body["UserCode"] = UserCode();
  body["CPUserId"] = UserID();
  Json reply;
  try {
    reply = SendRequest(kLoginSpec, body);
  } catch (const ECV47ModuleException& e) {
    if (e.ErrorCode == kLoginSpec.PostCode) SetModuleOnline(false);
    throw;
  }
  if (!reply.is_object()) {
    StoreLocked(FLoggedIn, false);
    throw ECV47LoginException(kCameraUnusableReply, FormatText(kLoginSpec.ShortTemplate, {URL()}));
  }
  std::string key = TextMember(reply, "sessionKey");
  {
    std::lock_guard lock(FLock);
    FSessionKey = key;
    FServerParametersVersion = static_cast<int32_t>(IntMember(reply, "ServerParametersVersion", FServerParametersVersion));
    FPartitionNo = static_cast<int32_t>(IntMember(reply, "AreaId", FPartitionNo));
    FLoggedIn = !key.empty();
  }
  if (!key.empty()) {
    // The keep-alive timer belongs to the main thread: installed and run there.
    TThreadListEx::CallMain([this] { StartPolling(); });
    return 0;
  }
  TThreadListEx::CallMain([this] { StopPolling(false); });
  throw ECV47LoginException(static_cast<int32_t>(IntMember(reply, "ResultCode", 0)),
                            FormatText(kLoginSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
}

int32_t TCV47Module::RequestLogout() {
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  const Json reply = SendRequest(kLogoutSpec, body);
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatText(kLogoutSpec.ShortTemplate, {URL()}));
  const int64_t code = IntMember(reply, "ResultCode", 0);
  if (code < 0)
    throw ECV47LogoutException(static_cast<int32_t>(code),
                               FormatText(kLogoutSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
  StoreLocked(FLoggedIn, false);
  return 0;
}

bool TCV47Module::RequestStatus() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return false;
  }
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  body["StatusType"] = 1;
  body["KeepAlive"] = true;
  try {
    const Json reply = SendRequest(kStatusSpec, body);
    if (!reply.is_object()) return false;
    IntMember(reply, "ResultCode", 0);  // read, but the text decides
    return TextMember(reply, "ResultStr") == kStatusSuccessText;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- error texts --------------------------------------------------------------------------------

int32_t TCV47Module::GetErrorDescription(int32_t, std::string& ErrorMsg) const {
  ErrorMsg.clear();
  return kCameraE_FAIL;
}

bool TCV47Module::GetErrorFromPost(int32_t ErrorCode) const {
  switch (static_cast<uint32_t>(ErrorCode)) {
    case 0x800FF002u: case 0x800FF004u: case 0x800FF006u: case 0x800FF008u: case 0x800FF00Au:
    case 0x800FF00Cu: case 0x800FF00Eu: case 0x800FF010u: case 0x800FF012u: case 0x800FF014u:
      return true;
    default:
      return false;
  }
}

std::string TCV47Module::GetErrorSolution(int32_t) const { return {}; }

bool TCV47Module::IsCommunicationError(int32_t) const { return true; }

// ---- workers ------------------------------------------------------------------------------------

int32_t TCV47Module::StartWorker(std::function<void()> Work) {
  return FThreadList->AddThread(std::move(Work)) ? 0 : kCameraE_FAIL;
}

std::pair<int32_t, std::string> TCV47Module::MapFailure(std::exception_ptr Failure, bool AddressRows) {
  try {
    std::rethrow_exception(Failure);
  } catch (const ECameraAddressError& e) {
    if (!AddressRows) return {-1, e.what()};
    switch (e.Kind) {
      case ECameraAddressError::TKind::NoHost: return {-1, foundation::TranslateConst(1383, e.what())};
      case ECameraAddressError::TKind::NoPort: return {-1, foundation::TranslateConst(1959, e.what())};
      case ECameraAddressError::TKind::Unparsable: break;
    }
    return {-1, foundation::TranslateConst(1960, e.what())};
  } catch (const ECV47ModuleException& e) {
    return {e.ErrorCode, e.what()};
  } catch (const std::exception& e) {
    return {-1, e.what()};
  }
}

void TCV47Module::SetLastError(int32_t Code, const std::string& Text) {
  std::lock_guard lock(FLock);
  FLastErrorCode = Code;
  FLastErrorMsg = Text;
}

void TCV47Module::HandleError(int32_t Code, const std::string& Text, const TCameraErrorCallback& OnError) {
  if (TThreadListEx::CurrentTerminated()) return;
  SetLastError(Code, Text);
  TThreadListEx::CallMain([&] {
    if (OnError) OnError(LastErrorCode(), LastErrorMsg());
  });
}

void TCV47Module::HandleError(int32_t Code, const std::string& Text, const TCameraSenderErrorCallback& OnError) {
  if (TThreadListEx::CurrentTerminated()) return;
  SetLastError(Code, Text);
  TThreadListEx::CallMain([&] {
    if (OnError) OnError(this, LastErrorCode(), LastErrorMsg());
  });
}

int32_t TCV47Module::Login(std::function<void()> OnComplete, TCameraErrorCallback OnError) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    try {
      RequestLogin();
    } catch (...) {
      const auto [code, text] = MapFailure(std::current_exception(), true);
      HandleError(code, text, OnError);
      return;
    }
    TThreadListEx::CallMain([&] {
      if (OnComplete) OnComplete();
    });
  });
}

int32_t TCV47Module::GetStatus(std::function<void(TCV47Module* Sender, bool Value)> OnComplete,
                               TCameraSenderErrorCallback OnError) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    bool value = false;
    try {
      value = RequestStatus();
    } catch (...) {
      const auto [code, text] = MapFailure(std::current_exception(), false);
      HandleError(code, text, OnError);
      return;
    }
    TThreadListEx::CallMain([&] {
      if (OnComplete) OnComplete(this, value);
    });
  });
}

int32_t TCV47Module::CloseServerSession() {
  return StartWorker([this] {
    try {
      RequestLogout();
    } catch (...) {
      const auto [code, text] = MapFailure(std::current_exception(), false);
      HandleError(code, text, TCameraErrorCallback());
    }
  });
}

int32_t TCV47Module::PhysicalModuleParamsChanged(int32_t ParamsVersion, TOnModuleParamsChangedNotify OnChanged,
                                                 TOnModuleLoginFailNotify OnFail) {
  {
    std::lock_guard lock(FLock);
    FModuleInfoParamsVersion = ParamsVersion;
  }
  FOnModuleParamsChangedNotify = OnChanged;
  FOnModuleLoginFail = OnFail;
  return Login(
      [this, OnChanged] {
        if (OnChanged) OnChanged(this, true);
      },
      [this, OnFail](int32_t code, const std::string& text) {
        if (OnFail) OnFail(this, code, text);
      });
}

int32_t TCV47Module::AbortServerOperation() {
  {
    std::lock_guard lock(FLock);
    FPollEth0UPnPStatus = false;
    FPollWLan0UPnPStatus = false;
  }
  FThreadList->TerminateAllThread();
  StopPolling(true);
  return 0;
}

// ---- the session cycle (main thread) -------------------------------------------------------------

void TCV47Module::SetModuleOnline(bool Online) {
  StoreLocked(FIsModuleOnline, Online);
  if (!Online) TThreadListEx::CallMain([this] { StopPolling(false); });
}

bool TCV47Module::PollingTimerEnabled() const { return FPollingTimer && FPollingTimer->Enabled(); }

void TCV47Module::StartPolling() {
  FPollingHandlerInstalled = true;
  OnPollingTimer();
}

void TCV47Module::StopPolling(bool RemoveHandler) {
  if (FPollingTimer) FPollingTimer->Stop();
  if (RemoveHandler) FPollingHandlerInstalled = false;
}

void TCV47Module::OnPollingTimer() {
  IModuleMainThread* mainThread = ModuleMainThread();
  if (!mainThread) return;
  if (!FPollingTimer) {
    FPollingTimer = std::make_unique<TModuleTimer>(*mainThread, [this] {
      if (FPollingHandlerInstalled) OnPollingTimer();
    });
  }
  FPollingTimer->Stop();
  if (!IsModuleConnected()) return;
  GetStatus([this](TCV47Module* sender, bool value) { HandleKeepAliveResult(sender, value); },
            [this](TCV47Module* sender, int32_t code, const std::string& text) {
              HandleKeepAliveError(sender, code, text);
            });
  FPollingTimer->Start(kPollingIntervalMs);
}

void TCV47Module::HandleKeepAliveResult(TCV47Module* Sender, bool Value) {
  if (OnKeepAliveSuccess) OnKeepAliveSuccess(Sender, Value);
  if (Value) return;
  StopPolling(false);
  Login(nullptr, nullptr);
}

void TCV47Module::HandleKeepAliveError(TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg) {
  if (OnKeepAliveError) OnKeepAliveError(Sender, ErrorCode, ErrorMsg);
  StopPolling(false);
  Login(nullptr, nullptr);
}

}  // namespace panel
