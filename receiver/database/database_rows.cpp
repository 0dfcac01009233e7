/*
 * Turns profiles, accounts and events into table rows and keeps the panel IP password sealed in
 * the accounts table. The profile and account writers each serve insert and update with one column
 * list, choosing by whether an ItemId above zero is given. Stream fields pass through BindFixed,
 * which gives binary columns a constant width. Passwords are sealed on the way in by
 * WriteAccountRow and opened by OpenPanelIPPassword, which also accepts clear text;
 * SealClearPanelIPPasswords converts such rows in place. Only that conversion opens a transaction,
 * so callers of the row writers must provide their own when several writes belong together.
 */
#include "receiver/database/database_rows.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "foundation/streams.h"
#include "receiver/database/operator_secrets.h"
#include "platform/guid.h"

namespace receiver {

namespace {

// Exactly `size` bytes of the stream, from its start.
std::string FixedBytes(const foundation::TMemoryStream& stream, size_t size) {
  // Longer streams are cut and shorter ones padded with zero bytes: with size 6, a 3-byte stream
  // gives its 3 bytes followed by 3 zeros.
  std::string bytes(stream.View().substr(0, size));
  bytes.resize(size, '\0');
  return bytes;
}

int64_t Int(int64_t value) { return value; }

}  // namespace

// The flag decides what an empty stream becomes: a required 4-byte field is stored as four zero
// bytes, an optional one as NULL. A stream with any content is stored at full width either way.
void BindFixed(TSQLiteStatement& statement, int index, const foundation::TMemoryStream& stream, size_t size,
               bool required) {
  if (!required && stream.Size() == 0)
    statement.BindNull(index);
  else
    statement.BindBlob(index, FixedBytes(stream, size));
}

int64_t InsertProfileRow(TSQLiteConnection& Db, const THVXReceiverProfile& Profile) {
  return WriteProfileRow(Db, Profile, 0);
}

// Both statements share the columns and ?1 to ?12, so a new column needs the same position in the
// column list, the value list and the binds, and the ItemId parameter has to move up behind it.
int64_t WriteProfileRow(TSQLiteConnection& Db, const THVXReceiverProfile& Profile, int64_t ItemId) {
  static constexpr const char* kColumns =
      "ProfileId, ProfileName, PollingInterval, PollingIntervalTimeUnit, PollingRetryTimeOut, PollingRetries, "
      "PollingRetryTimeoutUnit, SupervisionTime, SupervisionTimeUnit, EventRetryTimeout, EventRetries, "
      "EventRetryTimeUnit";
  static constexpr const char* kValues = "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12";
  TSQLiteStatement s = Db.Prepare(
      ItemId > 0 ? std::string("UPDATE profiles SET (") + kColumns + ") = (" + kValues + ") WHERE ItemId = ?13"
                 : std::string("INSERT INTO profiles (") + kColumns + ") VALUES (" + kValues + ")");
  // The two retry counts pass through int8_t and are stored signed: 255 goes into the row as -1.
  s.Bind(1, Int(Profile.ProfileID()))
      .BindText(2, Profile.ProfileName())
      .Bind(3, Int(Profile.PollingInterval()))
      .Bind(4, Int(Profile.PollingTimeUnit()))
      .Bind(5, Int(Profile.PollingRetryTimeOut()))
      .Bind(6, Int(static_cast<int8_t>(Profile.PollingRetries())))
      .Bind(7, Int(Profile.PollingRetryTimeUnit()))
      .Bind(8, Int(Profile.SupervisionTimeOut()))
      .Bind(9, Int(Profile.SupervisionTimeUnit()))
      .Bind(10, Int(Profile.EventTimeOut()))
      .Bind(11, Int(static_cast<int8_t>(Profile.EventRetries())))
      .Bind(12, Int(Profile.EventTimeoutUnit()));
  if (ItemId > 0) s.Bind(13, ItemId);
  s.Run();
  // An update returns the ItemId it was given, even when no row matched. The last insert id
  // belongs to the connection, so it must be read before another insert runs on it.
  return ItemId > 0 ? ItemId : Db.LastInsertRowId();
}

int64_t InsertAccountRow(TSQLiteConnection& Db, const THVXReceiverAccount& Account) {
  return WriteAccountRow(Db, Account, 0, Account.AccountDeletionDate);
}

// DeletionDate is what reaches the row; the account's own deletion date is ignored here, so the
// caller decides whether it is kept or cleared.
int64_t WriteAccountRow(TSQLiteConnection& Db, const THVXReceiverAccount& Account, int64_t ItemId,
                        platform::DateTime DeletionDate) {
  // The 33 names pair by position with ?1 to ?33, and the update's row id follows at ?34.
  // Inserting a name in the middle shifts every later bind.
  static constexpr const char* kColumns =
      "account_ID, account_no, account_macaddress, account_module, account_panel, "
      "account_lastpollingtime, account_lastpollingIPaddress, account_profile, account_regtype, account_status, "
      "account_key, account_registrationdate, account_deletiondate, account_lastPhoneNo, account_panelversion, "
      "account_moduleversion, account_panelGUID, account_panelcontrol, account_panelaccesscontrol, "
      "account_panelsecuritylevel, account_panelusercode, account_panelipport, account_panelippassword, "
      "account_panelusecallback, account_panellanguageid, account_label, account_panelserialno, "
      "account_moduleserialno, account_moduleproperty, account_lastsequenceno, account_lasteventno, "
      "account_protocolid, account_logtofile";
  static constexpr const char* kValues =
      "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, "
      "?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33";
  TSQLiteStatement s = Db.Prepare(
      ItemId > 0 ? std::string("UPDATE accounts SET (") + kColumns + ") = (" + kValues + ") WHERE ItemId = ?34"
                 : std::string("INSERT INTO accounts (") + kColumns + ") VALUES (" + kValues + ")");
  s.Bind(1, Int(Account.AccountID()));
  BindFixed(s, 2, Account.AccountNo(), 4, true);
  BindFixed(s, 3, Account.AccountMACAddress(), 6, true);
  BindFixed(s, 4, Account.AccountModuleInfo(), 16, false);
  BindFixed(s, 5, Account.AccountPanelInfo(), 16, false);
  s.Bind(6, Account.AccountLastPollingTime > 0 ? Account.AccountLastPollingTime : 0.0);
  BindFixed(s, 7, Account.AccountLastIPAddress(), 6, false);
  s.Bind(8, Int(Account.AccountProfile))
      .Bind(9, Int(Account.AccountRegistrationType()))
      .Bind(10, Int(Account.AccountStatus));
  BindFixed(s, 11, Account.AccountKey(), 32, true);
  s.Bind(12, Account.AccountRegistrationDate)
      .Bind(13, DeletionDate)
      .BindText(14, Account.AccountLastPhoneNumber())
      .BindText(15, Account.AccountPanelVersion)
      .BindText(16, Account.AccountModuleVersion);
  if (platform::IsNullGuid(Account.AccountGUID))
    s.BindNull(17);
  else
    s.BindText(17, platform::GuidToString(Account.AccountGUID));
  // Column ?19, account_panelaccesscontrol, is written as 0 on inserts and updates alike. Sealing
  // the password for ?23 can throw, which happens before the statement runs, so the row is then
  // left as it was.
  s.Bind(18, Int(Account.PanelControlEnabled()))
      .Bind(19, Int(0))
      .Bind(20, Int(Account.PanelSecurityLevel()))
      .BindText(21, Account.PanelUserCode())
      .Bind(22, Int(Account.PanelIPPort()))
      .BindBlob(23, SealPanelIPPassword(Db, Account.PanelIPPassword()))
      .Bind(24, Int(Account.UseCallBack()))
      .Bind(25, Int(Account.LanguageID()))
      .BindText(26, Account.AccountLabel());
  BindFixed(s, 27, Account.AccountPanelSerialNo(), 8, false);
  BindFixed(s, 28, Account.AccountModuleSerialNo(), 8, false);
  s.Bind(29, Int(Account.AccountModuleProperty))
      .Bind(30, Int(Account.AccountLastSequenceNo))
      .Bind(31, Int(Account.AccountLastEventNo))
      .Bind(32, Int(Account.AccountProtocol))
      .Bind(33, Int(Account.LogToFile()));
  if (ItemId > 0) {
    s.Bind(34, ItemId);
    s.Run();
    return ItemId;
  }
  s.Run();
  return Db.LastInsertRowId();
}

int64_t InsertEventRow(TSQLiteConnection& Db, const THVXReceiverEvent& Event) {
  return InsertEventRow(Db, Event, Event.EventId);
}

int64_t InsertEventRow(TSQLiteConnection& Db, const THVXReceiverEvent& Event, int64_t EventId, int64_t ItemId) {
  // A NULL ItemId takes the table's next one.
  TSQLiteStatement& s = Db.PrepareCached(
      "INSERT INTO events (event_id, event_account_id, event_format_id, event_datetime, event_raw_data, "
      "event_status, event_receivedfrom, event_kissoff_datetime, event_eventtype, event_trouble_id, "
      "event_operator_name, event_GUID, event_eventsequence, event_thvxoq50p, event_isoq50pevent, "
      "event_eventaccountno, event_reported_datetime, ItemId) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
  // SQLite keeps bound values when a statement is reset, and this one is cached between calls. All
  // 18 parameters are therefore bound each time, with explicit NULLs for ?14 and ?18, so that no
  // value of an earlier event carries over.
  if (ItemId > 0)
    s.Bind(18, ItemId);
  else
    s.BindNull(18);
  s.Bind(1, EventId)
      .Bind(2, Int(Event.EventAccountId))
      .Bind(3, Int(Event.EventFormatID))
      .Bind(4, Event.EventDateTime);
  BindFixed(s, 5, Event.EventRawData(), 32, true);
  s.Bind(6, Int(Event.EventStatus))
      .BindText(7, Event.ReceivedFrom)
      .Bind(8, Event.EventKissOfDateTime)
      .Bind(9, Int(Event.EventType))
      .Bind(10, Int(Event.TroubleID))
      .BindText(11, Event.OperatorName)
      .BindText(12, platform::GuidToString(Event.EventGUID))
      .Bind(13, Int(Event.EventSequence));
  if (Event.IsOQ50PEvent) {
    foundation::TMemoryStream description;
    Event.HVXOQ50P().SaveToStream(description);
    s.BindBlob(14, description.View());
  } else {
    s.BindNull(14);
  }
  s.Bind(15, Int(Event.IsOQ50PEvent))
      .BindText(16, Event.EventRecord.EventAccountNo)
      .Bind(17, Event.EventReportDateTime);
  s.Run();
  return Db.LastInsertRowId();
}

// An empty password stays empty and needs no key file. Any other one is either sealed or refused
// with an exception, so clear text is not stored as a fallback. The 0 and the column name given to
// Seal are repeated in OpenPanelIPPassword and must stay the same in both.
std::string SealPanelIPPassword(const TSQLiteConnection& Db, const std::string& Plain) {
  if (Plain.empty()) return {};
  std::string stored;
  if (!TOperatorSecretCipher(Db.SecretsKeyFile()).Seal(0, kPanelIPPasswordColumn, Plain, stored))
    throw std::runtime_error("the installation key file cannot be used; the panel IP password is not stored");
  return stored;
}

// Builds a cipher from the key file on each call; code that reads many rows can build one and use
// the overload below.
std::string OpenPanelIPPassword(const TSQLiteConnection& Db, const TSQLiteStatement& Row, int Column, bool& Clear,
                                bool& Opened) {
  return OpenPanelIPPassword(TOperatorSecretCipher(Db.SecretsKeyFile()), Row, Column, Clear, Opened);
}

// The stored type tells the two forms apart: text is a clear password, a blob a sealed one. Clear
// is set only for non-empty text. Opened turns false only when a non-empty blob cannot be
// unsealed, so callers must check it before taking the result as the password. NULL and an empty
// blob both mean no password.
std::string OpenPanelIPPassword(const TOperatorSecretCipher& Cipher, const TSQLiteStatement& Row, int Column,
                                bool& Clear, bool& Opened) {
  Clear = false;
  Opened = true;
  if (Row.IsNull(Column)) return {};
  if (!Row.IsBlob(Column)) {
    std::string text = Row.Text(Column);
    Clear = !text.empty();
    return text;
  }
  if (Row.Blob(Column).empty()) return {};
  std::string plain;
  Opened = Cipher.Open(0, kPanelIPPasswordColumn, Row.Blob(Column), plain);
  return plain;
}

// Rows are collected first, and the select is finished before the updates change the column it
// filters on. Of the values 'abc', 'xyz', an empty text, a NULL and a blob, the first two are
// sealed and the result is 2. A second run finds them as blobs and returns 0.
int SealClearPanelIPPasswords(TSQLiteConnection& Db) {
  std::vector<std::pair<int64_t, std::string>> clear;
  {
    TSQLiteStatement row = Db.Prepare(
        "SELECT ItemId, account_panelippassword FROM accounts WHERE typeof(account_panelippassword) = 'text' AND "
        "account_panelippassword <> ''");
    while (row.Step()) clear.emplace_back(row.Int(0), row.Text(1));
  }
  if (clear.empty()) return 0;
  // If sealing throws for one row, none of the rows is converted.
  TSQLiteTransaction transaction(Db);
  TSQLiteStatement update = Db.Prepare("UPDATE accounts SET account_panelippassword = ?1 WHERE ItemId = ?2");
  for (const auto& [itemId, plain] : clear) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    update.Reset();
    update.BindBlob(1, SealPanelIPPassword(Db, plain)).Bind(2, itemId);
    update.Run();
  }
  transaction.Commit();
  return static_cast<int>(clear.size());
}

}  // namespace receiver
