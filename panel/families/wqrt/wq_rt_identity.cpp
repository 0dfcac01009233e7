// A WQ/RT/Y panel's identity and access codes: panel ID, PC password and PC number, the
// daylight-saving rule, the installer's code and lock, the users' codes, labels and code
// options; and the panel timings.
#include "panel/families/wqrt/wq_rt_base_panel.h"
#include "panel/families/wqrt/wqrt_casts.h"

#include "foundation/errors.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/panel_users.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_containers.h"

#include <algorithm>
#include <string>

namespace panel {

namespace {

// FillPanelSetting reads this many bytes and SetPCPhoneNumber writes with the same length, so both
// cover the same span of the image.
constexpr size_t kWqrtPCNumberBytes = 16;

using TWqrtDaylightGet = const uint8_t& (TMGPanelSetting::*)() const;
using TWqrtDaylightSet = void (TMGPanelSetting::*)(const uint8_t&);

// Pairs the getter and setter of one daylight-saving field, so that a single routine can serve all
// ten fields through a table lookup.
struct TWqrtDaylightField {
  TWqrtDaylightGet Get;
  TWqrtDaylightSet Set;
  // This is an upper limit only; a value of 0 passes through unchanged. The 0 used for the minute
  // is a marker that picks the carry handling in WqrtWriteDaylight, not a limit of zero.
  uint8_t Bound;  // 0: the minute
};

// Month, day, week day, hour, minute: the order of the five bytes.
constexpr TWqrtDaylightField kWqrtDaylightStart[5] = {
    {&TMGPanelSetting::DayLightSavingStartMonth, &TMGPanelSetting::SetDayLightSavingStartMonth, 12},
    {&TMGPanelSetting::DayLightSavingStartDay, &TMGPanelSetting::SetDayLightSavingStartDay, 31},
    {&TMGPanelSetting::DayLightSavingStartWeekDay, &TMGPanelSetting::SetDayLightSavingStartWeekDay, 7},
    {&TMGPanelSetting::DayLightSavingStartHour, &TMGPanelSetting::SetDayLightSavingStartHour, 23},
    {&TMGPanelSetting::DayLightSavingStartMinute, &TMGPanelSetting::SetDayLightSavingStartMinute, 0},
};
// The row index doubles as the byte offset in the image, so the order must match the start table.
// Row 3 has to stay the hour, because a minute overflow reaches for it by that index.
constexpr TWqrtDaylightField kWqrtDaylightStop[5] = {
    {&TMGPanelSetting::DayLightSavingStopMonth, &TMGPanelSetting::SetDayLightSavingStopMonth, 12},
    {&TMGPanelSetting::DayLightSavingStopDay, &TMGPanelSetting::SetDayLightSavingStopDay, 31},
    {&TMGPanelSetting::DayLightSavingStopWeekDay, &TMGPanelSetting::SetDayLightSavingStopWeekDay, 7},
    {&TMGPanelSetting::DayLightSavingStopHour, &TMGPanelSetting::SetDayLightSavingStopHour, 23},
    {&TMGPanelSetting::DayLightSavingStopMinute, &TMGPanelSetting::SetDayLightSavingStopMinute, 0},
};

// One byte of the start (stop) rule: nothing for the value held; else bounded, or for a
// minute of 60 or more minute 0 and one more hour than the image holds.
void WqrtWriteDaylight(TWQ_RT_BasePanel& Panel, TMGPanelSetting* Setting, bool Start, size_t Position,
                       uint8_t Value) {
  // The writers below pass the result of a dynamic_cast, so a panel whose setting object is not a
  // TMGPanelSetting arrives here as null and nothing is written.
  if (!Setting) return;
  const TWqrtDaylightField* fields = Start ? kWqrtDaylightStart : kWqrtDaylightStop;
  const TWqrtDaylightField& field = fields[Position];
  // The comparison uses the value as passed in, before it is bounded. With day 31 held, a request
  // for 40 differs from 31, so it goes on and stores 31 again.
  if ((Setting->*field.Get)() == Value) return;
  const char* key = Start ? "Map_WQ1430_StartDaylightSaving" : "Map_WQ1430_StopDaylightSaving";
  // All five bytes are read, one or two are changed, and all five go back, so the rest of the rule
  // keeps what the image holds.
  TValuesArray bytes = Panel.ReadMapBytes(key, 5, 1);
  // Month, day, week day and hour are cut to their limit: month 15 becomes 12, in the object and
  // in the image alike.
  if (field.Bound != 0) {
    const uint8_t bounded = std::min(Value, field.Bound);
    (Setting->*field.Set)(bounded);
    // The bounded value goes to both places, so that a later comparison with the held value agrees
    // with the image.
    bytes[Position] = bounded;
  } else if (Value < 60) {
    (Setting->*field.Set)(Value);
    bytes[Position] = Value;
  } else {
    // The excess minutes are dropped, not carried over: with hour 2 in the image, minute 75 gives
    // 3:00 and not 3:15. The hour comes from the bytes just read, and both fields of the object
    // are then set to match.
    bytes[4] = 0;
    bytes[3] = static_cast<uint8_t>(bytes[3] + 1);
    (Setting->*field.Set)(0);
    (Setting->*fields[3].Set)(bytes[3]);
  }
  Panel.WriteMapBytes(key, bytes, 1);
}

// A code read back: one digit a nibble (0 none, 10 the digit 0, 11 to 15 two digits), at
// most six characters, four with the 4-digit code length.
std::string WqrtCodeText(const TValuesArray& Bytes, bool FourDigits) {
  // The high nibble of each byte comes first. Bytes 0x12, 0x3A, 0x00 give "123" and then "0" for
  // the nibble 10, so the text is "1230".
  std::string text;
  for (uint8_t b : Bytes) {
    for (uint8_t nibble : {static_cast<uint8_t>(b >> 4), static_cast<uint8_t>(b & 15)}) {
      // A zero nibble is skipped and does not end the text, so 0x10 followed by 0x20 reads as
      // "12". The digit 0 therefore needs its own value, 10.
      if (nibble == 10) text += '0';
      else if (nibble != 0) text += std::to_string(nibble);
    }
  }
  // Nibbles 11 to 15 (an erased image) give more than the six characters a code holds.
  if (text.size() > kUserCodeWidth) text.resize(kUserCodeWidth);
  // This undoes the padding of SetInstallerCode: "1234" is stored as "123412" and comes back as
  // "1234" when the code length is four digits.
  if (FourDigits && text.size() > 4) text.resize(4);
  return text;
}

}  // namespace

// ---- Panel ID, PC password, PC number, daylight saving -----------------------------------------------

void TWQ_RT_BasePanel::FillSystemGroup() {
  // The first two steps return early when their object is null, so a panel lacking one of them
  // still gets the others filled.
  FillPanelSetting();
  FillPanelTiming();
  FillReportingAccounts();
}

// Loads the setting object from the image. It calls the object's own setters and not the panel's
// methods of similar name, since those compare and write to the image.
void TWQ_RT_BasePanel::FillPanelSetting() {
  TPanelSetting* s = FPanelSetting;
  if (!s) return;
  s->SetPanelID(std::string());
  s->SetPanelID(HexBytesText(ReadMapBytes("Map_WQ1430_PanelID", 2, 1)));
  s->SetPCPassword(std::string());
  s->SetPCPassword(HexBytesText(ReadMapBytes("Map_WQ1430_PCPswd", 2, 1)));
  s->SetPCNumber(std::string());
  s->SetPCNumber(DialingDigitsText(ReadMapBytes("Map_WQ1430_PCPhoneNo", kWqrtPCNumberBytes, 1)));
  // The ID, password and number exist on the base class, but the daylight-saving fields only on
  // TMGPanelSetting. With any other setting type the work ends here.
  auto* mg = dynamic_cast<TMGPanelSetting*>(s);
  if (!mg) return;
  // Each rule is read as one block of five bytes, and byte i goes to the setter in row i of its
  // table.
  const TValuesArray start = ReadMapBytes("Map_WQ1430_StartDaylightSaving", 5, 1);
  const TValuesArray stop = ReadMapBytes("Map_WQ1430_StopDaylightSaving", 5, 1);
  for (size_t i = 0; i < 5; ++i) {
    (mg->*kWqrtDaylightStart[i].Set)(start[i]);
    (mg->*kWqrtDaylightStop[i].Set)(stop[i]);
  }
  // The country code is taken as stored; the limit of 99 applies only when it is set through
  // SetDaylightSavingCountry.
  mg->SetDayLightSavingCountry(ReadMapByte("Map_WQ1430_DayLightCountryCode", 1));
}

// An equal value returns early, which spares the image a needless write. Otherwise the object is
// updated first and the text is then converted from hex pairs to bytes for the image.
void TWQ_RT_BasePanel::SetPanelID(const std::string& Value) {
  if (!FPanelSetting || FPanelSetting->PanelID() == Value) return;
  FPanelSetting->SetPanelID(Value);
  WriteMapBytes("Map_WQ1430_PanelID", HexPairBytes(Value), 1);
}

// Follows the same steps as SetPanelID: no setting object or an equal password means no write, and
// object and image change together.
void TWQ_RT_BasePanel::SetPCPassword(const std::string& Value) {
  if (!FPanelSetting || FPanelSetting->PCPassword() == Value) return;
  FPanelSetting->SetPCPassword(Value);
  WriteMapBytes("Map_WQ1430_PCPswd", HexPairBytes(Value), 1);
}

// Hands over both the held and the new number. The object is not set here directly: it takes the
// text that WriteDialingText passes to the callback.
void TWQ_RT_BasePanel::SetPCPhoneNumber(const std::string& Number) {
  TPanelSetting* s = FPanelSetting;
  if (!s) return;
  WriteDialingText("Map_WQ1430_PCPhoneNo", "PCNumber", kWqrtPCNumberBytes, s->PCNumber(), Number,
                   [s](const std::string& Text) { s->SetPCNumber(Text); });
}

// The limit is applied after the comparison, so 120 is stored as 99, and asking for 120 again
// writes 99 once more.
void TWQ_RT_BasePanel::SetDaylightSavingCountry(uint8_t Value) {
  auto* mg = dynamic_cast<TMGPanelSetting*>(FPanelSetting);
  if (!mg || mg->DayLightSavingCountry() == Value) return;
  const uint8_t bounded = std::min<uint8_t>(Value, 99);
  mg->SetDayLightSavingCountry(bounded);
  WriteMapBytes("Map_WQ1430_DayLightCountryCode", TValuesArray{bounded}, 1);
}

// Generates one panel method for each daylight-saving byte. Start picks the table and the map key,
// and Position picks both the table row and the byte within the rule.
#define HRVS_WQRT_DAYLIGHT_WRITER(Method, Start, Position)                                  \
  void TWQ_RT_BasePanel::Method(uint8_t Value) {                                             \
    WqrtWriteDaylight(*this, dynamic_cast<TMGPanelSetting*>(FPanelSetting), Start, Position, Value); \
  }
// Positions 0 to 4 must follow the table order of month, day, week day, hour, minute; a wrong
// number would change another field of the rule without any error.
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStartMonth, true, 0)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStartDay, true, 1)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStartWeekDay, true, 2)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStartHour, true, 3)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStartMinute, true, 4)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStopMonth, false, 0)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStopDay, false, 1)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStopWeekDay, false, 2)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStopHour, false, 3)
HRVS_WQRT_DAYLIGHT_WRITER(SetDaylightSavingStopMinute, false, 4)
#undef HRVS_WQRT_DAYLIGHT_WRITER

void TWQ_RT_BasePanel::FillDaylightOptions() {
  if (!FSysOptions) return;
  // Only bit 0 of the byte counts: 0x01 and 0x03 both turn the option on, 0x02 leaves it off.
  FSysOptions->DaylightOptions()->SetMGDaylightSaving((ReadMapByte("Map_WQ1430_DayLightOptions", 1) & 1) != 0);
}

void TWQ_RT_BasePanel::SetDaylightOptions(const TMGDaylightOptions* Value) {
  // Options not marked as changed are ignored, even if they differ from those the panel holds.
  if (!FSysOptions || !Value || !Value->Changed()) return;
  FSysOptions->SetDaylightOptions(Value);
  // The whole byte is replaced by 0 or 1, so bits 1 to 7 of the stored byte end up clear.
  WriteMapBytes("Map_WQ1430_DayLightOptions", TValuesArray{static_cast<uint8_t>(Value->MGDaylightSaving() ? 1 : 0)},
                1);
}

// Applies an edited setting object field by field. Value should be a separate object from
// FPanelSetting: the writers compare it with the held value, and with the same object they would
// find the two equal and write nothing.
void TWQ_RT_BasePanel::SetPanelSetting(TPanelSetting* Value) {
  if (Value && Value->Changed()) {
    SetPCPhoneNumber(Value->PCNumber());
    SetPanelID(Value->PanelID());
    SetPCPassword(Value->PCPassword());
    // The daylight-saving fields are applied only if the incoming object carries them; a plain
    // TPanelSetting changes just the number, ID and password.
    if (const auto* mg = dynamic_cast<const TMGPanelSetting*>(Value)) {
      SetDaylightSavingCountry(mg->DayLightSavingCountry());
      SetDaylightSavingStartDay(mg->DayLightSavingStartDay());
      // The hour has to be set before the minute. A minute of 60 or more adds one to the hour byte
      // in the image, and an hour written afterwards would overwrite that carry.
      SetDaylightSavingStartHour(mg->DayLightSavingStartHour());
      SetDaylightSavingStartMinute(mg->DayLightSavingStartMinute());
      SetDaylightSavingStartMonth(mg->DayLightSavingStartMonth());
      SetDaylightSavingStartWeekDay(mg->DayLightSavingStartWeekDay());
      SetDaylightSavingStopDay(mg->DayLightSavingStopDay());
      // The stop rule needs the same order, hour before minute, for the same reason.
      SetDaylightSavingStopHour(mg->DayLightSavingStopHour());
      SetDaylightSavingStopMinute(mg->DayLightSavingStopMinute());
      SetDaylightSavingStopMonth(mg->DayLightSavingStopMonth());
      SetDaylightSavingStopWeekDay(mg->DayLightSavingStopWeekDay());
    }
  }
  // This runs once after all the writers, and also when Value is null or unchanged.
  StoreFileImageRecord();
}

// ---- Installer ---------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::SetInstallerLock(uint8_t Value) {
  // The lock reaches the image only through an installer entry in the user list whose lock
  // differs. If there is no such entry, nothing is written. FUserList itself is not checked, so it
  // must exist.
  for (int i = 0; i < FUserList->Count(); ++i) {
    auto* installer = WqrtListItem<TMGInstaller>(FUserList, i);
    if (!installer || installer->InstallerLock() == Value) continue;
    installer->SetInstallerLock(Value);
    // The index is fixed at 1 and does not follow the list position, because the image has one
    // installer lock for the panel.
    WriteMapBytes("Map_WQ1430_InstallerCodeLock", TValuesArray{Value}, 1);
  }
}

void TWQ_RT_BasePanel::SetInstallerCode(const std::string& Code) {
  for (int i = 0; i < FUserList->Count(); ++i) {
    auto* installer = WqrtListItem<TMGInstaller>(FUserList, i);
    if (!installer || installer->UserCode() == Code) continue;
    // The entry keeps the code as given; only the copy meant for the image is padded, so the
    // comparison above works on unpadded text.
    installer->SetUserCode(Code);
    // A short code repeats its first two characters, as many as it has.
    std::string copy = Code;
    // For example, "1234" becomes "123412". An empty code stays empty, as substr at position 0 of
    // an empty string is valid and returns nothing.
    if (copy.size() < kUserCodeWidth) copy += Code.substr(0, 2);
    WriteMapBytes("Map_WQ1430_InstallerCode", UserCodeBytes(copy), 1);
  }
}

// Value is only read here; the two methods below change the installer entries of the user list and
// the image. The record is then stored once for both, even if neither changed.
void TWQ_RT_BasePanel::SetInstaller(TPanelInstaller* Value) {
  if (!Value) return;
  SetInstallerCode(Value->InstallerCode());
  SetInstallerLock(Value->InstallerLock());
  StoreFileImageRecord();
}

// The lock read from the image goes to two places: the PanelInstaller object and the installer
// entries of the user list. SetInstallerLock compares against the list entries, so they must hold
// the image's value too.
void TWQ_RT_BasePanel::FillInstallerLock() {
  const uint8_t lock = ReadMapByte("Map_WQ1430_InstallerCodeLock", 1);
  PanelInstaller()->SetInstallerLock(0);
  PanelInstaller()->SetInstallerLock(lock);
  for (int i = 0; i < FUserList->Count(); ++i)
    if (auto* installer = WqrtListItem<TMGInstaller>(FUserList, i)) installer->SetInstallerLock(lock);
}

// ---- Users -------------------------------------------------------------------------------------------

void TWQ_RT_BasePanel::MarkAllUsersUsed() {
  // The result is used without a null check, so every entry of the list has to be a TPanelUser.
  for (int i = 0; i < FUserList->Count(); ++i) WqrtListItem<TPanelUser>(FUserList, i)->SetUsed(true);
}

// Loads the users from the image. FillUserCodes looks at the code length in the system options, so
// those should be loaded beforehand for four-digit codes to be cut correctly.
void TWQ_RT_BasePanel::FillUserGroup() {
  MarkAllUsersUsed();
  FillUserLabels();
  FillUserCodes();
  FillUserCodeOptions();
  FillInstallerLock();
  // This comes last because the fill steps go through the setters; resetting earlier could leave
  // freshly read users marked as edited, and SetUserList acts on such marks.
  FUserList->ResetChanged();
}

// Only users and the system master have a label in the image. The installer and maintenance
// entries get a fixed translated text.
void TWQ_RT_BasePanel::FillUserLabels() {
  for (int p = 0; p < FUserList->Count(); ++p) {
    TPanelUser* user = WqrtListItem<TPanelUser>(FUserList, p);
    if (WqrtCast<TMGInstaller>(user)) {
      user->SetUserLabel(netmsg::Utf8ToWide(user->TranslateText(450, "Installer")));
    } else if (WqrtCast<TMGUser>(user) || WqrtCast<TWQSystemMaster>(user)) {
      std::string lcd, text;
      // Label records count from 1 by list position, while user codes and options use the position
      // itself: the user at position 1 has label record 2 but code record 1.
      DecodeLabelBytes(ReadMapView("Map_WQ1430_UserLabel", 16, p + 1), lcd, text);
      user->SetLCDUserLabel(foundation::AnsiString(lcd));
      // An empty label leaves a user's present label in place, such as one given by
      // SetDefaultUserLabels. The system master falls back to its translated title instead.
      if (!text.empty()) user->SetUserLabel(netmsg::Utf8ToWide(text));
      else if (WqrtCast<TWQSystemMaster>(user))
        user->SetUserLabel(netmsg::Utf8ToWide(user->TranslateText(449, "System Master")));
    } else if (user->UserType() == TUserType::uMaintenance) {
      user->SetUserLabel(netmsg::Utf8ToWide(user->TranslateText(452, "Maintenance")));
    }
  }
}

void TWQ_RT_BasePanel::FillUserCodes() {
  // Without system options the code length counts as not four digits, and up to six characters are
  // kept.
  const bool fourDigits = FSysOptions && FSysOptions->GeneralCodeOptions()->UserCodeLength() == ucl4Digits;
  for (int p = 0; p < FUserList->Count(); ++p) {
    TPanelUser* user = WqrtListItem<TPanelUser>(FUserList, p);
    TValuesArray bytes;
    // User codes are indexed by list position. The master, installer and maintenance codes are
    // single records, hence the fixed index 1.
    if (WqrtCast<TMGUser>(user)) bytes = ReadMapBytes("Map_WQ1430_UserCode", 3, p);
    else if (WqrtCast<TWQSystemMaster>(user)) bytes = ReadMapBytes("Map_WQ1430_MasterCode", 3, 1);
    else if (WqrtCast<TMGInstaller>(user)) bytes = ReadMapBytes("Map_WQ1430_InstallerCode", 3, 1);
    else if (user->UserType() == TUserType::uMaintenance) bytes = ReadMapBytes("Map_WQ1430_MaintenanceCode", 3, 1);
    else continue;
    // Entries of any other kind were skipped above and keep the code they had.
    user->SetUserCode(WqrtCodeText(bytes, fourDigits));
  }
}

void TWQ_RT_BasePanel::FillUserCodeOptions() {
  // Unpacks one option byte, a bit for each right. For example, 0x13 gives access to partitions 1
  // and 2 plus force arming, and clears the other five options.
  const auto apply = [](TWQCodeOptions& o, uint8_t b) {
    o.SetPartition1Access((b & 0x01) != 0);
    o.SetPartition2Access((b & 0x02) != 0);
    o.SetBypassProgramming((b & 0x04) != 0);
    o.SetStaySleepArming((b & 0x08) != 0);
    o.SetForceArming((b & 0x10) != 0);
    o.SetArmOnly((b & 0x20) != 0);
    o.SetPGMActivationOnly((b & 0x40) != 0);
    o.SetDuress((b & 0x80) != 0);
    // What was read is the panel's own programming, not an edit to write back.
    o.SetChanged(false);
  };
  for (int p = 0; p < FUserList->Count(); ++p) {
    TPanelUser* user = WqrtListItem<TPanelUser>(FUserList, p);
    if (auto* master = WqrtCast<TWQSystemMaster>(user)) {
      // The system master gets both partitions whatever the image says: a stored 0x08 is applied
      // as 0x0B.
      apply(master->WQCodeOptions(), ReadMapByte("Map_WQ1430_MasterCodeOptions", 1) | 0x03);
    } else if (auto* mg = WqrtCast<TMGUser>(user)) {
      TWQCodeOptions& o = mg->WQCodeOptions();
      apply(o, ReadMapByte("Map_WQ1430_UserOptions", p));
      // For the two partition masters the user type decides the access, overriding the two low
      // bits just applied. Their other options still come from the byte.
      if (mg->UserType() == TUserType::uMasterPartition1) {
        o.SetPartition1Access(true);
        o.SetPartition2Access(false);
      } else if (mg->UserType() == TUserType::uMasterPartition2) {
        o.SetPartition1Access(false);
        o.SetPartition2Access(true);
      }
      // The partition setters above ran after apply had cleared the mark, so it is cleared again
      // here.
      o.SetChanged(false);
    }
  }
}

// Gives each entry its standard label without reading the image. A user's label includes its
// number, as in "User 5", so user numbers must be assigned before this is called.
void TWQ_RT_BasePanel::SetDefaultUserLabels() {
  for (int p = 0; p < FUserList->Count(); ++p) {
    TPanelUser* user = WqrtListItem<TPanelUser>(FUserList, p);
    if (WqrtCast<TMGUser>(user)) {
      user->SetUserLabel(
          netmsg::Utf8ToWide(user->TranslateText(451, "User") + " " + std::to_string(user->UserNo())));
    } else if (WqrtCast<TMGInstaller>(user)) {
      user->SetUserNo(0);
      user->SetUserLabel(netmsg::Utf8ToWide(user->TranslateText(450, "Installer")));
    } else if (WqrtCast<TWQSystemMaster>(user)) {
      user->SetUserLabel(netmsg::Utf8ToWide(user->TranslateText(449, "System Master")));
    } else {
      // Whatever is not a user, installer or system master is treated as maintenance here, whereas
      // FillUserLabels tests the user type for it.
      user->SetUserNo(0);
      user->SetUserLabel(netmsg::Utf8ToWide(user->TranslateText(452, "Maintenance")));
    }
  }
}

void TWQ_RT_BasePanel::SetUserList(TUserlist* Value) {
  if (!Value) return;
  // Entries are matched by position and not by user number, so both lists must have the same
  // order. Positions beyond the end of the shorter list are left alone.
  for (int p = 0; p < FUserList->Count() && p < Value->Count(); ++p) {
    TPanelUser* user = Value->GetItem(p);
    if (user && user->Changed()) WriteUser(user, p);
  }
  // This clears the marks on the panel's own list; the list passed in is not reset here.
  FUserList->ResetChanged();
  StoreFileImageRecord();
}

// ---- Panel timings -----------------------------------------------------------------------------------

void TWQ_RT_BasePanel::WriteTimingByte(std::string_view Key, uint8_t Value,
                                       const uint8_t& (TMGPanelTiming::*Get)() const,
                                       void (TMGPanelTiming::*Set)(const uint8_t&), bool WriteImage) {
  // The value is stored as given, with no range limit. An equal value returns before the image is
  // touched, so the object must have been filled from the image for this shortcut to be right.
  if (!FPanelTiming || (FPanelTiming->*Get)() == Value) return;
  (FPanelTiming->*Set)(Value);
  // With WriteImage false only the object changes and Key is not used.
  if (WriteImage) WriteMapBytes(Key, TValuesArray{Value}, 1);
}

// Field names the getter, and the setter's name is built by putting Set in front: EntryDelay1
// yields TMGPanelTiming::SetEntryDelay1. That is the object's setter, not the panel method being
// defined, even where both have the same name.
#define HRVS_WQRT_TIMING_WRITER(Method, Key, Field)                                             \
  void TWQ_RT_BasePanel::Method(uint8_t Value) {                                                 \
    WriteTimingByte(Key, Value, &TMGPanelTiming::Field, &TMGPanelTiming::Set##Field);           \
  }
HRVS_WQRT_TIMING_WRITER(SetEntryDelay1, "Map_WQ1430_EntryDelay1", EntryDelay1)
HRVS_WQRT_TIMING_WRITER(SetEntryDelay2, "Map_WQ1430_EntryDelay2", EntryDelay2)
HRVS_WQRT_TIMING_WRITER(SetZoneShutdownCounter, "Map_WQ1430_AutoZoneShutDown", ZoneShutdownCounter)
HRVS_WQRT_TIMING_WRITER(SetDuozoneDelay, "Map_WQ1430_DuozoneDelay", DuozoneDelay)
HRVS_WQRT_TIMING_WRITER(SetRecycleAlarmDelay, "Map_WQ1430_RecycleAlarmDelay", RecycleAlarmDelay)
HRVS_WQRT_TIMING_WRITER(SetRecycleAlarmCounter, "Map_WQ1430_RecycleAlarmCounter", RecycleAlarmCounter)
HRVS_WQRT_TIMING_WRITER(SetKeypadLockoutDelay, "Map_WQ1430_KeyPadLockoutDelay", KeypadLockoutDelay)
HRVS_WQRT_TIMING_WRITER(SetKeypadLockoutCounter, "Map_WQ1430_KeyPadLockoutCounter", KeypadLockoutCounter)
HRVS_WQRT_TIMING_WRITER(SetRemotePanicDisarmLockDelay, "Map_WQ1430_RemoteDisarmDelay", RemotePanicDisarmLockDelay)
HRVS_WQRT_TIMING_WRITER(SetClosingDelinquencyDelay, "Map_WQ1430_ClosingDelinquency", ClosingDelinquencyDelay)
HRVS_WQRT_TIMING_WRITER(SetSleepArmAlarmDelay, "Map_WQ1430_SleepArmAlarmDelay", SleepArmAlarmDelay)
HRVS_WQRT_TIMING_WRITER(SetHoldQReArmDelay, "Map_WQ1430_HoldQReArmDelay", HoldQReArmDelay)
HRVS_WQRT_TIMING_WRITER(SetFailToComDelay, "Map_WQ1430_FailToComDelay", FailToComDelay)
HRVS_WQRT_TIMING_WRITER(SetTLMFailTimer, "Map_WQ1430_TLMFail", TLMFailTimer)
HRVS_WQRT_TIMING_WRITER(SetMaxDialingAttempts, "Map_WQ1430_MaxDialAttempts", MaxDialingAttempts)
HRVS_WQRT_TIMING_WRITER(SetMaxVoiceDialingAttempts, "Map_WQ1430_v240_MaxVoiceDialAttempts", MaxVoiceDialingAttempts)
HRVS_WQRT_TIMING_WRITER(SetDelayBetweenDialingAttempts, "Map_WQ1430_DelayBetweenAttempts", DelayBetweenDialingAttempts)
HRVS_WQRT_TIMING_WRITER(SetDelayAlarmTransmission, "Map_WQ1430_AlarmTransmitDelay", DelayAlarmTransmission)
HRVS_WQRT_TIMING_WRITER(SetPagerDelayBeforeDataTransmit, "Map_WQ1430_PagerReportDelay", PagerDelayBeforeDataTransmit)
HRVS_WQRT_TIMING_WRITER(SetPagerReportingMessageRepeat, "Map_WQ1430_PagerReportRepeat", PagerReportingMessageRepeat)
HRVS_WQRT_TIMING_WRITER(SetPersonalReportingDelay, "Map_WQ1430_PersonalReportDelay", PersonalReportingDelay)
HRVS_WQRT_TIMING_WRITER(SetPersonalReportingMessageRepeat, "Map_WQ1430_PersonalReportRepeat",
                        PersonalReportingMessageRepeat)
HRVS_WQRT_TIMING_WRITER(SetRecentClosingDelay, "Map_WQ1430_RecentClosingDelay", RecentClosingDelay)
HRVS_WQRT_TIMING_WRITER(SetDelayPowerFailureReport, "Map_WQ1430_PowerFailReportDelay", DelayPowerFailureReport)
HRVS_WQRT_TIMING_WRITER(SetAutoTestReport, "Map_WQ1430_AutoTestReport", AutoTestReport)
HRVS_WQRT_TIMING_WRITER(SetArmReportDelay, "Map_WQ1430_v230_ArmedReportDelay", ArmReportDelay)
HRVS_WQRT_TIMING_WRITER(SetDisarmReportDelay, "Map_WQ1430_v230_DisarmedReportDelay", DisarmReportDelay)
HRVS_WQRT_TIMING_WRITER(SetAnswerMachineOverride, "Map_WQ1430_OverrideAnsweringMachine", AnswerMachineOverride)
HRVS_WQRT_TIMING_WRITER(SetRingCounter, "Map_WQ1430_RingsBeforeAnswer", RingCounter)
#undef HRVS_WQRT_TIMING_WRITER

void TWQ_RT_BasePanel::SetAutoTroubleShutdownCounter(uint8_t Value) {
  // The object takes the value on every panel, but the image only when FSupportEN50131 is set.
  // FillPanelTiming reads the byte under the same condition.
  WriteTimingByte("Map_WQ1430_AutoTroubleShutdownCounter", Value, &TMGPanelTiming::AutoTroubleShutdownCounter,
                  &TMGPanelTiming::SetAutoTroubleShutdownCounter, FSupportEN50131);
}

void TWQ_RT_BasePanel::SetSystemLanguage(uint8_t Value) {
  // The language is held in the timing object alone. The empty key is never used because the image
  // write is switched off.
  WriteTimingByte({}, Value, &TMGPanelTiming::SystemLanguage, &TMGPanelTiming::SetSystemLanguage, false);
}

// The image holds only hour and minute, one byte each. A time of 6:30:20 is written as 6 and 30,
// so the seconds are gone once the timings are read back.
void TWQ_RT_BasePanel::SetTestReportTimeOfDay(platform::DateTime Value) {
  if (!FPanelTiming || FPanelTiming->TestReportTimeOfDay() == Value) return;
  FPanelTiming->SetTestReportTimeOfDay(Value);
  const platform::DateTimeParts parts = platform::DecodeDateTime(Value);
  WriteMapBytes("Map_WQ1430_AutoTestReportTime",
                TValuesArray{static_cast<uint8_t>(parts.hour), static_cast<uint8_t>(parts.minute)}, 1);
}

void TWQ_RT_BasePanel::FillPanelTiming() {
  TMGPanelTiming* t = FPanelTiming;
  if (!t) return;
  const TValuesArray time = ReadMapBytes("Map_WQ1430_AutoTestReportTime", 2, 1);
  const THourMinute hm = DecodeHourMinute(time[0], time[1]);
  // The time is stored as a fraction of a day: 6:30 is 23400 seconds, and divided by 86400 that is
  // about 0.27. Bytes that do not form a valid time give 0.0, which is midnight.
  t->SetTestReportTimeOfDay(hm.Valid ? (hm.Hour * 3600.0 + hm.Minute * 60.0) / 86400.0 : 0.0);
  // Sets the object directly and bypasses WriteTimingByte, so loading a value does not write it
  // back to the image.
  const auto read = [&](std::string_view Key, void (TMGPanelTiming::*Set)(const uint8_t&)) {
    (t->*Set)(ReadMapByte(Key, 1));
  };
  read("Map_WQ1430_EntryDelay1", &TMGPanelTiming::SetEntryDelay1);
  read("Map_WQ1430_EntryDelay2", &TMGPanelTiming::SetEntryDelay2);
  read("Map_WQ1430_AutoZoneShutdown", &TMGPanelTiming::SetZoneShutdownCounter);
  read("Map_WQ1430_DuozoneDelay", &TMGPanelTiming::SetDuozoneDelay);
  read("Map_WQ1430_RecycleAlarmDelay", &TMGPanelTiming::SetRecycleAlarmDelay);
  read("Map_WQ1430_RecycleAlarmCounter", &TMGPanelTiming::SetRecycleAlarmCounter);
  read("Map_WQ1430_KeypadLockoutDelay", &TMGPanelTiming::SetKeypadLockoutDelay);
  read("Map_WQ1430_KeypadLockoutCounter", &TMGPanelTiming::SetKeypadLockoutCounter);
  read("Map_WQ1430_RemoteDisarmDelay", &TMGPanelTiming::SetRemotePanicDisarmLockDelay);
  read("Map_WQ1430_ClosingDelinquency", &TMGPanelTiming::SetClosingDelinquencyDelay);
  read("Map_WQ1430_FailToComDelay", &TMGPanelTiming::SetFailToComDelay);
  read("Map_WQ1430_TLMFail", &TMGPanelTiming::SetTLMFailTimer);
  read("Map_WQ1430_MaxDialAttempts", &TMGPanelTiming::SetMaxDialingAttempts);
  read("Map_WQ1430_v240_MaxVoiceDialAttempts", &TMGPanelTiming::SetMaxVoiceDialingAttempts);
  read("Map_WQ1430_DelayBetweenAttempts", &TMGPanelTiming::SetDelayBetweenDialingAttempts);
  read("Map_WQ1430_AlarmTransmitDelay", &TMGPanelTiming::SetDelayAlarmTransmission);
  read("Map_WQ1430_PagerReportDelay", &TMGPanelTiming::SetPagerDelayBeforeDataTransmit);
  read("Map_WQ1430_PagerReportRepeat", &TMGPanelTiming::SetPagerReportingMessageRepeat);
  read("Map_WQ1430_PersonalReportDelay", &TMGPanelTiming::SetPersonalReportingDelay);
  read("Map_WQ1430_PersonalReportRepeat", &TMGPanelTiming::SetPersonalReportingMessageRepeat);
  read("Map_WQ1430_RecentClosingDelay", &TMGPanelTiming::SetRecentClosingDelay);
  read("Map_WQ1430_PowerFailReportDelay", &TMGPanelTiming::SetDelayPowerFailureReport);
  read("Map_WQ1430_AutoTestReport", &TMGPanelTiming::SetAutoTestReport);
  read("Map_WQ1430_v230_ArmedReportDelay", &TMGPanelTiming::SetArmReportDelay);
  read("Map_WQ1430_v230_DisarmedReportDelay", &TMGPanelTiming::SetDisarmReportDelay);
  read("Map_WQ1430_OverrideAnsweringMachine", &TMGPanelTiming::SetAnswerMachineOverride);
  read("Map_WQ1430_RingsBeforeAnswer", &TMGPanelTiming::SetRingCounter);
  read("Map_WQ1430_SleepArmAlarmDelay", &TMGPanelTiming::SetSleepArmAlarmDelay);
  read("Map_WQ1430_HoldQReArmDelay", &TMGPanelTiming::SetHoldQReArmDelay);
  // Without this support the counter in the object keeps its former value.
  if (FSupportEN50131) read("Map_WQ1430_AutoTroubleShutdownCounter", &TMGPanelTiming::SetAutoTroubleShutdownCounter);
}

// Null or unchanged timings return before the record is stored, unlike SetPanelSetting, which
// stores it regardless. Value should be a separate object from FPanelTiming, or each comparison
// finds equal values and nothing reaches the image.
void TWQ_RT_BasePanel::SetPanelTiming(TMGPanelTiming* Value) {
  if (!Value || !Value->Changed()) return;
  SetEntryDelay1(Value->EntryDelay1());
  SetEntryDelay2(Value->EntryDelay2());
  SetZoneShutdownCounter(Value->ZoneShutdownCounter());
  SetDuozoneDelay(Value->DuozoneDelay());
  SetRecycleAlarmDelay(Value->RecycleAlarmDelay());
  SetRecycleAlarmCounter(Value->RecycleAlarmCounter());
  SetKeypadLockoutDelay(Value->KeypadLockoutDelay());
  SetKeypadLockoutCounter(Value->KeypadLockoutCounter());
  SetRemotePanicDisarmLockDelay(Value->RemotePanicDisarmLockDelay());
  SetClosingDelinquencyDelay(Value->ClosingDelinquencyDelay());
  SetSleepArmAlarmDelay(Value->SleepArmAlarmDelay());
  SetHoldQReArmDelay(Value->HoldQReArmDelay());
  // This can be called on every panel, since the method itself decides whether the image is
  // written.
  SetAutoTroubleShutdownCounter(Value->AutoTroubleShutdownCounter());
  SetFailToComDelay(Value->FailToComDelay());
  SetTLMFailTimer(Value->TLMFailTimer());
  SetMaxDialingAttempts(Value->MaxDialingAttempts());
  SetMaxVoiceDialingAttempts(Value->MaxVoiceDialingAttempts());
  SetDelayBetweenDialingAttempts(Value->DelayBetweenDialingAttempts());
  SetDelayAlarmTransmission(Value->DelayAlarmTransmission());
  SetPagerDelayBeforeDataTransmit(Value->PagerDelayBeforeDataTransmit());
  SetPagerReportingMessageRepeat(Value->PagerReportingMessageRepeat());
  SetPersonalReportingDelay(Value->PersonalReportingDelay());
  SetPersonalReportingMessageRepeat(Value->PersonalReportingMessageRepeat());
  SetRecentClosingDelay(Value->RecentClosingDelay());
  SetDelayPowerFailureReport(Value->DelayPowerFailureReport());
  SetAutoTestReport(Value->AutoTestReport());
  SetTestReportTimeOfDay(Value->TestReportTimeOfDay());
  SetArmReportDelay(Value->ArmReportDelay());
  SetDisarmReportDelay(Value->DisarmReportDelay());
  SetAnswerMachineOverride(Value->AnswerMachineOverride());
  SetRingCounter(Value->RingCounter());
  // The record is stored once, after the last timing, so that it takes in all the writes above.
  StoreFileImageRecord();
}

}  // namespace panel
