/*
 * Talks to a camera over HTTP or HTTPS: a request posts a body, encrypted unless empty, takes its
 * result from the reply's headers and, where wanted, decrypts the reply into JSON. A constant
 * TSpec describes a request, Exchange sends it and Checked turns a bad reply into an exception.
 * RequestSession must come before a login, since its id and key, shared under FLock, serve the
 * later requests. Settings pass both ways between the module's properties and a JSON document. A
 * firmware upgrade is followed over a separate text channel, whose messages become progress calls
 * on the main thread while a timer reopens a lost channel.
 */
#include "panel/modules/camera/cv48_module.h"

#include "panel/modules/camera/body_cipher.h"
#include "panel/modules/camera/camera_defaults.h"
#include "panel/modules/camera/camera_http.h"
#include "panel/modules/camera/upgrade_channel.h"
#include "panel/modules/module_main_thread.h"

#include "platform/text_utf16.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TCV48Module)

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Given when the camera reported success but the body could not be decrypted or parsed, or the
// session key could not be decoded. The constant has its top bit set, so as an int32_t it is
// negative.
constexpr int32_t kUnreadableReply = static_cast<int32_t>(0x800FF003u);

std::string UpperText(std::string Text) {
  // The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
  // 0x7F have where char is signed. Each byte maps to one byte, so positions in the result match
  // those in the input.
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

bool ContainsNoCase(const std::string& Text, const std::string& Word) {
  return UpperText(Text).find(UpperText(Word)) != std::string::npos;
}

// ---- the configuration document: containers by exact name, values by trimmed name in any case.

const Json* ReadObject(const Json* Parent, const char* Name) {
  // A null parent gives null back, so lookups can be nested without a test at each level:
  // ReadObject(ReadObject(Config, "Hlc"), "Polling") is null if either level is missing or is not
  // an object.
  if (!Parent || !Parent->is_object()) return nullptr;
  const auto it = Parent->find(Name);
  return it != Parent->end() && it->is_object() ? &*it : nullptr;
}

// The first element of a list member when it is an object.
const Json* ReadFirstOfList(const Json* Parent, const char* Name) {
  if (!Parent || !Parent->is_object()) return nullptr;
  const auto it = Parent->find(Name);
  if (it == Parent->end() || !it->is_array() || it->empty() || !it->front().is_object()) return nullptr;
  return &it->front();
}

// Walks all members, because the key in the document may differ in case or surrounding characters.
// The first match wins. It works on const and mutable documents alike: the result pointer takes
// its constness from J, which lets SetValue write through it.
template <class J>
auto* FindValue(J* Object, const std::string& Name) {
  using Result = decltype(&Object->begin().value());
  if (!Object || !Object->is_object()) return static_cast<Result>(nullptr);
  const std::string wanted = UpperText(Name);
  for (auto it = Object->begin(); it != Object->end(); ++it)
    if (UpperText(TrimCameraControls(it.key())) == wanted) return &it.value();
  return static_cast<Result>(nullptr);
}

// Value is written only on success, here as in GetNumber and GetFlag. Callers can therefore reuse
// one variable for many fields, as long as they read it only after a true result.
bool GetText(const Json* Object, const char* Name, std::string& Value) {
  const Json* v = FindValue(Object, Name);
  if (!v || !v->is_string()) return false;
  Value = v->get<std::string>();
  return true;
}

bool GetNumber(const Json* Object, const char* Name, int64_t& Value) {
  const Json* v = FindValue(Object, Name);
  if (!v || !v->is_number()) return false;
  // A fraction is cut off toward zero, so 80.9 is read as 80. A number held as text does not get
  // this far.
  Value = v->is_number_float() ? static_cast<int64_t>(v->get<double>()) : v->get<int64_t>();
  return true;
}

// Takes true and false as well as numbers, where anything but 0 is true. Null, a text such as
// "true" or a container counts as missing and leaves Value alone.
bool GetFlag(const Json* Object, const char* Name, bool& Value) {
  const Json* v = FindValue(Object, Name);
  if (!v || v->is_null()) return false;
  if (v->is_boolean()) {
    Value = v->get<bool>();
  } else if (v->is_number()) {
    Value = v->get<double>() != 0;
  } else {
    return false;
  }
  return true;
}

// A number from a member object ("Session"."Id" style): -1 when missing; a text: empty.
int64_t NestedNumber(const Json& Object, const char* Outer, const char* Name) {
  int64_t value = -1;
  if (!GetNumber(ReadObject(&Object, Outer), Name, value)) return -1;
  return value;
}

std::string NestedText(const Json& Object, const char* Outer, const char* Name) {
  std::string value;
  GetText(ReadObject(&Object, Outer), Name, value);
  return value;
}

// With Add, a missing member is created as an empty object. A member that exists with another type
// gives null and is not replaced. Members of an ordered_json sit in a vector, so adding one to
// Parent can move its siblings: finish with an earlier pointer into the same parent before adding.
OrderedJson* WriteObject(OrderedJson* Parent, const char* Name, bool Add = false) {
  if (!Parent || !Parent->is_object()) return nullptr;
  const auto it = Parent->find(Name);
  if (it != Parent->end()) return it->is_object() ? &*it : nullptr;
  if (!Add) return nullptr;
  return &((*Parent)[Name] = OrderedJson::object());
}

OrderedJson* WriteFirstOfList(OrderedJson* Parent, const char* Name) {
  if (!Parent || !Parent->is_object()) return nullptr;
  const auto it = Parent->find(Name);
  if (it == Parent->end() || !it->is_array() || it->empty() || !it->front().is_object()) return nullptr;
  return &it->front();
}

// Without Add only a member that is already there is changed, so the document does not grow names
// the camera did not send. The existing key keeps its own spelling, since FindValue matches it
// loosely. A null Object is ignored, which lets callers pass a WriteObject result straight in.
template <class T>
void SetValue(OrderedJson* Object, const char* Name, const T& Value, bool Add = false) {
  if (!Object || !Object->is_object()) return;
  if (OrderedJson* v = FindValue(Object, Name)) {
    *v = Value;
  } else if (Add) {
    (*Object)[Name] = Value;
  }
}

// Shows the account as upper-case hexadecimal with at least four digits: 26 gives "001A" and 6699
// gives "1A2B". Larger numbers simply get longer, up to eight digits, which fits the buffer.
std::string AccountText(int64_t Number) {
  char text[24];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(static_cast<uint32_t>(Number)));
  return text;
}

// The reverse of AccountText: "001A" gives 26. The whole trimmed text has to be hexadecimal, so an
// empty text, a "0x" prefix, a stray letter or a value beyond 32 bits gives 0. Parsing is unsigned
// so that "FFFFFFFF" comes back as -1 instead of overflowing.
int32_t AccountNumber(const std::string& Text) {
  const std::string trimmed = TrimCameraControls(Text);
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value, 16);
  if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return 0;
  return static_cast<int32_t>(value);
}

// A header's decimal number; -1 when missing or not a number.
int32_t ResultCode(const std::map<std::string, std::string>& Headers) {
  // The map is searched for this exact lower-case name, so the header has to be stored under it.
  const auto it = Headers.find("result-code");
  if (it == Headers.end()) return -1;
  const std::string text = TrimCameraControls(it->second);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters make the whole text invalid: "0 OK" gives -1, not 0. A half-read header
  // must not pass for success, which is code 0.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return -1;
  return value;
}

// The plaintext of a reply as one JSON object; nothing for an empty text, another kind or
// text that does not parse.
std::optional<Json> StreamToJson(const std::string& Plaintext) {
  std::string text = Plaintext;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // The last argument turns exceptions off: text that does not parse comes back as a discarded
  // value, tested on the next line.
  Json parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// Chooses the exception type in RaiseFor. Requests of the Quiet kind do not go through Checked;
// their callers look at the reply themselves and turn a failure into a return value.
enum class TCV48Kind { Session, Ping, Login, Logout, ReadParams, WriteParams, Register, Quiet };

}  // namespace

std::string UPnPStatusText(int32_t Code) {
  switch (Code) {
    case 1: return "UPNP PORT FORWARDING IS TURNED OFF";
    case 2: return "UPNP PORT FORWARDING IS TURNED ON";
    case 3: return "UPNP PORT FORWARDING HAS FAILED";
    case 4: return "UPNP PORT FORWARDING IS IN PROGRESS";
    case 5: return "UPNP PORT FORWARDING IS DISABLED";
    default: return {};
  }
}

// Inverse of UPnPStatusText, ignoring case and surrounding characters: "upnp port forwarding is
// disabled" gives 5. Text that matches none of the five, an empty one included, gives 0, which
// ParseUPnPParams reads back as an empty text. New codes need both the switch and this loop's
// bound changed.
int32_t UPnPStatusCode(const std::string& Text) {
  const std::string wanted = UpperText(TrimCameraControls(Text));
  for (int32_t code = 1; code <= 5; ++code)
    if (UPnPStatusText(code) == wanted) return code;
  return 0;
}

// The fixed description of one request, filled by position in the constants below, so the order of
// these fields must match them.
struct TCV48Module::TSpec {
  const char* Path;
  bool WithSession;  // the session's key and id; otherwise the server password
  // Selects the longer read timeout in Exchange; of the constants below only the registration to
  // the receiver sets it.
  bool LongRead;
  TCV48Kind Kind;
  // The error code for a request that got no reply at all. Once there is a reply, its own code is
  // used.
  int32_t PostCode;
  const char* Template;       // address and the failure's message
  const char* ShortTemplate;  // the reply could not be read: address
};

// Outcome of one Exchange. With Posted false only PostError means anything. With Posted true, Code
// and Message come from the headers, and Code stays -1 when the header is missing or not a number.
struct TCV48Module::TReply {
  bool Posted = false;
  std::string PostError;
  int32_t Code = -1;
  std::string Message;
  // Empty when the caller did not ask for the body, when the body was empty, and when it could not
  // be decrypted or parsed as an object.
  std::optional<Json> Object;
};

namespace {

// For requests whose callers deal with a missing reply before Checked could use the code.
constexpr int32_t kCV48NoCode = -1;

// Variadic because the initialiser contains commas; the whole list lands between the braces.
// Undefined again after the last constant.
#define HRVS_CV48_SPEC(Name, ...) const TCV48Module::TSpec Name{__VA_ARGS__};
// The two flags in each entry are WithSession and LongRead. Session and ping are encrypted with
// the server password, as they must work before a session exists; the others need the session's
// key and id.
HRVS_CV48_SPEC(kCV48SessionSpec, "/app/session/request", false, false, TCV48Kind::Session, kCV48NoCode, "Unable to get Session # from %s (%s)",
               "Unable to get Session # from %s")
HRVS_CV48_SPEC(kCV48PingSpec, "/app/ping", false, false, TCV48Kind::Ping, static_cast<int32_t>(0x800FF002u),
               "Unable to ping %s (%s)", "Unable to ping %s")
HRVS_CV48_SPEC(kCV48LoginSpec, "/app/login", true, false, TCV48Kind::Login, static_cast<int32_t>(0x800FF006u),
               "Unable to login to %s (%s)", "Unable to login to %s")
HRVS_CV48_SPEC(kCV48LogoutSpec, "/app/logout", true, false, TCV48Kind::Logout, static_cast<int32_t>(0x800FF008u),
               "Unable to logout from %s (%s)", "Unable to Logout to %s")
HRVS_CV48_SPEC(kCV48KeepAliveSpec, "/app/session/keepalive", true, false, TCV48Kind::Quiet, kCV48NoCode, "%s (%s)", "%s")
HRVS_CV48_SPEC(kCV48RegistrationStatusSpec, "/app/hvnet/status/get", true, false, TCV48Kind::Quiet, kCV48NoCode, "%s (%s)", "%s")
HRVS_CV48_SPEC(kCV48UPnPSpec, "/app/upnp/status/get", true, false, TCV48Kind::Quiet, kCV48NoCode, "%s (%s)", "%s")
HRVS_CV48_SPEC(kCV48ReadParamsSpec, "/app/config/get", true, false, TCV48Kind::ReadParams, static_cast<int32_t>(0x800FF00Au),
               "Unable to request server parameters from %s (%s)", "Unable to RequestServerParams to %s")
HRVS_CV48_SPEC(kCV48ConfigSpec, "/app/config/set", true, false, TCV48Kind::WriteParams, static_cast<int32_t>(0x800FF00Cu),
               "Unable to configure server parameters to %s (%s)", "Unable to configure server parameters to %s")
HRVS_CV48_SPEC(kCV48RegisterSpec, "/app/hvnet/register", true, true, TCV48Kind::Register, static_cast<int32_t>(0x800FF00Eu),
               "Unable to register to IP receiver %s (%s)", "Unable to register to IP receiver %s")
HRVS_CV48_SPEC(kCV48UpgradeSpec, "/app/upgrade", true, false, TCV48Kind::WriteParams, static_cast<int32_t>(0x800FF00Cu),
               "Unable to upgrade to %s (%s)", "Unable to upgrade to %s")
#undef HRVS_CV48_SPEC

}  // namespace

// ---- construction ----------------------------------------------------------------------------------

TCV48Module::TCV48Module() : FUpgradeSocket(std::make_unique<TUpgradeChannel>()) {
  SetVersion(1);
  SetRevision(0);
  FModuleType = "CV48";
  // The handler holds a plain this, which is why the destructor detaches it before the module's
  // members go.
  FUpgradeSocket->SetHandlers([this](const std::string& text) { OnUpgradeSocketTextData(text); }, [] {});
}

// The order here matters. FAlive goes first so that calls already posted to the main thread find
// it expired. The timer is stopped and the channel's handlers are detached so that neither starts
// new work. Only when the workers have ended are the timer and the channel destroyed.
TCV48Module::~TCV48Module() {
  // Nothing handed to the main thread from here on reaches the module.
  FAlive.reset();
  if (FUpgradeTimer) FUpgradeTimer->Stop();
  FUpgradeSocket->DetachHandlers();
  // The workers use the channel: they end before it goes.
  ThreadList().WaitForAsync();
  FUpgradeTimer.reset();
  FUpgradeSocket.reset();
}

// The base class copies the common part; a source that is not a TCV48Module leaves the two fields
// below as they were. The self test is needed because both locks are taken next and would be the
// same one. scoped_lock takes the two without deadlock even if another thread assigns in the
// opposite direction.
void TCV48Module::Assign(const netmsg::TPersistent& Source) {
  TCV47Module::Assign(Source);
  const auto* source = dynamic_cast<const TCV48Module*>(&Source);
  if (!source || source == this) return;
  std::scoped_lock lock(FLock, source->FLock);
  FEncryptionKey = source->FEncryptionKey;
  FZoneAssigned = source->FZoneAssigned;
}

std::string TCV48Module::UpgradeErrorMsg() const {
  std::lock_guard lock(FUpgradeLock);
  return FUpgradeErrorMsg;
}

std::string TCV48Module::UpgradeStatusMsg() const {
  std::lock_guard lock(FUpgradeLock);
  return FUpgradeStatusMsg;
}

bool TCV48Module::UpgradeChannelConnected() const { return FUpgradeSocket->Connected(); }

// Every code except 4 and -4 counts, 0 included, so ask only about a code that stands for a
// failure.
bool TCV48Module::IsCommunicationError(int32_t ErrorCode) const { return ErrorCode != 4 && ErrorCode != -4; }

// ---- the configuration document --------------------------------------------------------------------

int32_t TCV48Module::ParseServerParams(const Json* Config) {
  // Copies a configuration document into the module's properties. Apart from the account number
  // and the UPnP status texts, a value that is missing or has the wrong type leaves its property
  // unchanged, so a partial document is accepted.
  if (!Config) return kCameraE_FAIL;
  std::string text;
  int64_t number = 0;
  bool flag = false;
  if (const Json* cms = ReadObject(Config, "Cms")) {
    if (GetText(cms, "Email", text)) SetCMSEmailAddress(text);
    if (GetText(cms, "Name", text)) SetCMSName(text);
    if (GetText(cms, "Phone", text)) SetCMSPhoneNo(text);
  }
  if (const Json* installer = ReadObject(Config, "Installer")) {
    if (GetText(installer, "Email", text)) SetInstallerEmailAddress(text);
    if (GetText(installer, "Name", text)) SetInstallerName(text);
    if (GetText(installer, "Phone", text)) SetInstallerPhoneNo(text);
  }
  const Json* hvnet = ReadObject(Config, "Hvnet");
  const Json* receiver = ReadObject(hvnet, "Receiver");
  int64_t account = 0;
  // Unlike the other values, a missing account number resets the property: it becomes "0000"
  // instead of keeping the previous account.
  if (!GetNumber(receiver, "AccountNo", account)) account = 0;
  SetReceiverAccountNo(AccountText(account));
  if (GetText(receiver, "Address", text)) SetReceiverIPAddress(text);
  if (GetText(receiver, "Password", text)) SetReceiverPassword(text);
  if (GetNumber(receiver, "Port", number)) SetReceiverIPPort(static_cast<int32_t>(number));
  if (GetNumber(receiver, "ProfileId", number)) SetReceiverProfileID(static_cast<int32_t>(number));
  if (GetFlag(ReadObject(hvnet, "Reporting"), "Enabled", flag)) SetReportingEnabled(flag);

  const Json* network = ReadObject(Config, "Network");
  if (const Json* wired = ReadObject(network, "Wired")) {
    if (GetFlag(ReadObject(wired, "DHCP"), "Enabled", flag)) SetEth0DHCPEnabled(flag);
    const Json* dns = ReadObject(wired, "DNS");
    if (GetText(dns, "Primary", text)) SetEth0PrimaryDNS(text);
    if (GetText(dns, "Secondary", text)) SetEth0SecondaryDNS(text);
    const Json* ipv4 = ReadObject(wired, "IPv4");
    if (GetText(ipv4, "Address", text)) SetEth0IPAddress(text);
    if (GetText(ipv4, "Gateway", text)) SetEth0Gateway(text);
    if (GetText(ipv4, "Netmask", text)) SetEth0Netmask(text);
    if (GetFlag(ReadObject(wired, "UPnP"), "Enabled", flag)) SetEth0UPnPEnabled(flag);
    // The document has a single web port for the wired side, so HTTP, data and HTTPS ports all
    // receive it. The Wi-Fi side below sets only HTTP and data.
    if (GetNumber(ReadObject(wired, "WebService"), "Port", number)) {
      SetEth0HTTPPort(static_cast<int32_t>(number));
      SetEth0DataPort(static_cast<int32_t>(number));
      SetEth0HTTPSPort(static_cast<int32_t>(number));
    }
  }
  // Wi-Fi is a list in the document and only its first entry is used, here and when writing.
  if (const Json* wifi = ReadFirstOfList(network, "Wifi")) {
    if (GetFlag(ReadObject(wifi, "DHCP"), "Enabled", flag)) SetWLan0DHCPEnabled(flag);
    const Json* dns = ReadObject(wifi, "DNS");
    if (GetText(dns, "Primary", text)) SetWLan0PrimaryDNS(text);
    if (GetText(dns, "Secondary", text)) SetWLan0SecondaryDNS(text);
    const Json* ipv4 = ReadObject(wifi, "IPv4");
    if (GetText(ipv4, "Address", text)) SetWLan0IPAddress(text);
    if (GetText(ipv4, "Gateway", text)) SetWLan0Gateway(text);
    if (GetText(ipv4, "Netmask", text)) SetWLan0Netmask(text);
    if (GetText(wifi, "Passphrase", text)) SetWLan0PassPhrase(text);
    if (GetText(wifi, "SSID", text)) SetWLan0SSID(text);
    if (GetFlag(ReadObject(wifi, "UPnP"), "Enabled", flag)) SetWLan0UPnPEnabled(flag);
    if (GetNumber(ReadObject(wifi, "WebService"), "Port", number)) {
      SetWLan0HTTPPort(static_cast<int32_t>(number));
      SetWLan0DataPort(static_cast<int32_t>(number));
    }
  }
  if (GetText(ReadObject(Config, "System"), "SiteName", text)) SetEth0SiteName(text);
  if (GetFlag(ReadObject(ReadObject(Config, "Hlc"), "Polling"), "Enabled", flag)) SetPollHLC(flag);
  // Has to follow the UPnPEnabled setters above, because it decides by those properties whether an
  // interface shows as disabled.
  ParseUPnPParams(Config);
  // Comes after all the setters, so the module ends up unmarked whatever they did to the changed
  // state.
  SetChanged(false);
  return 0;
}

// Sets both UPnP status texts from UPnP.Status. A disabled interface always gets the text of code
// 5, whatever the document says. For an enabled one, codes 1 to 5 give their text, and a missing
// or other code gives an empty text that replaces the old one.
int32_t TCV48Module::ParseUPnPParams(const Json* Config) {
  if (!Config) return kCameraE_FAIL;
  const Json* status = ReadObject(ReadObject(Config, "UPnP"), "Status");
  auto textOf = [&](bool enabled, const char* name) {
    if (!enabled) return UPnPStatusText(5);
    int64_t code = 0;
    // The range is tested on the 64-bit value, before the cast, so that a huge number cannot wrap
    // into 1 to 5.
    if (!GetNumber(status, name, code) || code < 1 || code > 5) return std::string();
    return UPnPStatusText(static_cast<int32_t>(code));
  };
  SetEth0UPnPStatus(textOf(Eth0UPnPEnabled(), "Wired"));
  SetWLan0UPnPStatus(textOf(WLan0UPnPEnabled(), "Wifi"));
  return 0;
}

// Writes the status texts back as codes, creating UPnP and Status if needed. It fails only when
// Config is unusable or one of those names is already held by something other than an object.
int32_t TCV48Module::AddUPnPStatus(OrderedJson* Config) const {
  OrderedJson* status = WriteObject(WriteObject(Config, "UPnP", true), "Status", true);
  if (!status) return kCameraE_FAIL;
  SetValue(status, "Wired", UPnPStatusCode(Eth0UPnPStatus()), true);
  SetValue(status, "Wifi", UPnPStatusCode(WLan0UPnPStatus()), true);
  return 0;
}

// Starts from the document in ServerParams0 and overwrites the values the module knows, so members
// it does not know go back to the camera unchanged. Groups missing from that document are mostly
// left out, not invented; the exceptions are the static address groups and the UPnP status. Fails
// if ServerParams0 is not a JSON object.
int32_t TCV48Module::AddServerParams(OrderedJson* Request) const {
  if (!Request) return kCameraE_FAIL;
  OrderedJson config = OrderedJson::parse(ServerParams0(), nullptr, false);
  if (config.is_discarded() || !config.is_object()) return kCameraE_FAIL;
  // Taken once so that the Cms, Installer and System groups carry the same time stamp.
  const int64_t now = CameraTimeStamp();
  if (OrderedJson* cms = WriteObject(&config, "Cms")) {
    SetValue(cms, "Email", CMSEmailAddress());
    SetValue(cms, "Name", CMSName());
    SetValue(cms, "Phone", CMSPhoneNo());
    SetValue(cms, "Timestamp", now);
  }
  if (OrderedJson* installer = WriteObject(&config, "Installer")) {
    SetValue(installer, "Email", InstallerEmailAddress());
    SetValue(installer, "Name", InstallerName());
    SetValue(installer, "Phone", InstallerPhoneNo());
    SetValue(installer, "Timestamp", now);
  }
  OrderedJson* hvnet = WriteObject(&config, "Hvnet");
  if (OrderedJson* receiver = WriteObject(hvnet, "Receiver")) {
    // The property holds hexadecimal text while the document holds a number: "001A" is sent as 26.
    SetValue(receiver, "AccountNo", AccountNumber(ReceiverAccountNo()));
    SetValue(receiver, "Address", ReceiverIPAddress());
    SetValue(receiver, "Password", ReceiverPassword());
    SetValue(receiver, "Port", ReceiverIPPort());
    SetValue(receiver, "ProfileId", ReceiverProfileID());
  }
  SetValue(WriteObject(hvnet, "Reporting"), "Enabled", ReportingEnabled());

  // One interface: addresses and name servers go only with DHCP off, added when missing.
  struct TInterface {
    bool Dhcp;
    std::string PrimaryDNS, SecondaryDNS, Address, Gateway, Netmask;
    bool UPnP;
    int32_t Port;
  };
  // Fills one interface, wired or Wi-Fi, through the same steps. A null side, meaning the document
  // has no such interface, is skipped.
  auto fill = [](OrderedJson* side, const TInterface& i) {
    if (!side) return;
    SetValue(WriteObject(side, "DHCP"), "Enabled", i.Dhcp);
    if (!i.Dhcp) {
      OrderedJson* dns = WriteObject(side, "DNS", true);
      SetValue(dns, "Primary", i.PrimaryDNS, true);
      SetValue(dns, "Secondary", i.SecondaryDNS, true);
      // Adding this group can move the DNS group inside side, so the dns pointer must not be used
      // from here on.
      OrderedJson* ipv4 = WriteObject(side, "IPv4", true);
      SetValue(ipv4, "Address", i.Address, true);
      SetValue(ipv4, "Gateway", i.Gateway, true);
      SetValue(ipv4, "Netmask", i.Netmask, true);
    }
    SetValue(WriteObject(side, "UPnP"), "Enabled", i.UPnP);
    SetValue(WriteObject(side, "WebService"), "Port", i.Port);
  };
  OrderedJson* network = WriteObject(&config, "Network");
  fill(WriteObject(network, "Wired"), {Eth0DHCPEnabled(), StoredEth0DNS(true), StoredEth0DNS(false), Eth0IPAddress(),
                                       Eth0Gateway(), Eth0Netmask(), Eth0UPnPEnabled(), Eth0HTTPPort()});
  // Changes the first list entry in place; further Wi-Fi entries are sent back as they were read.
  if (OrderedJson* wifi = WriteFirstOfList(network, "Wifi")) {
    fill(wifi, {WLan0DHCPEnabled(), WLan0PrimaryDNS(), WLan0SecondaryDNS(), WLan0IPAddress(), WLan0Gateway(),
                WLan0Netmask(), WLan0UPnPEnabled(), WLan0HTTPPort()});
    SetValue(wifi, "Passphrase", WLan0PassPhrase());
    SetValue(wifi, "SSID", WLan0SSID());
  }
  if (OrderedJson* system = WriteObject(&config, "System")) {
    SetValue(system, "SiteName", Eth0SiteName());
    SetValue(system, "Timestamp", now);
  }
  SetValue(WriteObject(WriteObject(&config, "Hlc"), "Polling"), "Enabled", PollHLC());
  // Comes last because it may add a member to config, which can invalidate pointers such as hvnet
  // and network.
  AddUPnPStatus(&config);
  // Merges into Request by name: a group already there under the same name is replaced, others
  // stay. The values are moved out, so config is spent after this.
  for (auto& [name, value] : config.items()) (*Request)[name] = std::move(value);
  return 0;
}

// Builds a document with only the values that differ from ModuleToCompare and returns how many
// groups were added, nested ones included. A changed receiver port alone adds Receiver and Hvnet,
// which is 2. The Wi-Fi part described below adds 2 more to each result. Null arguments give 0 and
// leave Request alone.
int32_t TCV48Module::AddChangedServerParams(OrderedJson* Request, const TCV47Module* ModuleToCompare) const {
  if (!Request || !ModuleToCompare) return 0;
  const TCV47Module& other = *ModuleToCompare;
  int32_t count = 0;
  // Drops empty groups so that unchanged parts do not appear. Inner groups must be added to their
  // parent before the parent is passed here, or the parent would still look empty.
  auto addTo = [&count](OrderedJson& parent, const char* name, OrderedJson&& group) {
    if (group.empty()) return;
    parent[name] = std::move(group);
    ++count;
  };
  auto differs = [](OrderedJson& group, const char* name, const auto& own, const auto& theirs) {
    if (!(own == theirs)) group[name] = own;
  };
  // Both an empty text and "0.0.0.0" mean that there is no name server.
  auto dns = [](const std::string& text) { return text.empty() ? std::string("0.0.0.0") : text; };

  OrderedJson cms = OrderedJson::object();
  differs(cms, "Email", CMSEmailAddress(), other.CMSEmailAddress());
  differs(cms, "Name", CMSName(), other.CMSName());
  differs(cms, "Phone", CMSPhoneNo(), other.CMSPhoneNo());
  addTo(*Request, "Cms", std::move(cms));
  OrderedJson installer = OrderedJson::object();
  differs(installer, "Email", InstallerEmailAddress(), other.InstallerEmailAddress());
  differs(installer, "Name", InstallerName(), other.InstallerName());
  differs(installer, "Phone", InstallerPhoneNo(), other.InstallerPhoneNo());
  addTo(*Request, "Installer", std::move(installer));

  OrderedJson hvnet = OrderedJson::object();
  OrderedJson receiver = OrderedJson::object();
  if (ReceiverAccountNo() != other.ReceiverAccountNo()) receiver["AccountNo"] = AccountNumber(ReceiverAccountNo());
  differs(receiver, "Address", ReceiverIPAddress(), other.ReceiverIPAddress());
  differs(receiver, "Password", ReceiverPassword(), other.ReceiverPassword());
  differs(receiver, "Port", ReceiverIPPort(), other.ReceiverIPPort());
  differs(receiver, "ProfileId", ReceiverProfileID(), other.ReceiverProfileID());
  addTo(hvnet, "Receiver", std::move(receiver));
  OrderedJson reporting = OrderedJson::object();
  differs(reporting, "Enabled", ReportingEnabled(), other.ReportingEnabled());
  addTo(hvnet, "Reporting", std::move(reporting));
  addTo(*Request, "Hvnet", std::move(hvnet));

  OrderedJson network = OrderedJson::object();
  OrderedJson wired = OrderedJson::object();
  {
    OrderedJson dhcp = OrderedJson::object();
    differs(dhcp, "Enabled", Eth0DHCPEnabled(), other.Eth0DHCPEnabled());
    addTo(wired, "DHCP", std::move(dhcp));
    OrderedJson names = OrderedJson::object();
    differs(names, "Primary", dns(StoredEth0DNS(true)), dns(other.Eth0PrimaryDNS()));
    differs(names, "Secondary", dns(StoredEth0DNS(false)), dns(other.Eth0SecondaryDNS()));
    addTo(wired, "DNS", std::move(names));
    OrderedJson ipv4 = OrderedJson::object();
    differs(ipv4, "Address", Eth0IPAddress(), other.Eth0IPAddress());
    differs(ipv4, "Gateway", Eth0Gateway(), other.Eth0Gateway());
    differs(ipv4, "Netmask", Eth0Netmask(), other.Eth0Netmask());
    addTo(wired, "IPv4", std::move(ipv4));
    OrderedJson upnp = OrderedJson::object();
    differs(upnp, "Enabled", Eth0UPnPEnabled(), other.Eth0UPnPEnabled());
    addTo(wired, "UPnP", std::move(upnp));
    OrderedJson web = OrderedJson::object();
    if (Eth0DataPort() != other.Eth0DataPort()) web["Port"] = Eth0HTTPPort();
    addTo(wired, "WebService", std::move(web));
  }
  addTo(network, "Wired", std::move(wired));
  OrderedJson wifi = OrderedJson::object();
  {
    OrderedJson dhcp = OrderedJson::object();
    differs(dhcp, "Enabled", WLan0DHCPEnabled(), other.WLan0DHCPEnabled());
    addTo(wifi, "DHCP", std::move(dhcp));
    OrderedJson names = OrderedJson::object();
    differs(names, "Primary", dns(WLan0PrimaryDNS()), dns(other.WLan0PrimaryDNS()));
    differs(names, "Secondary", dns(WLan0SecondaryDNS()), dns(other.WLan0SecondaryDNS()));
    addTo(wifi, "DNS", std::move(names));
    OrderedJson ipv4 = OrderedJson::object();
    differs(ipv4, "Address", WLan0IPAddress(), other.WLan0IPAddress());
    differs(ipv4, "Gateway", WLan0Gateway(), other.WLan0Gateway());
    differs(ipv4, "Netmask", WLan0Netmask(), other.WLan0Netmask());
    addTo(wifi, "IPv4", std::move(ipv4));
    OrderedJson upnp = OrderedJson::object();
    differs(upnp, "Enabled", WLan0UPnPEnabled(), other.WLan0UPnPEnabled());
    addTo(wifi, "UPnP", std::move(upnp));
    OrderedJson web = OrderedJson::object();
    if (WLan0HTTPPort() != other.WLan0HTTPPort()) web["Port"] = WLan0HTTPPort();
    addTo(wifi, "WebService", std::move(web));
    // Sent without comparing, so the Wi-Fi entry is never empty, and Wifi and Network are part of
    // each result.
    wifi["Passphrase"] = WLan0PassPhrase();
    wifi["SSID"] = WLan0SSID();
  }
  // The camera's document holds Wi-Fi as a list, so the entry is wrapped in one, matching what
  // ReadFirstOfList reads.
  OrderedJson wifiList = OrderedJson::array();
  wifiList.push_back(std::move(wifi));
  addTo(network, "Wifi", std::move(wifiList));
  addTo(*Request, "Network", std::move(network));

  OrderedJson system = OrderedJson::object();
  differs(system, "SiteName", Eth0SiteName(), other.Eth0SiteName());
  addTo(*Request, "System", std::move(system));
  OrderedJson hlc = OrderedJson::object();
  OrderedJson polling = OrderedJson::object();
  differs(polling, "Enabled", PollHLC(), other.PollHLC());
  addTo(hlc, "Polling", std::move(polling));
  addTo(*Request, "Hlc", std::move(hlc));
  return count;
}

// ---- the frame ---------------------------------------------------------------------------------------

void TCV48Module::RaiseFor(const TSpec& Spec, int32_t Code, const std::string& Message) const {
  // Never returns: each case throws, and kinds without an exception type of their own leave the
  // switch and get the general one. Checked relies on this when it reads the reply after its
  // tests.
  switch (Spec.Kind) {
    case TCV48Kind::Ping: throw ECV47PingException(Code, Message);
    case TCV48Kind::Login: throw ECV47LoginException(Code, Message);
    case TCV48Kind::Logout: throw ECV47LogoutException(Code, Message);
    case TCV48Kind::ReadParams: throw ECV47ReadParamsException(Code, Message);
    case TCV48Kind::WriteParams: throw ECV47WriteParamsException(Code, Message);
    case TCV48Kind::Register: throw ECV47RegisterToReceiverException(Code, Message);
    case TCV48Kind::Session:
    case TCV48Kind::Quiet: break;
  }
  throw ECV47ModuleException(Code, Message);
}

// Sends one request and reports the outcome without judging the camera's result code. A failed
// post comes back with Posted false, after one more attempt if Retry is set. It does throw when
// the address is rejected, when plain HTTP is not allowed, when the body cannot be encrypted and
// when the worker is stopped during the wait. It takes FLock, so callers let go of that lock
// first.
TCV48Module::TReply TCV48Module::Exchange(const TSpec& Spec, const std::string& Plaintext, bool ReadBody,
                                          bool Retry) const {
  const std::string host = platform::Utf16ToUtf8(IPAddress());
  const bool https = UseHTTPS();
  CheckCameraAddress(host, WebPort);
  const TCameraDefaults defaults = CameraDefaults();
  // Tested before any key is fetched or body built, so nothing is sent over plain HTTP unless the
  // defaults allow it.
  if (!https && !defaults.AllowPlainHTTP)
    throw std::runtime_error("Plain HTTP to the camera is refused: its codes and session would travel in clear");
  std::string key;
  std::string sessionId;
  if (Spec.WithSession) {
    // Id and key of one session, never of two.
    std::lock_guard lock(FLock);
    // Copied so that the lock is not held during the network call. The reply is decrypted with
    // this same copy, even if another thread stores a new session meanwhile.
    key = FEncryptionKey;
    sessionId = FSessionKey;
  } else {
    key = ServerPassword();
  }
  const TCameraHttpTimings timings = CameraHttpTimings();
  TCameraPost post;
  post.Https = https;
  post.Host = host;
  post.Port = WebPort;
  post.Path = Spec.Path;
  post.Body = Plaintext;
  // Encrypts in place. An empty body, as the ping sends, stays empty.
  if (!post.Body.empty()) StreamCrypt(true, key, post.Body);
  post.ContentType = "application/octet-stream";
  post.Headers.emplace_back("Content-Transfer-Encoding", "binary");
  if (Spec.WithSession) post.Headers.emplace_back("Session-Id", sessionId);
  post.BindAddress = platform::Utf16ToUtf8(NetworkInterfaceIpAddress);
  post.ReadTimeoutMs = Spec.LongRead ? timings.LongReadMs : timings.ReadMs;
  post.VerifyCertificates = defaults.VerifyCertificates;
  post.CAFile = defaults.CAFile;
  // Lets the exchange notice that the worker running it has been told to end, which the destructor
  // depends on when it waits for the workers.
  post.Stop = [] { return TThreadListEx::CurrentTerminated(); };

  TReply reply;
  TCameraReply answer;
  try {
    answer = CameraExchange(post);
  } catch (const ECameraAddressError&) {
    // An address error would only repeat itself, so it goes straight to the caller instead of into
    // the retry.
    throw;
  } catch (const std::exception& e) {
    reply.PostError = e.what();
    if (!Retry) return reply;
    // The wait ends early when the thread is told to stop. That is thrown, not returned, so that
    // it is not taken for an ordinary failed post.
    if (!TThreadListEx::SleepUnlessTerminated(timings.RetryDelayMs)) throw std::runtime_error("The request was stopped");
    try {
      answer = CameraExchange(post);
    } catch (const std::exception& again) {
      reply.PostError = again.what();
      return reply;
    }
  }
  reply.Posted = true;
  // Result and message travel in the headers, so a refusal can be reported even when the body
  // cannot be decrypted, for example because the key no longer fits.
  reply.Code = ResultCode(answer.Headers);
  const auto message = answer.Headers.find("result-message");
  if (message != answer.Headers.end()) reply.Message = message->second;
  if (ReadBody && !answer.Body.empty()) {
    try {
      StreamCrypt(false, key, answer.Body);
      reply.Object = StreamToJson(answer.Body);
    } catch (const ECameraCipherError&) {
      // Wrong key, short body or bad padding: a reply that cannot be read.
    }
  }
  return reply;
}

// Judges a reply in a fixed order: no answer, then a result code other than 0, then an unreadable
// body. The first that applies throws, so an error the camera reports is not hidden by an
// unreadable body. Without ReadBody the return value is a null Json.
Json TCV48Module::Checked(const TSpec& Spec, const TReply& Reply, bool ReadBody) const {
  if (!Reply.Posted) RaiseFor(Spec, Spec.PostCode, FormatCameraText(Spec.Template, {URL(), Reply.PostError}));
  if (Reply.Code != 0) RaiseFor(Spec, Reply.Code, FormatCameraText(Spec.Template, {URL(), Reply.Message}));
  if (!ReadBody) return Json();
  if (!Reply.Object) RaiseFor(Spec, kUnreadableReply, FormatCameraText(Spec.ShortTemplate, {URL()}));
  // Reached only with an object present, since RaiseFor throws for every reply without one.
  return *Reply.Object;
}

// ---- requests ------------------------------------------------------------------------------------------

bool TCV48Module::RequestSession() {
  // Gets a new session id and key, encrypted with the server password. No address or no answer
  // gives false; an answer that reports an error or cannot be read throws. The previous session
  // stays in place in all those cases, because the fields are written last.
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return false;
  }
  const TReply reply = Exchange(kCV48SessionSpec, "{}", true);
  if (!reply.Posted) return false;
  const Json session = Checked(kCV48SessionSpec, reply, true);
  const std::string id = NestedText(session, "Session", "Id");
  std::string key;
  try {
    key = DecodeBase64(NestedText(session, "Session", "Key"));
  } catch (const ECameraCipherError&) {
    RaiseFor(kCV48SessionSpec, kUnreadableReply, FormatCameraText(kCV48SessionSpec.ShortTemplate, {URL()}));
  }
  // Both are stored under one lock so that Exchange cannot pair the new id with the old key. The
  // decoding is done before, as it can throw.
  std::lock_guard lock(FLock);
  FSessionKey = id;
  FEncryptionKey = key;
  return true;
}

// Asks the camera for its serial number and sets the online state by the outcome. Failures of any
// kind, a foreign serial number included, mark the module offline and are passed on to the caller.
int32_t TCV48Module::RequestPingStatus() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return kCameraE_FAIL;
  }
  try {
    const Json reply = Checked(kCV48PingSpec, Exchange(kCV48PingSpec, "", true), true);
    const std::string serial = UpperText(TrimCameraControls(NestedText(reply, "Module", "SerialNumber")));
    // A reply without a serial number is accepted; only one that names another serial means that a
    // different module answers at this address.
    if (!serial.empty() && serial != SerialNo())
      throw ECV47PingException(static_cast<int32_t>(0x800FF001u),
                               FormatCameraText("The IP address of the selected serial # (%s) is invalid", {SerialNo()}));
  } catch (...) {
    SetModuleOnline(false);
    throw;
  }
  SetModuleOnline(true);
  return 0;
}

// Makes sure there is a logged-in session. If the keep-alive shows that the current one still
// works, nothing more is sent; otherwise a new session is requested and the login is sent with its
// key. Returns 0 or throws.
int32_t TCV48Module::RequestLogin() {
  if (RequestSessionExists()) return 0;
  if (!RequestSession())
    throw ECV47LoginException(kCV48LoginSpec.PostCode, FormatCameraText(kCV48LoginSpec.ShortTemplate, {URL()}));
  // Held to the end so that login exchanges run one at a time.
  std::lock_guard login(FLoginCS);
  OrderedJson body = {{"User", {{"Code", UserCode()}, {"Name", "installer"}}}};
  const TReply reply = Exchange(kCV48LoginSpec, body.dump(), true);
  if (!reply.Posted) SetModuleOnline(false);
  // Checked throws for this same case on the next line, so the flag has to be cleared before it.
  if (reply.Posted && reply.Code == 0 && !reply.Object) StoreLocked(FLoggedIn, false);
  const Json answer = Checked(kCV48LoginSpec, reply, true);
  if (const Json* assignment = ReadObject(ReadObject(&answer, "Module"), "Assignment")) {
    // With an assignment but no area id the partition becomes -1; without an assignment it keeps
    // its value.
    const int64_t area = NestedNumber(*assignment, "Area", "Id");
    StoreLocked(FPartitionNo, static_cast<int32_t>(area));
  }
  // The camera can accept the login while the session reply had no id. Later requests would carry
  // an empty Session-Id, so this counts as a failed login and polling is stopped.
  if (TrimCameraControls(SessionKey()).empty()) {
    StoreLocked(FLoggedIn, false);
    TThreadListEx::CallMain([this] { StopPolling(false); });
    throw ECV47LoginException(reply.Code, FormatCameraText(kCV48LoginSpec.Template, {URL(), reply.Message}));
  }
  StoreLocked(FLoggedIn, true);
  // The keep-alive timer belongs to the main thread: installed and run there.
  TThreadListEx::CallMain([this] { StartPolling(); });
  return 0;
}

// The reply is checked twice on purpose. Once the camera has accepted the logout the module counts
// as logged out, even if the second check then throws because the body cannot be read. A refused
// logout throws in the first check and leaves FLoggedIn alone.
int32_t TCV48Module::RequestLogout() {
  const TReply reply = Exchange(kCV48LogoutSpec, "{}", true);
  Checked(kCV48LogoutSpec, reply, false);
  StoreLocked(FLoggedIn, false);
  Checked(kCV48LogoutSpec, reply, true);
  return 0;
}

// Tests the session with a keep-alive request. Each failure, from a missing id to a refused
// request, gives false, which RequestLogin answers with a new session.
bool TCV48Module::RequestSessionExists() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return false;
  }
  {
    std::lock_guard lock(FLock);
    // Saves a request that could not succeed. The block ends here because Exchange takes FLock
    // itself.
    if (TrimCameraControls(FSessionKey).empty() || TrimCameraControls(FEncryptionKey).empty()) return false;
  }
  try {
    const TReply reply = Exchange(kCV48KeepAliveSpec, "{}", false);
    return reply.Posted && reply.Code == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Keep-alive plus a refresh of the registration status. The result tells only whether the session
// is alive; a failed refresh does not change it.
bool TCV48Module::RequestStatus() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return false;
  }
  try {
    const TReply reply = Exchange(kCV48KeepAliveSpec, "{}", false);
    if (!reply.Posted || reply.Code != 0) return false;
  } catch (const std::exception&) {
    return false;
  }
  RequestRegistrationStatus();
  return true;
}

// Refreshes the registration status and returns 0 even when the request failed, so read
// HVNETStatus for the outcome. Only a missing address gives an error code.
int32_t TCV48Module::RequestRegistrationStatus() {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return kCameraE_FAIL;
  }
  try {
    const TReply reply = Exchange(kCV48RegistrationStatusSpec, "{}", true);
    if (reply.Posted && reply.Code == 0 && reply.Object) {
      // A reply without a status gives -1, which RequestReceiverRegistration treats as not yet
      // decided and polls on.
      const int64_t status = NestedNumber(*reply.Object, "Hvnet", "Status");
      std::lock_guard lock(FLock);
      FHVNETStatus = static_cast<int32_t>(status);
      FRegistrationStatusCode = 0;
      FRegistrationStatusDescription.clear();
    }
  } catch (const std::exception&) {
    // The status stays as it was.
  }
  return 0;
}

// Reads the UPnP state into the status texts. 0 means that polling should go on, 1 that the state
// was read but no interface wants polling, and kCameraE_FAIL that nothing usable came back.
int32_t TCV48Module::RequestUPnPParams() {
  std::optional<Json> config;
  try {
    const TReply reply = Exchange(kCV48UPnPSpec, "{}", true);
    if (!reply.Posted || reply.Code != 0 || !reply.Object) return kCameraE_FAIL;
    config = reply.Object;
  } catch (const std::exception&) {
    return kCameraE_FAIL;
  }
  ParseUPnPParams(&*config);
  // Either interface keeps the poll going.
  const bool polling = (Eth0UPnPEnabled() && PollEth0UPnPStatus()) || (WLan0UPnPEnabled() && PollWLan0UPnPStatus());
  return polling ? 0 : 1;
}

int32_t TCV48Module::RequestServerParams() {
  // Pairs that start with a string make an object, not a list, so this sends one member for each
  // group wanted. The UPnP status is not among them; it is requested separately below.
  const OrderedJson groups = {{"Cms", ""}, {"Installer", ""}, {"Hvnet", ""}, {"Network", ""}, {"System", ""}, {"Hlc", ""}};
  const Json config = Checked(kCV48ReadParamsSpec, Exchange(kCV48ReadParamsSpec, groups.dump(), true), true);
  SetServerParams1(config.dump());
  std::string params0;
  CopyServerParams(ServerParams1(), params0);
  // AddServerParams builds on this copy, so the configuration has to be read before it can be
  // written.
  SetServerParams0(params0);
  ParseServerParams(&config);
  if (Eth0UPnPEnabled() || WLan0UPnPEnabled()) {
    // Both 0 and 1 mean that the status was read, so either sets the flag. A failure here does not
    // fail the whole read.
    if (RequestUPnPParams() >= 0) SetUPnPStatusReceived(true);
  }
  return 0;
}

// Sends the whole configuration; the module to compare with is not used. Exchange's own retry is
// switched off because a second attempt may have to go to another address, which is handled here.
int32_t TCV48Module::RequestServerConfig(const TCV47Module*) {
  OrderedJson body = OrderedJson::object();
  AddServerParams(&body);
  ServerParamsToText();
  TReply reply = Exchange(kCV48ConfigSpec, body.dump(), false, false);
  if (!reply.Posted) {
    // With a static address the module itself knows where the camera will be. With DHCP the new
    // address is unknown, so the second attempt uses the old one.
    if (!Eth0DHCPEnabled()) {
      // The camera may already have moved to its new wired address.
      const std::string address = Eth0IPAddress();
      const int32_t port = Eth0HTTPPort();
      // The address is captured by reference, so the call must be finished before this block ends.
      // Its characters are widened one by one, which suits the plain ASCII of an IP address.
      TThreadListEx::CallMain([this, &address, port] {
        SetIPAddress(std::u16string(address.begin(), address.end()));
        WebPort = port;
      });
    }
    reply = Exchange(kCV48ConfigSpec, body.dump(), false, false);
  }
  Checked(kCV48ConfigSpec, reply, false);
  std::string params1;
  // Only after the camera has accepted the settings does ServerParams1 take over the content of
  // ServerParams0.
  CopyServerParams(ServerParams0(), params1);
  SetServerParams1(params1);
  return 0;
}

int32_t TCV48Module::RequestReceiverRegistration() {
  // Starts the registration and then polls until the camera has decided. Status -1 (unknown) and 1
  // keep the loop going, and anything else ends it. Only 0 is success; a refusal, a timeout or a
  // stopped worker ends in the exception.
  Checked(kCV48RegisterSpec, Exchange(kCV48RegisterSpec, "{}", false), false);
  // Without this reset a 0 left from an earlier registration would be taken for success if the
  // first poll failed.
  StoreLocked(FHVNETStatus, -1);
  const TCameraHttpTimings timings = CameraHttpTimings();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timings.RegistrationPollLimitMs);
  while (true) {
    RequestRegistrationStatus();
    const int32_t status = HVNETStatus();
    if (status != -1 && status != 1) break;
    if (!TThreadListEx::SleepUnlessTerminated(timings.RegistrationPollMs)) break;
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  if (HVNETStatus() == 0) return 0;
  throw ECV47RegisterToReceiverException(RegistrationStatusCode(),
                                         FormatCameraText(kCV48RegisterSpec.Template, {URL(), RegistrationStatusDescription()}));
}

// Only hands over the address of the upgrade file. Progress and result come later over the channel
// opened by MonitorUpgradeStatus.
int32_t TCV48Module::RequestUpgrade(const std::string& Url) {
  const OrderedJson body = {{"Url", Url}};
  Checked(kCV48UpgradeSpec, Exchange(kCV48UpgradeSpec, body.dump(), false), false);
  return 0;
}

// ---- the firmware upgrade -----------------------------------------------------------------------------

void TCV48Module::SetUpgradeTimer(bool Enabled) {
  IModuleMainThread* mainThread = ModuleMainThread();
  if (!mainThread) return;
  // Creates the timer on first use, inside the call made on the main thread, so FUpgradeTimer is
  // created, started and stopped there. The change is made at once when already on that thread and
  // posted otherwise, so a worker cannot count on it having happened when this returns.
  auto change = [this, Enabled, mainThread] {
    if (!FUpgradeTimer) FUpgradeTimer = std::make_unique<TModuleTimer>(*mainThread, [this] { OnUpgradeTimer(); });
    if (Enabled) {
      FUpgradeTimer->Start(CameraHttpTimings().UpgradeRetryMs);
    } else {
      FUpgradeTimer->Stop();
    }
  };
  if (mainThread->IsMainThread()) return change();
  // The posted call may run after the module is gone; change holds a plain this and must not run
  // then.
  mainThread->Post([alive = std::weak_ptr<const void>(FAlive), change] {
    if (!alive.expired()) change();
  });
}

bool TCV48Module::UpgradeTimerEnabled() const { return FUpgradeTimer && FUpgradeTimer->Enabled(); }

// Closes the channel and, with Reconnect, opens it again. Without it the channel and the timer
// both stay off. Returns 0 only once connected.
int32_t TCV48Module::MonitorUpgradeStatus(bool Reconnect) {
  if (!HasModuleAddress()) {
    SetModuleOnline(false);
    return kCameraE_FAIL;
  }
  SetUpgradeTimer(false);
  FUpgradeSocket->Disconnect();
  if (!Reconnect) return 0;
  int32_t result = kCameraE_FAIL;
  try {
    const std::string host = platform::Utf16ToUtf8(IPAddress());
    CheckCameraAddress(host, WebPort);
    const TCameraDefaults defaults = CameraDefaults();
    // The channel carries the session id: the module's scheme, plain only where allowed.
    if (UseHTTPS() || defaults.AllowPlainHTTP) {
      TUpgradeChannelTarget target;
      target.Host = host;
      target.Port = WebPort;
      target.Resource = "/upgrade/status";
      target.Tls = UseHTTPS();
      target.VerifyCertificates = defaults.VerifyCertificates;
      target.CAFile = defaults.CAFile;
      target.TimeoutMs = CameraHttpTimings().UpgradeConnectMs;
      if (FUpgradeSocket->Connect(target)) result = 0;
    }
  } catch (const std::exception&) {
    result = kCameraE_FAIL;
  }
  // Started after a failed connection too, so that OnUpgradeTimer can try again while an upgrade
  // is running.
  SetUpgradeTimer(true);
  return result;
}

// Handler and guard are replaced together under the lock, so a message in progress never pairs one
// caller's handler with another's guard.
void TCV48Module::SetUpgradeTarget(std::weak_ptr<const void> Sender, TOnUpgradeProgressNotify OnUpgradeProgress) {
  std::lock_guard lock(FUpgradeLock);
  FUpgradeProgressGuard = std::move(Sender);
  FOnUpgradeProgressNotify = std::move(OnUpgradeProgress);
}

int32_t TCV48Module::UpgradeCamera(const TLivenessToken& Sender, std::function<void(TCV48Module*)> OnUpgradeSuccess,
                                   TCameraSenderErrorCallback OnUpgradeFail, TOnUpgradeProgressNotify OnUpgradeProgress,
                                   const std::string& UpgradeFileUrl) {
  return StartWorker([this, sender = Sender.Watch(), OnUpgradeSuccess = std::move(OnUpgradeSuccess),
                      OnUpgradeFail = std::move(OnUpgradeFail), OnUpgradeProgress = std::move(OnUpgradeProgress),
                      UpgradeFileUrl] {
    // Set before the upgrade is requested, so that the first messages already find their receiver.
    SetUpgradeTarget(sender, OnUpgradeProgress);
    try {
      RequestLogin();
      RequestUpgrade(UpgradeFileUrl);
      // A failed connection is not an error here, since the camera has already accepted the
      // upgrade. For the same reason OnUpgradeSuccess means that the upgrade was accepted, not
      // that it has finished.
      MonitorUpgradeStatus(true);
    } catch (...) {
      const auto [code, text] = MapFailure(std::current_exception(), true);
      HandleError(code, text, OnUpgradeFail);
      return;
    }
    TThreadListEx::CallMain([&] {
      if (OnUpgradeSuccess) OnUpgradeSuccess(this);
    });
  });
}

int32_t TCV48Module::GetUpgradeStatus(const TLivenessToken& Sender, std::function<void(int32_t)> OnComplete,
                                      TCameraSenderErrorCallback OnError, TOnUpgradeProgressNotify OnUpgradeProgress,
                                      bool) {
  return StartStatusWorker(Sender.Watch(), std::move(OnComplete), std::move(OnError), std::move(OnUpgradeProgress));
}

int32_t TCV48Module::StartStatusWorker(std::weak_ptr<const void> Sender, std::function<void(int32_t)> OnComplete,
                                       TCameraSenderErrorCallback OnError, TOnUpgradeProgressNotify OnUpgradeProgress) {
  // The counter holds the status workers under way: 0 or 1 lets another start, 2 or more is
  // refused. OnUpgradeTimer is stricter and starts one only at 0.
  if (FMonitorUpgradeStatus.load() > 1) return kCameraE_FAIL;
  ++FMonitorUpgradeStatus;
  const int32_t started = StartWorker([this, Sender = std::move(Sender), OnComplete = std::move(OnComplete),
                                       OnError = std::move(OnError), OnUpgradeProgress = std::move(OnUpgradeProgress)] {
    SetUpgradeTarget(Sender, OnUpgradeProgress);
    int32_t hr = kCameraE_FAIL;
    try {
      RequestLogin();
      hr = MonitorUpgradeStatus(true);
    } catch (const std::exception& e) {
      if (TThreadListEx::CurrentTerminated()) return;
      SetLastError(-1, e.what());
      TThreadListEx::CallMain([&] {
        // Lowered before the callback, so that a callback which asks for the status again is not
        // turned away because of this worker.
        --FMonitorUpgradeStatus;
        if (OnError) OnError(this, LastErrorCode(), LastErrorMsg());
      });
      return;
    }
    if (TThreadListEx::CurrentTerminated()) return;
    TThreadListEx::CallMain([&] {
      --FMonitorUpgradeStatus;
      if (OnComplete) OnComplete(hr);
    });
  });
  // The worker will not run, so its own decrement will not either.
  if (started != 0) --FMonitorUpgradeStatus;
  return started;
}

// Turns one line of text from the camera into a status and a percentage. The order of the tests
// matters: the request for the session id first, then errors, then success, then the single steps.
// An error sets progress 0 and success 100, and both keep OnUpgradeTimer from reconnecting.
void TCV48Module::OnUpgradeSocketTextData(const std::string& Text) {
  {
    std::lock_guard lock(FUpgradeLock);
    FUpgradeStatusMsg = Text;
  }
  if (ContainsNoCase(Text, "Upgrade status")) {
    // The camera asks who is listening.
    SendUpgradeSessionId();
    return;
  }
  if (ContainsNoCase(Text, "ERR:")) {
    {
      std::lock_guard lock(FUpgradeLock);
      FUpgradeErrorMsg = Text;
    }
    UpdateUpgradeStatus(TModule_Status::msModuleUpgradeError, 0);
    return;
  }
  // The phrase is cut out so that its "Upgrading" does not count as the 85 percent step:
  // "Downloading, upgrading rootfs" then reports only 25. Positions found in the upper-case copy
  // hold for the original, and the loop ends because each pass shortens the text.
  std::string status = Text;
  const std::string dropped = "UPGRADING ROOTFS";
  for (size_t at = UpperText(status).find(dropped); at != std::string::npos; at = UpperText(status).find(dropped))
    status.erase(at, dropped.size());
  {
    std::lock_guard lock(FUpgradeLock);
    FUpgradeStatusMsg = status;
  }
  if (ContainsNoCase(status, "Success")) {
    UpdateUpgradeStatus(TModule_Status::msModuleUpgradeSuccessfull, 100);
    return;
  }
  struct TStep {
    const char* Word;
    const char* OtherWord;
    TModule_Status Status;
    uint32_t Progress;
  };
  // Kept in the order of the upgrade. The loop below does not stop at the first match, so a text
  // with both "Checking" and "Decrypting" reports 40 and then 55, and the later step is the one
  // that remains.
  static const TStep kSteps[] = {
      {"Starting", nullptr, TModule_Status::msModuleUpgradeStarting, 10},
      {"Downloading", nullptr, TModule_Status::msModuleUpgradeDownloading, 25},
      {"Checking", nullptr, TModule_Status::msModuleUpgradeChecking, 40},
      {"Decrypting", nullptr, TModule_Status::msModuleUpgradeDecrypting, 55},
      {"Decompressing", nullptr, TModule_Status::msModuleUpgradeDecompressing, 70},
      {"Upgrading", "Erasing", TModule_Status::msModuleUpgradeUpgrading, 85},
  };
  for (const TStep& step : kSteps)
    if (ContainsNoCase(status, step.Word) || (step.OtherWord && ContainsNoCase(status, step.OtherWord)))
      UpdateUpgradeStatus(step.Status, step.Progress);
}

void TCV48Module::UpdateUpgradeStatus(TModule_Status Status, uint32_t Progress) {
  // Stored even when nobody is listening, because OnUpgradeTimer uses it to decide whether an
  // upgrade is still running.
  FUpgradeStatusProgress = static_cast<int32_t>(Progress);
  std::weak_ptr<const void> guard;
  TOnUpgradeProgressNotify handler;
  {
    std::lock_guard lock(FUpgradeLock);
    // Copied so that the handler runs without the lock; it can then call UpgradeStatusMsg or
    // UpgradeErrorMsg, which take the same lock.
    guard = FUpgradeProgressGuard;
    handler = FOnUpgradeProgressNotify;
  }
  IModuleMainThread* mainThread = ModuleMainThread();
  if (!handler || guard.expired() || !mainThread) return;
  // Delivered on the main thread, where the window goes away: looked at again there.
  auto deliver = [this, alive = std::weak_ptr<const void>(FAlive), guard, handler, Status, Progress] {
    if (alive.expired() || guard.expired()) return;
    handler(this, Status, Progress);
  };
  if (mainThread->IsMainThread()) return deliver();
  mainThread->Post(deliver);
}

void TCV48Module::SendUpgradeSessionId() {
  // Stopping and starting around the answer makes the retry wait count from this message.
  SetUpgradeTimer(false);
  FUpgradeSocket->SendText("Session-Id: " + SessionKey());
  SetUpgradeTimer(true);
}

void TCV48Module::OnUpgradeTimer() {
  const int32_t progress = FUpgradeStatusProgress.load();
  // Only 1 to 99 means an upgrade in progress, such as 10 for starting or 85 for upgrading. At 0
  // or 100 there is no reason to reopen the channel.
  if (progress < 1 || progress > 99) return;
  if (FUpgradeTimer) FUpgradeTimer->Stop();
  // One status worker at a time from here: a second one would close the channel the first
  // just opened, and under load they can keep doing so.
  if (!FUpgradeSocket->Connected() && FMonitorUpgradeStatus.load() == 0) {
    std::weak_ptr<const void> guard;
    TOnUpgradeProgressNotify handler;
    {
      std::lock_guard lock(FUpgradeLock);
      guard = FUpgradeProgressGuard;
      handler = FOnUpgradeProgressNotify;
    }
    // Nobody waits for this attempt, so it has no completion or error callback. The current guard
    // and handler are passed on because the worker sets the target again and would otherwise clear
    // it.
    StartStatusWorker(guard, nullptr, nullptr, handler);
  }
  if (FUpgradeTimer) FUpgradeTimer->Start(CameraHttpTimings().UpgradeRetryMs);
}

}  // namespace panel
