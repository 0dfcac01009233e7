// The camera module's web API frame: one request (address checks, body, POST with one
// retry, reply checks), the workers of the public operations with their error mapping, and
// the session cycle of login, keep-alive and re-login.
#include "panel/modules/camera/camera_defaults.h"
#include "panel/modules/camera/camera_http.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/icmp_ping.h"
#include "panel/modules/camera/locate_adapter.h"
#include "panel/modules/camera/locating_service.h"
#include "panel/modules/module_main_thread.h"
#include "panel/modules/module_site_services.h"

#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "platform/text_utf16.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

namespace panel {

// Pairs each "%s" with the next value from left to right: "Unable to ping %s (%s)" with "cam" and
// "timeout" gives "Unable to ping cam (timeout)". A placeholder with no value left vanishes, and
// surplus values are ignored. Only the template is scanned, so a "%s" inside a value, such as a
// camera's own error text, is copied as it stands.
std::string FormatCameraText(const char* Template, std::initializer_list<std::string> Values) {
  std::string out;
  auto value = Values.begin();
  for (const char* p = Template; *p; ++p) {
    // Looking one character ahead stays inside the string: p[0] is not the terminator here, so
    // p[1] is at worst the terminating zero. A lone "%" is copied like any other character.
    if (p[0] == '%' && p[1] == 's') {
      if (value != Values.end()) out += *value++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Takes the local calendar fields and converts them back with timegm, which applies no zone. On a
// workstation two hours ahead of UTC, the instant 1970-01-01 00:00 UTC reads locally as 02:00 and
// gives 7200, not 0.
int64_t CameraTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int64_t>(timegm(&local));
}

// Both sides of a comparison need this form: " ab12 " and "AB12" give the same key only when each
// has passed through here.
std::string CameraSerialKey(const std::string& Serial) {
  std::string key(foundation::TrimBlanks(Serial));
  // The cast to unsigned char matters: toupper is undefined for the negative values that a byte
  // above 127 has where char is signed.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Gap between two keep-alives. OnPollingTimer restarts the timer with it on each run, so it counts
// from the latest run.
constexpr uint32_t kPollingIntervalMs = 30000;
// RequestStatus compares the camera's ResultStr with this text exactly. A reply with any other
// wording counts as a failed keep-alive and leads to a new login.
constexpr const char* kStatusSuccessText = "Get status request successful";

std::string ClientDateTime() { return std::to_string(CameraTimeStamp()); }

// Gives Missing when the member is absent or is not an integer, so 1.5 or "5" is treated like no
// member at all. Callers choose Missing to suit: 0 for result codes, which makes a reply without a
// code a success, or the field's present value to leave it unchanged.
int64_t IntMember(const Json& Object, const char* Key, int64_t Missing) {
  const auto it = Object.find(Key);
  if (it == Object.end() || !it->is_number_integer()) return Missing;
  return it->get<int64_t>();
}

// An absent member, one of another type and an empty text all come back as the empty text; a
// caller cannot tell them apart.
std::string TextMember(const Json& Object, const char* Key) {
  const auto it = Object.find(Key);
  if (it == Object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// Selects the exception type that Raise throws. None stands for requests whose callers catch the
// failure and turn it into a plain result.
enum class TRequestClass { Ping, Login, Logout, ReadParams, WriteParams, Register, Unregister, SiteID, None };

// Ping error for an address that answers, but where the camera reports a serial number other than
// this module's.
constexpr int32_t kOtherSerialNumber = static_cast<int32_t>(0x800FF001u);
// The camera's answer to a ping status while it waits for its receiver registration.
constexpr int32_t kPingRegistrationPending = static_cast<int32_t>(0x80180002u);
// Sent as ReportingProfile in the receiver registration; the ReceiverProfileID property is not
// read there.
constexpr int32_t kCameraReportingProfile = 254;

}  // namespace

// The constants below fill this by position, so a new or moved field means changing each of them.
// The texts are held as plain pointers and must outlive the spec; string literals do.
struct TCV47Module::TRequestSpec {
  const char* Path;
  // Picks the long read time-out in SendRequest. Among the specs below only the receiver
  // registration sets it.
  bool LongRead;
  TRequestClass Class;
  // Reported when the POST itself failed, after the retry for camera requests. A new code must
  // also be entered in GetErrorFromPost, or it will not be recognized as a POST failure.
  int32_t PostCode;
  // Reported when a reply arrived but was not valid JSON. In the specs that have codes of their
  // own it is PostCode plus one, as in 0x800FF006 and 0x800FF007 for the login.
  int32_t ParseCode;
  const char* Template;       // address and the failure's message
  const char* ShortTemplate;  // the reply was no object: address
};

// Turns the spec's class into the exception type, so one request routine serves all operations.
// Each path throws, which SendRequest relies on: after a failed retry or parse it has nothing to
// return. The code travels in the exception and comes out again in MapFailure.
void TCV47Module::Raise(const TRequestSpec& Spec, int32_t Code, const std::string& Message) const {
  switch (Spec.Class) {
    case TRequestClass::Ping: throw ECV47PingException(Code, Message);
    case TRequestClass::Login: throw ECV47LoginException(Code, Message);
    case TRequestClass::Logout: throw ECV47LogoutException(Code, Message);
    case TRequestClass::ReadParams: throw ECV47ReadParamsException(Code, Message);
    case TRequestClass::WriteParams: throw ECV47WriteParamsException(Code, Message);
    case TRequestClass::Register: throw ECV47RegisterToReceiverException(Code, Message);
    case TRequestClass::Unregister: throw ECV47UnregisterFromHLCException(Code, Message);
    case TRequestClass::SiteID: throw ECV47GetSiteIDFromHLCException(Code, Message);
    case TRequestClass::None: break;
  }
  throw ECV47ModuleException(Code, Message);
}

// Used here for the error texts; the request itself passes host and port separately. UseHTTPS
// takes FLock, which is not recursive, so calling this with FLock held would deadlock.
std::string TCV47Module::URL() const {
  return FormatCameraText(UseHTTPS() ? "HTTPS://%s:%s" : "HTTP://%s:%s",
                    {platform::Utf16ToUtf8(IPAddress()), std::to_string(WebPort)});
}

// An address made only of blanks or control characters counts as none, and so does a port of 0 or
// below. An empty address never enters the loop and stays blank.
bool TCV47Module::HasModuleAddress() const {
  const std::u16string& address = IPAddress();
  bool blank = true;
  for (char16_t c : address)
    if (c > 32) blank = false;
  return !blank && WebPort > 0;
}

// Blocks for up to two POSTs and the pause between them, so it belongs on a worker, whose stop
// flag it also watches. The result may be any JSON value: a bare number or an array parses too, so
// each caller has to test is_object before it treats the reply as an answer.
Json TCV47Module::SendRequest(const TRequestSpec& Spec, OrderedJson& Body) {
  const std::string host = platform::Utf16ToUtf8(IPAddress());
  const bool https = UseHTTPS();
  // An address the request cannot use sends nothing and is no POST failure.
  CheckCameraAddress(host, WebPort);
  const TCameraDefaults defaults = CameraDefaults();
  // The test stands before the first POST, so nothing leaves the workstation. The exception
  // carries no code of the spec and therefore reaches the error callback as -1.
  if (!https && !defaults.AllowPlainHTTP)
    throw std::runtime_error("Plain HTTP to the camera is refused: its codes and session would travel in clear");
  const TCameraHttpTimings timings = CameraHttpTimings();
  TCameraPost post;
  post.Https = https;
  post.Host = host;
  post.Port = WebPort;
  post.Path = Spec.Path;
  // The body is turned into text once, so the retry sends the same bytes, including the original
  // ClientDateTime. It happens outside the try blocks: text that is not valid UTF-8 makes dump
  // throw, and that failure does not get the spec's POST code.
  post.Body = Body.dump();
  post.BindAddress = platform::Utf16ToUtf8(NetworkInterfaceIpAddress);
  post.ReadTimeoutMs = Spec.LongRead ? timings.LongReadMs : timings.ReadMs;
  post.VerifyCertificates = defaults.VerifyCertificates;
  post.CAFile = defaults.CAFile;
  // Evaluated each time it is called, so a stop requested while the POST is under way is seen too.
  post.Stop = [] { return TThreadListEx::CurrentTerminated(); };

  const std::string url = URL();
  std::string reply;
  try {
    reply = CameraPost(post);
  } catch (const ECameraAddressError&) {
    // Repeating the POST would not cure an unusable address. The exception keeps its type because
    // MapFailure picks its text from it.
    throw;
  } catch (const std::exception&) {
    // Waits before the second attempt and gives up if the worker is told to stop meanwhile.
    // HandleError stays silent on a stopped worker, so this message does not reach the operation's
    // callback.
    if (!TThreadListEx::SleepUnlessTerminated(timings.RetryDelayMs)) throw std::runtime_error("The request was stopped");
    try {
      reply = CameraPost(post);
    } catch (const std::exception& e) {
      // Only the second failure is reported; the text of the first is dropped.
      Raise(Spec, Spec.PostCode, FormatCameraText(Spec.Template, {url, e.what()}));
    }
  }
  // A reply that cannot be parsed is not asked for again: the camera has already received the
  // request and may have acted on it.
  try {
    return Json::parse(reply);
  } catch (const std::exception& e) {
    Raise(Spec, Spec.ParseCode, FormatCameraText(Spec.Template, {url, e.what()}));
  }
}

namespace {

// Common start of the camera requests. The ordered type keeps insertion order, so ClientDateTime
// stays the first member, and it goes out as decimal text, not as a number.
OrderedJson NewBody() { return OrderedJson{{"ClientDateTime", ClientDateTime()}}; }

// RequestLogin compares a failure with this POST code to decide whether the module goes offline.
// In Template the first "%s" takes the address and the second the reason; ShortTemplate takes the
// address alone.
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
// RequestStatus turns an exception into false, so neither the codes nor the texts of this spec
// reach a caller.
const TCV47Module::TRequestSpec kStatusSpec{"/app/getstatus", false, TRequestClass::None, -1, -1, "%s (%s)", "%s"};
const TCV47Module::TRequestSpec kPingSpec{"/app/pingstatus", false, TRequestClass::Ping,
                                           static_cast<int32_t>(0x800FF002u), static_cast<int32_t>(0x800FF003u),
                                           "Unable to ping %s (%s)", "Unable to Ping to %s"};
// Same path as the parameter read, but with no exception class of its own: RequestUPnPParams turns
// a failure into E_FAIL, so that one missed reply does not end the poll.
const TCV47Module::TRequestSpec kUPnPSpec{"/app/getserverparams", false, TRequestClass::None, -1, -1, "%s (%s)", "%s"};
const TCV47Module::TRequestSpec kReadParamsSpec{"/app/getserverparams", false, TRequestClass::ReadParams,
                                                 static_cast<int32_t>(0x800FF00Au), static_cast<int32_t>(0x800FF00Bu),
                                                 "Unable to request server parameters from %s (%s)",
                                                 "Unable to RequestServerParams to %s"};
const TCV47Module::TRequestSpec kConfigSpec{"/app/serverconfig", false, TRequestClass::WriteParams,
                                             static_cast<int32_t>(0x800FF00Cu), static_cast<int32_t>(0x800FF00Du),
                                             "Unable to configure server parameters to %s (%s)",
                                             "Unable to ConfigureServerParams to %s"};
const TCV47Module::TRequestSpec kRegisterSpec{"/app/initreceiverregistration", true, TRequestClass::Register,
                                               static_cast<int32_t>(0x800FF00Eu), static_cast<int32_t>(0x800FF00Fu),
                                               "Unable to register to IP receiver %s (%s)",
                                               "Unable to RegisterToIPReceiver to %s"};
// The locating service's requests: the address in their texts is LocatingServiceURL.
const TCV47Module::TRequestSpec kUnregisterSpec{"/UnregisterModule", false, TRequestClass::Unregister,
                                                 static_cast<int32_t>(0x800FF010u), static_cast<int32_t>(0x800FF011u),
                                                 "Unable to UnregisterModule from %s (%s)",
                                                 "Unable to UnregisterModule from %s"};
const TCV47Module::TRequestSpec kSiteIDSpec{"/GetInfoInstaller", false, TRequestClass::SiteID,
                                             static_cast<int32_t>(0x800FF012u), static_cast<int32_t>(0x800FF013u),
                                             "Unable to get SiteID from %s (%s)", "Unable to get SiteID from %s"};

// One request to the locating service, steps 5 to 8 of the frame: the parsed reply object.
Json SendServiceRequest(const TCV47Module::TRequestSpec& Spec, const OrderedJson& Body,
                        const std::function<void(int32_t, const std::string&)>& Raise) {
  const std::string url = LocatingServiceURL();
  std::string replyText;
  try {
    // One attempt only; unlike the camera requests there is no pause and no second POST.
    replyText = PostToLocatingService(Spec.Path, Body.dump());
  } catch (const ELocatingServiceUnavailable&) {
    // Passed on with its own type and text, so it is not reported as a failed POST of this
    // operation.
    throw;
  } catch (const std::exception& e) {
    // The Raise passed in has to throw. It is a plain std::function, so nothing but its body keeps
    // an empty reply text from going on to the parser.
    Raise(Spec.PostCode, FormatCameraText(Spec.Template, {url, e.what()}));
  }
  Json reply;
  try {
    reply = Json::parse(replyText);
  } catch (const std::exception& e) {
    Raise(Spec.ParseCode, FormatCameraText(Spec.Template, {url, e.what()}));
  }
  // Guarantees the callers an object, so they can look up "d" directly.
  if (!reply.is_object()) Raise(kCameraUnusableReply, FormatCameraText(Spec.ShortTemplate, {url}));
  return reply;
}

// Shared start of both service requests: the key, then the user's name and password as given. The
// error texts of these requests quote the service address and the failure, not this body.
OrderedJson ServiceBody(const std::string& UserName, const std::string& Password) {
  OrderedJson body;
  body["key"] = RequireLocatingServiceKey();
  body["user"] = OrderedJson{{"username", UserName}, {"password", Password}};
  return body;
}

}  // namespace

// ---- requests ---------------------------------------------------------------------------------------

bool TCV47Module::RequestSessionExists() {
  // With no usable address there is nothing to ask. Going offline also stops the keep-alive timer.
  // RequestLogin takes the false as "no session" and goes on to its own request, where the address
  // check reports the problem.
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
    // No answer is treated like no session, so the login is tried and its own failure is the one
    // reported.
    return false;
  }
  // A reply that is JSON but no object is different: the exception leaves RequestLogin as well,
  // and no login is attempted.
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatCameraText(kSessionSpec.ShortTemplate, {URL()}));
  // A reply without ResultCode counts as an existing session; a ResultCode of -5 means there is
  // none.
  return IntMember(reply, "ResultCode", 0) >= 0;
}

// First step of the parameter read, the parameter write and the receiver registration, as well as
// the whole of Login. If the camera still knows the session, it returns at once and leaves the
// stored key and versions alone. Otherwise it logs in, stores the key and starts the keep-alive on
// the main thread. A failure leaves as an exception.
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
    // Only a failed POST takes the module offline. With an unparsable reply something did answer
    // at that address, so the online flag is left as it was.
    if (e.ErrorCode == kLoginSpec.PostCode) SetModuleOnline(false);
    throw;
  }
  if (!reply.is_object()) {
    StoreLocked(FLoggedIn, false);
    throw ECV47LoginException(kCameraUnusableReply, FormatCameraText(kLoginSpec.ShortTemplate, {URL()}));
  }
  // The session key decides whether the login succeeded; ResultCode is used only to describe a
  // refusal.
  std::string key = TextMember(reply, "sessionKey");
  {
    // The block ends before CallMain below. The polling code on the main thread reads fields
    // through getters that take FLock, so holding it across that call could lock up both threads.
    std::lock_guard lock(FLock);
    FSessionKey = key;
    // The field's own value is the fallback, so a reply without the member keeps the version known
    // so far. The partition number on the next line works the same way.
    FServerParametersVersion = static_cast<int32_t>(IntMember(reply, "ServerParametersVersion", FServerParametersVersion));
    FPartitionNo = static_cast<int32_t>(IntMember(reply, "AreaId", FPartitionNo));
    // A refused login has already overwritten the old key with an empty one, and this clears the
    // flag along with it.
    FLoggedIn = !key.empty();
  }
  if (!key.empty()) {
    // The keep-alive timer belongs to the main thread: installed and run there.
    TThreadListEx::CallMain([this] { StartPolling(); });
    return 0;
  }
  // Stops the keep-alive but leaves the handler installed, so a later successful login can resume
  // it.
  TThreadListEx::CallMain([this] { StopPolling(false); });
  // A refusal without ResultCode is reported with code 0. Callers should therefore go by which
  // callback ran, not by the sign of the code.
  throw ECV47LoginException(static_cast<int32_t>(IntMember(reply, "ResultCode", 0)),
                            FormatCameraText(kLoginSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
}

// Reports failure by exception. FLoggedIn is cleared only after the camera has accepted the
// logout, so a failed one leaves the flag as it was.
int32_t TCV47Module::RequestLogout() {
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  const Json reply = SendRequest(kLogoutSpec, body);
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatCameraText(kLogoutSpec.ShortTemplate, {URL()}));
  const int64_t code = IntMember(reply, "ResultCode", 0);
  if (code < 0)
    throw ECV47LogoutException(static_cast<int32_t>(code),
                               FormatCameraText(kLogoutSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
  StoreLocked(FLoggedIn, false);
  return 0;
}

// The keep-alive request. A failed POST, an unparsable reply and a wrong status text all end as
// false, so GetStatus delivers them through its completion callback, not its error callback, and
// the session cycle answers with a new login.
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

// Decides whether the module is online. A missing address returns E_FAIL without an exception, so
// Ping reports it through OnComplete; the other failures throw and reach OnError. A normal answer,
// or the one for a pending registration, sets the module online.
int32_t TCV47Module::RequestPingStatus() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return kCameraE_FAIL;
  }
  bool online = false;
  try {
    OrderedJson body = NewBody();
    body["DeveloperKey"] = DeveloperKey();
    body["ServerPassword"] = "";
    const Json reply = SendRequest(kPingSpec, body);
    if (!reply.is_object())
      throw ECV47PingException(kCameraUnusableReply, FormatCameraText(kPingSpec.ShortTemplate, {URL()}));
    // Narrowed before it is compared, so the pending code is recognized both as the unsigned
    // 2149056514 and as the signed -2145910782.
    const auto code = static_cast<int32_t>(IntMember(reply, "ResultCode", 0));
    // Negative codes are failures except the pending one, which still proves that a camera
    // answered.
    if (code < 0 && code != kPingRegistrationPending)
      throw ECV47PingException(code, FormatCameraText(kPingSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
    if (code == kPingRegistrationPending) {
      const std::string serial = CameraSerialKey(TextMember(reply, "SerialNumber"));
      // Catches an address that now belongs to another camera. A reply that leaves out its serial
      // number passes, as there is nothing to compare.
      if (!serial.empty() && serial != SerialNo())
        throw ECV47PingException(kOtherSerialNumber,
                                 FormatCameraText("The IP address of the selected serial # (%s) is invalid", {SerialNo()}));
      // Released at the end of this block. SetModuleOnline below takes FLock again and would
      // deadlock if it were still held.
      std::lock_guard lock(FLock);
      FRegistrationStatusCode = static_cast<int32_t>(IntMember(reply, "ReceiverRegistrationStatusCode", 0));
      FRegistrationStatusDescription = TextMember(reply, "ReceiverRegistrationStatusDescription");
    }
    online = true;
  } catch (...) {
    // Any failure in the block, whether transport, parsing, a refusal or a foreign serial number,
    // takes the module offline first; the original exception then goes on unchanged.
    SetModuleOnline(false);
    throw;
  }
  SetModuleOnline(online);
  return 0;
}

int32_t TCV47Module::RequestUPnPParams() {
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  Json reply;
  try {
    reply = SendRequest(kUPnPSpec, body);
  } catch (const std::exception&) {
    // E_FAIL is negative, which RunUPnPPoll reads as "no answer this time" and goes on polling.
    return kCameraE_FAIL;
  }
  if (!reply.is_object() || IntMember(reply, "ResultCode", 0) < 0) return kCameraE_FAIL;
  // Has to come before the return, which reads the UPnP fields after the reply has been taken in.
  ParseUPnPParams(&reply);
  return Eth0UPnPEnabled() && PollEth0UPnPStatus() ? 0 : 1;
}

// Fills three things from one reply: ServerParams1 with the reply's text, ServerParams0 with what
// CopyServerParams makes of it, then the separate properties. The checks come first, so a refused
// or malformed reply leaves all three as they were.
int32_t TCV47Module::RequestServerParams() {
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  const Json reply = SendRequest(kReadParamsSpec, body);
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatCameraText(kReadParamsSpec.ShortTemplate, {URL()}));
  const int64_t code = IntMember(reply, "ResultCode", 0);
  if (code < 0)
    throw ECV47ReadParamsException(static_cast<int32_t>(code),
                                   FormatCameraText(kReadParamsSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
  // The reply is held in the sorted JSON type, so the stored text has its keys in alphabetical
  // order, not in the order the camera sent them.
  SetServerParams1(reply.dump());
  std::string params0;
  CopyServerParams(ServerParams1(), params0);
  SetServerParams0(params0);
  ParseServerParams(&reply);
  return 0;
}

// With no module to compare, all parameters are sent; with one, only the differences. The accepted
// state then becomes ServerParams1. The camera's session key must already be held, which is why
// WriteServerParams logs in first.
int32_t TCV47Module::RequestServerConfig(const TCV47Module* ModuleToCompare) {
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  int32_t version = 0;
  {
    std::lock_guard lock(FLock);
    // Raised and read under one lock, so two workers cannot send the same number: with 7 stored,
    // this request carries 8 and 8 is kept.
    version = ++FServerParametersVersion;
  }
  body["ServerParametersVersion"] = version;
  if (ModuleToCompare) {
    // No differences means success without sending anything to the camera.
    if (AddChangedServerParams(&body, ModuleToCompare) == 0) return 0;
  } else {
    AddServerParams(&body);
  }
  ServerParamsToText();
  const Json reply = SendRequest(kConfigSpec, body);
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatCameraText(kConfigSpec.ShortTemplate, {URL()}));
  const int64_t code = IntMember(reply, "ResultCode", 0);
  if (code < 0)
    throw ECV47WriteParamsException(static_cast<int32_t>(code),
                                    FormatCameraText(kConfigSpec.Template, {URL(), TextMember(reply, "ResultStr")}));
  std::string params1;
  // Reached only after the camera has accepted the parameters, so a refused write does not carry
  // ServerParams0 over into ServerParams1 here.
  CopyServerParams(ServerParams0(), params1);
  SetServerParams1(params1);
  return 0;
}

// Needs a session, so RegisterToReceiver logs in first. The camera's verdict is kept in the
// registration status fields whether it is good or bad; a failed request or a reply that is no
// object leaves the previous status in place.
int32_t TCV47Module::RequestReceiverRegistration() {
  OrderedJson body = NewBody();
  body["SessionKey"] = SessionKey();
  body["ReceiverIPAddress"] = ReceiverIPAddress();
  body["ReceiverIPPort"] = ReceiverIPPort();
  body["ReceiverPassword"] = ReceiverPassword();
  body["ReportingAccount"] = ReceiverAccountNo();
  body["ReportingProfile"] = kCameraReportingProfile;
  const Json reply = SendRequest(kRegisterSpec, body);
  if (!reply.is_object())
    throw ECV47LoginException(kCameraUnusableReply, FormatCameraText(kRegisterSpec.ShortTemplate, {URL()}));
  const auto code = static_cast<int32_t>(IntMember(reply, "ResultCode", 0));
  const std::string description = TextMember(reply, "ResultStr");
  {
    // Stored before the code is judged, so the status getters also show a refusal. The lock has to
    // end with this block, because the exception text below calls URL, which takes FLock itself.
    std::lock_guard lock(FLock);
    FRegistrationStatusCode = code;
    FRegistrationStatusDescription = description;
  }
  if (code < 0) throw ECV47RegisterToReceiverException(code, FormatCameraText(kRegisterSpec.Template, {URL(), description}));
  return 0;
}

// ---- the locating service's requests ----------------------------------------------------------

int32_t TCV47Module::RequestUnregisterModule(const std::string& UserName, const std::string& Password) {
  OrderedJson body = ServiceBody(UserName, Password);
  // The service is told which module to remove by its MAC address; the other service request goes
  // by serial number, compared on this side.
  body["macAddress"] = MACAddress();
  const Json reply = SendServiceRequest(kUnregisterSpec, body, [this](int32_t code, const std::string& text) {
    Raise(kUnregisterSpec, code, text);
  });
  const std::string url = LocatingServiceURL();
  // The service wraps its answer in a member "d", here an object with ResultCode and Message. The
  // installer information uses the same member for an array.
  const auto d = reply.find("d");
  if (d == reply.end() || !d->is_object())
    throw ECV47UnregisterFromHLCException(kCameraUnusableReply, FormatCameraText(kUnregisterSpec.ShortTemplate, {url}));
  const int64_t code = IntMember(*d, "ResultCode", 0);
  if (code < 0)
    throw ECV47UnregisterFromHLCException(static_cast<int32_t>(code),
                                          FormatCameraText(kUnregisterSpec.Template, {url, TextMember(*d, "Message")}));
  return 0;
}

// Success does not mean a site was found: when no site lists this module, the result is 0 and
// SiteID is empty. When the request fails, SiteID is not written.
int32_t TCV47Module::RequestInstallerInfo(const std::string& UserName, const std::string& Password,
                                          std::string& SiteID) {
  const OrderedJson body = ServiceBody(UserName, Password);
  const Json reply = SendServiceRequest(kSiteIDSpec, body, [this](int32_t code, const std::string& text) {
    Raise(kSiteIDSpec, code, text);
  });
  const std::string url = LocatingServiceURL();
  const auto d = reply.find("d");
  // The test for an empty array protects the call to front below, which is undefined on an empty
  // one.
  if (d == reply.end() || !d->is_array() || d->empty())
    throw ECV47GetSiteIDFromHLCException(kCameraUnusableReply, FormatCameraText(kSiteIDSpec.ShortTemplate, {url}));
  const Json& first = d->front();
  // A service error arrives as a ResultCode in the first entry. A first entry that is no object
  // counts as 0, and FindSiteID then skips it.
  const int64_t code = first.is_object() ? IntMember(first, "ResultCode", 0) : 0;
  if (code < 0)
    throw ECV47GetSiteIDFromHLCException(
        static_cast<int32_t>(code), FormatCameraText("Unable to GetSiteID from %s (%s)", {url, TextMember(first, "Message")}));
  SiteID = FindSiteID(reply);
  return 0;
}

std::string TCV47Module::FindSiteID(const Json& Reply) const {
  // Normalized like the serial numbers in the list, so differences in case or surrounding blanks
  // do not hide a match.
  const std::string own = CameraSerialKey(SerialNo());
  if (!Reply.is_object()) return {};
  const auto d = Reply.find("d");
  if (d == Reply.end() || !d->is_array()) return {};
  for (const Json& site : *d) {
    // Entries of the wrong shape are skipped, here and below, so one malformed site does not hide
    // the others.
    if (!site.is_object()) continue;
    const auto modules = site.find("Modules");
    if (modules == site.end() || !modules->is_array()) continue;
    for (const Json& module : *modules) {
      if (!module.is_object() || CameraSerialKey(TextMember(module, "SerialNumber")) != own) continue;
      const auto id = site.find("ID");
      // The first site that lists the module decides; if it has no ID, the search ends with an
      // empty text and later sites are not tried.
      if (id == site.end()) return {};
      // A numeric ID is turned into its JSON text, so 42 becomes "42".
      return id->is_string() ? id->get<std::string>() : id->dump();
    }
  }
  return {};
}

int32_t TCV47Module::GetHLCErrorDescription(int32_t ErrorCode, std::string& ErrorMsg) const {
  struct TServiceText {
    int32_t Code;
    int Id;
    const char* Text;
  };
  // Each row holds the service's code, the translation id and the English text for it. The table
  // is static, but the translation is looked up on each call, not when the table is built.
  static const TServiceText kTexts[] = {
      {-3, 2142, "Invalid developer key"},
      {-4, 2143, "Invalid installer name or password"},
      {-5, 2144, "Operation not allowed"},
      {-10, 2145, "Site already registered"},
      {-11, 2146, "Site not found"},
      {-20, 2147, "Module already registered"},
      {-21, 2148, "Module not found"},
      {-22, 2149, "Module name already exists in database"},
      {-30, 2150, "Another panel serial number is assigned to this site"},
      {-31, 2151, "Missing panel serial number"},
      {-32, 2152, "Panel serial number not found"},
  };
  ErrorMsg.clear();
  for (const TServiceText& text : kTexts)
    if (text.Code == ErrorCode) ErrorMsg = foundation::TranslateConst(text.Id, text.Text);
  return foundation::TrimBlanks(ErrorMsg).empty() ? kCameraE_FAIL : 0;
}

// ---- error texts --------------------------------------------------------------------------------

int32_t TCV47Module::GetErrorDescription(int32_t, std::string& ErrorMsg) const {
  ErrorMsg.clear();
  return kCameraE_FAIL;
}

// Tells a failed POST from a reply that came but was unusable: 0x800FF006 gives true, the matching
// parse code 0x800FF007 false. The cast to unsigned is needed because these case labels do not fit
// a signed 32-bit value.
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
  // Work outlives the call that started it, so it must own its callbacks and texts by value. It
  // may keep a plain pointer to the module, because the destructor waits for the workers.
  return FThreadList->AddThread(std::move(Work)) ? 0 : kCameraE_FAIL;
}

// Rethrows the failure to sort it by type, so Failure must hold an exception. The handlers run
// from the specific to the general; putting std::exception first would lose the codes. Only
// ECV47ModuleException supplies a code of its own, and the other rows give -1.
std::pair<int32_t, std::string> TCV47Module::MapFailure(std::exception_ptr Failure, bool AddressRows) {
  try {
    std::rethrow_exception(Failure);
  } catch (const ECameraAddressError& e) {
    // Operations that do not go to the camera's address through a login or ping pass false and get
    // the exception's own text.
    if (!AddressRows) return {-1, e.what()};
    switch (e.Kind) {
      case ECameraAddressError::TKind::NoHost: return {-1, foundation::TranslateConst(1383, e.what())};
      case ECameraAddressError::TKind::NoPort: return {-1, foundation::TranslateConst(1959, e.what())};
      // Leaves the switch for the general address text below.
      case ECameraAddressError::TKind::Unparsable: break;
    }
    return {-1, foundation::TranslateConst(1960, e.what())};
  } catch (const ECV47ModuleException& e) {
    return {e.ErrorCode, e.what()};
  } catch (const std::exception& e) {
    return {-1, e.what()};
  }
}

// Code and text are written under one lock, so two failing workers cannot leave the code of one
// with the text of the other.
void TCV47Module::SetLastError(int32_t Code, const std::string& Text) {
  std::lock_guard lock(FLock);
  FLastErrorCode = Code;
  FLastErrorMsg = Text;
}

// Ends a failed operation on its worker: the error is recorded first, then reported on the main
// thread, so a callback that asks the module for its last error finds it. The lambda refers to
// this call's OnError and so must run before CallMain returns.
void TCV47Module::HandleError(int32_t Code, const std::string& Text, const TCameraErrorCallback& OnError) {
  // A stopped worker records nothing and calls nobody; its caller has aborted, or the module is
  // being freed.
  if (TThreadListEx::CurrentTerminated()) return;
  SetLastError(Code, Text);
  TThreadListEx::CallMain([&] {
    if (OnError) OnError(LastErrorCode(), LastErrorMsg());
  });
}

// Same path for callbacks that also take the module as sender.
void TCV47Module::HandleError(int32_t Code, const std::string& Text, const TCameraSenderErrorCallback& OnError) {
  if (TThreadListEx::CurrentTerminated()) return;
  SetLastError(Code, Text);
  TThreadListEx::CallMain([&] {
    if (OnError) OnError(this, LastErrorCode(), LastErrorMsg());
  });
}

// Either callback may be null, as in the re-login of the session cycle. OnComplete also runs when
// the camera still knew the old session and no new login was needed.
int32_t TCV47Module::Login(std::function<void()> OnComplete, TCameraErrorCallback OnError) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    try {
      RequestLogin();
    } catch (...) {
      const auto [code, text] = MapFailure(std::current_exception(), true);
      HandleError(code, text, OnError);
      // Without this return a failed login would also report completion.
      return;
    }
    TThreadListEx::CallMain([&] {
      if (OnComplete) OnComplete();
    });
  });
}

// OnComplete with false is the usual sign of a lost session or an unreachable camera, since
// RequestStatus catches the request's exceptions. OnError is left for what fails outside that.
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
      // There is no callback, so a failed logout shows only in LastErrorCode and LastErrorMsg. The
      // typed empty callback picks the overload; a bare nullptr would fit both.
      HandleError(code, text, TCameraErrorCallback());
    }
  });
}

// Runs Steps on a worker; its result goes to OnDone on the main thread, a failure (mapped with
// the operation's address rows) to Fail.
namespace {

// The steps hand results to done through variables that both lambdas capture by reference, which
// live in the worker's frame. Done is called outside the try block, so an exception from a
// completion callback is not passed to fail as if the operation had failed.
template <class Steps, class Done, class Fail>
void RunOperation(bool AddressRows, Steps&& steps, Done&& done, Fail&& fail) {
  try {
    steps();
  } catch (...) {
    const auto [code, text] = TCV47Module::MapFailure(std::current_exception(), AddressRows);
    fail(code, text);
    return;
  }
  TThreadListEx::CallMain(done);
}

}  // namespace

int32_t TCV47Module::Ping(std::function<void(int32_t Result)> OnComplete, TCameraErrorCallback OnError) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    int32_t result = 0;
    RunOperation(
        true, [&] { result = RequestPingStatus(); },
        [&] {
          if (OnComplete) OnComplete(result);
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

int32_t TCV47Module::ReadServerParams(
    std::function<void(TCV47Module* Sender, const std::string& ServerParams)> OnComplete,
    TCameraSenderErrorCallback OnError) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    RunOperation(
        true,
        [&] {
          // The panel read is queued on the main thread before the camera is contacted, and its
          // result is not looked at: a module without a panel entry still gets its parameters from
          // the camera.
          TThreadListEx::CallMain([this] { ReadModuleDataFromPanel(); });
          // Must come first, because the parameter request sends the session key that the login
          // stores.
          RequestLogin();
          RequestServerParams();
        },
        [&] {
          if (OnComplete) OnComplete(this, ServerParams1());
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

int32_t TCV47Module::WriteServerParams(std::function<void(TCV47Module* Sender)> OnComplete,
                                       TCameraSenderErrorCallback OnError, const TCV47Module* ModuleToCompare) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError), ModuleToCompare] {
    RunOperation(
        true,
        [&] {
          // Queued before the login, so the panel write has already been asked for when the camera
          // then refuses or does not answer.
          TThreadListEx::CallMain([this] { WriteModuleDataToPanel(); });
          RequestLogin();
          RequestServerConfig(ModuleToCompare);
        },
        [&] {
          if (OnComplete) OnComplete(this);
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

int32_t TCV47Module::RegisterToReceiver(std::function<void()> OnComplete, TCameraErrorCallback OnError) {
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    RunOperation(
        true,
        [&] {
          // The registration request carries the session key, so a session has to exist first; a
          // failed login skips the registration.
          RequestLogin();
          RequestReceiverRegistration();
        },
        [&] {
          if (OnComplete) OnComplete();
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

// Pings the address given, not the module's own. A host that does not reply is a normal completion
// with false; OnError is for a ping that threw.
int32_t TCV47Module::PingIPAddress(const std::string& IPAddress,
                                   std::function<void(TCV47Module* Sender, bool Replied)> OnComplete,
                                   TCameraSenderErrorCallback OnError) {
  return StartWorker([this, IPAddress, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    bool replied = false;
    RunOperation(
        false, [&] { replied = PingHostAddress(IPAddress) == 0; },
        [&] {
          if (OnComplete) OnComplete(this, replied);
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

// Needs no camera session: the request goes to the locating service with the name and password
// given, which are copied into the worker.
int32_t TCV47Module::UnregisterFromHLC(const std::string& UserName, const std::string& Password,
                                       std::function<void(TCV47Module* Sender)> OnComplete,
                                       TCameraSenderErrorCallback OnError) {
  return StartWorker([this, UserName, Password, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    RunOperation(
        false, [&] { RequestUnregisterModule(UserName, Password); },
        [&] {
          if (OnComplete) OnComplete(this);
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

// An empty SiteID in OnComplete means that the service answered but no site lists this module.
int32_t TCV47Module::GetSiteIDFromHLC(const std::string& UserName, const std::string& Password,
                                      std::function<void(TCV47Module* Sender, const std::string& SiteID)> OnComplete,
                                      TCameraSenderErrorCallback OnError) {
  return StartWorker([this, UserName, Password, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    std::string siteID;
    RunOperation(
        false, [&] { RequestInstallerInfo(UserName, Password, siteID); },
        [&] {
          if (OnComplete) OnComplete(this, siteID);
        },
        [&](int32_t code, const std::string& text) { HandleError(code, text, OnError); });
  });
}

int32_t TCV47Module::PollUPnPStatus(TUPnPCompleteCallback OnComplete, TCameraErrorCallback OnError) {
  if (!Eth0UPnPEnabled() && !WLan0UPnPEnabled()) return kCameraE_FAIL;
  // The start notices run in the caller's thread before the worker exists, so they precede its
  // results. Interface 0 is the wired one, 1 the Wi-Fi one.
  if (PollEth0UPnPStatus() && OnPollUPnPStart) OnPollUPnPStart(this, 0);
  if (PollWLan0UPnPStatus() && OnPollUPnPStart) OnPollUPnPStart(this, 1);
  return StartWorker([this, OnComplete = std::move(OnComplete), OnError = std::move(OnError)] {
    try {
      RunUPnPPoll(OnComplete, OnError);
    } catch (...) {
      const auto [code, text] = MapFailure(std::current_exception(), false);
      HandleError(code, text, OnError);
    }
  });
}

// Asks the camera for its UPnP state round after round until no interface is waiting, the time
// limit is reached, the module goes offline or the worker is stopped. The two poll flags are the
// shared state: a raised flag means a result is still owed, and lowering it settles that
// interface.
void TCV47Module::RunUPnPPoll(const TUPnPCompleteCallback& OnComplete, const TCameraErrorCallback& OnError) {
  (void)OnError;
  const TCameraHttpTimings timings = CameraHttpTimings();
  // The steady clock keeps the limit right even if the workstation's time is changed during the
  // poll.
  const auto start = std::chrono::steady_clock::now();
  auto report = [&](int32_t interfaceID, bool online) {
    TThreadListEx::CallMain([&] {
      if (OnComplete) OnComplete(interfaceID, online);
    });
  };
  // A module that is not online, even before the first round, ends the poll without a report.
  while (IsModuleOnline()) {
    const int32_t hr = RequestUPnPParams();
    if (hr < 0) {
      if (OnDiscoverOnLan) OnDiscoverOnLan(this);
    } else if (hr == 1) {
      return;
    }
    if (PollEth0UPnPStatus() && Eth0UPnPOnline()) {
      // Lowered before the report, so a callback that calls ValidateUPNPStatus already finds this
      // interface settled and does not start another poll for it.
      FPollEth0UPnPStatus = false;
      if (TThreadListEx::CurrentTerminated()) return;
      report(0, Eth0UPnPOnline());
    }
    if (PollWLan0UPnPStatus() && WLan0UPnPOnline()) {
      FPollWLan0UPnPStatus = false;
      if (TThreadListEx::CurrentTerminated()) return;
      report(1, WLan0UPnPOnline());
    }
    if (!PollEth0UPnPStatus() && !PollWLan0UPnPStatus()) return;
    // Tested after a round, so at least one request is made however short the limit is. Time spent
    // waiting for replies counts too.
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timings.UPnPPollLimitMs)) {
      if (!TThreadListEx::CurrentTerminated()) {
        // When time is up, an interface still waiting is reported with its current state, so the
        // caller gets an answer and not silence.
        if (PollEth0UPnPStatus()) report(0, Eth0UPnPOnline());
        if (PollWLan0UPnPStatus()) report(1, WLan0UPnPOnline());
      }
      FPollEth0UPnPStatus = false;
      FPollWLan0UPnPStatus = false;
      return;
    }
    if (!TThreadListEx::SleepUnlessTerminated(timings.UPnPPollMs)) return;
  }
}

int32_t TCV47Module::ValidateUPNPStatus() {
  if (!PollEth0UPnPStatus() && !PollWLan0UPnPStatus()) return 1;
  // The handlers are looked up when a result arrives, so one assigned or cleared during the poll
  // takes effect. With a poll flag up but UPnP disabled on both interfaces, the result is E_FAIL
  // and nothing starts.
  return PollUPnPStatus(
      [this](int32_t interfaceID, bool online) {
        if (OnPollUPnPSuccess) OnPollUPnPSuccess(this, interfaceID, online);
      },
      [this](int32_t code, const std::string& text) {
        if (OnPollUPnPError) OnPollUPnPError(this, code, text);
      });
}

int32_t TCV47Module::ReadModuleDataFromPanel() { return TransferModuleDataAtPanel(false); }

int32_t TCV47Module::WriteModuleDataToPanel() { return TransferModuleDataAtPanel(true); }

// Chooses how the module is addressed: by serial number with internal mapping, otherwise through
// the panel entry, narrowed to one item when the bus address is a number. Bus address "5"
// transfers item 5 of the group; a text such as "abc" leaves the item out.
int32_t TCV47Module::TransferModuleDataAtPanel(bool Write) {
  constexpr uint32_t kModuleGroupAddress = 0x300;
  IModuleSiteServices& services = ModuleSiteServices();
  // Receives the number of the queued job and is dropped on return; callers learn only the result
  // code.
  uint32_t jobID = 0;
  if (UseInternalMapping) {
    const int32_t panelItemNo = services.SelectedPanelItemNo();
    return Write ? services.NXModuleWriteDataEx(panelItemNo, SerialNo(), jobID)
                 : services.NXModuleReadDataEx(panelItemNo, SerialNo(), jobID, true);
  }
  // Tested only on this path, since internal mapping does not use the panel entry.
  if (!PanelInfo) return kCameraE_FAIL;
  if (const auto busAddr = foundation::TryStrToInt(BusAddr())) {
    const auto item = static_cast<uint32_t>(*busAddr);
    return Write ? services.NXPanelWriteDataGroup(PanelInfo, jobID, kModuleGroupAddress, item)
                 : services.NXPanelReadDataGroup(PanelInfo, jobID, kModuleGroupAddress, item);
  }
  return Write ? services.NXPanelWriteDataGroup(PanelInfo, jobID, kModuleGroupAddress)
               : services.NXPanelReadDataGroup(PanelInfo, jobID, kModuleGroupAddress);
}

// Records the announced version and then logs in; the version is not compared here, so a
// successful login reports true each time.
int32_t TCV47Module::PhysicalModuleParamsChanged(int32_t ParamsVersion, TOnModuleParamsChangedNotify OnChanged,
                                                 TOnModuleLoginFailNotify OnFail) {
  {
    std::lock_guard lock(FLock);
    FModuleInfoParamsVersion = ParamsVersion;
  }
  FOnModuleParamsChangedNotify = OnChanged;
  FOnModuleLoginFail = OnFail;
  // The lambdas hold their own copies of the callbacks, so a second call made while this login is
  // running does not redirect its result.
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
    // Lowered before the workers are told to stop, so a UPnP poll in mid-round finds nothing left
    // to report.
    FPollEth0UPnPStatus = false;
    FPollWLan0UPnPStatus = false;
  }
  FThreadList->TerminateAllThread();
  if (TLocateIPModuleAdapter* adapter = GlobalLocateIPModuleAdapter()) {
    // The adapter is shared by the whole program. Its handlers are emptied before CancelAll, so
    // that cancelling does not call back into them.
    adapter->OnLocateIPModule = nullptr;
    adapter->OnIpModuleStopListening = nullptr;
    adapter->CancelAll();
  }
  // Removes the handler too, so a timer call that still comes through does nothing until the next
  // login starts polling again.
  StopPolling(true);
  return 0;
}

// ---- the session cycle (main thread) -------------------------------------------------------------

void TCV47Module::SetModuleOnline(bool Online) {
  // The lock is released again before CallMain, so the main thread can use the getters while it
  // stops the timer. Going online only sets the flag; it is the login that starts polling.
  StoreLocked(FIsModuleOnline, Online);
  if (!Online) TThreadListEx::CallMain([this] { StopPolling(false); });
}

// The timer does not exist until polling first runs, which counts as not enabled.
bool TCV47Module::PollingTimerEnabled() const { return FPollingTimer && FPollingTimer->Enabled(); }

// Sends a keep-alive at once, without waiting for the first interval. The flag is set first
// because the timer's own handler does nothing without it.
void TCV47Module::StartPolling() {
  FPollingHandlerInstalled = true;
  OnPollingTimer();
}

// With RemoveHandler false this is a pause; with true, a late timer call is ignored as well. May
// be called before a timer was ever made.
void TCV47Module::StopPolling(bool RemoveHandler) {
  if (FPollingTimer) FPollingTimer->Stop();
  if (RemoveHandler) FPollingHandlerInstalled = false;
}

// One round of the keep-alive: stop the timer, ask for the status, arm the timer again. A lost
// session is dealt with in the result handlers below, not here.
void TCV47Module::OnPollingTimer() {
  IModuleMainThread* mainThread = ModuleMainThread();
  if (!mainThread) return;
  if (!FPollingTimer) {
    FPollingTimer = std::make_unique<TModuleTimer>(*mainThread, [this] {
      if (FPollingHandlerInstalled) OnPollingTimer();
    });
  }
  FPollingTimer->Stop();
  // Leaves the timer stopped, so a disconnected module is not asked again until something starts
  // polling anew.
  if (!IsModuleConnected()) return;
  GetStatus([this](TCV47Module* sender, bool value) { HandleKeepAliveResult(sender, value); },
            [this](TCV47Module* sender, int32_t code, const std::string& text) {
              HandleKeepAliveError(sender, code, text);
            });
  // GetStatus returns before the camera answers, so the 30 seconds run alongside the request. Its
  // return value is ignored: if no worker could start, the next round tries again.
  FPollingTimer->Start(kPollingIntervalMs);
}

// The notice fires for false as well, so a listener has to look at Value. On false the old session
// is given up: the timer stops before the new login, and a login that yields a session key starts
// it again.
void TCV47Module::HandleKeepAliveResult(TCV47Module* Sender, bool Value) {
  if (OnKeepAliveSuccess) OnKeepAliveSuccess(Sender, Value);
  if (Value) return;
  StopPolling(false);
  // No callbacks are passed, so a failed re-login is seen only in the last error and, when the
  // POST failed, the online flag.
  Login(nullptr, nullptr);
}

// For failures that GetStatus could not turn into false; the recovery is the same as for a lost
// session.
void TCV47Module::HandleKeepAliveError(TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg) {
  if (OnKeepAliveError) OnKeepAliveError(Sender, ErrorCode, ErrorMsg);
  StopPolling(false);
  Login(nullptr, nullptr);
}

}  // namespace panel
