/*
 * Turns receiver events into CSV rows and works out the folder and file names they are stored
 * under. The logger checks the account number first, then builds the row on the caller's thread;
 * its writer thread later asks for the period folder and, when it needs a new file, a name. No
 * state is kept here, but rows depend on the program-wide format settings, read anew for each one.
 */
#include "receiver/eventlog/event_log_format.h"

#include <cmath>
#include <cstdio>

#include "common/records/text_routines.h"
#include "foundation/format_settings.h"
#include "receiver/records/receiver_events.h"

namespace receiver {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Monday 1 .. Sunday 7 of a day count since 1899-12-30 (a Saturday).
int IsoDayOfWeek(int64_t day) {
  // The second modulo keeps the remainder in 0..6 for days before the epoch, where C++ gives a
  // negative one: day -1 gives 6, then (6 + 5) % 7 + 1 = 5, a Friday.
  const int fromSaturday = static_cast<int>(((day % 7) + 7) % 7);
  return (fromSaturday + 5) % 7 + 1;
}

}  // namespace

bool IsLoggableAccountNo(std::string_view AccountNo) {
  if (AccountNo.empty() || AccountNo.size() > 16) return false;
  for (char c : AccountNo)
    if (!IsAsciiAlnum(c)) return false;
  return true;
}

std::string EventLogPeriodFolder(periodType Period, platform::DateTime Now) {
  const platform::DateTimeParts d = platform::DecodeDateTime(Now);
  char text[32];
  switch (Period) {
    case Daily:
      std::snprintf(text, sizeof text, "/%.4d%.2d%.2d/", d.year, d.month, d.day);
      break;
    case Weekly: {
      // The Thursday of this date's Monday-to-Sunday week decides the week's month; its
      // day of that month gives the week's number.
      const int64_t day = static_cast<int64_t>(std::floor(Now));
      const int64_t thursday = day - (IsoDayOfWeek(day) - 1) + 3;
      const platform::DateTimeParts t = platform::DecodeDateTime(static_cast<double>(thursday));
      // For Friday 2024-03-01 the Thursday is 29 February, so (29 - 1) / 7 + 1 = 5, printed after
      // the date's own month, 03.
      std::snprintf(text, sizeof text, "/%.4d%.2dW%d/", d.year, d.month, (t.day - 1) / 7 + 1);
      break;
    }
    case Monthly:
      std::snprintf(text, sizeof text, "/%.4d%.2d/", d.year, d.month);
      break;
    case Yearly:
    default:
      std::snprintf(text, sizeof text, "/%.4d/", d.year);
      break;
  }
  return text;
}

std::string EventLogFilePrefix(std::string_view AccountNo) {
  std::string prefix = "Account-";
  prefix.append(AccountNo);
  // The closing dash keeps account 12 from matching the files of account 123 in the newest-file
  // search.
  prefix += '-';
  return prefix;
}

std::string EventLogFileName(std::string_view AccountNo, platform::DateTime Created, int Ordinal) {
  const platform::DateTimeParts d = platform::DecodeDateTime(Created);
  char stamp[48];
  // Fixed-width, zero-padded parts, largest unit first, make text order follow time order, which
  // the search for an account's newest file relies on.
  std::snprintf(stamp, sizeof stamp, "%.4d%.2d%.2d_%.2d%.2d%.2d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  std::string name = EventLogFilePrefix(AccountNo) + stamp;
  if (Ordinal > 0) name += "_" + std::to_string(Ordinal);
  return name + ".csv";
}

std::string CsvQuotedField(std::string_view Text) {
  std::string field;
  field.reserve(Text.size() + 2);
  field += '"';
  for (char c : Text) {
    // Doubles an inner quote mark, so a"b becomes "a""b".
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string CsvField(std::string_view Text) {
  if (Text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(Text);
  return CsvQuotedField(Text);
}

std::string EventLogRow(const THVXReceiverEvent& Event) {
  const TEventRecord& record = Event.EventRecord;
  const foundation::TFormatSettings& fs = foundation::FormatSettings();
  const bool internal = Event.EventType == etInternalEvent;

  std::string description, status;
  if (internal) {
    description = InternalEventSourceText(Event.TroubleID);
    status = InternalEventText(Event.TroubleID);
  } else {
    EventCodeText(record.EventId, record.EventCode, Event.IsOQ50PEvent, description,
                  Event.EventFormatID);
    status = EventStatusText(static_cast<uint8_t>(Event.EventStatus));
  }

  std::string row = std::to_string(Event.EventId);
  row += ',';
  // The formats come from settings and may put a comma in the text, hence the escaping.
  row += CsvField(foundation::FormatDateTime(fs.ShortDateFormat, Event.EventDateTime, fs) + " " +
                  foundation::FormatDateTime(fs.LongTimeFormat, Event.EventDateTime, fs));
  row += ',';
  // record.EventId is text from the event record, unlike the numeric Event.EventId that opens the
  // row.
  row += Event.EventFormatID > kSIAFormat ? std::string("Invalid event format")
                                          : CsvField(record.EventId + " " + record.EventCode);
  row += ',';
  row += CsvField(record.GroupID);
  row += ',';
  row += CsvField(record.ZoneUser);
  row += ',';
  row += CsvQuotedField(description);
  row += ',';
  row += CsvField(Event.ReceivedFrom);
  row += ',';
  row += CsvQuotedField(status);
  return row;
}

}  // namespace receiver
