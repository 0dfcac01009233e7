#include "panel/modules/keypads/keypad_module.h"

#include "foundation/helpers.h"
#include "foundation/rtl_labels.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/modules/keypads/keypad_map_list.h"
#include "panel/modules/keypads/kvuj49_keypads.h"
#include "panel/modules/mapped_fields.h"

#include <algorithm>
#include <array>
#include <exception>
#include <typeinfo>

namespace panel {

HRVS_DEFINE_CREATED_CLASS(TKeypadModule)

platform::DateTime EncodeKeypadTime(uint32_t Hour, uint32_t Minute) {
  if (Hour > 23 || Minute > 59) return 0;
  return static_cast<platform::DateTime>(Hour * 60 + Minute) / 1440.0;
}

platform::DateTime EncodeKeypadDate(uint32_t Year, uint32_t Month, uint32_t Day) {
  platform::DateTime value = 0;
  if (Year <= 9999 && Month <= 12 && Day <= 31 &&
      platform::TryEncodeDateTime(static_cast<int>(Year), static_cast<int>(Month), static_cast<int>(Day), 0, 0, 0, 0,
                                  value))
    return value;
  return platform::EncodeDateTime(2000, 1, 1);
}

// ---- TKeypadModule ---------------------------------------------------------------------------------

void TKeypadModule::InitKeypadSizes() { throw EAbstractError(); }

void TKeypadModule::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  const auto* source = dynamic_cast<const TKeypadModule*>(&Source);
  if (!source || source == this) return;
  fNbrPartitions = source->fNbrPartitions;
  fNbrZones = source->fNbrZones;
}

const TMapTable& TKeypadModule::MapList() const { return KeypadModuleMapList(); }

bool TKeypadModule::StartFill() { return StartMappedFill(*this); }

bool TKeypadModule::StartUpdate() { return StartMappedUpdate(*this); }

void TKeypadModule::TakeSchedule(TTimeSchedule& Own, const TTimeSchedule* Value) {
  if (!Value || Value == &Own) return;
  Own.Assign(*Value);
  PropertyChanged();
}

int32_t TKeypadModule::ReadField(std::string_view Key, TValuesArray& Values, int32_t Index) {
  return ReadMapItem(EepromManager(), MapList(), Key, Values, Index);
}

void TKeypadModule::WriteField(std::string_view Key, const TValuesArray& Values, int32_t Index) {
  WriteMapItem(EepromManager(), MapList(), Key, Values, Index, true);
}

bool TKeypadModule::ReadFlagValue(std::string_view Key, bool& Value) {
  TValuesArray values;
  if (ReadField(Key, values) == 0 || values.empty()) return false;
  // The byte comes masked: only the flag's bit can be set.
  Value = values[0] != 0;
  return true;
}

void TKeypadModule::ReadFlag(std::string_view Key, bool& Field) { ReadFlagValue(Key, Field); }

// The mask of the map string keeps every bit but the flag's as it stands.
void TKeypadModule::WriteFlag(std::string_view Key, bool Value) {
  WriteField(Key, TValuesArray{static_cast<uint8_t>(Value ? 0xFF : 0)});
}

bool TKeypadModule::ReadByteValue(std::string_view Key, uint8_t& Value) {
  TValuesArray values;
  if (ReadField(Key, values) == 0 || values.empty()) return false;
  Value = values[0];
  return true;
}

void TKeypadModule::WriteByte(std::string_view Key, uint8_t Value) { WriteField(Key, TValuesArray{Value}); }

void TKeypadModule::ReadByteArray(std::string_view Key, std::vector<uint8_t>& Field) {
  TValuesArray values;
  for (size_t n = 0; n < Field.size(); ++n) {
    if (ReadField(Key, values, static_cast<int32_t>(n + 1)) == 0 || values.empty()) return;
    Field[n] = values[0];
  }
}

void TKeypadModule::WriteByteArray(std::string_view Key, const std::vector<uint8_t>& Field) {
  for (size_t n = 0; n < Field.size(); ++n) WriteField(Key, TValuesArray{Field[n]}, static_cast<int32_t>(n + 1));
}

namespace {
std::string NumberedKey(std::string_view Prefix, size_t N, std::string_view Suffix) {
  return std::string(Prefix) + std::to_string(N) + std::string(Suffix);
}
}  // namespace

void TKeypadModule::ReadFlagsByNumber(std::string_view Prefix, std::string_view Suffix, std::vector<bool>& Field) {
  for (size_t n = 1; n <= Field.size(); ++n) {
    bool value = false;
    if (!ReadFlagValue(NumberedKey(Prefix, n, Suffix), value)) return;
    Field[n - 1] = value;
  }
}

void TKeypadModule::WriteFlagsByNumber(std::string_view Prefix, std::string_view Suffix,
                                       const std::vector<bool>& Field) {
  for (size_t n = 1; n <= Field.size(); ++n) WriteFlag(NumberedKey(Prefix, n, Suffix), Field[n - 1]);
}

// Eight flags share a byte: it is read once for them (and written once after them), which
// leaves the image as a read and a write per flag would.
bool TKeypadModule::ReadBitmap(std::string_view Key, std::vector<bool>& Field, size_t First, size_t Count) {
  TValuesArray values;
  for (size_t k = 0; k < Count && First + k < Field.size(); ++k) {
    if (k % 8 == 0 && (ReadField(Key, values, static_cast<int32_t>(k / 8 + 1)) == 0 || values.empty())) return false;
    Field[First + k] = ((values[0] >> (k % 8)) & 1) != 0;
  }
  return true;
}

bool TKeypadModule::WriteBitmap(std::string_view Key, const std::vector<bool>& Field, size_t First, size_t Count) {
  TValuesArray values;
  for (size_t k = 0; k < Count && First + k < Field.size(); ++k) {
    const auto index = static_cast<int32_t>(k / 8 + 1);
    if (k % 8 == 0 && (ReadField(Key, values, index) == 0 || values.empty())) return false;
    const auto bit = static_cast<uint8_t>(1u << (k % 8));
    values[0] = Field[First + k] ? static_cast<uint8_t>(values[0] | bit) : static_cast<uint8_t>(values[0] & ~bit);
    if (k % 8 == 7 || k + 1 == Count || First + k + 1 == Field.size()) WriteField(Key, values, index);
  }
  return true;
}

namespace {
platform::DateTime KeypadTimeOf(const TValuesArray& Values, bool Clamp) {
  uint32_t hour = Values.size() > 0 ? Values[0] : 0;
  uint32_t minute = Values.size() > 1 ? Values[1] : 0;
  if (Clamp) {
    hour = std::min<uint32_t>(hour, 23);
    minute = std::min<uint32_t>(minute, 59);
  }
  return EncodeKeypadTime(hour, minute);
}
}  // namespace

bool TKeypadModule::ReadTimes(std::string_view StartKey, std::string_view StopKey, TTimeSchedule& Schedule,
                              bool Clamp) {
  TValuesArray values;
  if (ReadField(StartKey, values) == 0) return false;
  Schedule.SetSchedule_StartTime(KeypadTimeOf(values, Clamp));
  if (ReadField(StopKey, values) == 0) return false;
  Schedule.SetSchedule_EndTime(KeypadTimeOf(values, Clamp));
  return true;
}

void TKeypadModule::WriteTimes(std::string_view StartKey, std::string_view StopKey, const TTimeSchedule& Schedule) {
  WriteField(StartKey, TValuesArray{GetHourOfTime(Schedule.Schedule_StartTime()),
                                    GetMinuteOfTime(Schedule.Schedule_StartTime())});
  WriteField(StopKey,
             TValuesArray{GetHourOfTime(Schedule.Schedule_EndTime()), GetMinuteOfTime(Schedule.Schedule_EndTime())});
}

void TKeypadModule::ReadUnlockSchedule(std::string_view StartKey, std::string_view StopKey,
                                       std::string_view DaysKey, TIntervalSchedule& Schedule, bool Clamp) {
  if (!ReadTimes(StartKey, StopKey, Schedule, Clamp)) return;
  uint8_t days = 0;
  if (ReadByteValue(DaysKey, days)) Schedule.SetDaysSchedules(ByteToBitSet(days));
}

void TKeypadModule::WriteUnlockSchedule(std::string_view StartKey, std::string_view StopKey,
                                        std::string_view DaysKey, const TIntervalSchedule& Schedule) {
  WriteTimes(StartKey, StopKey, Schedule);
  WriteByte(DaysKey, BitSetToByte(Schedule.DaysSchedules()));
}

namespace {

// Gives a manager its file image and file type back when it goes out of scope, whatever
// happened meanwhile. Reading the default image changes nothing else of the manager (the
// owner's handler fills the file image, the readers only read), so the file image is all
// there is to keep; it is kept only when a handler is there to replace it.
class TFileImageRestorer {
 public:
  TFileImageRestorer(TEEpromManager& Manager, bool KeepImage)
      : FManager(Manager), FFileType(Manager.EEpromFileType()), FKeepImage(KeepImage) {
    if (!KeepImage) return;
    const TDSMemoryStream& image = Manager.EEpromFile();
    FImage.assign(image.Memory(), image.Memory() + image.Size());
  }
  ~TFileImageRestorer() {
    if (FKeepImage) FManager.EEpromFile().SetBytes(FImage.data(), FImage.size());
    FManager.SetEEpromFileType(FFileType);
  }
  TFileImageRestorer(const TFileImageRestorer&) = delete;
  TFileImageRestorer& operator=(const TFileImageRestorer&) = delete;

 private:
  TEEpromManager& FManager;
  TEEpromFileType FFileType;
  bool FKeepImage;
  std::vector<uint8_t> FImage;
};

}  // namespace

bool TKeypadModule::ReadDefaultImage(const std::function<void()>& Read) {
  TFileImageRestorer restorer(EepromManager(), static_cast<bool>(OnGetDefaultEEprom));
  EepromManager().SetEEpromFileType(TEEpromFileType::eeFile);
  GetDefaultEeprom(EepromManager().EEpromFile());
  if (EepromManager().EEpromFile().Size() == 0) return false;
  Read();
  return true;
}

void TKeypadModule::CopyTextsToDefaults(std::initializer_list<TModuleMessageList*> Lists) {
  for (TModuleMessageList* list : Lists)
    for (int k = 0; k < list->Count(); ++k)
      if (TModuleMessage* message = list->GetItem(k)) message->SetDefaultText(message->Text());
}

// ---- The door of the reader keypads ---------------------------------------------------------------

TKeypadDoor::TKeypadDoor(foundation::IHvxIntfBase* Owner)
    : UnlockSchedule1(std::make_unique<TIntervalSchedule>(Owner)),
      UnlockSchedule2(std::make_unique<TIntervalSchedule>(Owner)) {}

void TKeypadDoor::Assign(const TKeypadDoor& Source) {
  if (&Source == this) return;
  CopyCommonElements(DoorPartition, Source.DoorPartition);
  Door_Left_Open_PreAlarm = Source.Door_Left_Open_PreAlarm;
  Door_Left_Open_Alarm = Source.Door_Left_Open_Alarm;
  Door_Left_Open_Alarm_Follow = Source.Door_Left_Open_Alarm_Follow;
  Door_Forced_Alarm = Source.Door_Forced_Alarm;
  Door_Forced_Alarm_Follow = Source.Door_Forced_Alarm_Follow;
  Card_Act_Door_Unlocked = Source.Card_Act_Door_Unlocked;
  Door_Left_Open = Source.Door_Left_Open;
  Door_Forced_Open_Alarm = Source.Door_Forced_Open_Alarm;
  Pin_On_Tavrek = Source.Pin_On_Tavrek;
  Door_Relock_Closed = Source.Door_Relock_Closed;
  Unlock_On_Rex = Source.Unlock_On_Rex;
  UnlockSchedule1->Assign(*Source.UnlockSchedule1);
  UnlockSchedule2->Assign(*Source.UnlockSchedule2);
  DoorUnlockedPeriod = Source.DoorUnlockedPeriod;
  DoorUnlockedPeriodExtension = Source.DoorUnlockedPeriodExtension;
  DoorLeftOpenInterval = Source.DoorLeftOpenInterval;
  DoorLeftOpenPreAlarmTimer = Source.DoorLeftOpenPreAlarmTimer;
  BeepTimerForDoorLeftOpen = Source.BeepTimerForDoorLeftOpen;
  BeepTimerForDoorForcedOpen = Source.BeepTimerForDoorForcedOpen;
}

namespace {

// The door's flags and timers with the names of their keys, in the order they are read and
// written.
constexpr std::pair<const char*, bool TKeypadDoor::*> kDoorFlags[] = {
    {"DoorForcedAlarm", &TKeypadDoor::Door_Forced_Alarm},
    {"DoorForcedAlarmFollows", &TKeypadDoor::Door_Forced_Alarm_Follow},
    {"DoorLeftOpenAlarm", &TKeypadDoor::Door_Left_Open_Alarm},
    {"DoorLeftOpenAlarmFollows", &TKeypadDoor::Door_Left_Open_Alarm_Follow},
    {"DoorLeftOpenPreAlarm", &TKeypadDoor::Door_Left_Open_PreAlarm},
    {"Card_Act_Door_Unlocked", &TKeypadDoor::Card_Act_Door_Unlocked},
    {"Door_Forced_Open_Alarm", &TKeypadDoor::Door_Forced_Open_Alarm},
    {"Door_Left_Open", &TKeypadDoor::Door_Left_Open},
    {"Door_Relock_Closed", &TKeypadDoor::Door_Relock_Closed},
    {"Pin_On_Tavrek", &TKeypadDoor::Pin_On_Tavrek},
    {"Unlock_On_Rex", &TKeypadDoor::Unlock_On_Rex},
};

constexpr std::pair<const char*, uint8_t TKeypadDoor::*> kDoorTimers[] = {
    {"BeepTimerForDoorForcedOpen", &TKeypadDoor::BeepTimerForDoorForcedOpen},
    {"BeepTimerForDoorLeftOpen", &TKeypadDoor::BeepTimerForDoorLeftOpen},
    {"DoorLeftOpenInterval", &TKeypadDoor::DoorLeftOpenInterval},
    {"DoorLeftOpenPreAlarmTimer", &TKeypadDoor::DoorLeftOpenPreAlarmTimer},
    {"DoorUnlockedPeriod", &TKeypadDoor::DoorUnlockedPeriod},
    {"DoorUnlockedPeriodExtension", &TKeypadDoor::DoorUnlockedPeriodExtension},
};

std::string DoorKey(std::string_view Prefix, std::string_view Name) { return std::string(Prefix) + std::string(Name); }

}  // namespace

void TKeypadModule::ReadDoor(std::string_view Prefix, TKeypadDoor& Door, bool WithPin, bool ClampTimes) {
  ReadFlagsByNumber(DoorKey(Prefix, "DoorPartition"), "_Enabled", Door.DoorPartition);
  for (const auto& [name, field] : kDoorFlags)
    if (WithPin || field != &TKeypadDoor::Pin_On_Tavrek) ReadFlag(DoorKey(Prefix, name), Door.*field);
  for (const char* n : {"1", "2"})
    ReadUnlockSchedule(DoorKey(Prefix, std::string("UnlockedStartTime") + n),
                       DoorKey(Prefix, std::string("UnlockedStopTime") + n), DoorKey(Prefix, std::string("UnlockedDays") + n),
                       *(n[0] == '1' ? Door.UnlockSchedule1 : Door.UnlockSchedule2), ClampTimes);
  for (const auto& [name, field] : kDoorTimers) ReadByte(DoorKey(Prefix, name), Door.*field);
}

void TKeypadModule::WriteDoor(std::string_view Prefix, const TKeypadDoor& Door, bool WithPin) {
  WriteFlagsByNumber(DoorKey(Prefix, "DoorPartition"), "_Enabled", Door.DoorPartition);
  for (const auto& [name, field] : kDoorFlags)
    if (WithPin || field != &TKeypadDoor::Pin_On_Tavrek) WriteFlag(DoorKey(Prefix, name), Door.*field);
  for (const char* n : {"1", "2"})
    WriteUnlockSchedule(DoorKey(Prefix, std::string("UnlockedStartTime") + n),
                        DoorKey(Prefix, std::string("UnlockedStopTime") + n),
                        DoorKey(Prefix, std::string("UnlockedDays") + n),
                        *(n[0] == '1' ? Door.UnlockSchedule1 : Door.UnlockSchedule2));
  for (const auto& [name, field] : kDoorTimers) WriteByte(DoorKey(Prefix, name), Door.*field);
}

// ---- Messages --------------------------------------------------------------------------------------
//
// A message field holds the LCD codes of the text's bytes in the module's code page.
// Right-to-left texts are held in the field in display order: they are reversed for the
// LCD (runs of digits and Latin letters kept in reading order) before writing and their
// Hebrew runs turned back after reading, and nothing else reorders them, so that a label
// written and read again is the label given.

namespace {

// The character of each LCD byte as FindCharInCharsetMap gives it (the first entry of the
// map holding the byte; entry 0, or none, a space), without its scan per byte.
std::array<uint8_t, 256> CharactersOfLcdBytes(const foundation::TCharsetMap& Map) {
  std::array<uint8_t, 256> characters;
  characters.fill(32);
  for (size_t i = Map.size(); i-- > 0;) characters[Map[i]] = static_cast<uint8_t>(i);
  for (uint8_t& c : characters)
    if (c == 0) c = 32;
  return characters;
}

}  // namespace

namespace {

// Where the items of a map string lie back to back as whole bytes, Length each: a string of
// the plain form "count stride address mask" with count and stride Length and mask 255 gives
// the address of item 1; any other form -1 (such lists go item by item).
int64_t BackToBackAddress(const std::string& MapString, int32_t Length) {
  int64_t fields[4] = {};
  size_t n = 0;
  size_t at = 0;
  while (at < MapString.size()) {
    if (MapString[at] == ' ') {
      ++at;
      continue;
    }
    if (n == 4) return -1;
    int64_t value = 0;
    size_t digits = 0;
    for (; at < MapString.size() && MapString[at] != ' '; ++at, ++digits) {
      if (MapString[at] < '0' || MapString[at] > '9' || digits > 9) return -1;
      value = value * 10 + (MapString[at] - '0');
    }
    fields[n++] = value;
  }
  if (n != 4 || fields[0] != Length || fields[1] != Length || fields[3] != 255) return -1;
  return fields[2];
}

// The map string of Bytes whole bytes from Address, read or written as one item.
std::string BlockMap(int64_t Address, int64_t Bytes) {
  return std::to_string(Bytes) + " 1 " + std::to_string(Address) + " 255";
}

// Message Index of List; the plain message class without the cost of a cast.
TModuleMessage* MessageAt(const TModuleMessageList& List, int Index) {
  static foundation::TCastCache seen{nullptr};
  return foundation::CachedDownCast<TModuleMessage>(List.foundation::THalvionObjectList::GetItem(Index), seen);
}

// The number of messages from First that a routine for Count messages reaches before the
// list's end.
int64_t MessagesInList(const TModuleMessageList& List, int64_t First, int64_t Count) {
  return std::max<int64_t>(0, std::min<int64_t>(Count, static_cast<int64_t>(List.Count()) - First));
}

}  // namespace

void TKeypadModule::ReadMessages(TModuleMessageList& List, const std::string& MapString, int32_t Length,
                                 int32_t First, int64_t Count, bool SetMaxLength) {
  if (Length <= 0 || First < 0 || MapString.empty()) return;
  const int64_t count = MessagesInList(List, First, Count);
  if (count == 0) return;
  // FindCharInCharsetMap's answer for every LCD byte, once for the whole list.
  const std::array<uint8_t, 256> characters = CharactersOfLcdBytes(CharsetMap());
  // Labels that lie back to back are read as one block: the same bytes as item by item.
  const int64_t address = BackToBackAddress(MapString, Length);
  const size_t size = static_cast<size_t>(std::max<int32_t>(Length, MapByteCount(MapString)));
  TValuesArray values;
  if (address >= 0) {
    values.assign(static_cast<size_t>(count * Length), 0);
    if (EepromManager().GetEEpromMapByte(BlockMap(address, count * Length), values, 1, false) == 0) return;
  }
  for (int64_t k = 0; k < count; ++k) {
    size_t from = 0;
    if (address >= 0) {
      from = static_cast<size_t>(k * Length);
    } else {
      values.assign(size, 0);
      if (EepromManager().GetEEpromMapByte(MapString, values, static_cast<int32_t>(k + 1), false) == 0) return;
    }
    foundation::AnsiString text;
    for (int32_t i = 0; i < Length && i < 255; ++i)
      text.push_back(static_cast<char>(characters[values[from + static_cast<size_t>(i)]]));
    TModuleMessage* message = MessageAt(List, static_cast<int>(First + k));
    if (!message) continue;
    if (SetMaxLength && message->MaxLength() != static_cast<uint32_t>(Length))
      message->SetMaxLength(static_cast<uint32_t>(Length));
    if (IsRightToLeft()) text = foundation::ReverseHebrewRuns(text);
    message->SetText(foundation::AnsiToUnicodeCP(text, CodePage));
  }
}

void TKeypadModule::WriteMessages(TModuleMessageList& List, const std::string& MapString, int32_t Length,
                                  int32_t First, int64_t Count) {
  if (Length <= 0 || First < 0 || MapString.empty()) return;
  const int64_t count = MessagesInList(List, First, Count);
  if (count == 0) return;
  // Labels that lie back to back are written as one block (a label without its message
  // keeps the bytes the block read); item by item otherwise.
  const int64_t address = BackToBackAddress(MapString, Length);
  const std::string block = address >= 0 ? BlockMap(address, count * Length) : std::string();
  const size_t size = static_cast<size_t>(std::max<int32_t>(Length, MapByteCount(MapString)));
  TValuesArray values(address >= 0 ? static_cast<size_t>(count * Length) : size, 32);
  if (address >= 0 && EepromManager().GetEEpromMapByte(block, values, 1, false) == 0) return;
  for (int64_t k = 0; k < count; ++k) {
    const TModuleMessage* message = MessageAt(List, static_cast<int>(First + k));
    if (!message) continue;
    foundation::AnsiString text = foundation::UnicodeToAnsiCP(message->Text(), CodePage);
    if (IsRightToLeft()) text = foundation::ReverseRightToLeftLabel(text);
    const size_t from = address >= 0 ? static_cast<size_t>(k * Length) : 0;
    const size_t bytes = address >= 0 ? static_cast<size_t>(Length) : size;
    for (size_t i = 0; i < bytes; ++i) {
      uint8_t code = 32;
      if (i < static_cast<size_t>(Length) && i < text.size()) code = CharsetMap()[static_cast<uint8_t>(text[i])];
      values[from + i] = code == 0 ? 32 : code;
    }
    if (address < 0) EepromManager().SetEEpromMapByte(MapString, values, static_cast<int32_t>(k + 1));
  }
  if (address >= 0) EepromManager().SetEEpromMapByte(block, values, 1);
}

namespace {
// The number of messages a list routine handles: Count, or the rest of the list for -1.
int64_t MessageCount(const TModuleMessageList& List, int32_t Count, int32_t Offset) {
  if (Count == -1) return static_cast<int64_t>(List.Count()) - Offset;
  return Count;
}
}  // namespace

void TKeypadModule::ReadMessageList(TModuleMessageList& List, const std::string& MapString, int32_t Length,
                                    int32_t Count, int32_t Offset) {
  ReadMessages(List, MapString, Length, Offset, MessageCount(List, Count, Offset), true);
}

void TKeypadModule::WriteMessageList(TModuleMessageList& List, const std::string& MapString, int32_t Length,
                                     int32_t Count, int32_t Offset) {
  WriteMessages(List, MapString, Length, Offset, MessageCount(List, Count, Offset));
}

void TKeypadModule::ReadMessageBlock(TModuleMessageList& List, const std::string& MapString, int32_t First,
                                     int32_t Last, int32_t Length) {
  ReadMessages(List, MapString, Length, First, static_cast<int64_t>(Last) - First, false);
}

void TKeypadModule::WriteMessageBlock(TModuleMessageList& List, const std::string& MapString, int32_t First,
                                      int32_t Last, int32_t Length) {
  WriteMessages(List, MapString, Length, First, static_cast<int64_t>(Last) - First);
}

void TKeypadModule::ReadLCDMessages(TModuleMessageList& List, const std::string& MapString) {
  ReadMessages(List, MapString, 16, 0, List.Count(), false);
}

void TKeypadModule::WriteLCDMessages(TModuleMessageList& List, const std::string& MapString) {
  WriteMessages(List, MapString, 16, 0, List.Count());
}

// ---- The keypad factory ----------------------------------------------------------------------------

namespace {

// One band of a family's picker: the class for version words First to Last (Version × 256
// + Revision, raw bytes); a null class makes nothing. First match wins.
struct TKeypadBand {
  uint8_t Family;
  uint16_t First, Last;
  const char* ClassName;
};

constexpr uint16_t kAnyLast = 0xFFFF;

constexpr TKeypadBand kKeypadBands[] = {
    // KVUJ49: the revision byte compared as a decimal number under versions 1 and 2.
    {16, 0x100, 0x100 + 29, "TKVUJ49"},
    {16, 0x100 + 30, 0x100 + 39, "TKVUJ49_V1_30"},
    {16, 0x100 + 40, 0x100 + 99, "TKVUJ49_V1_40"},
    {16, 0x100 + 100, 0x1FF, nullptr},
    {16, 0x200, 0x200 + 19, "TKVUJ49_V1_40"},
    {16, 0x200 + 20, 0x200 + 99, "TKVUJ49_V2_20"},
    {16, 0x200 + 100, 0x2FF, nullptr},
    {16, 0, kAnyLast, "TKVUJ49_V2_20"},
    {17, 0, kAnyLast, "TJ833LX"},
    {30, 0x100, 0x107, "TOLA833"},
    {30, 0x108, 0x152, "TOLA833_V1_08"},
    {30, 0x153, 0x229, "TJ833_V2_10"},
    {30, 0, kAnyLast, "TJ833_V2_30"},
    {214, 0, kAnyLast, "TJ833Pus_V1_00"},
    {18, 0, kAnyLast, "TKRN875"},
    {19, 0, kAnyLast, "TKRN882"},
    {23, 0x100, 0x129, "TKRN833_V1_00"},
    {23, 0, kAnyLast, "TKRN833_V1_30"},
    {26, 0x100, 0x119, "TKRN1350AC_V1_00"},
    {26, 0x120, 0x199, "TKRN1350AC_V1_20"},
    {26, 0x200, 0x201, "TKRN1350AC_V2_00"},
    {26, 0x202, 0x202, "TKRN1350AC_V2_02"},
    {26, 0x203, 0x205, "TKRN1350AC_V2_03"},
    {26, 0, kAnyLast, "TKRN1350AC_V2_06"},
    {27, 0x100, 0x119, "TKRN1350_V1_00"},
    {27, 0x120, 0x199, "TKRN1350_V1_20"},
    {27, 0x200, 0x201, "TKRN1350_V2_00"},
    {27, 0x202, 0x202, "TKRN1350_V2_02"},
    {27, 0x203, 0x205, "TKRN1350_V2_03"},
    {27, 0, kAnyLast, "TKRN1350_V2_06"},
    {28, 0, kAnyLast, "TKRN1310"},
    {29, 0, kAnyLast, "TKRN1390"},
    {31, 0x100, 0x107, "TOLA833R"},
    {31, 0x108, 0x152, "TOLA833R_V1_08"},
    {31, 0, kAnyLast, "TJ833R_V1_60"},
    {176, 0, kAnyLast, "TKRN6FRC"},
    {208, 0, kAnyLast, "TJ924"},
    {210, 0x100, 0x159, "TJ931"},
    {210, 0, kAnyLast, "TJ931_V1_60"},
};

// The families whose pickers turn a failure to make the keypad into nil.
constexpr uint8_t kGuardedFamilies[] = {18, 19, 28, 29, 176};

TModulePtr MakeKeypadOfClass(const char* ClassName) {
  return MakeModuleOfClass(ClassName, TKeypadModule::StaticClassInfo(), "TKeypadModule.CreateKeypad");
}

}  // namespace

TModulePtr MakeModuleOfClass(const char* ClassName, const netmsg::TClassInfo& Base, const char* Caller) {
  const netmsg::TClassInfo* info = netmsg::FindClass(ClassName);
  if (!info || info->Name() != ClassName || !info->InheritsFrom(Base)) {
    foundation::DebugOutput(std::string(Caller) + ": no class " + ClassName);
    return nullptr;
  }
  std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
  auto* module = dynamic_cast<TPanelModule*>(object.get());
  if (!module) return nullptr;
  object.release();
  return TModulePtr(module);
}

TModulePtr TKeypadModule::CreateKeypad(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelId) {
  // The J49C takes no version; its counts follow the panel, which it is made for.
  if (AFamily == 20) return TJ49C::CreateJ49CKeypad(PanelId);
  const auto word = static_cast<uint16_t>(Version * 256 + Revision);
  const TKeypadBand* band = nullptr;
  for (const TKeypadBand& candidate : kKeypadBands)
    if (candidate.Family == AFamily && word >= candidate.First && word <= candidate.Last) {
      band = &candidate;
      break;
    }
  if (!band || !band->ClassName) return nullptr;
  if (std::find(std::begin(kGuardedFamilies), std::end(kGuardedFamilies), AFamily) == std::end(kGuardedFamilies))
    return MakeKeypadOfClass(band->ClassName);
  try {
    return MakeKeypadOfClass(band->ClassName);
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string("TKeypadModule.CreateKeypad: ") + band->ClassName + ": " + e.what());
    return nullptr;
  }
}

}  // namespace panel
