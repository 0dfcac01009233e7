/*
 * Keeps the receiver's settings, loads and saves them in one section of an ini file, and copies
 * parts of them into channel records. VisitKeys lists the keys and runs with either TReader or
 * TWriter, so both directions agree on names and kinds. Secrets stay in the object as enciphered
 * hexadecimal text; getters decipher them on call with a key file beside IniFileName, so
 * IniFileName must be set before a non-empty secret is read or stored. A bad value does not stop a
 * load: it becomes an error line in FErrorLines and the current value stays.
 */
#include "receiver/records/receiver_settings.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "common/records/text_routines.h"
#include "foundation/application_environment.h"
#include "foundation/file_replace.h"
#include "foundation/helpers.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "netmsg/crypto_adapters.h"
#include "platform/folders.h"

namespace receiver {

NX_DEFINE_CLASS(THVXReceiverSettings)

namespace {

constexpr uint8_t kSecretCipherType = 5;  // AES-128 ECB
// Used twice and must agree: SecretAdapter pads with it, and DecipherSecret strips it when no
// length is known. A different value would leave the old padding at the end of secrets already
// stored without a length.
constexpr uint8_t kSecretPadding = 0xEE;
// TReader and TWriter both append the event's ID to this prefix, so ID 7 is kept under
// "ReceiverEvent_7".
constexpr const char* kReceiverEventKey = "ReceiverEvent_";

// Guards FileWriter(). As function-local statics both are made at first use, so they do not depend
// on the initialisation order of other globals.
std::mutex& WriterLock() {
  static std::mutex lock;
  return lock;
}
// Empty until SetFileWriterForTesting fills it; SaveIni takes an empty writer as the sign to
// replace the real file.
THVXReceiverSettings::TFileWriter& FileWriter() {
  static THVXReceiverSettings::TFileWriter writer;
  return writer;
}

// Gives 0 to 15, taking digits of either case although ToHex writes upper case; -1 marks a
// character that is not a hexadecimal digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// High half first, so the byte 0xAF becomes "AF": 0xAF >> 4 is 10, and 0xAF & 15 is 15.
std::string ToHex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * n);
  for (size_t k = 0; k < n; ++k) {
    s += digits[bytes[k] >> 4];
    s += digits[bytes[k] & 15];
  }
  return s;
}

// The bytes of a whole hexadecimal text; false for an odd count or a non-digit.
bool FromHex(std::string_view hex, std::string& out) {
  out.clear();
  if (hex.size() % 2 != 0) return false;
  out.reserve(hex.size() / 2);
  for (size_t k = 0; k < hex.size(); k += 2) {
    int hi = HexValue(hex[k]), lo = HexValue(hex[k + 1]);
    if (hi < 0 || lo < 0) {
      out.clear();
      return false;
    }
    // For "4F", hi is 4 and lo is 15, which gives the byte 79.
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// Cuts bytes up to 32 (blanks, tabs, line ends, NUL) from both ends; a text of nothing else gives
// an empty one. The unsigned cast keeps bytes above 127, such as those of UTF-8 letters, from
// counting as negative and being cut.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

// Fills the whole buffer or returns false; after false the buffer may be partly filled and must
// not be used.
bool RandomBytes(void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (n > 0) {
    ssize_t got = ::getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // getrandom may deliver fewer bytes than asked for, so the loop moves on by what came and asks
    // for the rest.
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

// Hexadecimal digits of whole cipher blocks: what the setters store.
bool IsEncipheredForm(const std::string& s) {
  // One 16-byte cipher block is 32 digits, hence the test against 32. Used to tell an enciphered
  // backup password from one kept in clear.
  std::string bytes;
  return !s.empty() && s.size() % 32 == 0 && FromHex(s, bytes);
}

// The length 3 is given because a plain literal would end at its NUL, and NUL would then not be
// searched for.
bool HoldsLineBreak(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// Reads the keys (values assigned directly, bad input keeping the current value).
class TReader {
 public:
  // The section is looked up once. A negative index means the file has no such section, which
  // Present checks before it touches the section's lines.
  TReader(foundation::TMemIniStream& Ini, std::vector<std::string>& Errors)
      : ini_(Ini), errors_(Errors), section_(Ini.SectionExistsEx(kSettingsSection)) {}

  // Any number other than 0 reads as true; the current value goes in as n but is replaced only
  // when ReadInt succeeds.
  void Bool(const char* key, bool& v) {
    int32_t n = v ? 1 : 0;
    if (ReadInt(key, n)) v = n != 0;
  }
  void Int(const char* key, int32_t& v) { ReadInt(key, v); }
  template <class E>
  void Byte(const char* key, E& v) {
    // The number is narrowed to one byte before it becomes E, so 257 is stored as 1 without an
    // error line.
    int32_t n = static_cast<int32_t>(v);
    if (ReadInt(key, n)) v = static_cast<E>(static_cast<uint8_t>(n));
  }
  // The current value is passed as the default, so a key that is absent leaves it unchanged.
  void Str(const char* key, std::string& v) { v = ini_.ReadStringEx(section_, key, v); }
  // An empty or absent date is no error and keeps the current one; a text that does not parse
  // gives an error line. The text must be in the form that TWriter::Date makes with DateTimeToStr.
  void Date(const char* key, foundation::DateTime& v) {
    std::string s = ini_.ReadStringEx(section_, key, "");
    if (s.empty()) return;
    if (auto d = foundation::TryStrToDateTime(s)) v = *d;
    else Bad(key);
  }
  // Takes the enciphered text as it stands. Loading therefore needs no key file for it; a damaged
  // secret shows up when its getter is called.
  void Secret(const char* key, THVXReceiverSettings::TStoredSecret& secret) { Str(key, secret.Stored); }
  void SecretLength(const char* key, THVXReceiverSettings::TStoredSecret& secret) { Int(key, secret.Length); }
  void ReceiverID(const char* key, int32_t& v) { Int(key, v); }
  // Goes through the setter, which ignores numbers outside Daily to Yearly, so such a number keeps
  // the current period and adds no error line.
  void Period(const char* key, THVXReceiverSettings& s) {
    int32_t n = s.intEventToFileFrequency();
    if (ReadInt(key, n)) s.SetintEventToFileFrequency(n);
  }
  // The text is kept as the hexadecimal form of a string stream because its commands end in CR LF,
  // which a plain ini value cannot hold.
  void ModemString(const char* key, std::string& v) {
    std::string bytes;
    if (!Block(key, bytes)) return;
    foundation::TMemoryStream stream(bytes);
    std::string text;
    if (ReadStringFromStream(&stream, text)) v = text;
    else Bad(key);
  }
  // Starts from the default list and then overlays each event that has a block in the file. The
  // defaults decide which events exist: a block whose ID is not among them is not read.
  void ReceiverEvents(TReceiverEventList& list) {
    LoadDefaultReceiverEvents(list);
    for (int k = 0; k < list.Count(); ++k) {
      TReceiverEvent* item = list.GetItem(k);
      const std::string key = kReceiverEventKey + std::to_string(item->ID);
      std::string bytes;
      // An absent, empty or malformed block leaves this event at its default, and the loop goes on
      // with the next one.
      if (!Block(key.c_str(), bytes)) continue;
      foundation::TMemoryStream stream(bytes);
      try {
        item->LoadFromStream(stream);  // a stream that does not load changes nothing
        item->SetChanged(false);
      } catch (const std::exception&) {
        Bad(key.c_str());
      }
    }
  }
  // Tells whether the key stands in the file at all, even with an empty value, which the read
  // methods treat like an absent key for numbers and dates.
  bool Present(const char* key) { return section_ >= 0 && ini_.SectionLines(section_).IndexOfName(key) >= 0; }

 private:
  // True only when v was set. An absent or empty value returns false quietly; a text that is not a
  // number returns false with an error line.
  bool ReadInt(const char* key, int32_t& v) {
    std::string s = ini_.ReadStringEx(section_, key, "");
    if (s.empty()) return false;
    // A text that is not a number reads as whichever default is given: two reads with
    // different defaults tell it apart.
    int32_t a = ini_.ReadIntegerEx(section_, key, 0), b = ini_.ReadIntegerEx(section_, key, 1);
    // "12" reads as 12 both times and is accepted; "abc" reads as 0 and then as 1, so the two
    // differ and the value is refused.
    if (a != b) {
      Bad(key);
      return false;
    }
    v = a;
    return true;
  }
  // A hexadecimal block with at least one byte; a malformed one gives an error line.
  bool Block(const char* key, std::string& bytes) {
    std::string hex = ini_.ReadStringEx(section_, key, "");
    if (hex.empty()) return false;
    if (!FromHex(hex, bytes)) {
      Bad(key);
      return false;
    }
    return !bytes.empty();
  }
  // Records the key's name but not its value, so the text of a setting does not get into the log.
  void Bad(const char* key) {
    std::string line = std::string("Receiver settings: the value of \"") + key + "\" is not valid; kept as it was";
    foundation::DebugOutput(line);
    errors_.push_back(line);
  }

  foundation::TMemIniStream& ini_;
  std::vector<std::string>& errors_;
  int section_;
};

// Writes the keys; the first text value with a line break or NUL is remembered.
class TWriter {
 public:
  explicit TWriter(foundation::TMemIniStream& Ini) : ini_(Ini), section_(Ini.CreateSection(kSettingsSection)) {}

  // The methods mirror those of TReader, since VisitKeys calls the same names on both. That is
  // also why values come as non-const references although writing leaves them unchanged.
  void Bool(const char* key, bool& v) { ini_.WriteBoolEx(section_, key, v); }
  void Int(const char* key, int32_t& v) { ini_.WriteIntegerEx(section_, key, v); }
  // Passing through uint8_t writes a value from 0 to 255 even when E is a signed type, matching
  // the narrowing in TReader::Byte.
  template <class E>
  void Byte(const char* key, E& v) {
    ini_.WriteIntegerEx(section_, key, static_cast<int32_t>(static_cast<uint8_t>(v)));
  }
  // Keeps only the first offending key and still writes the value into the stream in memory. The
  // caller has to look at BadKey() before anything goes to disk.
  void Str(const char* key, std::string& v) {
    if (HoldsLineBreak(v) && badKey_.empty()) badKey_ = key;
    ini_.WriteStringEx(section_, key, v);
  }
  void Date(const char* key, foundation::DateTime& v) { ini_.WriteStringEx(section_, key, foundation::DateTimeToStr(v)); }
  // The stored form goes out unchanged, so saving neither deciphers a secret nor needs the key
  // file.
  void Secret(const char* key, THVXReceiverSettings::TStoredSecret& secret) { Str(key, secret.Stored); }
  void SecretLength(const char* key, THVXReceiverSettings::TStoredSecret& secret) { Int(key, secret.Length); }
  void ReceiverID(const char* key, int32_t& v) { Int(key, v); }
  void Period(const char* key, THVXReceiverSettings& s) { ini_.WriteIntegerEx(section_, key, s.intEventToFileFrequency()); }
  // Turned into hexadecimal, so CR LF in the commands does not trip the line-break check in Str.
  // TReader::ModemString undoes it with the matching stream call.
  void ModemString(const char* key, std::string& v) {
    foundation::TMemoryStream stream;
    WriteStringToStream(&stream, v);
    ini_.WriteStringEx(section_, key, ToHex(stream.Memory(), static_cast<size_t>(stream.Size())));
  }
  // One key for each event, holding the hexadecimal form of that event's own stream; the stream is
  // made anew in each round so that events do not run together.
  void ReceiverEvents(TReceiverEventList& list) {
    for (int k = 0; k < list.Count(); ++k) {
      TReceiverEvent* item = list.GetItem(k);
      foundation::TMemoryStream stream;
      item->SaveToStream(stream);
      ini_.WriteStringEx(section_, kReceiverEventKey + std::to_string(item->ID),
                         ToHex(stream.Memory(), static_cast<size_t>(stream.Size())));
    }
  }

  // Empty when no text value held a line break or NUL.
  const std::string& BadKey() const { return badKey_; }

 private:
  foundation::TMemIniStream& ini_;
  int section_;
  std::string badKey_;
};

// Loads an existing file into the stream; false when it exists but cannot be read.
bool LoadExisting(const std::string& name, foundation::TMemoryStream& stream) {
  // A file that does not exist gives true with an empty stream, so a first read keeps the defaults
  // and a first write makes the file.
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return true;
  return stream.LoadFromFile(name);
}

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------------

// The file's keys in their order; read and write share it.
template <class V>
void THVXReceiverSettings::VisitKeys(V& v) {
  // The key texts are the file format, odd spellings included: change one and values saved under
  // the old text are no longer found. A new setting needs a line here to be saved and one in
  // Assign to be copied.
  v.Bool("AutoShowSettings", AutoShowSettings);
  v.Bool("WANEnabled", WANEnabled);
  v.Bool("GPRSEnabled", GPRSEnabled);
  v.Int("IPPort", IPPort);
  v.Byte("GPRSCOMPort", GPRSCOMPort);
  v.Int("GPRSBaudRate", GPRSBaudRate);
  // The length is kept apart from the secret because the enciphered form covers whole blocks and
  // does not tell how long the text was.
  v.SecretLength("SIMCardPinLength", FSIMCardPin);
  v.Secret("SIMCardPin", FSIMCardPin);
  v.Int("SignalStrength", SignalStrength);
  v.SecretLength("IPRPasswordLength", FIPRPassword);
  v.Secret("IPRPassword", FIPRPassword);
  v.Int("OutputCOMPort", OutputCOMPort);
  v.Int("OutputBaudRate", OutputBaudRate);
  v.Byte("OutputFormat", OutputFormat);
  v.ReceiverID("OutputReceiverID", FOutputReceiverID);
  v.Int("OutputGroupLineNo", OutputGroupLineNo);
  v.Byte("OutputHeaderID", OutputHeaderID);
  v.Byte("OutputTrailerID", OutputTrailerID);
  v.Bool("OutputAckNack", OutputAckNack);
  v.Int("WaitForACK", WaitForACK);
  v.Int("TestMsgDelay", TestMsgDelay);
  v.Bool("OutputTestMessage", OutputTestMessage);
  v.Str("MonitoringAccountNo", MonitoringAccountNo);
  v.Int("GPRSMonitoringFrequency", GPRSMonitoringFrequency);
  v.Int("BufferEventsMaxCount", BufferEventsMaxCount);
  v.Bool("ShowCustomLogo", ShowCustomLogo);
  v.Str("CustomLogoFileName", CustomLogoFileName);
  // Has no length key, unlike the other secrets, so its Length stays -1 and deciphering strips the
  // padding instead.
  v.Secret("BackupFilePassword", FBackupFilePassword);
  v.Str("AccountBackupPrefix", AccountBackupPrefix);
  v.Date("LastAccountBackup", LastAccountBackup);
  v.Str("AccountBackupDir", AccountBackupDir);
  v.Str("EventBackupPrefix", EventBackupPrefix);
  v.Date("LastEventBackup", LastEventBackup);
  v.Str("EventBackupDir", EventBackupDir);
  v.Int("EventBackupInterval", EventBackupInterval);
  v.Byte("EventBackupIntervalTimeUnit", EventBackupIntervalTimeUnit);
  v.Bool("EventBackupDeleteOldEvents", EventBackupDeleteOldEvents);
  v.Str("ManualAccountBackupDir", ManualAccountBackupDir);
  v.Str("ManualAccountBackupPrefix", ManualAccountBackupPrefix);
  v.Str("ManualEventBackupDir", ManualEventBackupDir);
  v.Str("ManualEventBackupPrefix", ManualEventBackupPrefix);
  v.Bool("ManualEventBackupDeleteOldEvents", ManualEventBackupDeleteOldEvents);
  v.Byte("OutputType", OutputType);
  v.Bool("OutputIPUDP", OutputIPUDP);
  v.Str("OutputIPAddress", OutputIPAddress);
  v.Int("OutputIPPort", OutputIPPort);
  v.Int("Last user", LastConnectedUser);
  v.Str("Language name", LanguageName);
  v.Str("Site name", SiteName);
  v.Bool("Memory log enabled", MemLogEnabled);
  v.Bool("File log enabled", FileLogEnabled);
  v.Byte("Log level", Loglevel);
  v.Int("Log max disk space", LogMaxDiskSize);
  v.Int("Log life time", LogLifeTime);
  v.Int("File interval", FileInterval);
  v.Str("Log Folder", LogFileDir);
  v.Bool("Event log to file enabled", EventToFileEnabled);
  v.Str("Event log folder", EventToFileFolder);
  v.Int("Event log max file size", EventToFileMaxSize);
  // Passes the object rather than the field, so that the reader can use the setter with its range
  // check.
  v.Period("Event directory creation period", *this);
  v.Bool("SMTP enabled", SMTPEnabled);
  v.Str("SMTP host", SMTPJHost);
  v.Str("SMTP username", SMTPUserName);
  v.SecretLength("SMTP password length", FSMTPPassword);
  v.Secret("SMTP password", FSMTPPassword);
  v.Int("SMTP port", SMTPPort);
  v.Bool("SMTP ssl enbled", SMTPUseSSL);
  v.Str("SMTP email address", SMTPEmailAddress);
  v.Int("Session Timeout", SessionTimeOut);
  v.Bool("CMSInputEnabled", CMSInputEnabled);
  v.Int("CMSInputCOMPort", CMSInputCOMPort);
  v.Int("CMSInputBaudRate", CMSInputBaudRate);
  v.Int("CMSInputIPPort", CMSInputIPPort);
  v.Byte("CMSInputType", CMSInputType);
  v.ModemString("GPRSModemConfigString", GPRSModemConfigString);
  v.ReceiverEvents(*FReceiverEventList);
  v.Int("SMSEventRetryTimeout", SMSEventRetryTimeout);
  v.Bool("DisplayVideoThumbnail", DisplayVideoThumbnail);
  v.Bool("AutoDowloadVideoFiles", AutoDowloadVideoFiles);
  v.Bool("VideoUseBuiltInPlayer", VideoUseBuiltInPlayer);
  v.Str("VideoDownloadLocation", VideoDownloadLocation);
  v.Int("VideoFolderMaxSizeinMB", VideoFolderMaxSizeinMB);
  v.Int("VideoFileLifetimeinDays", VideoFileLifetimeinDays);
  v.Int("VideoThumbnailSpeed", VideoThumbnailSpeed);
  v.Bool("ForcePartition", ForcePartition);
  v.Byte("PartitionNo", PartitionNo);
  v.Bool("UseMACAddress", UseMACAddress);
  v.Bool("EnableProxyServer", EnableProxyServer);
  v.Int("ProxyServerPort", ProxyServerPort);
  v.Bool("EnableFTPServer", EnableFTPServer);
  v.Int("FTPServerPort", FTPServerPort);
  v.Str("SrvListeningAddress", SrvListeningAddress);
  v.SecretLength("PanelIPPasswordLength", FPanelIPPassword);
  v.Secret("PanelIPPassword", FPanelIPPassword);
  v.SecretLength("PanelIPPassword2Length", FPanelIPPassword2);
  v.Secret("PanelIPPassword2", FPanelIPPassword2);
}

// ---- Object ----------------------------------------------------------------------------------------

THVXReceiverSettings::THVXReceiverSettings() : FReceiverEventList(std::make_unique<TReceiverEventList>()) {
  // The folders are taken when the object is made, so the environment has to be filled in before;
  // later changes to it do not reach this object.
  const foundation::TNewStructure& env = foundation::ApplicationEnvironment;
  // No separator is added here, so "Events" becomes a subfolder only when FolderDocGUID ends with
  // one. The same holds for "Video" below.
  EventToFileFolder = env.FolderDocGUID + "Events";
  VideoDownloadLocation = env.FolderUserHalvion + "Video";
  SrvListeningAddress = foundation::GetLocalIPAddress();
  GPRSModemConfigString = GetDefaultModemConfigString();
  LoadDefaultReceiverEvents(*FReceiverEventList);
}

THVXReceiverSettings::~THVXReceiverSettings() = default;

// Accepts 0 to 99. The unsigned cast lets one comparison catch both ends: 100 becomes 0, and so
// does -1, which turns into 4294967295.
void THVXReceiverSettings::SetOutputReceiverID(int32_t Value) {
  if (Value == FOutputReceiverID) return;
  FOutputReceiverID = static_cast<uint32_t>(Value) >= 100 ? 0 : Value;
}

// A number outside Daily to Yearly is ignored and the current period stays, so the cast yields a
// value within that range.
void THVXReceiverSettings::SetintEventToFileFrequency(int32_t Value) {
  if (Value >= Daily && Value <= Yearly) EventToFileFrequency = static_cast<periodType>(Value);
}

// Joins the commands into one text with CR LF after each one, the last included.
std::string THVXReceiverSettings::GetDefaultModemConfigString() {
  std::string s;
  for (const char* command : {"ATE0", "ATQ0", "ATV1", "AT+CMEE=1", "AT+CPIN?", "AT+CMGF=1", "AT+CNMI=1,2,0,0,0",
                              "AT+CSCS=\"IRA\"", "AT+CSMP=17,168,0,1"})
    s += std::string(command) + "\r\n";
  return s;
}

// Callable from the const getters, which report a missing key or a damaged secret this way.
// TReader adds its lines to the same list.
void THVXReceiverSettings::Error(const std::string& Line) const {
  foundation::DebugOutput(Line);
  FErrorLines.push_back(Line);
}

// Copies everything but the backup settings, OutputIPUDP, OutputIPAddress, OutputIPPort,
// LastConnectedUser and CurrentUser. The stored lengths go with the stored forms: a copy
// without them would decipher with its own lengths and cut or pad the secrets.
void THVXReceiverSettings::Assign(const netmsg::TPersistent& Source) {
  // A source of another class goes to the base class, which decides what to do with it.
  const auto* s = dynamic_cast<const THVXReceiverSettings*>(&Source);
  if (s == nullptr) {
    THVXReceiverObject::Assign(Source);
    return;
  }
  if (s == this) return;
  // AutoStartDriver, IniFileName and EventToFileMaxLines are copied here although VisitKeys has no
  // key for them, so the two lists are not meant to match line for line.
  AutoStartDriver = s->AutoStartDriver;
  AutoShowSettings = s->AutoShowSettings;
  // Needed for the secrets below: their key file is found beside IniFileName, and a copy pointing
  // at another directory would look for a different key.
  IniFileName = s->IniFileName;
  WANEnabled = s->WANEnabled;
  IPPort = s->IPPort;
  GPRSEnabled = s->GPRSEnabled;
  GPRSCOMPort = s->GPRSCOMPort;
  GPRSBaudRate = s->GPRSBaudRate;
  FSIMCardPin = s->FSIMCardPin;
  FIPRPassword = s->FIPRPassword;
  FPanelIPPassword = s->FPanelIPPassword;
  FPanelIPPassword2 = s->FPanelIPPassword2;
  SignalStrength = s->SignalStrength;
  OutputCOMPort = s->OutputCOMPort;
  OutputBaudRate = s->OutputBaudRate;
  OutputFormat = s->OutputFormat;
  FOutputReceiverID = s->FOutputReceiverID;
  OutputGroupLineNo = s->OutputGroupLineNo;
  OutputHeaderID = s->OutputHeaderID;
  OutputTrailerID = s->OutputTrailerID;
  OutputAckNack = s->OutputAckNack;
  WaitForACK = s->WaitForACK;
  OutputTestMessage = s->OutputTestMessage;
  TestMsgDelay = s->TestMsgDelay;
  MonitoringAccountNo = s->MonitoringAccountNo;
  OutputType = s->OutputType;
  GPRSMonitoringFrequency = s->GPRSMonitoringFrequency;
  BufferEventsMaxCount = s->BufferEventsMaxCount;
  ShowCustomLogo = s->ShowCustomLogo;
  CustomLogoFileName = s->CustomLogoFileName;
  GPRSModemConfigString = s->GPRSModemConfigString;
  // Copies the contents into this object's own list. Each object owns its list through a
  // unique_ptr, so the pointer itself cannot be shared.
  FReceiverEventList->Assign(s->FReceiverEventList.get());
  SMSEventRetryTimeout = s->SMSEventRetryTimeout;
  LanguageName = s->LanguageName;
  SiteName = s->SiteName;
  MemLogEnabled = s->MemLogEnabled;
  FileLogEnabled = s->FileLogEnabled;
  Loglevel = s->Loglevel;
  LogMaxDiskSize = s->LogMaxDiskSize;
  LogLifeTime = s->LogLifeTime;
  FileInterval = s->FileInterval;
  LogFileDir = s->LogFileDir;
  EventToFileEnabled = s->EventToFileEnabled;
  EventToFileFolder = s->EventToFileFolder;
  EventToFileMaxSize = s->EventToFileMaxSize;
  EventToFileMaxLines = s->EventToFileMaxLines;
  EventToFileFrequency = s->EventToFileFrequency;
  SMTPEnabled = s->SMTPEnabled;
  SMTPJHost = s->SMTPJHost;
  SMTPUserName = s->SMTPUserName;
  FSMTPPassword = s->FSMTPPassword;
  SMTPPort = s->SMTPPort;
  SMTPUseSSL = s->SMTPUseSSL;
  SMTPEmailAddress = s->SMTPEmailAddress;
  SessionTimeOut = s->SessionTimeOut;
  CMSInputEnabled = s->CMSInputEnabled;
  CMSInputCOMPort = s->CMSInputCOMPort;
  CMSInputBaudRate = s->CMSInputBaudRate;
  CMSInputIPPort = s->CMSInputIPPort;
  CMSInputType = s->CMSInputType;
  DisplayVideoThumbnail = s->DisplayVideoThumbnail;
  AutoDowloadVideoFiles = s->AutoDowloadVideoFiles;
  VideoUseBuiltInPlayer = s->VideoUseBuiltInPlayer;
  VideoDownloadLocation = s->VideoDownloadLocation;
  VideoFolderMaxSizeinMB = s->VideoFolderMaxSizeinMB;
  VideoFileLifetimeinDays = s->VideoFileLifetimeinDays;
  VideoThumbnailSpeed = s->VideoThumbnailSpeed;
  ForcePartition = s->ForcePartition;
  PartitionNo = s->PartitionNo;
  UseMACAddress = s->UseMACAddress;
  EnableProxyServer = s->EnableProxyServer;
  ProxyServerPort = s->ProxyServerPort;
  EnableFTPServer = s->EnableFTPServer;
  FTPServerPort = s->FTPServerPort;
  SrvListeningAddress = s->SrvListeningAddress;
}

// ---- Secrets ----------------------------------------------------------------------------------------

std::string THVXReceiverSettings::KeyFileName() const {
  // The key file lies in the directory of IniFileName, so the two have to be moved together. A
  // blank IniFileName gives an empty name, which LoadSettingsKey refuses.
  if (Trimmed(IniFileName).empty()) return {};
  return (std::filesystem::path(IniFileName).parent_path() / kSettingsKeyFileName).string();
}

// Returns an empty text both for a secret that is not set and for one that cannot be read; the
// second case also adds an error line. The key is read from disk on each call, and the clear text
// is not kept in the object.
std::string THVXReceiverSettings::Decipher(const TStoredSecret& Secret, const char* Name) const {
  if (Trimmed(Secret.Stored).empty()) return {};
  std::string key;
  // Create is false here: a newly made key could not decipher what an earlier one enciphered, so a
  // missing key file is reported instead.
  if (!LoadSettingsKey(KeyFileName(), false, key)) {
    Error(std::string("Receiver settings: the key file is missing or not valid; ") + Name + " cannot be read");
    return {};
  }
  std::string bytes;
  if (!DecipherSecret(key, Secret.Stored, Secret.Length, bytes))
    Error(std::string("Receiver settings: the stored ") + Name + " is not valid");
  return bytes;
}

// Stores Value in enciphered form, making the key file at first need. On failure it returns false
// and leaves the earlier secret and its length as they were.
bool THVXReceiverSettings::Encipher(const std::string& Value, TStoredSecret& Secret, const char* Name) {
  // A value of nothing but blanks counts as no secret: the stored text is cleared, and no key file
  // is needed.
  if (Trimmed(Value).empty()) {
    Secret.Stored.clear();
    return true;
  }
  std::string key;
  if (!LoadSettingsKey(KeyFileName(), true, key)) {
    Error(std::string("Receiver settings: the key file cannot be used; ") + Name + " is not stored");
    return false;
  }
  Secret.Stored = EncipherSecret(key, Value);
  // The length is that of the clear text in bytes. "1234" gives Length 4 beside 32 hexadecimal
  // digits, since 4 bytes are padded to one block of 16.
  Secret.Length = static_cast<int32_t>(Value.size());
  return true;
}

// The getters and setters below differ only in the secret they pass and in the name used in error
// lines, which never carry the secret itself.
std::string THVXReceiverSettings::SIMCardPin() const { return Decipher(FSIMCardPin, "SIM card PIN"); }
bool THVXReceiverSettings::SetSIMCardPin(const std::string& Value) { return Encipher(Value, FSIMCardPin, "SIM card PIN"); }
std::string THVXReceiverSettings::IPRPassword() const { return Decipher(FIPRPassword, "receiver password"); }
bool THVXReceiverSettings::SetIPRPassword(const std::string& Value) {
  return Encipher(Value, FIPRPassword, "receiver password");
}
std::string THVXReceiverSettings::SMTPPassword() const { return Decipher(FSMTPPassword, "SMTP password"); }
bool THVXReceiverSettings::SetSMTPPassword(const std::string& Value) {
  return Encipher(Value, FSMTPPassword, "SMTP password");
}
std::string THVXReceiverSettings::BackupFilePassword() const {
  return Decipher(FBackupFilePassword, "backup password");
}
bool THVXReceiverSettings::SetBackupFilePassword(const std::string& Value) {
  // Encipher sets Length to the size of the text, so the -1 must come after it. Without it, the
  // password would be cut by length before a reload and by padding after one.
  if (!Encipher(Value, FBackupFilePassword, "backup password")) return false;
  FBackupFilePassword.Length = -1;  // no length key in the file: the padding is removed instead
  return true;
}
std::string THVXReceiverSettings::PanelIPPassword() const { return Decipher(FPanelIPPassword, "panel IP password"); }
bool THVXReceiverSettings::SetPanelIPPassword(const std::string& Value) {
  return Encipher(Value, FPanelIPPassword, "panel IP password");
}
std::string THVXReceiverSettings::PanelIPPassword2() const {
  return Decipher(FPanelIPPassword2, "second panel IP password");
}
bool THVXReceiverSettings::SetPanelIPPassword2(const std::string& Value) {
  return Encipher(Value, FPanelIPPassword2, "second panel IP password");
}

// Reads the 16-byte key, kept as 32 hexadecimal digits, into Key. With Create set, a file that
// does not exist is made first. On false, Key is empty.
bool LoadSettingsKey(const std::string& KeyFileName, bool Create, std::string& Key) {
  Key.clear();
  if (KeyFileName.empty()) return false;
  int fd = ::open(KeyFileName.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a file that does not exist is made anew. One that exists but cannot be opened is left
  // alone, because replacing the key would make the stored secrets unreadable.
  if (fd < 0 && errno == ENOENT && Create) {
    uint8_t bytes[16];
    if (!RandomBytes(bytes, sizeof bytes)) return false;
    const std::string text = ToHex(bytes, sizeof bytes) + "\n";
    // O_EXCL lets just one of several processes make the file; the others get EEXIST and go on to
    // read it. Mode 0600 limits the file to its owner.
    int out = ::open(KeyFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out >= 0) {
      // fsync comes before the key is used, so that secrets are not enciphered with a key that has
      // yet to reach the disk.
      bool ok = ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(out) == 0;
      // close stands first in the condition so that it runs even when the write failed.
      ok = ::close(out) == 0 && ok;
      std::memset(bytes, 0, sizeof bytes);
      if (!ok) {
        ::unlink(KeyFileName.c_str());
        return false;
      }
    } else if (errno != EEXIST) {
      return false;
    }
    // Ours, or one another process made at the same moment: read what is there.
    fd = ::open(KeyFileName.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  // 32 digits and the line end make 33 bytes; the rest leaves room for blanks around them, which
  // are trimmed.
  char buffer[80];
  ssize_t n;
  do n = ::read(fd, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return false;
  std::string text = Trimmed(std::string(buffer, static_cast<size_t>(n)));
  std::memset(buffer, 0, sizeof buffer);
  // Exactly 32 digits are accepted, which is 16 bytes, the key size of AES-128. A shorter or
  // longer text is refused rather than padded or cut.
  if (text.size() != 32 || !FromHex(text, Key)) {
    Key.clear();
    return false;
  }
  return true;
}

namespace {

// Both directions get their adapter here, so cipher, padding byte and key cannot drift apart
// between enciphering and deciphering.
std::unique_ptr<netmsg::TNXCryptoAdapter> SecretAdapter(std::string_view Key) {
  auto adapter = netmsg::CreateCryptoAdapter(kSecretCipherType);
  adapter->PaddingByte = kSecretPadding;
  adapter->SetKey(reinterpret_cast<const uint8_t*>(Key.data()), static_cast<int32_t>(Key.size()));
  return adapter;
}

}  // namespace

// Returns upper-case hexadecimal digits of whole blocks, the form that IsEncipheredForm
// recognises. The length of Bytes is not part of the result; the caller keeps it.
std::string EncipherSecret(std::string_view Key, std::string_view Bytes) {
  auto adapter = SecretAdapter(Key);
  netmsg::TNXMemoryStream data;
  data.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  adapter->Encrypt(&data);  // pads with 0xEE to whole blocks
  std::string hex = ToHex(data.Memory(), static_cast<size_t>(data.Size()));
  // The buffer is cleared only after ToHex has taken its copy.
  std::memset(data.Memory(), 0, static_cast<size_t>(data.Size()));
  return hex;
}

// Undoes EncipherSecret. Length is the size of the clear text, or negative when it is not known.
// On false, Bytes is empty.
bool DecipherSecret(std::string_view Key, std::string_view Hex, int32_t Length, std::string& Bytes) {
  Bytes.clear();
  std::string raw;
  // Refuses a text that is not hexadecimal, is empty or does not make whole 16-byte blocks before
  // the cipher sees it.
  if (!FromHex(Hex, raw) || raw.empty() || raw.size() % 16 != 0) return false;
  auto adapter = SecretAdapter(Key);
  netmsg::TNXMemoryStream data;
  data.Write(raw.data(), static_cast<int64_t>(raw.size()));
  if (adapter->Decrypt(&data) < 0) return false;
  Bytes.assign(reinterpret_cast<const char*>(data.Memory()), static_cast<size_t>(data.Size()));
  std::memset(data.Memory(), 0, static_cast<size_t>(data.Size()));
  // With one block and Length 4, the first 4 of 16 bytes remain; a Length beyond the data cuts
  // nothing. With a negative Length, trailing 0xEE bytes go. Valid UTF-8 text is not harmed by
  // that, as 0xEE starts a character there and cannot end one.
  if (Length >= 0) {
    // Exactly the stored length: a secret may itself hold the padding byte.
    if (static_cast<size_t>(Length) < Bytes.size()) Bytes.resize(static_cast<size_t>(Length));
  } else {
    while (!Bytes.empty() && static_cast<uint8_t>(Bytes.back()) == kSecretPadding) Bytes.pop_back();
  }
  return true;
}

// Gives six characters out of 62 letters and digits, drawn from the system's random source.
std::string NewReceiverPassword() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // sizeof counts the literal's closing NUL, which must not be among the choices.
  constexpr unsigned kCount = sizeof kChars - 1;  // 62
  std::string s;
  while (s.size() < 6) {
    uint8_t b = 0;
    if (!RandomBytes(&b, 1)) continue;
    // 256 is 4 * 62 + 8, so without this line the first eight characters would come up five times
    // in 256 and the others four. A byte of 100 is taken and gives index 38, the letter "m".
    if (b >= 248) continue;  // 248 = 4 * 62: no character more likely than another
    s += kChars[b % kCount];
  }
  return s;
}

// ---- The file ----------------------------------------------------------------------------------------

void THVXReceiverSettings::SetFileWriterForTesting(TFileWriter Writer) {
  // The writer is shared by all settings objects, so it stays in force for each of them until it
  // is replaced; an empty one brings back the real file.
  std::lock_guard<std::mutex> lock(WriterLock());
  FileWriter() = std::move(Writer);
}

HRESULT THVXReceiverSettings::SaveIni(const std::string& FileName, const std::string& Bytes) {
  // The writer is copied under the lock and called after its release, so a slow writer does not
  // hold up others, and one that sets a new writer does not lock itself out.
  TFileWriter writer;
  {
    std::lock_guard<std::mutex> lock(WriterLock());
    writer = FileWriter();
  }
  // Mode 0600, as for the key file, keeps the settings readable by their owner only.
  bool ok = writer ? writer(FileName, Bytes) : foundation::ReplaceFileContents(FileName, Bytes, 0600);
  if (!ok) {
    Error("Receiver settings: cannot write " + FileName + ": " + std::strerror(errno));
    return netmsg::E_FAIL;
  }
  return netmsg::S_OK;
}

// Loads the keys over the current values, so whatever the file lacks stays as it was. It does not
// write the settings file, but it may make the key file when a password has to be enciphered.
HRESULT THVXReceiverSettings::ReadFromIniFile(const std::string& FileName) {
  const std::string name = Trimmed(FileName).empty() ? IniFileName : FileName;
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) return netmsg::E_FAIL;
  foundation::TMemoryStream stream;
  // A missing file passes as an empty one and leads to the new-installation branch below; only a
  // file that exists and cannot be read fails here.
  if (!LoadExisting(name, stream)) {
    Error("Receiver settings: cannot read " + name);
    return netmsg::E_FAIL;
  }
  foundation::TMemIniStream ini(&stream);
  TReader reader(ini, FErrorLines);
  // Asks for the key rather than its value: a file where the password is present but empty does
  // not count as a new installation.
  const bool hasPassword = reader.Present("IPRPassword");
  VisitKeys(reader);
  // The key file lies beside the file read.
  const std::string saved = IniFileName;
  IniFileName = name;
  if (!hasPassword) {
    // A new installation: its own receiver password, never one built into the program.
    FIPRPassword.Length = 6;
    // The new password lives only in this object until WriteToInifile saves it.
    SetIPRPassword(NewReceiverPassword());
  }
  // Set on each read, since the file has no length for this secret and a leftover length would cut
  // the password.
  FBackupFilePassword.Length = -1;
  if (!Trimmed(FBackupFilePassword.Stored).empty() && !IsEncipheredForm(FBackupFilePassword.Stored)) {
    // Kept in clear by an older version: still the archives' password, enciphered from now on.
    std::string plain = FBackupFilePassword.Stored;
    // Encipher overwrites Stored, so it gets a copy, which can also be wiped afterwards.
    SetBackupFilePassword(plain);
    std::fill(plain.begin(), plain.end(), '\0');
  }
  // The two setters above find their key file through IniFileName, so the caller's name is put
  // back only after them.
  IniFileName = saved;
  return netmsg::S_OK;
}

// Writes the keys into the existing contents rather than into an empty file, which is why a file
// that exists but cannot be read stops the save. A blank FileName means IniFileName.
HRESULT THVXReceiverSettings::WriteToInifile(const std::string& FileName) {
  const std::string name = Trimmed(FileName).empty() ? IniFileName : FileName;
  foundation::TMemoryStream stream;
  if (!LoadExisting(name, stream)) {
    Error("Receiver settings: cannot read " + name);
    return netmsg::E_FAIL;
  }
  foundation::TMemIniStream ini(&stream);
  ini.SetWriteUtf8(true);
  TWriter writer(ini);
  VisitKeys(writer);
  // Checked before UpdateStream and SaveIni, so the file on disk stays untouched. A line break
  // inside a value would put its remainder on a line of its own, where it could pass for another
  // key.
  if (!writer.BadKey().empty()) {
    Error("Receiver settings: the value of \"" + writer.BadKey() + "\" holds a line break; the file is not written");
    return netmsg::E_FAIL;
  }
  ini.UpdateStream();
  return SaveIni(name, stream.Bytes());
}

// Saves this one key into the file at IniFileName. Other settings changed in memory are not
// written along with it, as they would be by WriteToInifile.
HRESULT THVXReceiverSettings::UpdateCurrentLanguageName() {
  // Needs its own check, because this path does not go through TWriter.
  if (HoldsLineBreak(LanguageName)) {
    Error("Receiver settings: the value of \"Language name\" holds a line break; the file is not written");
    return netmsg::E_FAIL;
  }
  foundation::TMemoryStream stream;
  if (!LoadExisting(IniFileName, stream)) {
    Error("Receiver settings: cannot read " + IniFileName);
    return netmsg::E_FAIL;
  }
  foundation::TMemIniStream ini(&stream);
  ini.SetWriteUtf8(true);
  // The key text must equal the one in VisitKeys, or the next load would not find the language.
  ini.WriteString(kSettingsSection, "Language name", LanguageName);
  ini.UpdateStream();
  return SaveIni(IniFileName, stream.Bytes());
}

// ---- Channel records ----------------------------------------------------------------------------------

HRESULT THVXReceiverSettings::WANParamsToStruct(TWAN_Parameters& Params) const {
  // Starting from a fresh record clears whatever the caller's one held, so fields not set below
  // have their initial values.
  Params = TWAN_Parameters{};
  Params.WANID = 0;
  StrToIPBytes(SrvListeningAddress, Params.WANAddress, 3);
  Params.WANPort = static_cast<uint16_t>(IPPort);
  Params.WANEnabled = WANEnabled ? 1 : 0;
  return netmsg::S_OK;
}

HRESULT THVXReceiverSettings::GPRSModemParamsToStruct(TGPRSModem_Parameters& Params) const {
  Params = TGPRSModem_Parameters{};
  Params.ModemID = 0;
  Params.Enabled = GPRSEnabled ? 1 : 0;
  Params.COMPort = GPRSCOMPort;
  Params.BaudRate = GPRSBaudRate;
  // The clear PIN exists only in this local text and in the record; the local one is overwritten
  // once it has been copied. If the PIN cannot be deciphered, it is empty here and an error line
  // tells why.
  std::string pin = SIMCardPin();
  StrToByteArray(pin, 16, Params.SimcardPIN);
  std::fill(pin.begin(), pin.end(), '\0');
  Params.NetworkMonitoringFrequency = GPRSMonitoringFrequency;
  return netmsg::S_OK;
}

HRESULT THVXReceiverSettings::OutputDeviceParamsToStruct(TOutputDevice_Parameters& Params) const {
  Params = TOutputDevice_Parameters{};
  Params.Enabled = 1;  // always, configured or not
  Params.OutputType = OutputType;
  Params.SerialParams.COMPort = static_cast<uint8_t>(OutputCOMPort);
  Params.SerialParams.BaudRate = OutputBaudRate;
  Params.IPParams.UDP = OutputIPUDP ? 1 : 0;
  Params.IPParams.IPPort = static_cast<uint16_t>(OutputIPPort);
  StrToIPBytes(OutputIPAddress, Params.IPParams.IPAddress, 3);
  auto& a = Params.AutomationParams;
  a.ProtocolID = OutputFormat;
  // The setter keeps the number within 0 to 99, which fits in one byte.
  a.ReceiverNo = static_cast<uint8_t>(FOutputReceiverID);
  a.LineNo = static_cast<uint8_t>(OutputGroupLineNo);
  a.OutputHeaderID = OutputHeaderID;
  a.OutputTrailerID = OutputTrailerID;
  a.OutputAckNack = OutputAckNack ? 1 : 0;
  a.WaitForACK = static_cast<uint32_t>(WaitForACK);
  a.OutputTestMessage = OutputTestMessage ? 1 : 0;
  a.TestMsgDelay = static_cast<uint32_t>(TestMsgDelay);
  a.ForcePartition = ForcePartition ? 1 : 0;
  a.PartitionNo = PartitionNo;
  a.UseMACAddress = UseMACAddress ? 1 : 0;
  StrToByteArray(MonitoringAccountNo, 4, a.MonitoringAccountNo);
  return netmsg::S_OK;
}

// Uses the same record type as the output device but fills only the switch, type, serial and IP
// parts; the automation part keeps its initial values.
HRESULT THVXReceiverSettings::CMSParamsToStruct(TOutputDevice_Parameters& Params) const {
  Params = TOutputDevice_Parameters{};
  Params.Enabled = CMSInputEnabled ? 1 : 0;
  Params.OutputType = CMSInputType;
  Params.SerialParams.COMPort = static_cast<uint8_t>(CMSInputCOMPort);
  Params.SerialParams.BaudRate = CMSInputBaudRate;
  // Set to 0 outright, as there is no UDP setting for this input, unlike OutputIPUDP for the
  // output device.
  Params.IPParams.UDP = 0;
  Params.IPParams.IPPort = static_cast<uint16_t>(CMSInputIPPort);
  // The central station's port listens on the receiver's own address, as the WAN, the video
  // proxy and the FTP server do, not on every address of the host.
  StrToIPBytes(SrvListeningAddress, Params.IPParams.IPAddress, 3);
  return netmsg::S_OK;
}

}  // namespace receiver
