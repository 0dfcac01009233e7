// What the per-account CSV event log writes: the period folders, the file names, the header
// and the row of one event. Plain functions of their arguments, shared by the logger and its
// tests; nothing here touches the disk.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_settings.h"

namespace receiver {

// The first line of every new file (without its line end).
inline constexpr std::string_view kEventLogHeader =
    "ID,Date and Time,Event CID #,Partition/Door,Zone/User,Description,Received from,Status";
inline constexpr std::string_view kEventLogLineEnd = "\r\n";

// An account number text as it may appear in a file name and in the name pattern of an
// account's files: 1 to 16 characters of 0-9, A-Z and a-z. The text comes from the panel's
// raw event (SIA account characters can be any bytes), so anything else could name a path
// outside the period folder or match another account's files.
bool IsLoggableAccountNo(std::string_view AccountNo);

// The period folder of a local date-time, beginning and ending with '/':
// Daily "/20240315/", Weekly "/202403W2/", Monthly "/202403/", Yearly "/2024/".
// The week is counted as ISO 8601 counts weeks (Monday first; a week belongs to the month
// that holds its Thursday), while the year and month are those of the date itself, so
// 2024-03-01, in the fifth week of February, gives "/202403W5/".
std::string EventLogPeriodFolder(periodType Period, platform::DateTime Now);

// "Account-" + number + "-" + "yyyymmdd_hhnnss" of the local date-time, then "_<Ordinal>"
// when Ordinal is above 0, then ".csv". The ordinal tells apart files of one account made
// in the same second; it sorts after the name without it.
std::string EventLogFileName(std::string_view AccountNo, platform::DateTime Created, int Ordinal = 0);
// "Account-" + number + "-": every file of the account begins so and ends in ".csv".
std::string EventLogFilePrefix(std::string_view AccountNo);

// One CSV field: a text holding a comma, a quote mark, CR or LF is enclosed in quote marks
// with its inner quote marks doubled; any other text as it is.
std::string CsvField(std::string_view Text);
// A field that is always enclosed in quote marks (inner quote marks doubled).
std::string CsvQuotedField(std::string_view Text);

// The row of an event, without its line end: the driver's event id, the date and time in the
// program's short date and long time formats, the qualifier and code (or "Invalid event
// format" for a format above 1), partition, zone or user, the description in quote marks
// (the event-code text, or for an internal event the source of its kind), "Received from",
// and the status in quote marks (the reporting status, or for an internal event the text of
// its kind).
std::string EventLogRow(const THVXReceiverEvent& Event);

}  // namespace receiver
