// The receiver's settings: the WAN listener, the GPRS/SMS modem, the output to the
// automation software, the central station's input, logs, the per-account CSV log,
// backups, e-mail, video and its services, the internal-event definitions, language and
// site name. Kept in "HVXReceiverSettings.ini" (section "HVXReceiverSettings") in the
// installation's Ini folder, and turned into the driver's channel records.
//
// The file holds secrets, so it is written whole (temporary file, then rename), as UTF-8
// with a byte-order mark, with mode 0600. A file without a mark is still read in the ANSI
// code page.
//
// Secrets (SIM card PIN, receiver password, SMTP password, the password of the backup
// archives and the two factory passwords of the panel IP modules) are held enciphered in memory and in the file: AES-128 ECB
// (cipher adapter type 5), padding byte 0xEE, upper-case hexadecimal, with the number of
// UTF-8 bytes of the secret stored beside it (the backup password has no stored length: its
// padding is removed, which is exact for UTF-8 text). The key is 16 random bytes of this
// installation, kept as 32 hexadecimal digits in "HVXReceiverSettings.key" beside the
// settings file (mode 0600, created once, never regenerated). No secret is ever written
// to a log line or an error text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/exports/nrx840_defs.h"
#include "foundation/format_settings.h"
#include "receiver/records/receiver_events.h"
#include "receiver/records/receiver_objects.h"

namespace receiver {

inline constexpr const char* kSettingsFileName = "HVXReceiverSettings.ini";
inline constexpr const char* kSettingsKeyFileName = "HVXReceiverSettings.key";
inline constexpr const char* kSettingsSection = "HVXReceiverSettings";

enum periodType : uint8_t { Daily = 0, Weekly = 1, Monthly = 2, Yearly = 3 };

class THVXReceiverSettings : public THVXReceiverObject {
  NX_CLASS(THVXReceiverSettings, THVXReceiverObject)
 public:
  THVXReceiverSettings();
  ~THVXReceiverSettings() override;

  // ---- Not kept in the file ----
  std::string IniFileName;
  bool AutoStartDriver = true;
  int32_t CurrentUser = -1;
  uint32_t EventToFileMaxLines = 0;

  // ---- The file's keys, in the file's order ----
  bool AutoShowSettings = true;
  bool WANEnabled = true;
  bool GPRSEnabled = false;
  int32_t IPPort = 10001;
  uint8_t GPRSCOMPort = 0;
  int32_t GPRSBaudRate = 57600;
  int32_t SignalStrength = 100;
  int32_t OutputCOMPort = 0;
  int32_t OutputBaudRate = 57600;
  TReportingProtocol OutputFormat = tdpNone;
  int32_t OutputGroupLineNo = 1;
  uint8_t OutputHeaderID = 0;
  uint8_t OutputTrailerID = 0;
  bool OutputAckNack = false;
  int32_t WaitForACK = 0;
  int32_t TestMsgDelay = 0;
  bool OutputTestMessage = false;
  std::string MonitoringAccountNo = "0000";
  int32_t GPRSMonitoringFrequency = 30;
  int32_t BufferEventsMaxCount = 50000;
  bool ShowCustomLogo = true;
  std::string CustomLogoFileName;
  std::string AccountBackupPrefix;
  foundation::DateTime LastAccountBackup = 0;
  std::string AccountBackupDir;
  std::string EventBackupPrefix;
  foundation::DateTime LastEventBackup = 0;
  std::string EventBackupDir;
  int32_t EventBackupInterval = 99;
  uint8_t EventBackupIntervalTimeUnit = 2;
  bool EventBackupDeleteOldEvents = false;
  std::string ManualAccountBackupDir;
  std::string ManualAccountBackupPrefix;
  std::string ManualEventBackupDir;
  std::string ManualEventBackupPrefix;
  bool ManualEventBackupDeleteOldEvents = false;
  TOutputType OutputType = totSerial;
  bool OutputIPUDP = false;
  std::string OutputIPAddress;
  int32_t OutputIPPort = 10000;
  int32_t LastConnectedUser = -1;
  std::string LanguageName = "English";
  std::string SiteName = "My Site";
  bool MemLogEnabled = false;
  bool FileLogEnabled = false;
  uint8_t Loglevel = 0;
  int32_t LogMaxDiskSize = 0;
  int32_t LogLifeTime = 0;
  int32_t FileInterval = 0;
  std::string LogFileDir;
  bool EventToFileEnabled = false;
  std::string EventToFileFolder;  // FolderDocGUID + "Events"
  int32_t EventToFileMaxSize = 1024000;
  periodType EventToFileFrequency = Daily;
  bool SMTPEnabled = false;
  std::string SMTPJHost;
  std::string SMTPUserName;
  int32_t SMTPPort = 25;
  bool SMTPUseSSL = true;
  std::string SMTPEmailAddress;
  int32_t SessionTimeOut = 60;
  bool CMSInputEnabled = false;
  int32_t CMSInputCOMPort = 0;
  int32_t CMSInputBaudRate = 57600;
  int32_t CMSInputIPPort = 15000;
  TOutputType CMSInputType = totSerial;
  std::string GPRSModemConfigString;  // GetDefaultModemConfigString
  int32_t SMSEventRetryTimeout = 20;
  bool DisplayVideoThumbnail = true;
  bool AutoDowloadVideoFiles = true;
  bool VideoUseBuiltInPlayer = true;
  std::string VideoDownloadLocation;  // FolderUserHalvion + "Video"
  int32_t VideoFolderMaxSizeinMB = 1000;
  int32_t VideoFileLifetimeinDays = 30;
  int32_t VideoThumbnailSpeed = 1;
  bool ForcePartition = false;
  uint8_t PartitionNo = 0;
  bool UseMACAddress = false;
  bool EnableProxyServer = false;
  int32_t ProxyServerPort = 8080;
  bool EnableFTPServer = false;
  int32_t FTPServerPort = 21;
  std::string SrvListeningAddress;  // the first IPv4 address of the local host

  // A value equal to the current one is ignored; 100 or more (compared unsigned, so
  // negative values too) is stored as 0. The file is read without this limit.
  int32_t OutputReceiverID() const { return FOutputReceiverID; }
  void SetOutputReceiverID(int32_t Value);
  // EventToFileFrequency as a number; a number that is not a period changes nothing.
  int32_t intEventToFileFrequency() const { return static_cast<int32_t>(EventToFileFrequency); }
  void SetintEventToFileFrequency(int32_t Value);

  TReceiverEventList& ReceiverEventList() { return *FReceiverEventList; }
  const TReceiverEventList& ReceiverEventList() const { return *FReceiverEventList; }

  // ---- Secrets ----
  // The getters decipher the stored form with the installation key: the empty text when
  // nothing is stored, or, with an error line, when the key file is missing, unreadable or
  // malformed. The setters encipher the text's UTF-8 bytes and store the hexadecimal form
  // and the byte count; an empty (blank) text stores the empty form and keeps the length.
  // A setter answers false and stores nothing when the key file exists but cannot be used;
  // a missing key file is created.
  std::string SIMCardPin() const;
  bool SetSIMCardPin(const std::string& Value);
  std::string IPRPassword() const;
  bool SetIPRPassword(const std::string& Value);
  std::string SMTPPassword() const;
  bool SetSMTPPassword(const std::string& Value);
  // The factory IP passwords of new accounts' panel modules: most modules, and the module
  // product ids 75, 120, 121 and 45397. Their defaults come from the installation step.
  // The password of every backup archive. An older file kept it in clear: such a value
  // (not a whole enciphered form) is taken as the password and enciphered when read.
  std::string BackupFilePassword() const;
  bool SetBackupFilePassword(const std::string& Value);
  std::string PanelIPPassword() const;
  bool SetPanelIPPassword(const std::string& Value);
  std::string PanelIPPassword2() const;
  bool SetPanelIPPassword2(const std::string& Value);

  // The stored (enciphered, hexadecimal) forms and lengths, as the file keeps them.
  struct TStoredSecret {
    std::string Stored;
    int32_t Length = -1;
    friend bool operator==(const TStoredSecret&, const TStoredSecret&) = default;
  };
  const TStoredSecret& StoredSIMCardPin() const { return FSIMCardPin; }
  const TStoredSecret& StoredIPRPassword() const { return FIPRPassword; }
  const TStoredSecret& StoredSMTPPassword() const { return FSMTPPassword; }
  const TStoredSecret& StoredBackupFilePassword() const { return FBackupFilePassword; }
  const TStoredSecret& StoredPanelIPPassword() const { return FPanelIPPassword; }
  const TStoredSecret& StoredPanelIPPassword2() const { return FPanelIPPassword2; }
  void SetStoredSIMCardPin(const TStoredSecret& Value) { FSIMCardPin = Value; }
  void SetStoredSMTPPassword(const TStoredSecret& Value) { FSMTPPassword = Value; }
  void SetStoredBackupFilePassword(const TStoredSecret& Value) { FBackupFilePassword = Value; }

  // "HVXReceiverSettings.key" in the folder of IniFileName (empty without a file name).
  std::string KeyFileName() const;

  // ---- The file ----
  // Name: the given one unless blank after trimming, else IniFileName. E_FAIL when that
  // names a folder or an existing file cannot be read (nothing changes then). Otherwise a
  // missing file reads as empty, every key is read in order (a missing key, or a value that
  // does not parse, keeps the current value; a block that does not load stays at its
  // default, with an error line naming the key), and 0. A file without "IPRPassword" gets
  // a new random receiver password, saved with the next write.
  HRESULT ReadFromIniFile(const std::string& FileName);
  // Writes every key in order over the file's content and replaces the file whole (mode
  // 0600, UTF-8 with a mark); 0. E_FAIL, with the file as it was, when a text value holds
  // CR, LF or NUL (the error line names the key) or the file cannot be written.
  HRESULT WriteToInifile(const std::string& FileName);
  // Writes only "Language name" into IniFileName, the same way; 0 or E_FAIL.
  HRESULT UpdateCurrentLanguageName();

  // From another settings object (see the .cpp for what is copied). Any other source goes
  // to the base.
  void Assign(const netmsg::TPersistent& Source) override;

  static std::string GetDefaultModemConfigString();

  HRESULT WANParamsToStruct(TWAN_Parameters& Params) const;
  HRESULT GPRSModemParamsToStruct(TGPRSModem_Parameters& Params) const;
  HRESULT OutputDeviceParamsToStruct(TOutputDevice_Parameters& Params) const;
  HRESULT CMSParamsToStruct(TOutputDevice_Parameters& Params) const;

  // The error lines of this object (never holding a secret), oldest first; each also goes
  // to the debug output.
  const std::vector<std::string>& ErrorLines() const { return FErrorLines; }
  void ClearErrorLines() { FErrorLines.clear(); }

  // Writes the bytes of a settings file; foundation::ReplaceFileContents with mode 0600
  // unless a test replaces it.
  using TFileWriter = std::function<bool(const std::string& FileName, std::string_view Bytes)>;
  static void SetFileWriterForTesting(TFileWriter Writer);

 private:
  template <class V>
  void VisitKeys(V& Visitor);
  std::string Decipher(const TStoredSecret& Secret, const char* Name) const;
  bool Encipher(const std::string& Value, TStoredSecret& Secret, const char* Name);
  void Error(const std::string& Line) const;
  HRESULT SaveIni(const std::string& FileName, const std::string& Bytes);

  int32_t FOutputReceiverID = 1;
  TStoredSecret FSIMCardPin{"", -1};
  TStoredSecret FIPRPassword{"", 6};
  TStoredSecret FSMTPPassword{"", -1};
  TStoredSecret FBackupFilePassword{"", -1};
  TStoredSecret FPanelIPPassword{"", -1};
  TStoredSecret FPanelIPPassword2{"", -1};
  std::unique_ptr<TReceiverEventList> FReceiverEventList;
  mutable std::vector<std::string> FErrorLines;
};

// ---- The stored secrets' cipher ---------------------------------------------------------

// Reads the installation key (16 bytes) from the key file: false when it is missing,
// unreadable or not 32 hexadecimal digits. With Create, a missing file is created (O_EXCL,
// mode 0600) with 16 random bytes; a file that exists is never replaced.
bool LoadSettingsKey(const std::string& KeyFileName, bool Create, std::string& Key);
// Enciphers the bytes with the key (type 5, padding 0xEE) as upper-case hexadecimal.
std::string EncipherSecret(std::string_view Key, std::string_view Bytes);
// Deciphers the hexadecimal form: exactly Length bytes (never more than there are); with
// no length stored (negative) the trailing padding bytes 0xEE are removed. An odd number
// of digits, a character that is not a digit or a size that is not whole blocks gives
// false and the empty text.
bool DecipherSecret(std::string_view Key, std::string_view Hex, int32_t Length, std::string& Bytes);
// Six random letters and digits: a new installation's receiver password.
std::string NewReceiverPassword();

}  // namespace receiver
