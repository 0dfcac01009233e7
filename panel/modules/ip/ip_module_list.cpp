/*
 * Turns discovery reply text or a stored stream into modules held in one list, and answers lookups
 * by serial number or MAC from it. Parse cuts a reply into tokens and fills a module that is
 * already in the list, while LoadFromStream makes each item from the class name stored before its
 * data. The constructor registers the module class first, because loading and copying find classes
 * by name. The list's methods share FLock, which is recursive since they call one another while
 * holding it. Base-class calls are qualified to reach the inherited operations directly.
 */
#include "panel/modules/ip/ip_module_list.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "foundation/helpers.h"
#include "netmsg/stream_errors.h"
#include "panel/modules/ip/usock.h"

namespace panel {

// Keep the stored properties in the header's field order, which is the stream's order: the tests
// compare saved bytes with a golden file. The description is computed, so it is published
// read-only.
NX_DEFINE_CLASS(TIPModule, NX_PROP(MacString), NX_PROP(NetMaskString), NX_PROP(DHCPString), NX_PROP(TypeString),
                NX_PROP(IPString), NX_PROP(SiteNameString), NX_PROP(SiteIDString), NX_PROP(VersionString),
                NX_PROP(IPPortString), NX_PROP(WebPortString), NX_PROP(LanguageString), NX_PROP(SerialNoString),
                NX_PROP(HTTPSPortString), NX_PROP(Zonelabel), NX_PROP(DiscoverOnLAN), NX_PROP(UseHTTPSString),
                NX_PROP(LAN_IPString), NX_PROP(LAN_HTTPPortString), NX_PROP(LAN_HTTPSPortString),
                NX_PROP(WAN_IPString), NX_PROP(WAN_HTTPPortString), NX_PROP(WAN_HTTPSPortString),
                NX_PROP(RegisteredToHLC), NX_PROP(NetworkInterfaceIpAddress),
                NX_PROP_RO(NetworkInterfaceDescription, GetNetworkInterfaceDescription))
NX_DEFINE_CLASS(TIPModuleList)

namespace {

// Only a to z change, whatever the locale: 'b' becomes 'B', while digits, punctuation and bytes
// above 127 pass through as they are.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

// The length test comes first so that b[i] stays in range. "aa-bb" equals "AA-BB", but "AABB" does
// not, because separators count. Two empty texts are equal.
bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// A serial number as the lookups compare it: trimmed, upper-case.
std::string SerialKey(std::string_view serial) { return AsciiUpperCase(foundation::TrimBlanks(serial)); }

// A whole decimal number in the 32-bit range (a sign allowed), as the web port is read.
bool TextToInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never resets it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // The end test refuses trailing text: for "80x" the conversion stops at the x, one short of the
  // end. The range test refuses 2147483648, which fits a long long but not an int.
  if (errno != 0 || end != text.c_str() + text.size() || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  // strtoll skips leading blanks, so " 80" would pass without this test.
  if (text[0] == ' ' || text[0] == '\t') return false;
  // Written only on success; a refused text leaves the caller's value as it was.
  value = static_cast<int>(parsed);
  return true;
}

// Builds the result in a second string, so text put in by a replacement is not searched again. The
// searched text must not be empty, or the position would never move on.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out.append(with);
    from = at + what.size();
  }
  // The rest after the last match; with no match at all this is the whole text.
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

// The discovery reply's keys and the properties they fill.
enum class TReplyKey { Mac, IP, NetMask, DHCP, Type, SiteName, Ver, PortNE, PortWeb, HTTPS, PortHTTPS, SN, Zonelabel, Lang };

// Matches letter case exactly: "Zonelabel" is a key, "zonelabel" and "MAC" are not. When nothing
// matches, key is left unset and must not be read.
bool ReplyKey(const std::string& token, TReplyKey& key) {
  static const struct {
    std::string_view Name;
    TReplyKey Key;
  } kKeys[] = {{"mac", TReplyKey::Mac},         {"ip", TReplyKey::IP},           {"netmask", TReplyKey::NetMask},
               {"dhcp", TReplyKey::DHCP},       {"type", TReplyKey::Type},       {"sitename", TReplyKey::SiteName},
               {"ver", TReplyKey::Ver},         {"portne", TReplyKey::PortNE},   {"portweb", TReplyKey::PortWeb},
               {"https", TReplyKey::HTTPS},     {"porthttps", TReplyKey::PortHTTPS}, {"sn", TReplyKey::SN},
               {"Zonelabel", TReplyKey::Zonelabel}, {"lang", TReplyKey::Lang}};
  for (const auto& entry : kKeys) {
    if (token == entry.Name) {
      key = entry.Key;
      return true;
    }
  }
  return false;
}

constexpr std::string_view kMarker = "halvionip";
// The marker with a question mark, the form of the request. Parse takes it out of a line first,
// since "halvionip?halvionip" is one token and would not equal the marker.
constexpr std::string_view kRequest = "halvionip?";

}  // namespace

void RegisterIPModuleClasses() {
  // Every list constructor comes through here, from any thread. The flag lets one call register
  // the class, and the others wait until that is done.
  static std::once_flag once;
  std::call_once(once, [] { netmsg::RegisterClass(TIPModule::StaticClassInfo()); });
}

// ---- TIPModule -------------------------------------------------------------------------------

void TIPModule::Assign(const netmsg::TPersistent& source) {
  const auto* other = dynamic_cast<const TIPModule*>(&source);
  if (!other) {
    TPSPersistent::Assign(source);
    return;
  }
  // A self copy has nothing to do.
  if (other == this) return;
  // Field by field: the published copy would also ask the system for its adapters, through
  // the computed description.
  MacString = other->MacString;
  NetMaskString = other->NetMaskString;
  DHCPString = other->DHCPString;
  TypeString = other->TypeString;
  IPString = other->IPString;
  SiteNameString = other->SiteNameString;
  SiteIDString = other->SiteIDString;
  VersionString = other->VersionString;
  IPPortString = other->IPPortString;
  WebPortString = other->WebPortString;
  LanguageString = other->LanguageString;
  SerialNoString = other->SerialNoString;
  HTTPSPortString = other->HTTPSPortString;
  Zonelabel = other->Zonelabel;
  DiscoverOnLAN = other->DiscoverOnLAN;
  UseHTTPSString = other->UseHTTPSString;
  LAN_IPString = other->LAN_IPString;
  LAN_HTTPPortString = other->LAN_HTTPPortString;
  LAN_HTTPSPortString = other->LAN_HTTPSPortString;
  WAN_IPString = other->WAN_IPString;
  WAN_HTTPPortString = other->WAN_HTTPPortString;
  WAN_HTTPSPortString = other->WAN_HTTPSPortString;
  RegisteredToHLC = other->RegisteredToHLC;
  NetworkInterfaceIpAddress = other->NetworkInterfaceIpAddress;
}

// Asks the system for its adapters at each call, so the answer can change while the module does
// not. The first adapter with the same address text wins.
std::string TIPModule::GetNetworkInterfaceDescription() const {
  // Saves the adapter query, and keeps an adapter without an address from matching a module
  // without one.
  if (NetworkInterfaceIpAddress.empty()) return {};
  tAdaptersInfoList adapters;
  if (GetAdaptersInfoList(adapters) == kAdaptersNotSupported) return {};
  for (const tAdaptersInfo& adapter : adapters)
    if (adapter.IPAddress == NetworkInterfaceIpAddress) return adapter.Description;
  return {};
}

// An empty value still gets its line, such as "Mac: " followed by the line end. The two flags,
// DiscoverOnLAN and RegisteredToHLC, are not listed, and the last line costs an adapter query.
std::string TIPModule::GetPropertyValues() const {
  const std::pair<const char*, std::string> lines[] = {
      {"Mac: ", MacString},
      {"Net Mask: ", NetMaskString},
      {"DHCP: ", DHCPString},
      {"Type: ", TypeString},
      {"IP: ", IPString},
      {"Site Name: ", SiteNameString},
      {"SiteID: ", SiteIDString},
      {"Version: ", VersionString},
      {"IP Port: ", IPPortString},
      {"HTTP Port: ", WebPortString},
      {"HTTPS Port: ", HTTPSPortString},
      {"Language: ", LanguageString},
      {"Serial #: ", SerialNoString},
      {"Zone Label: ", Zonelabel},
      {"Use HTTPS: ", UseHTTPSString},
      {"LAN IP Address: ", LAN_IPString},
      {"LAN HTTP Port: ", LAN_HTTPPortString},
      {"LAN HTTPS Port: ", LAN_HTTPSPortString},
      {"WAN IP Address: ", WAN_IPString},
      {"WAN HTTP Port: ", WAN_HTTPPortString},
      {"WAN HTTPS Port: ", WAN_HTTPSPortString},
      {"Network Interface IP Address: ", NetworkInterfaceIpAddress},
      {"Network Interface Description: ", GetNetworkInterfaceDescription()},
  };
  std::string text;
  for (const auto& [caption, value] : lines) text += caption + value + "\r\n";
  return text;
}

// ---- TIPModuleList ---------------------------------------------------------------------------

TIPModuleList::TIPModuleList() { RegisterIPModuleClasses(); }

// Empties the list while FLock still exists: members of this class are destroyed before the base
// class that holds the items.
TIPModuleList::~TIPModuleList() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TPersistentObjectList::Clear();
}

int TIPModuleList::Add(std::unique_ptr<TIPModule> item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return TPersistentObjectList::Add(std::move(item));
}

void TIPModuleList::Insert(int index, std::unique_ptr<TIPModule> item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TPersistentObjectList::Insert(index, std::move(item));
}

// Hands ownership to the caller. The base returns the item under its base type, so the pointer is
// released and wrapped again as a TIPModule; nothing is copied or freed here.
std::unique_ptr<TIPModule> TIPModuleList::Extract(TIPModule* item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  std::unique_ptr<netmsg::TPersistent> taken = TPersistentObjectList::Extract(item);
  return std::unique_ptr<TIPModule>(static_cast<TIPModule*>(taken.release()));
}

void TIPModuleList::Delete(int index) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TPersistentObjectList::Delete(index);
}

int TIPModuleList::Remove(TIPModule* item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return TPersistentObjectList::Remove(item);
}

int TIPModuleList::IndexOf(const TIPModule* item) const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return TPersistentObjectList::IndexOf(item);
}

TIPModule* TIPModuleList::First() const { return GetItems(0); }

// Holds the lock over both the count and the access, so that no other thread can shorten the list
// in between. An empty list asks for index -1, which gives nullptr.
TIPModule* TIPModuleList::Last() const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return GetItems(TPersistentList::Count() - 1);
}

// The list keeps ownership. The lock ends with the call, so a caller that shares the list between
// threads must make sure nobody removes, replaces or clears the item while it uses the pointer.
TIPModule* TIPModuleList::GetItems(int index) const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return static_cast<TIPModule*>(GetItem(index));
}

void TIPModuleList::SetItems(int index, std::unique_ptr<TIPModule> item) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // An index out of range leaves the list alone, and the item passed in is freed on return.
  if (index < 0 || index >= TPersistentList::Count()) return;
  SetItem(index, std::move(item));
}

int TIPModuleList::Count() const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return TPersistentList::Count();
}

void TIPModuleList::Clear() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TPersistentObjectList::Clear();
}

// Copies the items but not MaxCount, which keeps this list's own value. Self assignment leaves
// early, since the Clear below would destroy the source.
void TIPModuleList::Assign(const netmsg::TPersistent& source) {
  const auto* other = dynamic_cast<const TIPModuleList*>(&source);
  if (!other) {
    TPersistentObjectList::Assign(source);
    return;
  }
  if (other == this) return;
  // Takes both locks together with deadlock avoidance, so two threads that assign a pair of lists
  // to each other in opposite directions cannot block one another.
  std::scoped_lock lock(FLock, other->FLock);
  TPersistentObjectList::Clear();
  for (int i = 0; i < other->TPersistentList::Count(); ++i) {
    const TIPModule* item = static_cast<const TIPModule*>(other->GetItem(i));
    // Empty places are not copied, so the copy can be shorter than the source.
    if (!item) continue;
    // The registry makes the copy in the item's own class, so a derived module stays derived. A
    // class that is not registered is copied as a plain TIPModule.
    const netmsg::TClassInfo* info = netmsg::FindClass(item->ClassName());
    std::unique_ptr<netmsg::TPersistent> copy =
        info ? info->CreateInstance() : std::unique_ptr<netmsg::TPersistent>(std::make_unique<TIPModule>());
    copy->Assign(*item);
    TPersistentObjectList::Add(std::move(copy));
  }
}

// Writes from the stream's current position, while loading rewinds to 0; a list meant to be read
// back therefore has to start the stream.
void TIPModuleList::SaveToStream(foundation::TStream& stream) const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  netmsg::TPSWriter writer(stream);
  writer.WriteSignature();
  // The count stands before the items, so the empty places are found first: three places with one
  // empty write the count 2 and two items.
  int32_t present = 0;
  for (int i = 0; i < TPersistentList::Count(); ++i)
    if (GetItem(i)) ++present;
  writer.WriteInteger(present);
  for (int i = 0; i < TPersistentList::Count(); ++i) {
    const auto* item = static_cast<const TIPModule*>(GetItem(i));
    if (!item) continue;
    // The name must come before the data, as the loader picks the class by it.
    writer.WriteString(item->ClassName());
    item->Write_Data(writer);
  }
}

void TIPModuleList::LoadFromStream(foundation::TStream& stream) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  stream.SetPosition(0);
  netmsg::TPSReader reader(stream);
  // Read before the Clear below, so that a stream with another signature leaves the present items
  // in place.
  reader.ReadSignature();
  TPersistentObjectList::Clear();
  // A zero or negative count makes no items and leaves the list empty. The sign is tested before
  // the cast below, which would turn -1 into a huge unsigned length.
  const int32_t count = reader.ReadInteger();
  // Every entry takes at least a byte: a larger count cannot be right.
  if (count > 0) reader.CheckLength(static_cast<uint64_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = reader.ReadString();
    // Only modules belong here; the data of any other class is not ours to read, so the load
    // cannot go on past its name.
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    if (!info || !info->InheritsFrom(TIPModule::StaticClassInfo()))
      throw netmsg::EReadError("Class " + name + " not found");
    // The class test above is what makes the cast to TIPModule valid.
    std::unique_ptr<netmsg::TPersistent> created = info->CreateInstance();
    auto* item = static_cast<TIPModule*>(created.get());
    item->Read_Data(reader);
    // Added only once its data is read: if reading throws, the half-filled item is freed with its
    // pointer and the list keeps just the complete ones.
    TPersistentObjectList::Add(std::move(created));
  }
}

void TIPModuleList::SaveToFile(const std::string& fileName) const {
  foundation::TMemoryStream bytes;
  // Serialises to memory first, so the list is locked only for that step and not during the file
  // access.
  SaveToStream(bytes);
  if (!foundation::ReplaceFileContents(fileName, bytes.View()))
    throw foundation::EStreamError("Cannot create file \"" + fileName + "\"");
}

void TIPModuleList::LoadFromFile(const std::string& fileName) {
  foundation::TMemoryStream bytes;
  // A file that cannot be opened throws before the list is touched, so its items stay.
  if (!bytes.LoadFromFile(fileName)) throw foundation::EStreamError("Cannot open file \"" + fileName + "\"");
  LoadFromStream(bytes);
}

// The reply: "halvionip", a delimiter ("!", "&" or "="), then key=value pairs joined by "&";
// several modules may follow one another, each opened by "halvionip". Only the first line
// counts. Every token is looked at as a key in turn, so a value that equals a key name is
// taken as that key, and a value of "halvionip" opens a module.
void TIPModuleList::Parse(const std::string& text, bool ClearModuleList) {
  // Leaves before the clear below: an empty text keeps the list even when ClearModuleList is set.
  if (text.empty()) return;
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (ClearModuleList) TPersistentObjectList::Clear();

  // Turns "halvionip?halvionip!mac=11" into "halvionip!mac=11".
  ReplaceAll(line, kRequest, "");
  // An empty value becomes one blank, so that it still takes its place after its key.
  for (size_t at = line.find("=&"); at != std::string::npos; at = line.find("=&", at)) line.insert(at + 1, " ");

  std::deque<std::string> tokens;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t end = line.find_first_of("!&=", start);
    const size_t stop = end == std::string::npos ? line.size() : end;
    if (stop > start) tokens.emplace_back(line, start, stop - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }

  // The module being filled. While it is null, every token but a marker is skipped, which covers
  // text before the first marker, a dropped module and one refused by the limit.
  TIPModule* current = nullptr;
  while (!tokens.empty()) {
    const std::string& token = tokens.front();
    TReplyKey key;
    if (token == kMarker) {
      current = nullptr;
      // Counts the modules already in the list too, so the limit holds over several replies. Past
      // it current stays null and the refused module's pairs are passed over.
      if (MaxCount <= 0 || TPersistentList::Count() < MaxCount) {
        auto module = std::make_unique<TIPModule>();
        module->DiscoverOnLAN = true;
        current = module.get();
        // The module joins the list before its pairs are read, so one without any pairs stays as
        // well. Moving the pointer leaves the object where it is, and current remains usable under
        // the lock.
        TPersistentObjectList::Add(std::move(module));
      }
    } else if (current && tokens.size() > 1 && ReplyKey(token, key)) {
      // A key that ends the line has no value: it is ignored.
      const std::string& value = tokens[1];
      // A known MAC, or an empty address or site name, drops the module with the rest of its
      // pairs (tokens are never empty, so only the MAC rule can apply).
      const bool drop = key == TReplyKey::Mac ? IsMacListed(value)
                        : (key == TReplyKey::IP || key == TReplyKey::SiteName) && value.empty();
      if (drop) {
        // current has to be cleared with the removal, as the list no longer holds the module. Only
        // the key is taken off; its value and the later pairs are then skipped one by one until
        // the next marker.
        TPersistentObjectList::Remove(current);
        current = nullptr;
        tokens.pop_front();
        continue;
      }
      switch (key) {
        case TReplyKey::Mac: current->MacString = value; break;
        case TReplyKey::IP:
          // A module found on the LAN is reached at its LAN address, so both fields get the value;
          // the two web ports below are doubled in the same way.
          current->IPString = value;
          current->LAN_IPString = value;
          break;
        case TReplyKey::SiteName: current->SiteNameString = value; break;
        case TReplyKey::NetMask: current->NetMaskString = value; break;
        case TReplyKey::DHCP: current->DHCPString = value; break;
        case TReplyKey::Type: current->TypeString = value; break;
        case TReplyKey::Ver: current->VersionString = value; break;
        case TReplyKey::PortNE: current->IPPortString = value; break;
        case TReplyKey::PortWeb:
          current->WebPortString = value;
          current->LAN_HTTPPortString = value;
          break;
        case TReplyKey::HTTPS: current->UseHTTPSString = value; break;
        case TReplyKey::PortHTTPS:
          current->HTTPSPortString = value;
          current->LAN_HTTPSPortString = value;
          break;
        // Stored in the form the lookups compare, so "  x1y2 " is kept as "X1Y2".
        case TReplyKey::SN: current->SerialNoString = SerialKey(value); break;
        case TReplyKey::Zonelabel: current->Zonelabel = value; break;
        case TReplyKey::Lang: current->LanguageString = value; break;
      }
    }
    tokens.pop_front();
  }
}

TIPModule* TIPModuleList::GetIPModule(const std::string& SerialNo) const {
  // Both sides go through SerialKey, since a serial number set directly or loaded from a stream
  // need not be normalised. An empty serial number finds the first module that has none.
  const std::string wanted = SerialKey(SerialNo);
  std::lock_guard<std::recursive_mutex> lock(FLock);
  for (int i = 0; i < TPersistentList::Count(); ++i) {
    auto* item = static_cast<TIPModule*>(GetItem(i));
    if (item && SerialKey(item->SerialNoString) == wanted) return item;
  }
  return nullptr;
}

int TIPModuleList::GetIPAddress(const std::string& SerialNo, std::string& NetworkInterfaceIpAddress,
                                std::string& IPAddress, int& WebPort, bool& DiscoverOnLAN,
                                std::string& MacAdress) const {
  // Cleared before the search, so a failed lookup leaves no old address or port behind. The
  // interface address and the MAC are written only when a module is found.
  IPAddress.clear();
  WebPort = 0;
  DiscoverOnLAN = false;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // GetIPModule takes the same lock again, which a recursive mutex allows. The outer lock keeps
  // the module alive until its fields are copied and its index is found.
  const TIPModule* item = GetIPModule(SerialNo);
  if (!item) return -1;
  NetworkInterfaceIpAddress = item->NetworkInterfaceIpAddress;
  IPAddress = item->IPString;
  MacAdress = item->MacString;
  int port = 0;
  // Text that is no number, such as "80x", leaves the port at 0.
  if (TextToInt(item->WebPortString, port)) WebPort = port;
  DiscoverOnLAN = item->DiscoverOnLAN;
  return TPersistentObjectList::IndexOf(item);
}

// Parse uses this to drop a module that is already known. An empty Mac matches an item whose MAC
// is still empty.
bool TIPModuleList::IsMacListed(const std::string& Mac) const {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  for (int i = 0; i < TPersistentList::Count(); ++i) {
    const auto* item = static_cast<const TIPModule*>(GetItem(i));
    if (item && SameTextAscii(item->MacString, Mac)) return true;
  }
  return false;
}

}  // namespace panel
