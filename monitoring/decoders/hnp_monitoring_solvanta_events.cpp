// The Solvanta decoder's event messages: the two record formats of protocol versions 1 and
// 2, the typed event parameters, the test that turns a record into a notification rather
// than an event, and the ignored and missing events a message announces.
#include "foundation/ansi_text.h"
#include "monitoring/decoders/hnp_monitoring_solvanta.h"
#include "monitoring/decoders/record_items.h"
#include "monitoring/decoders/solvanta_event_layout.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace monitoring {

using foundation::E_FAIL;
using foundation::S_OK;
namespace sv = solvanta;

namespace {

// Little-endian read: the bytes 78 56 34 12 give 0x12345678. Each byte is widened before its
// shift, so a top byte of 0x80 or more cannot overflow a signed int. The caller must make sure
// that four bytes follow at; nothing is checked here.
uint32_t EventLe32(TItemData bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Six bytes second, minute, hour, day, month, year - 2000; false when they are no moment.
bool EventMoment(TItemData b, platform::DateTime& moment) {
  // The bytes run from seconds up to the year, so they are passed in reverse. The caller must
  // supply six of them, since b[5] is read without a check.
  return platform::TryEncodeDateTime(2000 + b[5], b[4], b[3], b[2], b[1], b[0], 0, moment);
}

// Two upper-case digits per byte with no separator, high half first: 0A FF becomes "0AFF". Empty
// input gives an empty string.
std::string EventHexText(TItemData bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

}  // namespace

// ---- parameters ----

bool THNPMonitoringSolvanta::CreateEventParam(uint16_t ParamType, TItemData Data,
                                              std::unique_ptr<comm::TNXCustomParam>& Param, uint32_t Count) {
  // Count can only shorten the data, so a count larger than Data cannot cause a read past its end.
  const TItemData bytes = Data.first(std::min<size_t>(Data.size(), Count));
  // The kind table covers types 0 to 255; a larger type is treated as a number without touching
  // the table.
  sv::TParamKind kind = ParamType < 256 ? sv::kParamKinds[ParamType] : sv::TParamKind::Number;
  // RawOrNumber is settled here from the protocol in use, raw bytes under version 1 and a number
  // otherwise, so the switch below receives one of the definite kinds.
  if (kind == sv::TParamKind::RawOrNumber) kind = ComProtocol == 1 ? sv::TParamKind::RawData : sv::TParamKind::Number;
  switch (kind) {
    case sv::TParamKind::Text: {
      auto text = std::make_unique<comm::TNXParamString>();
      text->Text = foundation::FromAnsi(foundation::AnsiString(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      Param = std::move(text);
      break;
    }
    case sv::TParamKind::DottedText: {
      auto text = std::make_unique<comm::TNXParamString>();
      // The last byte is printed first: 7, 0, 12 becomes "12.0.7". The decrement inside the
      // condition lets the unsigned index reach 0 and stop without wrapping, and an empty list
      // leaves the text empty.
      for (size_t i = bytes.size(); i-- > 0;) {
        text->Text += std::to_string(bytes[i]);
        if (i > 0) text->Text += '.';
      }
      Param = std::move(text);
      break;
    }
    case sv::TParamKind::SerialNo: {
      auto serial = std::make_unique<comm::TNXParamSerialNo>();
      serial->SerialNo = EventHexText(bytes);
      Param = std::move(serial);
      break;
    }
    case sv::TParamKind::CardSerialNo: {
      auto card = std::make_unique<comm::TNXParamCardSerialNo>();
      // Byte 0 takes no part in the text. Byte 1 gives three digits and bytes 2 and 3, high byte
      // first, give five: 00 05 30 39 becomes "005:12345". With fewer than four bytes the
      // parameter is still created, but its text is not set.
      if (bytes.size() >= 4) {
        char text[24];
        std::snprintf(text, sizeof text, "%.3d:%.5d", bytes[1], bytes[2] << 8 | bytes[3]);
        card->CardSerialNo = text;
      }
      Param = std::move(card);
      break;
    }
    case sv::TParamKind::DateTime: {
      auto moment = std::make_unique<comm::TNXParamDateTime>();
      platform::DateTime value = 0;
      // The size test must come first, because EventMoment reads six bytes unconditionally. When
      // the size or the date is wrong the parameter keeps its initial DateTime.
      if (bytes.size() == 6 && EventMoment(bytes, value)) moment->DateTime = value;
      Param = std::move(moment);
      break;
    }
    case sv::TParamKind::RawData:
    case sv::TParamKind::RawOrNumber: {
      auto raw = std::make_unique<comm::TNXParamRawData>();
      if (!bytes.empty()) raw->Data().Write(bytes.data(), static_cast<int64_t>(bytes.size()));
      // Writing leaves the position at the end of the stream; it is put back so that a reader
      // starts at the first byte.
      raw->Data().SetPosition(0);
      Param = std::move(raw);
      break;
    }
    case sv::TParamKind::Number: {
      auto number = std::make_unique<comm::TNXParamNumber>();
      number->Number = sv::ParamNumber(bytes.data(), bytes.size());
      Param = std::move(number);
      break;
    }
  }
  // Every kind handled above has set Param by now. A new kind needs its own case, or this line
  // would dereference the null pointer that both event walks pass in.
  Param->ParamType = ParamType;
  return true;
}

// ---- events and notifications ----

void THNPMonitoringSolvanta::EventParsed(comm::TNXCustomEvent&, bool) {}

// Looks up the event's group together with the number in parameter 1. A missing or non-numeric
// parameter, or the number 0, never discards an event. A match only marks the event; taking it out
// of its list is left to the caller.
bool THNPMonitoringSolvanta::IsEventDiscarded(comm::TNXCustomEvent& Event) {
  const comm::TNXCustomParam* zone = Event.ParamList().GetParamTypeObject(1);
  if (!zone || !zone->Is<comm::TNXParamNumber>()) return false;
  const uint32_t no = comm::TNXParamList::GetParamNumber(zone);
  if (no == 0 || !EventDiscardedList.Exist(Event.GroupID, static_cast<int32_t>(no))) return false;
  Event.EventDiscarded = true;
  return true;
}

// Overwrites these four fields whatever the notification held before. FinishEventMessage passes a
// default-constructed event, so its notifications carry that event's initial values.
void THNPMonitoringSolvanta::CopyEventHeader(comm::TNXCustomNotifyMSg& Notify, const comm::TNXCustomEvent& Event) {
  Notify.EventID = Event.EventID;
  Notify.GroupID = Event.GroupID;
  Notify.SubGroupID = Event.SubGroupID;
  Notify.DateTime = Event.DateTime;
}

HRESULT THNPMonitoringSolvanta::FileNotification(std::unique_ptr<comm::TNXCustomNotifyMSg> Notify,
                                                 const comm::TNXCustomEvent& Event) {
  try {
    CopyEventHeader(*Notify, Event);
    // The id is read now because Notify is null after release, and the announcement needs only the
    // number.
    const uint32_t id = Notify->UniqueId;
    NotifyEventList.Add(Notify.get());
    // Ownership is given up only after Add has succeeded. If Add throws, the unique_ptr still
    // frees the notification; if the announcement throws, the notification stays in the list and
    // E_FAIL is returned.
    Notify.release();
    DoNewNotifyEvent(static_cast<int32_t>(id));
    return S_OK;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

// S_OK means that parameter 56 names a session other than ours, so the record is handled as a
// notification. With SessionID 7, a value of 9 gives S_OK, while 7, 0 or an absent parameter gives
// E_FAIL and the record goes on as an ordinary event.
HRESULT THNPMonitoringSolvanta::IsOtherSessionEvent(comm::TNXCustomEvent& Event) {
  if (!Event.ParamList().GetParamTypeObject(56)) return E_FAIL;
  const uint32_t session = Event.ParamList().GetParamNumber(56);
  return session != 0 && session != SessionID ? S_OK : E_FAIL;
}

// The sign of the result decides the record's fate in both walks: zero or above means it was
// consumed and never enters an event list, while a negative value means it is to be kept as an
// event.
HRESULT THNPMonitoringSolvanta::DispatchNotify(comm::TNXCustomEvent& Event) {
  switch (Event.GroupID) {
    case 60: return HandleRemoteControlNotify(Event);
    case 98: return HandleAreaEvent(Event);
    case 104: return HandleProgressNotify(Event);
    case 105: return HandleInstallerTestNotify(Event);
    case 106: return HandleModuleModeNotify(Event);
    case 107: return HandleControlErrorNotify(Event);
    default: return IsOtherSessionEvent(Event);
  }
}

// Announces, once per message, the banks whose latest event id the panel reported higher
// than the one stored, then the events the message left out or dropped: a single range can
// name four thousand million of them, which the site manager adds as one number.
void THNPMonitoringSolvanta::FinishEventMessage(const TEventMessageTally& Tally) {
  for (size_t bank = 0; bank < Tally.Rises.size(); ++bank) {
    const TEventMessageTally::TBankRise& rise = Tally.Rises[bank];
    if (!rise.Risen) continue;
    auto notify = std::make_unique<comm::TNXRetrieveMissingEventsNotifyMsg>();
    notify->Bank = static_cast<int32_t>(bank);
    notify->LastEventID = static_cast<int32_t>(rise.From);
    notify->LastEventIDFromPanel = static_cast<int32_t>(rise.To);
    FileNotification(std::move(notify), comm::TNXCustomEvent());
  }
  if (Tally.IgnoredEvents > 0)
    IncIgnoredEventsCount(static_cast<uint32_t>(std::min<uint64_t>(Tally.IgnoredEvents, kMaxIgnoredEventsRaised)));
}

// A walk that raises ends the message with the result reached so far; what it gathered is
// announced all the same.
HRESULT THNPMonitoringSolvanta::WalkEventMessage(const netmsg::TNXPID0003_Message& Msg, TEventWalk Walk) {
  // The tally and the result live outside the try block, so whatever a walk wrote before raising
  // is still here afterwards. The result starts as E_FAIL, so a message that yields nothing is
  // reported as failed.
  TEventMessageTally tally;
  HRESULT result = E_FAIL;
  try {
    (this->*Walk)(Msg, tally, result);
  } catch (const std::exception&) {
  }
  FinishEventMessage(tally);
  return result;
}

// ---- protocol version 1 ----

HRESULT THNPMonitoringSolvanta::ParseEventRecords(const netmsg::TNXCustomMessage& Msg) {
  const auto* message = dynamic_cast<const netmsg::TNXPID0003_Message*>(&Msg);
  // A negative ResultCode stops a version 1 message before any walk. The version 2 walk makes this
  // test itself, after it has dealt with the message's id range.
  if (!message || message->ResultCode < 0) return E_FAIL;
  return WalkEventMessage(*message, &THNPMonitoringSolvanta::WalkEventRecordsV1);
}

// The payload is one bank byte followed by records, each opening with a two-byte length that
// counts itself. For buffered messages Result becomes S_OK once one event is kept; for live ones
// it is the outcome of the last event dispatched.
void THNPMonitoringSolvanta::WalkEventRecordsV1(const netmsg::TNXPID0003_Message& Msg, TEventMessageTally& Tally,
                                                HRESULT& Result) {
  const bool buffered = dynamic_cast<const netmsg::TNXPID0003_BufferEventMessage*>(&Msg) != nullptr;
  comm::TNXEventList& target = buffered ? BufferedEventList : LiveEventList;
  const TItemData payload = BytesOf(Msg.Data);
  if (payload.empty()) return;
  const uint8_t bank = payload[0];
  uint32_t newEvents = 0;
  size_t at = 1;
  while (payload.size() - at >= 2) {
    const size_t length = payload[at] | payload[at + 1] << 8;
    // A length that is too short or runs past the payload ends the walk, and the records already
    // read stand. This check keeps at within the payload, so the unsigned subtraction in the loop
    // condition cannot wrap. The fixed reads up to record[23] rely on the header size covering
    // them.
    if (length < sv::kV1RecordHeaderSize || length > payload.size() - at) break;
    const TItemData record = payload.subspan(at, length);
    at += length;

    auto event = std::make_unique<comm::TNXCustomEvent>();
    event->GroupID = record[2];
    event->EventID = EventLe32(record, 3);
    // A record with an impossible date is kept and given a fixed moment on 1 January 2000.
    if (!EventMoment(record.subspan(7, 6), event->DateTime))
      event->DateTime = platform::EncodeDateTime(2000, 1, 1, 1, 1, 1, 1);
    event->AreaNo = record[13];
    event->ReportTime = static_cast<uint16_t>(record[14] | record[15] << 8);
    std::copy_n(record.begin() + 16, event->ReportedTo.size(), event->ReportedTo.begin());
    event->SpecialOptions = record[23];
    for (size_t p = sv::kV1RecordHeaderSize; p < length;) {
      const size_t size = record[p];
      // The size byte counts itself and the type byte, so a size of 6 carries four bytes of data.
      // A size of 2 or less ends the parameters, which also prevents a size of 0 from looping
      // forever. The event keeps the parameters read so far.
      if (size <= 2 || size > length - p) break;
      std::unique_ptr<comm::TNXCustomParam> param;
      CreateEventParam(record[p + 1], record.subspan(p + 2, size - 2), param, static_cast<uint32_t>(size - 2));
      event->ParamList().Add(std::move(param));
      p += size;
    }
    // The subgroup travels as parameter 0, so this has to follow the parameter loop. The typed
    // zero selects the overload taking a parameter type; a plain 0 could also convert to the
    // pointer overload.
    event->SubGroupID = static_cast<uint16_t>(event->ParamList().GetParamNumber(uint16_t{0}));
    event->Bank = bank;

    // A consumed record still counts as new, but its event is destroyed at the end of this pass,
    // so nothing may hold on to it.
    if (DispatchNotify(*event) >= 0) {
      EventParsed(*event, buffered);
      ++newEvents;
      continue;
    }
    // The list takes the event over on the next line, so later steps work through this plain
    // pointer. Once the event has been removed, the flag gone keeps the code from touching it
    // again.
    comm::TNXCustomEvent* kept = event.get();
    target.Add(std::move(event));
    kept->Buffered = buffered;
    // The raw copy leaves out the two length bytes and starts at the group byte.
    kept->RawData().Write(record.data() + 2, static_cast<int64_t>(length - 2));
    kept->RawData().SetPosition(0);
    EventParsed(*kept, buffered);
    bool gone = false;
    if (buffered) {
      if (IsEventDiscarded(*kept)) {
        target.Remove(kept);
        gone = true;
        ++Tally.IgnoredEvents;
      } else {
        Result = S_OK;
      }
    } else {
      Result = DispatchEvent(*kept);
      kept->Buffered = false;
      if (kept->EventDiscarded) {
        target.Remove(kept);
        gone = true;
      }
    }
    if (!gone) EventParsed(*kept, buffered);
    ++newEvents;
  }
  if (newEvents == 0) return;
  const auto total = static_cast<uint32_t>(target.Count());
  // A buffered message reports how many records it brought, including consumed and discarded ones,
  // beside the list size. A live one passes the list size twice.
  if (buffered) DoNewBufferedEvents(newEvents, total);
  else DoNewLiveEvents(total, total);
}

// ---- protocol version 2 ----

HRESULT THNPMonitoringSolvanta::ParseEventRecordsV2(const netmsg::TNXPID0003_Message& Msg) {
  return WalkEventMessage(Msg, &THNPMonitoringSolvanta::WalkEventRecordsV2);
}

// A record is a start byte, a length byte, a body that opens with a marker, and then a trailer of
// tagged values. The event's final bank and id come from the trailer, so a kept event is completed
// only after the trailer has been read.
void THNPMonitoringSolvanta::WalkEventRecordsV2(const netmsg::TNXPID0003_Message& Msg, TEventMessageTally& Tally,
                                                HRESULT& Result) {
  const bool buffered = dynamic_cast<const netmsg::TNXPID0003_BufferEventMessage*>(&Msg) != nullptr;
  const auto* range = dynamic_cast<const netmsg::TNXPID0003_BufferEvent_V2_Message*>(&Msg);
  if (range) {
    // Worked out in 64 bits: a reversed range, or one the count covers, misses nothing.
    const uint64_t span = range->UpperID >= range->LowerID ? uint64_t{range->UpperID} - range->LowerID + 1 : 0;
    // With LowerID 10, UpperID 19 and Count 7 the span is 10, so three events are added as
    // ignored.
    if (span > range->Count) Tally.IgnoredEvents += span - range->Count;
    // A count of zero means the panel holds nothing in this range, so the range is announced for
    // deletion, and filing that notification is enough for S_OK.
    if (range->Count == 0) {
      auto notify = std::make_unique<comm::TNXDeleteMissingEventsNotifyMsg>();
      notify->LowRange = static_cast<int32_t>(range->LowerID);
      notify->HighRange = static_cast<int32_t>(range->UpperID);
      notify->Bank = range->Bank;
      if (FileNotification(std::move(notify), comm::TNXCustomEvent()) == S_OK) Result = S_OK;
      if (BufferedEventList.Count() > 0) {
        const auto total = static_cast<uint32_t>(BufferedEventList.Count());
        DoNewBufferedEvents(total, total);
      }
    }
  }
  // This test comes after the range handling, so a failed reply still reports its missing events.
  if (Msg.ResultCode < 0) return;
  comm::TNXEventList& target = buffered ? BufferedEventList : LiveEventList;
  const TItemData payload = BytesOf(Msg.Data);
  const size_t size = payload.size();
  // The trailer values of the message: they carry over from record to record.
  uint8_t bank = 0, idOffset = 0;
  uint32_t idBase = 0;
  int32_t timeOffset = 0;
  uint32_t newEvents = 0;
  size_t at = 0;
  while (at < size) {
    // Bytes that do not start a record are skipped one at a time until the next start byte.
    if (payload[at++] != sv::kV2RecordStart) continue;
    if (at >= size) break;
    const size_t length = payload[at++];
    const size_t bodyStart = at;
    if (at >= size) break;
    // Without the marker the record is dropped and the scan resumes at this very byte, not after
    // the stated length, so a start byte found here is still recognised.
    if (payload[at] != sv::kV2BodyMarker) {
      if (buffered) ++Tally.IgnoredEvents;
      continue;
    }
    if (size - at < sv::kV2BodyHeaderSize) break;

    // Every member of an event has its initial value in the class: `new T` sets them
    // without first clearing the whole object as make_unique's `new T()` does.
    std::unique_ptr<comm::TNXCustomEvent> event(new comm::TNXCustomEvent);
    // Converts Unix seconds to days: 43200 seconds add 0.5 to the day number of the epoch.
    event->DateTime = EventLe32(payload, at + 1) / 86400.0 + sv::kUnixEpochDays;
    event->GroupID = payload[at + 5];
    event->SubGroupID = payload[at + 6];
    at += sv::kV2BodyHeaderSize;
    size_t read = sv::kV2BodyHeaderSize;
    // Room for the parameters the body can hold (each takes at least two bytes), made once
    // rather than grown step by step; a longer list still grows.
    if (length > read) event->ParamList().SetCapacity(static_cast<int>(std::min<size_t>((length - read) / 2, 8)));
    while (read < length && at < size) {
      const uint8_t type = payload[at++];
      ++read;
      const int dataLength = sv::V2ParamLength(type);
      // A type of unknown length cannot be stepped over, so the remaining parameters of this body
      // are given up.
      if (dataLength < 0) break;
      if (size - at < static_cast<size_t>(dataLength)) {
        at = size;
        break;
      }
      const TItemData data = payload.subspan(at, static_cast<size_t>(dataLength));
      at += data.size();
      read += data.size();
      // Bank and id go into the event itself, not its parameter list. Notification handlers see
      // these values; for a kept event the trailer's values replace them below.
      if (type == sv::kV2ParamBankAndId) {
        event->Bank = data[0];
        event->EventID = EventLe32(data, 1);
        continue;
      }
      std::unique_ptr<comm::TNXCustomParam> param;
      CreateEventParam(type, data, param, static_cast<uint32_t>(data.size()));
      event->ParamList().Add(std::move(param));
    }
    // After an early stop the position moves to the end the length declares: a body starting at 10
    // with length 20 resumes at 30, or at the payload's end if that is nearer. A body that was
    // read in full needs no correction.
    if (read < length) at = std::min(bodyStart + length, size);
    event->AreaNo = static_cast<uint16_t>(event->ParamList().GetParamNumber(77));

    comm::TNXCustomEvent* kept = nullptr;
    if (DispatchNotify(*event) >= 0) {
      EventParsed(*event, buffered);
      ++newEvents;
      // The event is finished with, but the trailer must still be read, because its values carry
      // over to later records.
      event.reset();
    } else {
      kept = event.get();
      target.Add(std::move(event));
    }

    // The trailer, up to the next record or body marker.
    while (at < size && payload[at] != sv::kV2RecordStart && payload[at] != sv::kV2BodyMarker) {
      const uint8_t tag = payload[at++];
      // Checks that n bytes remain before a value is read. If they do not, the position jumps to
      // the end, which stops both the trailer and the record loop.
      const auto take = [&](size_t n) {
        if (size - at >= n) return true;
        at = size;
        return false;
      };
      if (tag == sv::kV2TagBank) {
        if (take(1)) bank = payload[at++];
      } else if (tag == sv::kV2TagIdBase) {
        if (take(4)) idBase = EventLe32(payload, at), at += 4;
      } else if (tag == sv::kV2TagIdOffset) {
        if (take(1)) idOffset = payload[at++];
      } else if (tag == sv::kV2TagTimeOffset) {
        if (take(4)) timeOffset = static_cast<int32_t>(EventLe32(payload, at)), at += 4;
      } else if (tag == sv::kV2TagLatestIds) {
        while (take(1)) {
          const uint8_t entryBank = payload[at++];
          if (entryBank == sv::kV2TagLatestIdsEnd) break;
          if (entryBank >= Tally.Rises.size()) continue;
          if (!take(4)) break;
          const uint32_t id = EventLe32(payload, at);
          at += 4;
          // The id has already been consumed, so skipping an entry here leaves the position at the
          // next one.
          if (entryBank == 4 || LatestEventID.Count() <= entryBank) continue;
          const auto stored = static_cast<uint32_t>(LatestEventID[entryBank]);
          if (stored >= id) continue;
          TEventMessageTally::TBankRise& rise = Tally.Rises[entryBank];
          // From keeps the value stored before the first rise, while To follows the highest id.
          // With 100 stored, entries of 105 and then 110 for one bank are announced as a single
          // rise from 100 to 110.
          if (!rise.Risen) rise = {true, stored, id};
          rise.To = std::max(rise.To, id);
          LatestEventID.SetItem(entryBank, static_cast<int32_t>(id));
        }
      }
    }

    // A base of 1000 with an offset of 5 gives id 1005. A record that sends only a new offset
    // reuses the earlier base.
    const uint32_t eventID = idBase + idOffset;
    // Live records only ever move a bank's stored id upwards. This also runs for records consumed
    // as notifications, since their trailer carries an id as well.
    if (!buffered && bank < 8 && bank < LatestEventID.Count() &&
        static_cast<uint32_t>(LatestEventID[bank]) < eventID)
      LatestEventID.SetItem(bank, static_cast<int32_t>(eventID));

    if (kept) {
      kept->Bank = bank;
      kept->EventID = eventID;
      kept->TimeOffset = timeOffset;
      kept->Buffered = buffered;
      EventParsed(*kept, buffered);
      bool gone = false;
      if (buffered) {
        if (kept->GroupID == 192) HandleEventGroup192(*kept);
        else if (kept->GroupID == 193) ParseOutputMacroData(*kept, false);
        // The range message names the bank for all its records, and that takes precedence over the
        // trailer's bank.
        const uint8_t eventBank = range ? range->Bank : kept->Bank;
        // A discarded event still moves its bank on: the panel has reported it.
        if (eventBank < LatestEventID.Count()) LatestEventID.SetItem(eventBank, static_cast<int32_t>(kept->EventID));
        if (IsEventDiscarded(*kept)) {
          target.Remove(kept);
          gone = true;
          ++Tally.IgnoredEvents;
        } else {
          Result = S_OK;
          kept->Bank = eventBank;
        }
      } else {
        Result = DispatchEvent(*kept);
        // GroupID is read after dispatch, so DispatchEvent must leave the event alive. A group 221
        // event is handed to ExpandZoneBitmap and not touched again, which is why it skips the
        // closing EventParsed.
        if (kept->GroupID == 221) {
          ExpandZoneBitmap(*kept);
          gone = true;
        } else if (kept->EventDiscarded) {
          target.Remove(kept);
          gone = true;
        }
      }
      if (!gone) EventParsed(*kept, buffered);
      ++newEvents;
    }

    // Events are announced inside the record loop here, whereas the version 1 walk does so once at
    // its end. Consumed notifications also count as new, but an empty list raises nothing.
    if (newEvents > 0) {
      comm::TNXEventList& list = buffered ? BufferedEventList : LiveEventList;
      // A buffered message keeps its count, so each record after the first new one raises
      // once; a live one starts again from 0.
      if (!buffered) newEvents = 0;
      const auto total = static_cast<uint32_t>(list.Count());
      if (total > 0) buffered ? DoNewBufferedEvents(total, total) : DoNewLiveEvents(total, total);
    }
  }
}

}  // namespace monitoring
