// Test tools shared by the tests of the keypads that program their own image: the fixture
// files of tests/data/build_mapped_module_fixtures.py, images in and out of a module, the
// keypads made through the module chain, schedule times, and the round trip of a model's
// default image through its setters against its golden.
#pragma once

#include "netmsg/persistent_stream.h"
#include "panel/default_file.h"
#include "panel/module_factory.h"
#include "panel/modules/keypads/keypad_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace panel::keypad_test_support {

inline std::string DataFile(const std::string& Name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  return std::string(dir ? dir : ".") + "/mapped_modules/" + Name;
}

inline std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  EXPECT_TRUE(in.good()) << Path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_keypads_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& Name) const { return path_ + "/" + Name; }

 private:
  std::string path_;
};

inline std::string ImageOf(const TPanelModule& Module) {
  const TDSMemoryStream& image = Module.EepromManager().EEpromFile();
  return std::string(reinterpret_cast<const char*>(image.Memory()), static_cast<size_t>(image.Size()));
}

inline void LoadImage(TPanelModule& Module, const std::string& Bytes) {
  TDSMemoryStream image;
  image.SetBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  ASSERT_TRUE(Module.CopyEEPromData(&image, &image));
}

// On panel 173 (the Solvanta panel maps its modules) unless said otherwise; the KRN-875's
// family is an access module there, so it comes on panel 2. The KRN6-833 (family 27) never
// comes through the chain: it is made by the keypad factory itself.
inline TModulePtr MakeKeypad(uint8_t Family, uint8_t Version, uint8_t Revision, uint32_t Panel = 0) {
  if (Panel == 0) Panel = Family == 18 ? 2 : 173;
  if (Family == 27) return TKeypadModule::CreateKeypad(Family, Version, Revision, Panel);
  char code[8];
  std::snprintf(code, sizeof code, "00%02X", Family);
  return CreateModule(code, nullptr, nullptr, Version, Revision, Panel, nullptr, 0, 0);
}

template <class T>
T& As(TModulePtr& Module) {
  auto* typed = dynamic_cast<T*>(Module.get());
  EXPECT_NE(typed, nullptr);
  return *typed;
}

inline platform::DateTime At(int Hour, int Minute) { return (Hour * 60 + Minute) / 1440.0; }

inline void SetTimes(TTimeSchedule& Schedule, platform::DateTime Start, platform::DateTime End) {
  Schedule.SetSchedule_StartTime(Start);
  Schedule.SetSchedule_EndTime(End);
}

inline void ExpectTimes(const TTimeSchedule& Schedule, int StartHour, int StartMinute, int EndHour, int EndMinute) {
  EXPECT_EQ(GetHourOfTime(Schedule.Schedule_StartTime()), StartHour);
  EXPECT_EQ(GetMinuteOfTime(Schedule.Schedule_StartTime()), StartMinute);
  EXPECT_EQ(GetHourOfTime(Schedule.Schedule_EndTime()), EndHour);
  EXPECT_EQ(GetMinuteOfTime(Schedule.Schedule_EndTime()), EndMinute);
}

inline std::string Padded(const std::string& Text) { return Text + std::string(16 - Text.size(), ' '); }

struct TGoldenModel {
  const char* ClassName;
  uint8_t Family, Version, Revision;
  // The edits, through the setters.
  std::function<void(TPanelModule&)> Edit;
  // What a keypad filled from the golden reads.
  std::function<void(TPanelModule&)> Check;
  // The panel (0: MakeKeypad's) and the fixtures' name (nullptr: the class's).
  uint32_t Panel = 0;
  const char* Fixture = nullptr;
};

// A reader keypad's door edits (the goldens' door edits): partitions 1 and 5, five options,
// both unlock schedules with their days, the six timers (0 is stored as 1).
template <class K>
void EditReaderDoor(K& k) {
  k.SetDoorPartition(1, true);
  k.SetDoorPartition(5, true);
  k.SetDoor_Forced_Alarm_Follow(true);
  k.SetDoor_Left_Open_Alarm(true);
  k.SetCard_Act_Door_Unlocked(false);
  k.SetDoor_Left_Open(true);
  k.SetUnlock_On_Rex(true);
  TIntervalSchedule unlock;
  SetTimes(unlock, At(8, 0), At(17, 30));
  unlock.SetDaysSchedules(ByteToBitSet(0x3E));
  k.SetEnableChime1(&unlock);
  SetTimes(unlock, At(22, 15), At(23, 45));
  unlock.SetDaysSchedules(ByteToBitSet(0x41));
  k.SetEnableChime2(&unlock);
  k.SetBeepTimerForDoorForcedOpen(60);
  k.SetBeepTimerForDoorLeftOpen(50);
  k.SetDoorLeftOpenInterval(40);
  k.SetDoorLeftOpenPreAlarmTimer(30);
  k.SetDoorUnlockedPeriod(0);
  k.SetDoorUnlockedPeriodExtension(20);
}

template <class K>
void CheckReaderDoor(const K& k) {
  EXPECT_TRUE(k.GetDoorPartition(1));
  EXPECT_FALSE(k.GetDoorPartition(2));
  EXPECT_TRUE(k.GetDoorPartition(5));
  EXPECT_TRUE(k.Door_Forced_Alarm_Follow());
  EXPECT_FALSE(k.Door_Forced_Alarm());
  EXPECT_TRUE(k.Door_Left_Open_Alarm());
  EXPECT_FALSE(k.Door_Left_Open_PreAlarm());
  EXPECT_FALSE(k.Card_Act_Door_Unlocked());
  EXPECT_TRUE(k.Door_Left_Open());
  EXPECT_TRUE(k.Unlock_On_Rex());
  ExpectTimes(k.EnableChime1(), 8, 0, 17, 30);
  EXPECT_EQ(BitSetToByte(k.EnableChime1().DaysSchedules()), 0x3E);
  ExpectTimes(k.EnableChime2(), 22, 15, 23, 45);
  EXPECT_EQ(BitSetToByte(k.EnableChime2().DaysSchedules()), 0x41);
  EXPECT_EQ(k.BeepTimerForDoorForcedOpen(), 60);
  EXPECT_EQ(k.BeepTimerForDoorLeftOpen(), 50);
  EXPECT_EQ(k.DoorLeftOpenInterval(), 40);
  EXPECT_EQ(k.DoorLeftOpenPreAlarmTimer(), 30);
  EXPECT_EQ(k.DoorUnlockedPeriod(), 1);
  EXPECT_EQ(k.DoorUnlockedPeriodExtension(), 20);
}

// The model made through the chain, its default image (the .dft under the model's own
// default file name, through the owner's event) filled, edited through the setters and
// updated, is the golden byte for byte; a keypad filled from the golden reads the edits.
inline void ExpectGoldenRoundTrip(const TGoldenModel& model) {
  SCOPED_TRACE(model.ClassName);
  TempFolder folder;
  const std::string fixture = model.Fixture ? model.Fixture : model.ClassName;
  TModulePtr keypad = MakeKeypad(model.Family, model.Version, model.Revision, model.Panel);
  ASSERT_NE(keypad, nullptr);
  ASSERT_EQ(keypad->ClassName(), model.ClassName);
  ASSERT_TRUE(keypad->UseInternalMapping);
  // The default file, under the model's own name, through the owner's event.
  const std::string defaultFile = folder.File(netmsg::WideToUtf8(keypad->DefaultFileName()));
  std::filesystem::copy_file(DataFile(fixture + ".dft"), defaultFile);
  keypad->OnGetDefaultEEprom = [&](TPanelModule* Sender, TDSMemoryStream& Image) {
    TDefaultFileWrapper wrapper;
    ASSERT_TRUE(wrapper.LoadFromFile(folder.File(netmsg::WideToUtf8(Sender->DefaultFileName()))));
    Image.CopyContent(wrapper.Data());
  };
  TDSMemoryStream defaults;
  keypad->GetDefaultEeprom(defaults);
  ASSERT_EQ(defaults.Size(), keypad->EepromManager().EEpromSize());
  ASSERT_TRUE(keypad->CopyEEPromData(&defaults, &defaults));
  keypad->FillModule();
  model.Edit(*keypad);
  keypad->UpdateModule();
  const std::string golden = FileBytes(DataFile(fixture + ".golden"));
  const std::string image = ImageOf(*keypad);
  ASSERT_EQ(image.size(), golden.size());
  for (size_t at = 0; at < golden.size(); ++at)
    ASSERT_EQ(static_cast<uint8_t>(image[at]), static_cast<uint8_t>(golden[at])) << "byte " << at;

  TModulePtr again = MakeKeypad(model.Family, model.Version, model.Revision, model.Panel);
  LoadImage(*again, golden);
  again->FillModule();
  model.Check(*again);
}

}  // namespace panel::keypad_test_support
