// The keypads on the bus of the VU46, OLA and Solvanta panels: their base class with the
// LCD message routines and the field readers and writers every keypad model shares, and
// the keypad factory.
//
// A keypad reaches each programmable field of its image through a named map string of its
// unit's map list (keypad_map_list.h). A reader stores straight into the field, without the
// setter and its change mark, and only when its read gave bytes; a field whose name the list
// lacks, or a keypad without an image, reads and writes nothing.
//
// Keypads are made through CreatePanelModule: the making steps that call the class's own
// virtual operations (InitKeypadSizes and what depends on the sizes) run in AfterCreation,
// parent first.
#pragma once

#include "panel/eeprom_fields.h"
#include "panel/items/module_messages.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/schedules.h"
#include "panel/module_factory.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace panel {

enum class TTimeFormat : uint8_t { tf_24H, tf_AMPM };
enum class TDateDisplayOption : uint8_t { tdo_yymmdd, tdo_ddmmyy };

// The time of day Hour:Minute as a date-time; 0:00 when the two do not form a time.
platform::DateTime EncodeKeypadTime(uint32_t Hour, uint32_t Minute);
// The date; 1 January 2000 when the three do not form a date.
platform::DateTime EncodeKeypadDate(uint32_t Year, uint32_t Month, uint32_t Day);

// A setter, a reader and a writer of one option, abstract (the abstract-call
// error) until a model gives them.
#define HRVS_KEYPAD_OPTION_OPS(Name, ...)                          \
  virtual void Set##Name(__VA_ARGS__) { throw EAbstractError(); } \
  virtual void Read##Name() { throw EAbstractError(); }           \
  virtual void Write##Name() { throw EAbstractError(); }

// A model's flag option declared above as HRVS_KEYPAD_OPTION_OPS, over its key.
#define HRVS_KRN_FLAG_GROUP(Name, Key)                                     \
  void Set##Name(bool Value) override { StoreOption(F##Name, Value); }     \
  void Read##Name() override { ReadFlag(Key, F##Name); }                  \
  void Write##Name() override { WriteFlag(Key, F##Name); }

// A model's own option over its key: the getter, the setter (the setter rule), the reader
// and the writer of the field F<Name>, which the class declares. A flag, a two-valued
// enumeration in one bit, a whole byte.
#define HRVS_KEYPAD_FLAG(Name, Key)                                 \
  bool Name() const { return F##Name; }                             \
  void Set##Name(bool Value) { StoreOption(F##Name, Value); }       \
  void Read##Name() { ReadFlag(Key, F##Name); }                     \
  void Write##Name() { WriteFlag(Key, F##Name); }
#define HRVS_KEYPAD_ENUM_BIT(Type, Name, Key)                       \
  Type Name() const { return F##Name; }                             \
  void Set##Name(Type Value) { StoreOption(F##Name, Value); }       \
  void Read##Name() { ReadEnumBit(Key, F##Name); }                  \
  void Write##Name() { WriteEnumBit(Key, F##Name); }
#define HRVS_KEYPAD_BYTE(Name, Key)                                 \
  uint8_t Name() const { return F##Name; }                          \
  void Set##Name(uint8_t Value) { StoreOption(F##Name, Value); }    \
  void Read##Name() { ReadByte(Key, F##Name); }                     \
  void Write##Name() { WriteByte(Key, F##Name); }

// The door of a reader keypad (the KRN6-833AC's and the OLA833R's): its partitions, its
// options, two unlock schedules (start, end and days) and six timers. Both lines name the
// fields alike after their own prefix ("Map_KRN1350AC_", "Map_OLA_833R_"); the PIN option is
// the KRN6-833AC's only.
struct TKeypadDoor {
  // The schedules report their changes to Owner.
  explicit TKeypadDoor(foundation::IHvxIntfBase* Owner);
  // Every field from another door; the partitions over the common part.
  void Assign(const TKeypadDoor& Source);

  std::vector<bool> DoorPartition;
  bool Door_Left_Open_PreAlarm = false;
  bool Door_Left_Open_Alarm = false;
  bool Door_Left_Open_Alarm_Follow = false;
  bool Door_Forced_Alarm = false;
  bool Door_Forced_Alarm_Follow = false;
  bool Card_Act_Door_Unlocked = false;
  bool Door_Left_Open = false;
  bool Door_Forced_Open_Alarm = false;
  bool Pin_On_Tavrek = false;
  bool Door_Relock_Closed = false;
  bool Unlock_On_Rex = false;
  std::unique_ptr<TIntervalSchedule> UnlockSchedule1;
  std::unique_ptr<TIntervalSchedule> UnlockSchedule2;
  uint8_t DoorUnlockedPeriod = 0;
  uint8_t DoorUnlockedPeriodExtension = 0;
  uint8_t DoorLeftOpenInterval = 0;
  uint8_t DoorLeftOpenPreAlarmTimer = 0;
  uint8_t BeepTimerForDoorLeftOpen = 0;
  uint8_t BeepTimerForDoorForcedOpen = 0;
};

// A door option of a keypad holding its door in FDoor: getter and setter (the setter rule;
// a timer's setter stores 0 as 1, its reader takes the byte as it is).
#define HRVS_KEYPAD_DOOR_FLAG(Name)                \
  bool Name() const { return FDoor.Name; }         \
  void Set##Name(bool Value) { StoreOption(FDoor.Name, Value); }
#define HRVS_KEYPAD_DOOR_TIMER(Name)               \
  uint8_t Name() const { return FDoor.Name; }      \
  void Set##Name(uint8_t Value) { StoreOption(FDoor.Name, Value == 0 ? uint8_t{1} : Value); }
// The door's getters and setters shared by the reader keypads. Partition p from 1; outside
// the partitions false, and a write there changes nothing. A schedule given is copied into
// the own one and the keypad marked changed.
#define HRVS_KEYPAD_DOOR_PROPERTIES                                                                           \
  bool GetDoorPartition(int64_t Index) const { return ElementAt(FDoor.DoorPartition, Index); }              \
  void SetDoorPartition(int64_t Index, bool Value) { SetElementAt(*this, FDoor.DoorPartition, Index, Value); } \
  HRVS_KEYPAD_DOOR_FLAG(Door_Left_Open_PreAlarm)                                                             \
  HRVS_KEYPAD_DOOR_FLAG(Door_Left_Open_Alarm)                                                                \
  HRVS_KEYPAD_DOOR_FLAG(Door_Left_Open_Alarm_Follow)                                                         \
  HRVS_KEYPAD_DOOR_FLAG(Door_Forced_Alarm)                                                                   \
  HRVS_KEYPAD_DOOR_FLAG(Door_Forced_Alarm_Follow)                                                            \
  HRVS_KEYPAD_DOOR_FLAG(Card_Act_Door_Unlocked)                                                              \
  HRVS_KEYPAD_DOOR_FLAG(Door_Left_Open)                                                                      \
  HRVS_KEYPAD_DOOR_FLAG(Door_Forced_Open_Alarm)                                                              \
  HRVS_KEYPAD_DOOR_FLAG(Door_Relock_Closed)                                                                  \
  HRVS_KEYPAD_DOOR_FLAG(Unlock_On_Rex)                                                                       \
  const TIntervalSchedule& EnableChime1() const { return *FDoor.UnlockSchedule1; }                           \
  const TIntervalSchedule& EnableChime2() const { return *FDoor.UnlockSchedule2; }                           \
  void SetEnableChime1(const TIntervalSchedule* Value) { TakeSchedule(*FDoor.UnlockSchedule1, Value); }      \
  void SetEnableChime2(const TIntervalSchedule* Value) { TakeSchedule(*FDoor.UnlockSchedule2, Value); }      \
  HRVS_KEYPAD_DOOR_TIMER(DoorUnlockedPeriod)                                                                 \
  HRVS_KEYPAD_DOOR_TIMER(DoorUnlockedPeriodExtension)                                                        \
  HRVS_KEYPAD_DOOR_TIMER(DoorLeftOpenInterval)                                                               \
  HRVS_KEYPAD_DOOR_TIMER(DoorLeftOpenPreAlarmTimer)                                                          \
  HRVS_KEYPAD_DOOR_TIMER(BeepTimerForDoorLeftOpen)                                                           \
  HRVS_KEYPAD_DOOR_TIMER(BeepTimerForDoorForcedOpen)

class TKeypadModule : public TPanelModule {
  NX_CLASS(TKeypadModule, TPanelModule)
 public:
  TKeypadModule() = default;

  bool IsReader() const { return FIsReader; }
  uint8_t LCDCharSet() const { return FLCDCharSet; }
  // The classes that publish LCDCharSet override it; elsewhere (the KRN6 and KRN7XX lines)
  // it does nothing.
  virtual void SetLCDCharSet(uint8_t Value) {}
  int32_t NbrPartitions() const { return fNbrPartitions; }
  int32_t NbrZones() const { return fNbrZones; }

  // Sets the partition and zone counts and sizes the model's arrays; every model overrides
  // it (the base raises the abstract-call error).
  virtual void InitKeypadSizes();

  // The module part; from another keypad also the partition and zone counts.
  void Assign(const netmsg::TPersistent& Source) override;

  // Messages Offset to Offset + Count - 1 of List (Count -1: to the list's end) from map
  // occurrences 1, 2, ... of MapString, Length bytes each. A read that gives no bytes ends
  // the routine, and so does the list's end; Count 0 does nothing. The reader gives each
  // message MaxLength Length first.
  void ReadMessageList(TModuleMessageList& List, const std::string& MapString, int32_t Length, int32_t Count,
                       int32_t Offset);
  void WriteMessageList(TModuleMessageList& List, const std::string& MapString, int32_t Length, int32_t Count,
                        int32_t Offset);
  // Items First to Last - 1 through the map of one block, whose address is that of item
  // First; the same stops, MaxLength untouched.
  void ReadMessageBlock(TModuleMessageList& List, const std::string& MapString, int32_t First, int32_t Last,
                        int32_t Length);
  void WriteMessageBlock(TModuleMessageList& List, const std::string& MapString, int32_t First, int32_t Last,
                         int32_t Length);

  // The keypad factory: the model and firmware class for a family byte, the module's
  // version and revision and the panel's product id (the J49C is made for the panel); nil for a family it does not know, a
  // version no class takes, or a class not registered (logged). The pickers of the guarded
  // models give nil when making the keypad raises.
  static TModulePtr CreateKeypad(uint8_t AFamily, uint8_t Version, uint8_t Revision, uint32_t PanelId);

 protected:
  // The setter rule of the models' options: a different value is stored and marks the
  // keypad changed.
  template <class T>
  void StoreOption(T& Field, T Value) {
    StoreAndMark(*this, Field, Value);
  }
  // A schedule setter: Own takes another schedule's times (its own object given back
  // changes nothing), then the keypad is marked changed.
  void TakeSchedule(TTimeSchedule& Own, const TTimeSchedule* Value);
  // The start of a model's FillModule (UpdateModule): without internal mapping only the
  // owner's OnFillModule (OnUpdateModule) is raised and false comes back; with it the
  // module's own step runs (raising OnModuleFilled, OnUpdateModule) and the model's readers
  // (writers) follow.
  bool StartFill();
  bool StartUpdate();
  // The map list the keypad's keys are looked up in.
  virtual const TMapTable& MapList() const;
  // Whether message texts are right to left (Hebrew 177, Arabic 178).
  bool IsRightToLeft() const { return FLCDCharSet == 177 || FLCDCharSet == 178; }
  // The map text of a key; "" when the list lacks it.
  std::string MapValue(std::string_view Key) const { return MapList().Lookup(Key); }

  // ---- Field helpers: one per conversion of the map list's fields.
  // Occurrence Index of the field Key; the bytes read (0: nothing read).
  int32_t ReadField(std::string_view Key, TValuesArray& Values, int32_t Index = 1);
  // Nothing for a key the list lacks.
  void WriteField(std::string_view Key, const TValuesArray& Values, int32_t Index = 1);
  // A flag: the bit its mask selects.
  void ReadFlag(std::string_view Key, bool& Field);
  void WriteFlag(std::string_view Key, bool Value);
  // A two-valued enumeration in one bit: the second value when set.
  template <class E>
  void ReadEnumBit(std::string_view Key, E& Field) {
    bool set = false;
    if (ReadFlagValue(Key, set)) Field = static_cast<E>(set ? 1 : 0);
  }
  template <class E>
  void WriteEnumBit(std::string_view Key, E Value) {
    WriteFlag(Key, static_cast<uint8_t>(Value) != 0);
  }
  // A byte, masked, stored unchanged.
  bool ReadByteValue(std::string_view Key, uint8_t& Value);
  void ReadByte(std::string_view Key, uint8_t& Field) { ReadByteValue(Key, Field); }
  void WriteByte(std::string_view Key, uint8_t Value);
  template <class E>
  void ReadEnumByte(std::string_view Key, E& Field) {
    uint8_t value = static_cast<uint8_t>(Field);
    ReadByte(Key, value);
    Field = static_cast<E>(value);
  }
  // Element n (from 1) from occurrence n; the reader stops at the first read that gives
  // nothing.
  void ReadByteArray(std::string_view Key, std::vector<uint8_t>& Field);
  void WriteByteArray(std::string_view Key, const std::vector<uint8_t>& Field);
  // Flag N (from 1) from bit N - 1 of its own key Prefix + N + Suffix; the reader stops at
  // the first key that gives nothing.
  void ReadFlagsByNumber(std::string_view Prefix, std::string_view Suffix, std::vector<bool>& Field);
  void WriteFlagsByNumber(std::string_view Prefix, std::string_view Suffix, const std::vector<bool>& Field);
  // Flag z (from 1) in bit (z - 1) mod 8 of occurrence (z - 1) div 8 + 1; the writer sets or
  // clears each bit in the byte as it stands. Both stop at the first read that gives nothing.
  void ReadBitmap(std::string_view Key, std::vector<bool>& Field) { ReadBitmap(Key, Field, 0, Field.size()); }
  void WriteBitmap(std::string_view Key, const std::vector<bool>& Field) { WriteBitmap(Key, Field, 0, Field.size()); }
  // The same for flags First + 1 to First + Count (to the array's end) from the key's
  // occurrence 1 on; false when a read gave nothing (the walk stopped there).
  bool ReadBitmap(std::string_view Key, std::vector<bool>& Field, size_t First, size_t Count);
  bool WriteBitmap(std::string_view Key, const std::vector<bool>& Field, size_t First, size_t Count);
  // A schedule's start and end time, hour then minute each; the end only after the start was
  // read. With Clamp an hour above 23 reads 23 and a minute above 59 reads 59; without, an
  // invalid pair reads 0:00. True when both were read.
  bool ReadTimes(std::string_view StartKey, std::string_view StopKey, TTimeSchedule& Schedule, bool Clamp);
  void WriteTimes(std::string_view StartKey, std::string_view StopKey, const TTimeSchedule& Schedule);
  // A door's unlock schedule: the times as ReadTimes, then the days byte (bit d day d), read
  // only after both times were.
  void ReadUnlockSchedule(std::string_view StartKey, std::string_view StopKey, std::string_view DaysKey,
                          TIntervalSchedule& Schedule, bool Clamp);
  void WriteUnlockSchedule(std::string_view StartKey, std::string_view StopKey, std::string_view DaysKey,
                           const TIntervalSchedule& Schedule);
  // A reader keypad's door through the keys Prefix + the field's name: the partitions, the
  // options (the PIN option only WithPin), the unlock schedules (ClampTimes as ReadTimes'
  // Clamp), the timers. The options' masks keep them apart within their bytes.
  void ReadDoor(std::string_view Prefix, TKeypadDoor& Door, bool WithPin, bool ClampTimes);
  void WriteDoor(std::string_view Prefix, const TKeypadDoor& Door, bool WithPin);
  // Runs Read over the default image: the file image is made current and takes the owner's
  // default image (GetDefaultEeprom; without a handler it keeps its own bytes), and Read
  // runs only when it then holds bytes. The manager's images and file type are restored
  // afterwards in every case, also when Read raises. False when the image was empty.
  bool ReadDefaultImage(const std::function<void()>& Read);
  // Each message of the lists takes its text as its default text.
  static void CopyTextsToDefaults(std::initializer_list<TModuleMessageList*> Lists);
  // The KRN833 line's message lists: every message of the list at occurrences 1, 2, ...,
  // 16 bytes each, MaxLength untouched.
  void ReadLCDMessages(TModuleMessageList& List, const std::string& MapString);
  void WriteLCDMessages(TModuleMessageList& List, const std::string& MapString);

  bool FIsReader = false;
  uint8_t FLCDCharSet = 0;
  int32_t fNbrPartitions = 0;
  int32_t fNbrZones = 0;

 private:
  bool ReadFlagValue(std::string_view Key, bool& Value);
  // Items First .. First + Count - 1 (to the list's end) at occurrences 1, 2, ...
  void ReadMessages(TModuleMessageList& List, const std::string& MapString, int32_t Length, int32_t First,
                    int64_t Count, bool SetMaxLength);
  void WriteMessages(TModuleMessageList& List, const std::string& MapString, int32_t Length, int32_t First,
                     int64_t Count);
};

// The module of the registered class ClassName, made by name (so the units need not know each
// other); nil, and a log line naming Caller, when no such class derived from Base is registered.
TModulePtr MakeModuleOfClass(const char* ClassName, const netmsg::TClassInfo& Base, const char* Caller);

// Checked access to the per-zone and per-partition arrays of the keypads: an index (from 1)
// outside the array reads false or 0 and a write there changes nothing.
template <class T>
T ElementAt(const std::vector<T>& Array, int64_t Index) {
  if (Index < 1 || Index > static_cast<int64_t>(Array.size())) return T{};
  return Array[static_cast<size_t>(Index - 1)];
}
// Stores a different value and marks Object changed.
template <class T>
void SetElementAt(foundation::THalvionObject& Object, std::vector<T>& Array, int64_t Index, T Value) {
  if (Index < 1 || Index > static_cast<int64_t>(Array.size())) return;
  const size_t at = static_cast<size_t>(Index - 1);
  if (Array[at] == Value) return;
  Array[at] = Value;
  Object.PropertyChanged();
}
// Element k of Target takes element k of Source for k up to the shorter of the two.
template <class T>
void CopyCommonElements(std::vector<T>& Target, const std::vector<T>& Source) {
  for (size_t k = 0; k < Target.size() && k < Source.size(); ++k) Target[k] = Source[k];
}

}  // namespace panel
