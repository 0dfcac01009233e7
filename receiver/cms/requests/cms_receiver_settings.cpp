// "ReceiverSettings": read, write and reset the receiver settings, section by section.
//
// A write checks each section it takes on a copy first (strict integers, ports, byte fields,
// sizes, folders and prefixes); a section with a value that does not pass is answered with
// 0x82002A00 and stays as it was, the others apply, and the settings file is written once.
// The driver is reconfigured only after the reply went out (CMSSettingsFollowUp).
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ansi_text.h"
#include "foundation/format_settings.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/requests/cms_folder_rules.h"
#include "receiver/cms/requests/cms_receiver_builders.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

using S = THVXReceiverSettings;

// Neither event is inserted by the builders themselves. CommitSettings notes which one applies in
// the context, and CMSSettingsFollowUp inserts it later, after the driver has been reconfigured.
constexpr int32_t kEventSettingsWritten = 4115;
constexpr int32_t kEventSettingsReset = 4151;
// The upper bound of SizeKey. Parsed values are int32_t already, so this bound excludes nothing
// and a size key really only asks for an integer of 0 or more.
constexpr int64_t kIntMax = INT32_MAX;

// Secret keys are left out by ReadSettings and are not preloaded into the checking copy in
// WriteSettings. Writing, resetting and undoing treat them like the others.
enum class TKeyKind { Value, Secret };

// One key of a section: its text from the settings, and the text into the settings. Set
// answers false for a value it refuses; with Checked false (a reset to the defaults) the
// value is taken as it is.
struct TSettingKey {
  const char* Key;
  TKeyKind Kind;
  // Also called for secrets, to remember the text before a change. Keeping secrets out of replies
  // is the job of ReadSettings, not of this function.
  std::function<std::string(const S&)> Get;
  // Checked false lifts the range, folder and prefix rules only: an integer key still refuses text
  // that is no integer.
  std::function<bool(S&, const std::string&, bool Checked)> Set;
};

// Name is both the element looked up in the request and the one written to the reply. Pointers to
// the entries of Keys are handed around in TKeyChange, so the vector must not change once the
// table is built.
struct TSettingSection {
  const char* Name;
  std::vector<TSettingKey> Keys;
};

// Any text other than exactly cms_word::kTrue, the empty one included, means false, so a boolean
// never makes its section fail. Capturing the member pointer rather than an object lets the same
// key work on the live settings, a checking copy and the defaults.
TSettingKey BoolKey(const char* Key, bool S::*Field) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return std::string(s.*Field ? cms_word::kTrue : cms_word::kFalse); },
          [Field](S& s, const std::string& t, bool) {
            s.*Field = t == cms_word::kTrue;
            return true;
          }};
}

// An integer from Min to Max; the text must be an integer (decimal, or "$"/"0x" hex).
template <class T>
TSettingKey IntKey(const char* Key, T S::*Field, int64_t Min, int64_t Max) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return std::to_string(static_cast<int64_t>(s.*Field)); },
          [Field, Min, Max](S& s, const std::string& t, bool Checked) {
            // Text that is no integer is refused in both modes; the range counts only when
            // Checked. A port of 0 sent over the link is refused, but one already in the settings
            // can still be put back by an undo.
            const std::optional<int32_t> v = foundation::TryStrToInt(t);
            if (!v || (Checked && (*v < Min || *v > Max))) return false;
            s.*Field = static_cast<T>(*v);
            return true;
          }};
}
// Port 0 is not accepted from a request; 1 and 65535 are.
template <class T>
TSettingKey PortKey(const char* Key, T S::*Field) { return IntKey(Key, Field, 1, 65535); }
template <class T>
TSettingKey SizeKey(const char* Key, T S::*Field) { return IntKey(Key, Field, 0, kIntMax); }
// The limit keeps the cast to a one-byte field exact: 256 is refused here, where the cast alone
// would turn it into 0.
template <class T>
TSettingKey ByteKey(const char* Key, T S::*Field) { return IntKey(Key, Field, 0, 255); }

// No check at all: any text, an empty one too, is taken as sent.
TSettingKey TextKey(const char* Key, std::string S::*Field) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return s.*Field; },
          [Field](S& s, const std::string& t, bool) {
            s.*Field = t;
            return true;
          }};
}

// A folder: over the link only inside the installation's folders (its present value is
// always taken back, so a read written back changes nothing).
TSettingKey FolderKey(const char* Key, std::string S::*Field) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return s.*Field; },
          [Field](S& s, const std::string& t, bool Checked) {
            // The comparison is with the object being set, so it works during a check only because
            // WriteSettings first loads the present folder into its copy. Without that, an
            // existing folder outside the roots would be refused when written back unchanged.
            if (Checked && t != s.*Field && !IsConfinedFolder(t, CMSFolderRoots())) return false;
            s.*Field = t;
            return true;
          }};
}

// A file-name prefix: a plain name only.
TSettingKey PrefixKey(const char* Key, std::string S::*Field) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return s.*Field; },
          [Field](S& s, const std::string& t, bool Checked) {
            // The present value gets no exemption here, unlike in FolderKey: a prefix has to be
            // plain even when it is unchanged.
            if (Checked && !IsPlainPrefix(t)) return false;
            s.*Field = t;
            return true;
          }};
}

// A secret: written through its setter (stored enciphered), never read out.
TSettingKey SecretKey(const char* Key, std::string (S::*Getter)() const, bool (S::*Setter)(const std::string&)) {
  // The setter's own answer decides, whatever Checked says, so a refusal by the setter makes the
  // section fail.
  return {Key, TKeyKind::Secret, [Getter](const S& s) { return (s.*Getter)(); },
          [Setter](S& s, const std::string& t, bool) { return (s.*Setter)(t); }};
}

// Returns true for any text: its meaning is left to CMSStrToDateTime, and a date never makes its
// section fail.
TSettingKey DateKey(const char* Key, platform::DateTime S::*Field) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return CMSDateTimeToStr(s.*Field); },
          [Field](S& s, const std::string& t, bool) {
            s.*Field = CMSStrToDateTime(t);
            return true;
          }};
}

TSettingKey OutputTypeKey(const char* Key, TOutputType S::*Field) {
  return {Key, TKeyKind::Value, [Field](const S& s) { return OutputTypeToStr(s.*Field); },
          [Field](S& s, const std::string& t, bool) {
            s.*Field = StrToOutputType(t);
            return true;
          }};
}

// The one table behind reading, writing and resetting: a key added here takes part in all three.
// It is built on the first call and kept for the life of the program, which is why pointers to its
// keys stay valid after the call.
const std::vector<TSettingSection>& SettingSections() {
  static const std::vector<TSettingSection> sections = [] {
    namespace k = cms_key;
    std::vector<TSettingSection> list;
    list.push_back({cms_section::kGeneral,
                    {TextKey(k::kSiteName, &S::SiteName),
                     SecretKey(k::kReceiverPassword, &S::IPRPassword, &S::SetIPRPassword)}});
    list.push_back({cms_section::kWAN, {BoolKey(k::kEnable, &S::WANEnabled), PortKey(k::kPort, &S::IPPort)}});
    // The same key name can mean different things per section: here kPort is a COM port with the
    // byte range 0 to 255, while under WAN it is an IP port from 1 to 65535.
    list.push_back({cms_section::kGPRS,
                    {BoolKey(k::kEnable, &S::GPRSEnabled), SizeKey(k::kRetryDelay, &S::SMSEventRetryTimeout),
                     ByteKey(k::kPort, &S::GPRSCOMPort), SizeKey(k::kBaudRate, &S::GPRSBaudRate),
                     SecretKey(k::kSimCardPin, &S::SIMCardPin, &S::SetSIMCardPin),
                     SizeKey(k::kSignalStrength, &S::SignalStrength),
                     SizeKey(k::kPolling, &S::GPRSMonitoringFrequency),
                     TextKey(k::kModemInitString, &S::GPRSModemConfigString)}});
    // Both ports are checked whenever they are sent, whichever type is chosen: a bad IP port
    // refuses the section even if the type does not use it.
    list.push_back({cms_section::kCMSI,
                    {BoolKey(k::kEnable, &S::CMSInputEnabled), OutputTypeKey(k::kType, &S::CMSInputType),
                     PortKey(k::kIPPort, &S::CMSInputIPPort), ByteKey(k::kCOMPort, &S::CMSInputCOMPort),
                     SizeKey(k::kBaudRate, &S::CMSInputBaudRate)}});
    // Two entries are spelled out by hand: the format is converted to and from a word, and the
    // receiver ID goes through a getter and setter, so no field pointer can name it.
    list.push_back(
        {cms_section::kCMS,
         {OutputTypeKey(k::kType, &S::OutputType), PortKey(k::kIPPort, &S::OutputIPPort),
          ByteKey(k::kCOMPort, &S::OutputCOMPort), BoolKey(k::kUseUDP, &S::OutputIPUDP),
          SizeKey(k::kBaudRate, &S::OutputBaudRate),
          {k::kFormat, TKeyKind::Value, [](const S& s) { return ReportingProtocolToStr(s.OutputFormat); },
           [](S& s, const std::string& t, bool) {
             s.OutputFormat = StrToReportingProtocol(t);
             return true;
           }},
          {k::kReceiverID, TKeyKind::Value, [](const S& s) { return std::to_string(s.OutputReceiverID()); },
           [](S& s, const std::string& t, bool Checked) {
             const std::optional<int32_t> v = foundation::TryStrToInt(t);
             if (!v || (Checked && *v < 0)) return false;
             s.SetOutputReceiverID(*v);
             return true;
           }},
          SizeKey(k::kGroupLineNo, &S::OutputGroupLineNo), ByteKey(k::kHeaderID, &S::OutputHeaderID),
          ByteKey(k::kTrailerID, &S::OutputTrailerID), BoolKey(k::kUseAckNack, &S::OutputAckNack),
          SizeKey(k::kWaitForACKTimer, &S::WaitForACK), BoolKey(k::kUseTestMessage, &S::OutputTestMessage),
          SizeKey(k::kTestMsgDelay, &S::TestMsgDelay), BoolKey(k::kForcePartition, &S::ForcePartition),
          ByteKey(k::kPartitionNo, &S::PartitionNo), BoolKey(k::kUseMACAddress, &S::UseMACAddress)}});
    list.push_back({cms_section::kSMTP,
                    {BoolKey(k::kActive, &S::SMTPEnabled), TextKey(k::kHost, &S::SMTPJHost),
                     TextKey(k::kUserName, &S::SMTPUserName),
                     SecretKey(k::kPassword, &S::SMTPPassword, &S::SetSMTPPassword), PortKey(k::kPort, &S::SMTPPort),
                     BoolKey(k::kSSL, &S::SMTPUseSSL), TextKey(k::kEmailAddress, &S::SMTPEmailAddress)}});
    // The file lifetime starts at 1, so 0 days is refused here, whereas the log's kLogLifeTime is
    // a size key and takes 0.
    list.push_back({cms_section::kVIDEO,
                    {BoolKey(k::kAutoDowloadFiles, &S::AutoDowloadVideoFiles),
                     FolderKey(k::kDownloadLocation, &S::VideoDownloadLocation),
                     IntKey(k::kFileLifetimeinDays, &S::VideoFileLifetimeinDays, 1, kIntMax)}});
    list.push_back({cms_section::kPROXY, {BoolKey(k::kActive, &S::EnableProxyServer), PortKey(k::kPort, &S::ProxyServerPort)}});
    list.push_back({cms_section::kFTP, {BoolKey(k::kActive, &S::EnableFTPServer), PortKey(k::kPort, &S::FTPServerPort)}});
    list.push_back({cms_section::kLOG,
                    {BoolKey(k::kMemLogEnabled, &S::MemLogEnabled), BoolKey(k::kFileLogEnabled, &S::FileLogEnabled),
                     ByteKey(k::kLoglevel, &S::Loglevel), SizeKey(k::kLogMaxDiskSize, &S::LogMaxDiskSize),
                     SizeKey(k::kLogLifeTime, &S::LogLifeTime), SizeKey(k::kFileInterval, &S::FileInterval),
                     FolderKey(k::kLogFileDir, &S::LogFileDir)}});
    // EventBackupDeleteOldEvents belongs to this section but has no key, so it can be neither read
    // nor written over the link; a reset handles it separately in CommitSettings.
    list.push_back(
        {cms_section::kBACKUP,
         {SecretKey(k::kBackupFilePassword, &S::BackupFilePassword, &S::SetBackupFilePassword),
          PrefixKey(k::kAccountBackupPrefix, &S::AccountBackupPrefix), DateKey(k::kLastAccountBackup, &S::LastAccountBackup),
          FolderKey(k::kAccountBackupDir, &S::AccountBackupDir), PrefixKey(k::kEventBackupPrefix, &S::EventBackupPrefix),
          DateKey(k::kLastEventBackup, &S::LastEventBackup), FolderKey(k::kEventBackupDir, &S::EventBackupDir),
          {k::kEventBackupIntervalTimeUnit, TKeyKind::Value,
           [](const S& s) { return TimeUnitToStr(s.EventBackupIntervalTimeUnit); },
           [](S& s, const std::string& t, bool) {
             s.EventBackupIntervalTimeUnit = StrToTimeUnit(t);
             return true;
           }},
          SizeKey(k::kEventBackupInterval, &S::EventBackupInterval),
          FolderKey(k::kManualEventBackupDir, &S::ManualEventBackupDir),
          FolderKey(k::kManualAccountBackupDir, &S::ManualAccountBackupDir),
          PrefixKey(k::kManualEventBackupPrefix, &S::ManualEventBackupPrefix),
          PrefixKey(k::kManualAccountBackupPrefix, &S::ManualAccountBackupPrefix)}});
    list.push_back({cms_section::kEVENT,
                    {TextKey(k::kMonitoringAccountNo, &S::MonitoringAccountNo),
                     SizeKey(k::kBufferEventsMaxCount, &S::BufferEventsMaxCount)}});
    return list;
  }();
  return sections;
}

// A key's new text, and its text before (to take it back when the file cannot be written).
struct TKeyChange {
  const TSettingKey* Key;
  std::string Text;
  // Read from the live settings before any change of the request is applied.
  std::string Before;
};

// The changes go into the live settings, which are written to the file once; the follow-up
// is asked. A file that cannot be written takes the changes back and raises.
void CommitSettings(TCMSBuilderContext& C, const std::vector<TKeyChange>& Changes, bool BackupDefaults,
                    int32_t FollowUpEvent) {
  S& live = *C.DM.HVXReceiverSettings();
  // Set unchecked, because a write was already checked on a copy and a reset brings the program's
  // own defaults.
  for (const TKeyChange& change : Changes) change.Key->Set(live, change.Text, false);
  const bool deleteOldEvents = live.EventBackupDeleteOldEvents;
  // Only a reset of the backup section asks for this; the flag has no key in the table, so the
  // loop above cannot reach it.
  if (BackupDefaults) live.EventBackupDeleteOldEvents = S().EventBackupDeleteOldEvents;
  const bool autoShow = live.AutoShowSettings;
  // Derived from the values just set, so it must follow the loop: it is true while the receiver
  // password is empty or the output COM port is 0.
  live.AutoShowSettings = live.IPRPassword().empty() || live.OutputCOMPort == 0;
  if (live.WriteToInifile("") != 0) {
    // Undone in reverse order. Every Before was read ahead of the first change, so a section named
    // twice in one reset still returns to its original values.
    for (auto it = Changes.rbegin(); it != Changes.rend(); ++it) it->Key->Set(live, it->Before, false);
    live.EventBackupDeleteOldEvents = deleteOldEvents;
    live.AutoShowSettings = autoShow;
    // The sections in the reply may already carry ResultCode 0, so the failure is raised for the
    // whole request.
    throw std::runtime_error("the settings file could not be written");
  }
  // Reached only after the file was written, so a failed commit never leads to the driver being
  // reconfigured.
  C.SettingsFollowUpEvent = FollowUpEvent;
}

// The request is not looked at: every section is sent, in table order.
int32_t ReadSettings(TCMSBuilderContext& C, const TCMSxml&, TCMSxml& Reply) {
  const S& live = *C.DM.HVXReceiverSettings();
  for (const TSettingSection& section : SettingSections())
    for (const TSettingKey& key : section.Keys)
      if (key.Kind != TKeyKind::Secret) Reply.WriteString(section.Name, key.Key, key.Get(live));
  return 0;
}

int32_t WriteSettings(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  const S& live = *C.DM.HVXReceiverSettings();
  std::vector<TKeyChange> changes;
  for (const TSettingSection& section : SettingSections()) {
    // Collected per section, so a refused section can be dropped whole without disturbing those
    // already accepted.
    std::vector<TKeyChange> taken;
    for (const TSettingKey& key : section.Keys)
      if (Request.AttributeExists(section.Name, key.Key))  // an absent key keeps its value
        taken.push_back({&key, Request.ReadString(section.Name, key.Key, ""), key.Get(live)});
    // A section of which the request has no known key gets no reply element at all.
    if (taken.empty()) continue;
    // The section is checked on a copy first: it applies whole or not at all.
    S copy;
    // The copy starts from the defaults, not from the live settings. It gets the live file name
    // here and, in the loop, the present values of the non-secret keys being written.
    copy.IniFileName = live.IniFileName;
    bool valid = true;
    for (const TKeyChange& change : taken) {
      if (change.Key->Kind != TKeyKind::Secret) change.Key->Set(copy, change.Before, false);
      // After the first refusal the remaining keys are no longer tried. With Enable="true" and
      // Port="0" under WAN, Enable passes and Port fails, so neither is applied; a valid SMTP
      // section in the same request still is.
      valid = valid && change.Key->Set(copy, change.Text, true);
    }
    if (!valid) {
      // Names the section only, so no value, and thus no secret, ends up in the debug output.
      foundation::DebugOutput(std::string("CMS: settings section ") + section.Name + " refused: a value is not valid");
      Reply.WriteInteger(section.Name, cms_key::kResultCode, cms_result::kFailure);
      continue;
    }
    changes.insert(changes.end(), taken.begin(), taken.end());
    Reply.WriteInteger(section.Name, cms_key::kResultCode, 0);
  }
  // One commit for all accepted sections. If none was accepted, the file is not written and no
  // follow-up is asked for.
  if (!changes.empty()) CommitSettings(C, changes, false, kEventSettingsWritten);
  return 0;
}

int32_t ResetSettings(TCMSBuilderContext& C, const TCMSxml& Request, TCMSxml& Reply) {
  TCMSStringList names;
  names.StrToList(Request.ReadString(cms_section::kReset, cms_key::kSection, ""));
  const S& live = *C.DM.HVXReceiverSettings();
  // A newly constructed settings object supplies the default for each key as text.
  const S fresh;
  std::vector<TKeyChange> changes;
  bool backup = false;
  for (const std::string& name : names.Items()) {
    TCMSElement item = Reply.AddElement(cms_element::kReset);
    // Names match without regard to blanks or letter case: " wan " finds the section WAN.
    const std::string upper = foundation::Utf8UpperCase(foundation::TrimBlanks(name));
    for (const TSettingSection& section : SettingSections()) {
      if (foundation::Utf8UpperCase(section.Name) != upper) continue;
      // Secrets are included, so resetting a section also puts its passwords back to their
      // defaults. Nothing is applied yet; the changes of all named sections are committed together
      // below.
      for (const TSettingKey& key : section.Keys) changes.push_back({&key, key.Get(fresh), key.Get(live)});
      // The std::string makes this a comparison of contents; two const char* would be compared by
      // address.
      backup = backup || section.Name == std::string(cms_section::kBACKUP);
      TCMSxml::WriteString(item, cms_key::kSection, upper);
      TCMSxml::WriteInteger(item, cms_key::kResultCode, 0);
      break;
    }
  }
  if (!changes.empty()) CommitSettings(C, changes, backup, kEventSettingsReset);
  return 0;
}

}  // namespace

TCMSBuilder CMSSettingsBuilder(uint8_t SubCommand) {
  switch (SubCommand) {
    case cmsSettingsRead: return ReadSettings;
    case cmsSettingsWrite: return WriteSettings;
    case cmsSettingsReset: return ResetSettings;
    default: return nullptr;
  }
}

// Reconfiguring the driver re-creates the channel the reply travels on, so a call before the reply
// went out could lose it. After a read, a refused write or a failed commit the event is still 0
// and nothing happens.
void CMSSettingsFollowUp(TCMSBuilderContext& C) {
  if (C.SettingsFollowUpEvent == 0) return;
  TDMHalvionReceiver& DM = C.DM;
  DM.SetInactivityTimeOut(DM.HVXReceiverSettings()->SessionTimeOut);
  DM.UpdateHVNETDriver();
  DM.UpdateEventsForm();
  CMSInsertInternalEvent(C, C.SettingsFollowUpEvent);
  // Cleared last, since the line above still needs it; a second call with the same context then
  // does nothing.
  C.SettingsFollowUpEvent = 0;
}

}  // namespace receiver
