/*
 * Checks the pure formatting side of the event log, where a date, an account number or an event
 * goes in and a text comes out, so no thread or file is involved. The first tests cover where a
 * row lands: the period folder, the file name and the check on account numbers that may become
 * part of that name. The later ones cover the row itself, first single CSV fields and then whole
 * rows built from one sample event that each case alters. Expected texts are spelled out in full,
 * so a change to the format shows up here.
 */
#include "receiver/eventlog/event_log_format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"

namespace event_log_format_test {

using namespace receiver;

// The week number counts the Thursday of the date's week within that Thursday's own month: the
// 14th gives W2, the 29th gives W5. Year and month still come from the date itself.
TEST(EventLogFormat, PeriodFolders) {
  struct Case {
    periodType period;
    int year, month, day;
    const char* folder;
  } cases[] = {
      {Daily, 2024, 3, 15, "/20240315/"},
      {Monthly, 2024, 3, 15, "/202403/"},
      {Yearly, 2024, 3, 15, "/2024/"},
      {Weekly, 2024, 3, 15, "/202403W2/"},   // Thursday 14 March: second week
      {Weekly, 2024, 3, 1, "/202403W5/"},    // its Thursday is 29 February, the date's month stays
      {Weekly, 2024, 3, 4, "/202403W1/"},    // Monday of the week of Thursday 7 March
      {Weekly, 2024, 3, 10, "/202403W1/"},   // the Sunday of that week
      {Weekly, 2024, 12, 30, "/202412W1/"},  // Thursday 2 January 2025
      {Weekly, 2023, 1, 1, "/202301W5/"},    // a Sunday: Thursday 29 December 2022
  };
  for (const Case& c : cases) {
    // The last second of the day must still give that day's folder; rounding up would give the
    // next one.
    const platform::DateTime at = platform::EncodeDateTime(c.year, c.month, c.day, 23, 59, 59);
    EXPECT_EQ(EventLogPeriodFolder(c.period, at), c.folder) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(EventLogFormat, FileNamesSortByCreationAndOrdinal) {
  const platform::DateTime at = platform::EncodeDateTime(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(EventLogFileName("1234", at), "Account-1234-20240305_070809.csv");
  // Names compare as text: '.' sorts before '_', so the plain name precedes its ordinals.
  EXPECT_EQ(EventLogFileName("1234", at, 2), "Account-1234-20240305_070809_2.csv");
  // The newest file is found by the greatest name: an ordinal sorts after the plain name,
  // and a later second after both.
  EXPECT_LT(EventLogFileName("1234", at), EventLogFileName("1234", at, 1));
  EXPECT_LT(EventLogFileName("1234", at, 1), EventLogFileName("1234", at, 2));
  // A DateTime counts days, so this adds one second: 070810 beats 070809_9 at the fifth digit of
  // the time.
  EXPECT_LT(EventLogFileName("1234", at, 9), EventLogFileName("1234", at + 1.0 / 86400));
}

TEST(EventLogFormat, OnlyLettersAndDigitsNameAFile) {
  struct Case {
    // A std::string keeps the embedded NUL of the four-byte case; as a C string it would end at
    // "12", which is loggable.
    std::string text;
    bool loggable;
  } cases[] = {
      {"1234", true}, {"C0FFee12", true}, {"1234567890123456", true},
      {"", false}, {"12345678901234567", false}, {"12 34", false}, {"../x", false},
      {"x/../../", false}, {"*", false}, {"a?", false}, {"a\r\nb", false}, {"\xC3\x84", false},
      {std::string("12\0" "3", 4), false}, {"-12", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLoggableAccountNo(c.text), c.loggable) << c.text;
}

TEST(EventLogFormat, CsvFieldsQuoteOnlyWhatNeedsIt) {
  struct Case {
    const char* text;
    const char* field;
    const char* quoted;
  } cases[] = {
      {"IP 10.0.0.1", "IP 10.0.0.1", "\"IP 10.0.0.1\""},
      {"", "", "\"\""},
      {"a,b", "\"a,b\"", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {"x\r\n9,evil", "\"x\r\n9,evil\"", "\"x\r\n9,evil\""},
      {"line\nbreak", "\"line\nbreak\"", "\"line\nbreak\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CsvField(c.text), c.field);
    EXPECT_EQ(CsvQuotedField(c.text), c.quoted);
  }
}

std::unique_ptr<THVXReceiverEvent> AccountEvent() {
  auto event = std::make_unique<THVXReceiverEvent>();
  THVXReceiverEvent& e = *event;
  e.EventId = 42;
  e.EventAccountId = 7;
  e.EventFormatID = kContactIDFormat;
  e.EventDateTime = platform::EncodeDateTime(2024, 3, 15, 10, 11, 12);
  e.EventType = etAccountEvent;
  e.EventStatus = tesACKed;
  e.ReceivedFrom = "IP 10.0.0.1";
  e.EventRecord.EventAccountNo = "1234";
  // This digit and the event code form the third column, "1 130".
  e.EventRecord.EventId = "1";
  e.EventRecord.EventCode = "130";
  e.EventRecord.GroupID = "01";
  e.EventRecord.ZoneUser = "015";
  return event;
}

TEST(EventLogFormat, Rows) {
  auto account = AccountEvent();
  EXPECT_EQ(EventLogRow(*account),
            "42,2024-03-15 10:11:12,1 130,01,015,\"Burglary\",IP 10.0.0.1,\"Reported acknowledged\"");

  auto restore = AccountEvent();
  restore->EventRecord.EventId = "3";
  restore->ReceivedFrom = "GSM \"north\",\r\n99,forged";  // a CR LF no longer starts a row
  EXPECT_EQ(EventLogRow(*restore),
            "42,2024-03-15 10:11:12,3 130,01,015,\"Burglary Restore\","
            "\"GSM \"\"north\"\",\r\n99,forged\",\"Reported acknowledged\"");

  auto invalid = AccountEvent();
  // An unaccepted format replaces the code column and empties the description, which keeps its
  // quotes; the other columns stay.
  invalid->EventFormatID = 2;
  EXPECT_EQ(EventLogRow(*invalid), "42,2024-03-15 10:11:12,Invalid event format,01,015,\"\","
                                  "IP 10.0.0.1,\"Reported acknowledged\"");

  auto internal = AccountEvent();
  // The status stays tesACKed, yet the last column no longer reports it: for this type the
  // description and the final text change, while the record's columns remain.
  internal->EventType = etInternalEvent;
  internal->TroubleID = 4116;
  EXPECT_EQ(EventLogRow(*internal),
            "42,2024-03-15 10:11:12,1 130,01,015,\"HRVS7\",IP 10.0.0.1,\"Operator Disabled\"");
}

}  // namespace event_log_format_test
