// The Solvanta module records (record type 21), module labels (33) and readers on access
// modules (22): the lookup by serial over the records the store holds, labels and locations
// written only when they differ, and the reader serials around the module's own serial.
// Golden groups from tests/data/build_module_record_fixtures.py.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/acm_readers.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::solvanta_module_records_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kModuleType = 21;
constexpr uint32_t kModuleLabelType = 33;
constexpr uint32_t kReaderType = 22;

TDynArray Golden(const std::string& Name) { return GoldenCase("module_records.txt", Name); }

TDynArray ModuleInfo(TDynArray Serial, uint8_t Fill = 0) {
  Serial.resize(15, Fill);
  return Serial;
}

class SolvantaModuleRecordsTest : public SolvantaPanelTest {
 protected:
  void SetUp() override {
    // The default record of access module 5: its serial and four readers.
    PutDefault(defaults, kReaderType, 5, 0,
               {0xAA, 0xAA, 0xAA, 0xAA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    MakeWithDefaults();
  }
  int RecordCount(uint32_t Type) {
    for (int i = 0; i < panel->DSMan()->RTGList().Count(); ++i)
      if (const TRecordTypeList* rt = panel->DSMan()->RTGList().Items(i); rt->RecordType == static_cast<int32_t>(Type))
        return rt->Count();
    return 0;
  }
  TReaderOnACM& Reader(uint32_t No) { return *panel->ReaderOnACMList()->GetItem(static_cast<int>(No - 1)); }
};

TEST_F(SolvantaModuleRecordsTest, ModulesAreFoundBySerialAmongTheRecordsHeld) {
  Put(kModuleType, 2, 0, ModuleInfo(Golden("reader.group.acm3")));  // serial 0A1B2C3D
  Put(kModuleType, 2, 1, Blanks("Old"));
  Put(kModuleType, 5, 0, ModuleInfo(Golden("reader.group.acm3"), 7));
  Put(kModuleType, 5, 1, Blanks("Second"));
  Put(kModuleType, 9, 0, ModuleInfo({0x00, 0x00, 0xFF, 0xFF}));
  ASSERT_EQ(RecordCount(kModuleType), 3);

  // The lowest record wins; the digits compare as upper case; nothing is added by searching.
  EXPECT_EQ(panel->FindModuleRecord("0A1B2C3D"), 2);
  EXPECT_EQ(panel->FindModuleRecord("0000FFFF"), 9);
  EXPECT_EQ(panel->FindModuleRecord("0a1b2c3d"), -1);
  EXPECT_EQ(panel->GetModuleLabel("0a1b2c3d"), "");
  EXPECT_EQ(panel->FindModuleRecord("12345678"), -1);
  EXPECT_EQ(RecordCount(kModuleType), 3);

  // A label of 5 characters is stored with 27 blanks; the same label again writes nothing.
  EXPECT_EQ(panel->GetModuleLabel("0A1B2C3D"), "Old");
  panel->SetModuleLabel("0A1B2C3D", "Attic");
  EXPECT_EQ(Group(kModuleType, 2, 1, 32), Golden("module.label.Attic"));
  EXPECT_EQ(Group(kModuleType, 5, 1, 32), Blanks("Second"));
  EXPECT_EQ(panel->GetModuleLabel("0A1B2C3D"), "Attic");
  EXPECT_TRUE(GroupDifferent(*panel, kModuleType, 2, 1));
  Put(kModuleType, 2, 1, Golden("module.label.Attic"));
  panel->SetModuleLabel("0A1B2C3D", "Attic");
  EXPECT_FALSE(GroupDifferent(*panel, kModuleType, 2, 1));

  // A location group the record lacks is not written; one it holds is.
  panel->SetModuleLocation("0A1B2C3D", "Basement");
  EXPECT_EQ(panel->GetModuleLocation("0A1B2C3D"), "");
  Put(kModuleType, 2, 2, Blanks(""));
  panel->SetModuleLocation("0A1B2C3D", "Basement");
  EXPECT_EQ(Group(kModuleType, 2, 2, 32), Golden("module.location.Basement"));
  EXPECT_EQ(panel->GetModuleLocation("0A1B2C3D"), "Basement");
  // An unknown serial writes nothing anywhere.
  panel->SetModuleLabel("12345678", "Nowhere");
  EXPECT_EQ(RecordCount(kModuleType), 3);

  // Module labels by record number: only a record the store holds.
  Put(kModuleLabelType, 4, 1, Blanks("Shed"));
  EXPECT_EQ(panel->GetModuleLabel(4), "Shed");
  EXPECT_EQ(panel->GetModuleLabel(-1), "");
  EXPECT_EQ(panel->GetModuleLabel(6), "");
  EXPECT_EQ(RecordCount(kModuleLabelType), 1);
}

TEST_F(SolvantaModuleRecordsTest, ReaderSerialsAreWrittenAroundTheModulesOwnSerial) {
  // Access module 3: its own serial stays as stored whatever the entry holds.
  TDynArray stored = Golden("reader.group.acm3");
  std::fill(stored.begin() + 4, stored.end(), 0);
  Put(kReaderType, 3, 0, stored);
  panel->FillReadersOnACM();
  EXPECT_EQ(Reader(3).ACMSerial(), "0A1B2C3D");
  EXPECT_FALSE(panel->ReaderOnACMList()->Changed());
  TReaderOnACM& entry = Reader(3);
  entry.SetACMSerial("FFFFFFFF");
  const char* serials[] = {"11111111", "2222AAAA", "33333333", "4444bbbb"};
  ASSERT_EQ(entry.ACMReaderList().Count(), 4);
  for (int k = 0; k < 4; ++k) entry.ACMReaderList().GetItem(k)->SetReaderSerialNumber(serials[k]);
  entry.SetUsed(true);
  entry.SetChanged(true);
  panel->SetReaderOnACM(&entry);
  EXPECT_EQ(Group(kReaderType, 3, 0, 20), Golden("reader.group.acm3"));
  panel->FillReadersOnACM();
  EXPECT_EQ(Reader(3).ACMSerial(), "0A1B2C3D");
  EXPECT_EQ(Reader(3).ACMReaderList().GetItem(3)->ReaderSerialNumber(), "4444BBBB");

  // An unused entry gets the default reader serials of its number; the serial stays.
  Put(kReaderType, 5, 0, TDynArray(20, 0x55));
  Reader(5).SetUsed(false);
  Reader(5).SetChanged(true);
  panel->SetReaderOnACMList(panel->ReaderOnACMList());
  EXPECT_EQ(Group(kReaderType, 5, 0, 20),
            (TDynArray{0x55, 0x55, 0x55, 0x55, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(Reader(5).ACMReaderList().GetItem(0)->ReaderSerialNumber(), "01020304");

  // The defaults into an entry of the caller's.
  TReaderOnACMList list;
  list.CreateItems(&TReaderOnACM::StaticClassInfo(), 1);
  TReaderOnACM& into = *list.GetItem(0);
  panel->GetReaderOnACMDefault(5, &into);
  EXPECT_EQ(into.ReaderOnACMNo(), 5u);
  EXPECT_FALSE(into.Used());
  EXPECT_EQ(into.ACMSerial(), "AAAAAAAA");
  EXPECT_EQ(into.ACMReaderList().GetItem(3)->ReaderSerialNumber(), "0D0E0F10");
}

}  // namespace panel::solvanta_module_records_test
