-- The receiver's tables with the oldest column set: no profiles, panel-record or version
-- table; users, accounts and events before any later column was added.
CREATE TABLE users (
  user_id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name TEXT NOT NULL,
  user_password TEXT NOT NULL,
  user_lastaccountItemID INTEGER,
  user_lastaccountaccess REAL
);
CREATE TABLE accounts (
  ItemId INTEGER PRIMARY KEY AUTOINCREMENT,
  account_ID INTEGER NOT NULL,
  account_no BLOB NOT NULL,
  account_macaddress BLOB NOT NULL,
  account_module BLOB,
  account_panel BLOB,
  account_lastpollingtime REAL,
  account_lastpollingIPaddress BLOB,
  account_profile INTEGER NOT NULL,
  account_regtype INTEGER,
  account_status INTEGER,
  account_key BLOB NOT NULL,
  account_registrationdate REAL
);
CREATE TABLE events (
  ItemId INTEGER PRIMARY KEY AUTOINCREMENT,
  event_id INTEGER NOT NULL,
  event_account_id INTEGER NOT NULL,
  event_format_id INTEGER NOT NULL,
  event_datetime REAL NOT NULL,
  event_raw_data BLOB NOT NULL,
  event_status INTEGER NOT NULL,
  event_kissoff_datetime REAL
);
CREATE INDEX idx_account_id ON events (event_account_id);

INSERT INTO users (user_name, user_password) VALUES ('Admin', 'x');
INSERT INTO accounts (account_ID, account_no, account_macaddress, account_module, account_panel,
  account_lastpollingtime, account_lastpollingIPaddress, account_profile, account_regtype, account_status,
  account_key, account_registrationdate)
VALUES
  (1, X'12345678', X'001B9D102030', X'4950206D6F64756C6500000000000000', X'50616E656C0000000000000000000000',
   45000.5, X'7F0000010000', 1, 1, 1,
   X'000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F', 45000.25),
  (2, X'00002222', X'001B9D102031', NULL, NULL, 0, NULL, 2, 1, 4,
   X'1F1E1D1C1B1A191817161514131211100F0E0D0C0B0A09080706050403020100', 45001.0);
INSERT INTO events (event_id, event_account_id, event_format_id, event_datetime, event_raw_data, event_status,
  event_kissoff_datetime)
VALUES
  (10, 1, 0, 45000.6, zeroblob(32), 4, 45000.61),
  (11, 1, 0, 45000.7, zeroblob(32), 4, 45000.71),
  (12, 2, 0, 45000.8, zeroblob(32), 7, 0);
