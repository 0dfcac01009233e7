/*
 * Holds the settings of a camera module and moves them between five places: the fields, a JSON
 * text, EEPROM bytes, other modules and ".cfgdata" files. One table of names and member pointers
 * drives the JSON reading, writing and comparing, so a parameter added there takes part in all
 * three. FillModule goes from the stored text to the fields and then lets EEPROM bytes override
 * the PIR values; UpdateModule goes the other way. FLock guards the fields and is released before
 * change notifications and before calls that take it themselves. Copying or comparing two modules
 * locks both at once, after a check that they are not the same object.
 */
#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/cv48_module.h"

#include "panel/ds_memory_stream.h"
#include "panel/modules/camera/camera_defaults.h"
#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/module_main_thread.h"
#include "panel/modules/module_site_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <variant>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TCV47Module)

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// signed char gives for bytes above 0x7F.
std::string Upper(std::string Text) {
  for (char& c : Text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Text;
}

bool SameTextNoCase(const std::string& A, const std::string& B) { return Upper(A) == Upper(B); }

// The lines of a text, each ended by CR LF (a text without lines gives "").
std::string AsCrLfLines(const std::string& Text) {
  // CR, LF and CR LF each count as one line end, so "a\nb" becomes "a\r\nb\r\n". Text already in
  // this form comes out unchanged, so passing it through again on save, load or stream copy does
  // no harm.
  std::string out;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = Text.size();
    out.append(Text, start, end - start);
    out += "\r\n";
    // Steps over the LF of a CR LF pair; otherwise the pair would count as two line ends and add
    // an empty line.
    if (end < Text.size() && Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return out;
}

// Takes the whole content from memory, whatever the stream position is, and does not move that
// position.
std::string StreamText(TDSMemoryStream& Stream) {
  if (Stream.Size() <= 0) return {};
  return std::string(reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size()));
}

void SetStreamText(TDSMemoryStream& Stream, const std::string& Text) {
  Stream.Clear();
  if (!Text.empty()) Stream.Write(Text.data(), static_cast<int64_t>(Text.size()));
  // Rewinds after the write so that the next reader starts at the first byte, not at the end.
  Stream.SetPosition(0);
}

// Parsed JSON object of a text, or nothing.
std::optional<Json> ObjectOf(const std::string& Text) {
  // With the last argument false, bad input gives a discarded value instead of an exception.
  // Arrays and bare values parse well but are turned down by the object check.
  Json parsed = Json::parse(Text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// The parameter list of a reply or snapshot: "Server"."ConfigurationParams" when "Server"
// is there, else "Params".
const Json* ParameterList(const Json& Reply) {
  if (!Reply.is_object()) return nullptr;
  const auto server = Reply.find("Server");
  if (server != Reply.end()) {
    // A "Server" entry of the wrong type gives no list at all; "Params" is looked at only when
    // "Server" is absent.
    if (!server->is_object()) return nullptr;
    const auto list = server->find("ConfigurationParams");
    return list != server->end() && list->is_array() ? &*list : nullptr;
  }
  const auto list = Reply.find("Params");
  return list != Reply.end() && list->is_array() ? &*list : nullptr;
}

// A serial number that can name a file: letters, digits, "-" and "_".
bool IsPlainSerial(const std::string& Serial) {
  // Save builds a file name from the serial, so path separators and dots must not get through. The
  // plain character ranges also keep the check independent of the locale.
  if (Serial.empty()) return false;
  return std::all_of(Serial.begin(), Serial.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

}  // namespace

// Ties a JSON parameter name to the member that holds it. The variant's alternative carries the
// member's type, and std::visit uses it to choose the conversion on reading and writing.
struct TCV47Module::TParamRow {
  const char* Name;
  std::variant<bool TCV47Module::*, int32_t TCV47Module::*, std::string TCV47Module::*, uint8_t TCV47Module::*> Field;
};

// The row order is the order of entries in a written list. Fields without a row, such as the
// FWLan0 ones, are neither written to JSON nor read from it. A field of a new type needs another
// variant alternative and a look at each std::visit call.
const std::vector<TCV47Module::TParamRow>& TCV47Module::ParamRows() {
  using M = TCV47Module;
  static const std::vector<TParamRow> rows = {
      {"PIRLedON", &M::FPIRLedON},
      {"PIRSensitivity", &M::FPIRSensitivity},
      {"PIRSecurityLevel", &M::FPIRSecurityLevel},
      {"PIRReset", &M::FPIRReset},
      {"InstallerEmailAddress", &M::FInstallerEmailAddress},
      {"InstallerPhoneNumber", &M::FInstallerPhoneNo},
      {"InstallerName", &M::FInstallerName},
      {"CMSPhoneNumber", &M::FCMSPhoneNo},
      {"CMSName", &M::FCMSName},
      {"CMSEmailAddress", &M::FCMSEmailAddress},
      {"ReportingEnabled", &M::FReportingEnabled},
      {"ReceiverIPAddress", &M::FReceiverIPAddress},
      {"ReceiverIPPort", &M::FReceiverIPPort},
      {"ReceiverPassword", &M::FReceiverPassword},
      {"ReceiverAccountNo", &M::FReceiverAccountNo},
      {"ReceiverProfileID", &M::FReceiverProfileID},
      {"PreferedInterface", &M::FPreferedInterface},
      {"eth0_UPnPEnabled", &M::FEth0UPnPEnabled},
      {"eth0_UPnPStatus", &M::FEth0UPnPStatus},
      {"eth0_UPnPStatusCode", &M::FEth0UPnPStatusCode},
      {"eth0_DataPort", &M::FEth0DataPort},
      {"eth0_HTTPPort", &M::FEth0HTTPPort},
      {"eth0_HTTPSPort", &M::FEth0HTTPSPort},
      {"eth0_DHCPEnabled", &M::FEth0DHCPEnabled},
      {"eth0_IPAddress", &M::FEth0IPAddress},
      {"eth0_Gateway", &M::FEth0Gateway},
      {"eth0_Netmask", &M::FEth0Netmask},
      {"eth0_SiteName", &M::FEth0SiteName},
      {"PollHLC", &M::FPollHLC},
      {"eth0_PrimaryDNS", &M::FEth0PrimaryDNS},
      {"eth0_SecondaryDNS", &M::FEth0SecondaryDNS},
  };
  return rows;
}

const TMapTable& CV47ModuleMapTable() {
  // Both statics are built on the first call. The rows come first, so they also outlive the table
  // that is made from them.
  static const TModuleMapRows rows = [] {
    TModuleMapRows r;
    r.Add("Map_CV47_PIR_Led_On", 1, 1, 16, 255, 6);
    r.Add("Map_CV47_PIR_Reset", 1, 1, 19, 255, 6);
    r.Add("Map_CV47_PIR_Security_Level", 1, 1, 18, 255, 6);
    r.Add("Map_CV47_PIR_Sensitivity", 1, 1, 17, 255, 6);
    return r;
  }();
  static const TMapTable table(rows.Rows);
  return table;
}

// Cuts spaces and all control characters, CR, LF and tab included, from both ends. The unsigned
// comparison keeps bytes above 0x7F, which would look negative in a signed char and be cut. Text
// made only of such characters gives "".
std::string TrimCameraControls(const std::string& Text) {
  size_t begin = 0;
  size_t end = Text.size();
  while (begin < end && static_cast<unsigned char>(Text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= ' ') --end;
  return Text.substr(begin, end - begin);
}

std::string NormalizeIPAddress(const std::string& Text) {
  if (Text.size() < 7 || Text.size() > 15) return "0.0.0.0";
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = Text.find('.', start);
    parts.push_back(Text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4) return "0.0.0.0";
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool digits =
        !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string value = "0";
    if (digits) {
      const size_t first = part.find_first_not_of('0');
      // A part of zeros only has no other digit to start from and must stay "0", not become empty.
      value = first == std::string::npos ? "0" : part.substr(first);
    }
    if (i > 0) out += '.';
    out += value;
  }
  return out;
}

// ---- construction -------------------------------------------------------------------------------

TCV47Module::TCV47Module() : FThreadList(std::make_unique<TThreadListEx>()) {
  AddressList().AddAddressInterval(16, 22, true);
  SetVersion(1);
  SetRevision(0);
  const TCameraDefaults defaults = CameraDefaults();
  // The login values are set here alone; ResetServerParams does not touch them, so a factory reset
  // keeps them.
  FDeveloperKey = defaults.DeveloperKey;
  FUserCode = defaults.UserCode;
  FServerPassword = defaults.ServerPassword;
  ResetPIRParams();
  ResetServerParams();
}

TCV47Module::~TCV47Module() {
  // The site manager's handler of located IP modules may point into what goes away.
  ModuleSiteServices().ClearOnLocateIPModule();
  FPollingHandlerInstalled = false;
  if (FPollingTimer) FPollingTimer->Stop();
  // The wait happens while every member still exists. The timer is stopped before it but released
  // only after it, so work that is still finishing does not meet a destroyed timer.
  FThreadList->WaitForAsync();
  FPollingTimer.reset();
}

void TCV47Module::InitEEpromSize() { EepromManager().SetEEpromSize(48); }

// ---- setters with their own rules ------------------------------------------------------------------

void TCV47Module::StoreDNS(std::string& Field, const std::string& Value) {
  {
    // The inner block ends the lock before PropertyChanged runs, so whatever reacts to the change
    // can call getters that take FLock.
    std::lock_guard lock(FLock);
    if (Field == Value) return;
    Field = Value == "0.0.0.0" ? std::string() : Value;
  }
  PropertyChanged();
}

std::string TCV47Module::Eth0PrimaryDNS() const {
  const std::string text = Locked(FEth0PrimaryDNS);
  return text.empty() ? "0.0.0.0" : text;
}
void TCV47Module::SetEth0PrimaryDNS(const std::string& Value) { StoreDNS(FEth0PrimaryDNS, Value); }
std::string TCV47Module::Eth0SecondaryDNS() const {
  const std::string text = Locked(FEth0SecondaryDNS);
  return text.empty() ? "0.0.0.0" : text;
}
void TCV47Module::SetEth0SecondaryDNS(const std::string& Value) { StoreDNS(FEth0SecondaryDNS, Value); }

// Besides the setting, this steers which UPnP status gets polled. Setting the value it already has
// returns early and leaves both poll flags as they were.
void TCV47Module::SetEth0UPnPEnabled(bool Value) {
  {
    std::lock_guard lock(FLock);
    if (FEth0UPnPEnabled == Value) return;
    FEth0UPnPEnabled = Value;
  }
  PropertyChanged();
  // Locks a second time because PropertyChanged had to run unlocked in between.
  std::lock_guard lock(FLock);
  FPollEth0UPnPStatus = Value;
  // Turning this interface on also brings the other one's poll flag in line with its own setting:
  // with WLan0 enabled both are polled, otherwise only eth0. Turning it off leaves the other flag
  // alone.
  if (Value) FPollWLan0UPnPStatus = FWLan0UPnPEnabled;
}

// Mirror image of SetEth0UPnPEnabled; a change to the polling rule has to be made in both.
void TCV47Module::SetWLan0UPnPEnabled(bool Value) {
  {
    std::lock_guard lock(FLock);
    if (FWLan0UPnPEnabled == Value) return;
    FWLan0UPnPEnabled = Value;
  }
  PropertyChanged();
  std::lock_guard lock(FLock);
  FPollWLan0UPnPStatus = Value;
  if (Value) FPollEth0UPnPStatus = FEth0UPnPEnabled;
}

// Blank values are ignored so that an empty answer does not wipe a known address. The value is
// stored untrimmed; trimming serves only the test.
void TCV47Module::SetLAN_IPString(const std::string& Value) {
  if (!TrimCameraControls(Value).empty()) StoreLocked(FLAN_IPString, Value);
}

void TCV47Module::SetWAN_IPString(const std::string& Value) {
  if (!TrimCameraControls(Value).empty()) StoreLocked(FWAN_IPString, Value);
}

void TCV47Module::ClearLocatedAddresses(bool LAN, bool WAN) {
  if (LAN) {
    // Goes to StoreLocked directly because SetLAN_IPString and SetWAN_IPString drop empty values
    // and could not clear anything.
    StoreLocked(FLAN_IPString, std::string());
    StoreLocked(FLAN_HTTPPortString, std::string());
    StoreLocked(FLAN_HTTPSPortString, std::string());
  }
  if (WAN) {
    StoreLocked(FWAN_IPString, std::string());
    StoreLocked(FWAN_HTTPPortString, std::string());
    StoreLocked(FWAN_HTTPSPortString, std::string());
  }
}

bool TCV47Module::Eth0UPnPOnline() const {
  // The state is recognised by its wording, not by the status code. Case and surrounding control
  // characters do not matter, so "UPnP port forwarding is turned on\r\n" counts as online; any
  // other wording, or an empty status, does not.
  return Upper(TrimCameraControls(Eth0UPnPStatus())) == "UPNP PORT FORWARDING IS TURNED ON";
}

bool TCV47Module::WLan0UPnPOnline() const {
  return Upper(TrimCameraControls(WLan0UPnPStatus())) == "UPNP PORT FORWARDING IS TURNED ON";
}

// A CV48 qualifies in any version, a CV47 from 1.37 on: 1.36 does not, 1.37 and 2.0 do.
// ModuleIsDifferent spells out the same rule, so the two must change together.
bool TCV47Module::SupportDNSFeatures() const {
  if (FModuleType == "CV48") return true;
  if (FModuleType != "CV47") return false;
  return Version() > 1 || (Version() == 1 && Revision() > 36);
}

// ---- the parameters ----------------------------------------------------------------------------------

void TCV47Module::ResetPIRParams() {
  {
    std::lock_guard lock(FLock);
    FPIRLedON = true;
    FPIRSensitivity = 2;
    FPIRSecurityLevel = static_cast<uint8_t>(TCV47PIRSecurityLevel::pseclNormal);
    FPIRReset = static_cast<uint8_t>(TCV47PIRReset::presNone);
  }
  // Comes after the locked block, and leaves a freshly reset module counted as unchanged.
  SetChanged(false);
}

// Sets the fields directly, without a notification for each. The two eth0 DNS fields are left out;
// ResetServerParams sets them through their setters.
void TCV47Module::ResetServerFields() {
  const TCameraDefaults defaults = CameraDefaults();
  std::lock_guard lock(FLock);
  FInstallerEmailAddress.clear();
  FInstallerPhoneNo.clear();
  FInstallerName.clear();
  FCMSPhoneNo.clear();
  FCMSName.clear();
  FCMSEmailAddress.clear();
  FReportingEnabled = false;
  FReceiverIPAddress = "0.0.0.0";
  FReceiverIPPort = 0;
  FReceiverPassword = defaults.ReceiverPassword;
  FReceiverAccountNo.clear();
  FReceiverProfileID = 255;
  FWLan0DataPort = 0;
  FWLan0HTTPPort = 80;
  FWLan0DHCPEnabled = true;
  FWLan0IPAddress = "0.0.0.0";
  FWLan0Gateway.clear();
  FWLan0Netmask = "255.255.255.255";
  FWLan0SSID = "Halvion";
  FWLan0PassPhrase = defaults.WLan0PassPhrase;
  FWLan0PrimaryDNS = "0.0.0.0";
  FWLan0SecondaryDNS = "0.0.0.0";
  FWLan0UPnPEnabled = false;
  FWLan0UPnPStatus.clear();
  FPreferedInterface = 0;
  FEth0UPnPEnabled = false;
  FEth0UPnPStatus.clear();
  FEth0UPnPStatusCode = -1;
  FEth0DataPort = 0;
  FEth0HTTPPort = 80;
  FEth0HTTPSPort = 443;
  FEth0DHCPEnabled = true;
  FEth0IPAddress = "0.0.0.0";
  FEth0Gateway.clear();
  FEth0Netmask = "255.255.255.255";
  FEth0SiteName.clear();
  FPollHLC = false;
}

void TCV47Module::ResetServerParams() {
  ResetServerFields();
  SetEth0PrimaryDNS("0.0.0.0");
  SetEth0SecondaryDNS("0.0.0.0");
  // Has to be last: the DNS setters above call PropertyChanged, so the changed mark is cleared
  // only after them.
  SetChanged(false);
}

// Writes every row of the table, changed or not, and replaces any "Params" already in the request.
// The lock covers the whole loop, so the list is one consistent snapshot.
int32_t TCV47Module::AddServerParams(OrderedJson* Request) const {
  if (!Request) return kCameraE_FAIL;
  OrderedJson list = OrderedJson::array();
  {
    std::lock_guard lock(FLock);
    for (const TParamRow& row : ParamRows()) {
      OrderedJson value;
      std::visit(
          [&](auto field) {
            using T = std::remove_reference_t<decltype(this->*field)>;
            // The method is const, so the member type seen here carries const too; a test for
            // plain uint8_t would never match.
            if constexpr (std::is_same_v<T, const uint8_t>) {
              value = static_cast<int32_t>(this->*field);
            } else {
              value = this->*field;
            }
          },
          row.Field);
      list.push_back(OrderedJson{{"ParamName", row.Name}, {"ParamValue", std::move(value)}});
    }
  }
  (*Request)["Params"] = std::move(list);
  return 0;
}

// A reply without a parameter list still returns 0 and changes no field; only a null reply fails.
// Fields not named in the list keep their values. The module counts as unchanged afterwards.
int32_t TCV47Module::ParseServerParams(const Json* Reply) {
  if (!Reply) return kCameraE_FAIL;
  if (const Json* list = ParameterList(*Reply)) StoreListedParams(*list, nullptr);
  SetChanged(false);
  return 0;
}

void TCV47Module::StoreListedParams(const Json& List, const std::function<bool(const std::string&)>& Wanted) {
  std::lock_guard lock(FLock);
  for (const Json& item : List) {
    if (!item.is_object()) continue;
    const auto name = item.find("ParamName");
    const auto value = item.find("ParamValue");
    if (name == item.end() || !name->is_string() || value == item.end()) continue;
    const std::string key = TrimCameraControls(name->get<std::string>());
    // The filter runs while FLock is held, so it must not call anything that takes the lock. An
    // empty filter lets every name through.
    if (Wanted && !Wanted(key)) continue;
    for (const TParamRow& row : ParamRows()) {
      if (!SameTextNoCase(key, row.Name)) continue;
      StoreParam(row, *value);
      break;
    }
  }
}

// A value of the wrong JSON type is ignored and the field keeps what it had: for eth0_HTTPPort the
// number 8080 is stored, the string "8080" is not. The caller must hold FLock.
void TCV47Module::StoreParam(const TParamRow& Row, const Json& Value) {
  std::visit(
      [&](auto field) {
        using T = std::remove_reference_t<decltype(this->*field)>;
        if constexpr (std::is_same_v<T, bool>) {
          if (Value.is_boolean()) this->*field = Value.get<bool>();
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (Value.is_string()) this->*field = Value.get<std::string>();
        } else {
          if (Value.is_number_integer()) this->*field = static_cast<T>(Value.get<int64_t>());
        }
      },
      Row.Field);
}

// Takes over only the names listed here, even if the reply carries more. Unlike ParseServerParams
// it leaves the changed mark alone, so pending edits to other settings still count as changes.
int32_t TCV47Module::ParseUPnPParams(const Json* Reply) {
  if (!Reply) return kCameraE_FAIL;
  static const char* const kUPnPNames[] = {"eth0_UPnPEnabled", "eth0_UPnPStatus", "eth0_UPnPStatusCode",
                                           "eth0_DataPort",    "eth0_HTTPPort",   "eth0_HTTPSPort",
                                           "eth0_DHCPEnabled", "eth0_IPAddress",  "eth0_Gateway",
                                           "eth0_Netmask",     "eth0_PrimaryDNS", "eth0_SecondaryDNS"};
  if (const Json* list = ParameterList(*Reply)) {
    StoreListedParams(*list, [](const std::string& key) {
      return std::any_of(std::begin(kUPnPNames), std::end(kUPnPNames),
                         [&](const char* upnp) { return SameTextNoCase(key, upnp); });
    });
  }
  return 0;
}

// Lists only the parameters whose value here differs from the other module's, with this module's
// values, and returns how many there are. Without a request or a module to compare, it returns 0
// and does not touch the request.
int32_t TCV47Module::AddChangedServerParams(OrderedJson* Request, const TCV47Module* ModuleToCompare) const {
  if (!Request || !ModuleToCompare) return 0;
  OrderedJson list = OrderedJson::array();
  auto compare = [&](const TCV47Module& other) {
    for (const TParamRow& row : ParamRows()) {
      std::visit(
          [&](auto field) {
            using T = std::remove_cv_t<std::remove_reference_t<decltype(this->*field)>>;
            const T& own = this->*field;
            const T& theirs = other.*field;
            if constexpr (std::is_same_v<T, std::string>) {
              // Member pointers can only be compared with others of the same type, so this test
              // sits inside the branch for strings.
              if (field == &TCV47Module::FEth0PrimaryDNS || field == &TCV47Module::FEth0SecondaryDNS) {
                // Both an empty stored text and "0.0.0.0" mean that there is no server.
                const std::string theirsShown = theirs.empty() ? "0.0.0.0" : theirs;
                if (own.empty() && theirsShown == "0.0.0.0") return;
                if (own != theirsShown) list.push_back(OrderedJson{{"ParamName", row.Name}, {"ParamValue", own}});
                return;
              }
            }
            if (own == theirs) return;
            if constexpr (std::is_same_v<T, uint8_t>) {
              list.push_back(OrderedJson{{"ParamName", row.Name}, {"ParamValue", static_cast<int32_t>(own)}});
            } else {
              list.push_back(OrderedJson{{"ParamName", row.Name}, {"ParamValue", own}});
            }
          },
          row.Field);
    }
  };
  // Locking the same mutex twice would hang, so a comparison with itself takes it once. For two
  // modules scoped_lock takes both without deadlock, even if another thread locks them in the
  // opposite order.
  if (ModuleToCompare == this) {
    std::lock_guard lock(FLock);
    compare(*this);
  } else {
    std::scoped_lock lock(FLock, ModuleToCompare->FLock);
    compare(*ModuleToCompare);
  }
  // The count is read before the list is moved into the request and left without its content.
  const auto count = static_cast<int32_t>(list.size());
  (*Request)["Params"] = std::move(list);
  return count;
}

void TCV47Module::CopyServerParams(const std::string& Source, std::string& Dest) const { Dest = Source; }

// Builds the text afresh from the table, so anything in the old text that has no row there is
// lost. Must not be called with FLock held, because AddServerParams takes it.
void TCV47Module::ServerParamsToText() {
  OrderedJson request = OrderedJson::object();
  AddServerParams(&request);
  SetServerParams0(request.dump());
}

void TCV47Module::ServerParamsFromText() {
  // Resetting first gives defaults to parameters the text does not name, and to all of them if the
  // text is no JSON object. The WLan0 fields have no table row, so they also return to their
  // defaults here.
  ResetPIRParams();
  ResetServerParams();
  if (const auto parsed = ObjectOf(ServerParams0())) ParseServerParams(&*parsed);
}

// ---- the module frame -------------------------------------------------------------------------------

TEEpromManager& TCV47Module::GetJsonManager() const {
  // Names the base class explicitly, as a plain call would recurse. Both streams are refilled from
  // the stored texts on every call, so changes made in a stream last only if CopyJsonData brings
  // them back.
  TEEpromManager& manager = TPanelModule::GetJsonManager();
  SetStreamText(manager.EEpromFile(), AsCrLfLines(ServerParams0()));
  SetStreamText(manager.EEpromDevice(), AsCrLfLines(ServerParams1()));
  return manager;
}

bool TCV47Module::CopyJsonData(TDSMemoryStream* AFileSourceJson, TDSMemoryStream* ADeviceSourceJson) {
  // Both streams are checked before either text is stored, so a missing one cannot leave the pair
  // half copied.
  if (!AFileSourceJson || !ADeviceSourceJson) return false;
  SetServerParams0(AsCrLfLines(StreamText(*AFileSourceJson)));
  SetServerParams1(AsCrLfLines(StreamText(*ADeviceSourceJson)));
  return true;
}

void TCV47Module::FillModule() {
  // The text has to come first: it resets and fills all parameters, and the EEPROM bytes below
  // then override the four PIR values. A byte that cannot be read leaves the value from the text.
  ServerParamsFromText();
  if (!UseInternalMapping) {
    if (OnFillModule) OnFillModule(this);
    return;
  }
  const TMapTable& table = CV47ModuleMapTable();
  uint8_t b = 0;
  std::lock_guard lock(FLock);
  if (ReadModuleByte(EepromManager(), table, "Map_CV47_PIR_Led_On", 1, b)) FPIRLedON = b != 0;
  // Out-of-range bytes are brought back into range here: a sensitivity of 200 becomes 4, while an
  // unknown security level or reset value becomes 0.
  if (ReadModuleByte(EepromManager(), table, "Map_CV47_PIR_Sensitivity", 1, b)) FPIRSensitivity = std::min<int32_t>(b, 4);
  if (ReadModuleByte(EepromManager(), table, "Map_CV47_PIR_Security_Level", 1, b))
    FPIRSecurityLevel = b == 1 || b == 2 ? b : 0;
  if (ReadModuleByte(EepromManager(), table, "Map_CV47_PIR_Reset", 1, b)) FPIRReset = b >= 1 && b <= 3 ? b : 0;
}

void TCV47Module::UpdateModule() {
  // Runs before the branch, so the text is refreshed whether the internal map or the
  // OnUpdateModule handler writes the bytes.
  ServerParamsToText();
  if (!UseInternalMapping) {
    if (OnUpdateModule) OnUpdateModule(this);
    return;
  }
  const TMapTable& table = CV47ModuleMapTable();
  bool led = false;
  int32_t sensitivity = 0;
  uint8_t level = 0;
  uint8_t reset = 0;
  {
    // Copies the four values under the lock and writes the bytes after releasing it, so FLock is
    // not held during the EEPROM work.
    std::lock_guard lock(FLock);
    led = FPIRLedON;
    sensitivity = FPIRSensitivity;
    level = FPIRSecurityLevel;
    reset = FPIRReset;
  }
  WriteModuleByte(EepromManager(), table, "Map_CV47_PIR_Led_On", 1, led ? 1 : 0);
  WriteModuleByte(EepromManager(), table, "Map_CV47_PIR_Sensitivity", 1, static_cast<uint8_t>(sensitivity & 0xFF));
  WriteModuleByte(EepromManager(), table, "Map_CV47_PIR_Security_Level", 1, level);
  WriteModuleByte(EepromManager(), table, "Map_CV47_PIR_Reset", 1, reset);
}

bool TCV47Module::LoadFactoryDefault() {
  ResetPIRParams();
  ResetServerParams();
  return true;
}

int32_t TCV47Module::LoadPIRParamsFactoryDefault() {
  ResetPIRParams();
  return 0;
}

int32_t TCV47Module::LoadServerParamsFactoryDefault() {
  ResetServerParams();
  return 0;
}

// Takes no lock; the caller must hold FLock of both modules. Interface settings such as addresses
// and ports are left out, so a paste does not give the target the source's network identity.
// Assign copies those itself.
void TCV47Module::CopyProgramming(const TCV47Module& Source) {
  const TCV47Module* source = &Source;
  FPIRLedON = source->FPIRLedON;
  FPIRSensitivity = source->FPIRSensitivity;
  FPIRSecurityLevel = source->FPIRSecurityLevel;
  FPIRReset = source->FPIRReset;
  FInstallerEmailAddress = source->FInstallerEmailAddress;
  FInstallerPhoneNo = source->FInstallerPhoneNo;
  FInstallerName = source->FInstallerName;
  FCMSPhoneNo = source->FCMSPhoneNo;
  FCMSName = source->FCMSName;
  FCMSEmailAddress = source->FCMSEmailAddress;
  FReportingEnabled = source->FReportingEnabled;
  FReceiverIPAddress = source->FReceiverIPAddress;
  FReceiverIPPort = source->FReceiverIPPort;
  FReceiverPassword = source->FReceiverPassword;
  FReceiverAccountNo = source->FReceiverAccountNo;
  FReceiverProfileID = source->FReceiverProfileID;
}

bool TCV47Module::PasteModuleProgramming(const TPanelModule* Module) {
  // The base part is pasted first, even if the source turns out to be of another class and this
  // returns false.
  TPanelModule::PasteModuleProgramming(Module);
  const auto* source = dynamic_cast<const TCV47Module*>(Module);
  if (!source) return false;
  // A paste onto itself skips the copy, which would otherwise lock the same mutex twice.
  if (source != this) {
    std::scoped_lock lock(FLock, source->FLock);
    CopyProgramming(*source);
    FWLan0SSID = source->FWLan0SSID;
    FPollHLC = source->FPollHLC;
  }
  // Runs after the locks are released because it takes FLock itself. Without it the text would
  // keep the old values, and the next FillModule would bring them back.
  ServerParamsToText();
  return true;
}

void TCV47Module::Assign(const netmsg::TPersistent& Source) {
  TPIRModule::Assign(Source);
  const auto* source = dynamic_cast<const TCV47Module*>(&Source);
  if (!source || source == this) return;
  // Read before the locks are taken, since these getters lock the source's FLock themselves.
  const std::string primaryDNS = source->Eth0PrimaryDNS();
  const std::string secondaryDNS = source->Eth0SecondaryDNS();
  StoreModuleGUID(source->ModuleGUID());
  FModuleType = source->FModuleType;
  ConnectionType = source->ConnectionType;
  NetworkType = source->NetworkType;
  std::scoped_lock lock(FLock, source->FLock);
  // From here the fields are copied directly, so the setters' notifications and poll flag changes
  // do not happen. The login state and session key go along with the settings; the timer, the
  // thread list and the UPnP poll flags stay with each object.
  FServerParams0 = source->FServerParams0;
  FServerParams1 = source->FServerParams1;
  FLoggedIn = source->FLoggedIn;
  FDeveloperKey = source->FDeveloperKey;
  FUserCode = source->FUserCode;
  FUserID = source->FUserID;
  FServerPassword = source->FServerPassword;
  FSessionKey = source->FSessionKey;
  FPartitionNo = source->FPartitionNo;
  FUseHTTPS = source->FUseHTTPS;
  FServerParametersVersion = source->FServerParametersVersion;
  CopyProgramming(*source);
  FWLan0DataPort = source->FWLan0DataPort;
  FWLan0HTTPPort = source->FWLan0HTTPPort;
  FWLan0DHCPEnabled = source->FWLan0DHCPEnabled;
  FWLan0IPAddress = source->FWLan0IPAddress;
  FWLan0Gateway = source->FWLan0Gateway;
  FWLan0Netmask = source->FWLan0Netmask;
  FWLan0SSID = source->FWLan0SSID;
  FWLan0PassPhrase = source->FWLan0PassPhrase;
  FWLan0PrimaryDNS = source->FWLan0PrimaryDNS;
  FWLan0SecondaryDNS = source->FWLan0SecondaryDNS;
  FWLan0UPnPEnabled = source->FWLan0UPnPEnabled;
  FWLan0UPnPStatus = source->FWLan0UPnPStatus;
  FPreferedInterface = source->FPreferedInterface;
  FEth0UPnPEnabled = source->FEth0UPnPEnabled;
  FEth0UPnPStatus = source->FEth0UPnPStatus;
  FEth0UPnPStatusCode = source->FEth0UPnPStatusCode;
  FEth0DataPort = source->FEth0DataPort;
  FEth0HTTPPort = source->FEth0HTTPPort;
  FEth0HTTPSPort = source->FEth0HTTPSPort;
  FEth0DHCPEnabled = source->FEth0DHCPEnabled;
  FEth0IPAddress = source->FEth0IPAddress;
  FEth0Gateway = source->FEth0Gateway;
  FEth0Netmask = source->FEth0Netmask;
  FEth0SiteName = source->FEth0SiteName;
  FPollHLC = source->FPollHLC;
  FEth0PrimaryDNS = primaryDNS;
  FEth0SecondaryDNS = secondaryDNS;
  FLastErrorCode = source->FLastErrorCode;
  FLastErrorMsg = source->FLastErrorMsg;
  FLAN_HTTPSPortString = source->FLAN_HTTPSPortString;
  FLAN_HTTPPortString = source->FLAN_HTTPPortString;
  FWAN_IPString = source->FWAN_IPString;
  FWAN_HTTPSPortString = source->FWAN_HTTPSPortString;
  FLAN_IPString = source->FLAN_IPString;
  FWAN_HTTPPortString = source->FWAN_HTTPPortString;
  FLAN_LastStatusMsg = source->FLAN_LastStatusMsg;
  FWAN_LastStatusMsg = source->FWAN_LastStatusMsg;
  FMACAddress = source->FMACAddress;
  FSiteID = source->FSiteID;
  FIsModuleOnline = source->FIsModuleOnline;
}

// Compares settings only: UPnP status texts and code, eth0 site name, FPollHLC and the stored JSON
// texts do not count. DNS servers are compared last, and only if this module's own type and
// version support them.
bool TCV47Module::ModuleIsDifferent(const TPanelModule* Module) const {
  const auto* other = dynamic_cast<const TCV47Module*>(Module);
  if (!other) return Module != nullptr;  // another class differs; nil does not
  if (other == this) return false;
  // Fetched before locking, for the getters take the other module's FLock.
  const std::string otherPrimary = other->Eth0PrimaryDNS();
  const std::string otherSecondary = other->Eth0SecondaryDNS();
  std::scoped_lock lock(FLock, other->FLock);
  const TCV47Module& o = *other;
  const bool differ =
      FPIRLedON != o.FPIRLedON || FPIRSensitivity != o.FPIRSensitivity || FPIRSecurityLevel != o.FPIRSecurityLevel ||
      FPIRReset != o.FPIRReset || FInstallerEmailAddress != o.FInstallerEmailAddress ||
      FInstallerPhoneNo != o.FInstallerPhoneNo || FInstallerName != o.FInstallerName || FCMSPhoneNo != o.FCMSPhoneNo ||
      FCMSName != o.FCMSName || FCMSEmailAddress != o.FCMSEmailAddress || FReportingEnabled != o.FReportingEnabled ||
      FReceiverIPAddress != o.FReceiverIPAddress || FReceiverIPPort != o.FReceiverIPPort ||
      FReceiverPassword != o.FReceiverPassword || FReceiverAccountNo != o.FReceiverAccountNo ||
      FReceiverProfileID != o.FReceiverProfileID || FWLan0DataPort != o.FWLan0DataPort ||
      FWLan0HTTPPort != o.FWLan0HTTPPort || FWLan0DHCPEnabled != o.FWLan0DHCPEnabled ||
      FWLan0IPAddress != o.FWLan0IPAddress || FWLan0Gateway != o.FWLan0Gateway || FWLan0Netmask != o.FWLan0Netmask ||
      FWLan0SSID != o.FWLan0SSID || FWLan0PassPhrase != o.FWLan0PassPhrase ||
      FWLan0PrimaryDNS != o.FWLan0PrimaryDNS || FWLan0SecondaryDNS != o.FWLan0SecondaryDNS ||
      FWLan0UPnPEnabled != o.FWLan0UPnPEnabled || FPreferedInterface != o.FPreferedInterface ||
      FEth0UPnPEnabled != o.FEth0UPnPEnabled || FEth0DataPort != o.FEth0DataPort ||
      FEth0HTTPPort != o.FEth0HTTPPort || FEth0HTTPSPort != o.FEth0HTTPSPort ||
      FEth0DHCPEnabled != o.FEth0DHCPEnabled || FEth0IPAddress != o.FEth0IPAddress ||
      FEth0Gateway != o.FEth0Gateway || FEth0Netmask != o.FEth0Netmask;
  if (differ) return true;
  // Reads FModuleType and the version of this module, not of the other one.
  const bool dns = FModuleType == "CV48" || (FModuleType == "CV47" && (Version() > 1 || (Version() == 1 && Revision() > 36)));
  if (!dns) return false;
  if (NormalizeIPAddress(FEth0PrimaryDNS) != NormalizeIPAddress(otherPrimary)) return true;
  return NormalizeIPAddress(FEth0SecondaryDNS) != NormalizeIPAddress(otherSecondary);
}

// ---- the parameter files ---------------------------------------------------------------------------

int32_t TCV47Module::SaveServerParamsToFile(const std::string& DirName) const {
  const std::string serial = Upper(SerialNo());
  if (!IsPlainSerial(serial)) return kCameraE_FAIL;
  std::error_code ec;
  std::filesystem::create_directories(DirName, ec);
  if (ec || !std::filesystem::is_directory(DirName)) return kCameraE_FAIL;
  const std::filesystem::path target = std::filesystem::path(DirName) / ("CVCAM_" + serial + ".cfgdata");
  // The temporary file lies in the target directory, so the rename stays within one file system
  // and replaces the old file in one step. A reader finds either the old content or the new, not a
  // part.
  std::string temp = target.string() + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw std::runtime_error("Cannot create file \"" + target.string() + "\". " + std::strerror(errno));
  const std::string text = AsCrLfLines(ServerParams0());
  // Only the owner may read the file, since the parameters include the receiver password.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is simply repeated. A short write advances by what was
    // written, and the loop goes on with the rest.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Forces the data to disk before the rename, so that a crash cannot leave the final name on a
  // file whose content was not yet written.
  ok = ok && ::fsync(fd) == 0;
  // The close stands on the left of && so that it runs, and frees the descriptor, even after an
  // earlier failure.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved at once, because unlink may overwrite errno before the message is built.
    const int error = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error("Cannot write file \"" + target.string() + "\". " + std::strerror(error));
  }
  return 0;
}

// All checks come before the first change, so a refused file leaves the module as it was. The
// extension must match in exact case; the serial is searched without regard to case.
int32_t TCV47Module::LoadServerParamsFromFile(const std::string& FileName) {
  std::error_code ec;
  const std::filesystem::path path(FileName);
  if (!std::filesystem::is_regular_file(path, ec)) return kCameraE_FAIL;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kCameraMaxParameterFileBytes) return kCameraE_FAIL;
  if (path.extension().string() != ".cfgdata") return kCameraE_FAIL;
  const std::string serial = Upper(SerialNo());
  // An empty serial would be found in any name, so it has to be refused separately.
  if (serial.empty() || Upper(FileName).find(serial) == std::string::npos) return kCameraE_FAIL;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kCameraE_FAIL;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checks the size again on what was really read, as the file may have grown since the first
  // test.
  if (text.size() > kCameraMaxParameterFileBytes) return kCameraE_FAIL;
  text = AsCrLfLines(text);
  const auto parsed = ObjectOf(text);
  if (!parsed) return kCameraE_FAIL;
  // There is no reset before this, so parameters the file does not name keep their current values
  // in the fields.
  ParseServerParams(&*parsed);
  // Keeps the file's full text, including names that have no table row, until ServerParamsToText
  // next rebuilds it.
  SetServerParams0(text);
  return 0;
}

// Fills the factory slots and registers both classes, so it has to run before modules are created
// through ModuleFactories.
void RegisterCameraModules() {
  ModuleFactories().CreateCV47Module = []() -> TModulePtr { return CreatePanelModule<TCV47Module>(); };
  ModuleFactories().CreateCV48Module = []() -> TModulePtr { return CreatePanelModule<TCV48Module>(); };
  netmsg::RegisterClass(TCV47Module::StaticClassInfo());
  netmsg::RegisterClass(TCV48Module::StaticClassInfo());
  // The result is dropped on purpose: the call builds the static map table now instead of at its
  // first use.
  CV47ModuleMapTable();
}

}  // namespace panel
