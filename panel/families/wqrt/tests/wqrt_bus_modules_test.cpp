// The bus-module records of a WQ/RT/Y panel and their stored list (against the golden
// streams of tests/data/build_wqrt_fixtures.py).
#include "wqrt_test_panel.h"

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "netmsg/stream_errors.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace panel::wqrt_testing {
namespace wqrt_bus_modules_test {

constexpr const char* kNullGuid = "{00000000-0000-0000-0000-000000000000}";
constexpr const char* kKeypadGuid = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}";

// Returns a copy of the bytes, because the view ends with the local stream. The string carries its
// length, so zero bytes in the stream do not cut it.
std::string Saved(const TWQRT_YBusModuleList& List) {
  foundation::TMemoryStream ms;
  List.SaveToStream(ms);
  return std::string(ms.View());
}

void Load(TWQRT_YBusModuleList& List, const TDynArray& Bytes) {
  foundation::TMemoryStream ms;
  ms.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Writing leaves the position at the end; without going back to 0 the list would find nothing to
  // read.
  ms.SetPosition(0);
  List.LoadFromStream(ms);
}

// The two records of the golden list: a keypad and a zone expander.
void AddGoldenRecords(TWQRT_YBusModuleList& List) {
  auto keypad = std::make_unique<TWQRT_YBusModule>();
  keypad->SetSerialNo("00A1B2C3");
  keypad->SetModuleLabel("Hall keypad");
  keypad->SetLCDModuleLabel("HALL KEYPAD");
  keypad->SetStrModuleGuid(kKeypadGuid);
  keypad->SetKeypadZone(5);
  keypad->SetModuleType(mt_WQ_RT_Keypad);
  keypad->SetBusID(3);
  keypad->SetHoldQPath1(1);
  keypad->SetHoldQPath2(2);
  // These two flags are set here although the stream does not carry them, so that a load can be
  // seen to leave them false.
  keypad->SetIsOfflineModule(true);
  keypad->SetSupervision(true);
  // Add takes over the record; the pointer is empty afterwards, so all setters have to come before
  // it. The order of the two Add calls is the order in the golden stream.
  List.Add(std::move(keypad));
  auto expander = std::make_unique<TWQRT_YBusModule>();
  expander->SetSerialNo("00FFEE01");
  expander->SetYV5ID(2);
  expander->SetModuleType(mt_WQ_RT_YV5);
  expander->SetBusID(7);
  List.Add(std::move(expander));
}

// Compares what the stream carries. IsOfflineModule and Supervision are left out on purpose, as
// they differ after a load.
void ExpectSamePublished(const TWQRT_YBusModule& A, const TWQRT_YBusModule& B) {
  EXPECT_EQ(A.SerialNo(), B.SerialNo());
  EXPECT_EQ(A.ModuleLabel(), B.ModuleLabel());
  EXPECT_EQ(A.LCDModuleLabel(), B.LCDModuleLabel());
  EXPECT_EQ(A.StrModuleGuid(), B.StrModuleGuid());
  EXPECT_TRUE(A.ModuleGuid() == B.ModuleGuid());
  EXPECT_EQ(A.YV5ID(), B.YV5ID());
  EXPECT_EQ(A.KeypadZone(), B.KeypadZone());
  EXPECT_EQ(A.ModuleType(), B.ModuleType());
  EXPECT_EQ(A.BusID(), B.BusID());
  EXPECT_EQ(A.NbrHoldQ(), B.NbrHoldQ());
  EXPECT_EQ(A.HoldQPath1(), B.HoldQPath1());
  EXPECT_EQ(A.HoldQPath2(), B.HoldQPath2());
  EXPECT_EQ(A.HoldQPath3(), B.HoldQPath3());
  EXPECT_EQ(A.HoldQPath4(), B.HoldQPath4());
}

// YV5ID starts at -1, not 0, and building a record leaves no change mark, although fields such as
// the GUID text are given values.
TEST(WQRTBusModules, ANewRecordHoldsItsDefaults) {
  TWQRT_YBusModule record;
  EXPECT_EQ(record.YV5ID(), -1);
  EXPECT_EQ(record.NbrHoldQ(), 4);
  EXPECT_EQ(record.StrModuleGuid(), kNullGuid);
  EXPECT_TRUE(platform::IsNullGuid(record.ModuleGuid()));
  EXPECT_EQ(record.ModuleType(), mt_WQ_RT_Uknown);
  EXPECT_FALSE(record.Changed());
}

TEST(WQRTBusModules, AListSavesAsTheGoldenStreamAndLoadsBack) {
  TWQRT_YBusModuleList list;
  AddGoldenRecords(list);
  const TDynArray golden = ReadDataFile("bus_modules.bin");
  ASSERT_FALSE(golden.empty());
  const std::string saved = Saved(list);
  // The saved bytes must match exactly, which fixes the order and form of the fields as well as
  // their values.
  EXPECT_EQ(saved, std::string(golden.begin(), golden.end()));

  TWQRT_YBusModuleList loaded;
  Load(loaded, golden);
  ASSERT_EQ(loaded.Count(), 2);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(loaded.GetItem(k)->ClassName(), "TWQRT_YBusModule");
    ExpectSamePublished(*loaded.GetItem(k), *list.GetItem(k));
  }
  EXPECT_FALSE(loaded.GetItem(0)->IsOfflineModule());
  EXPECT_FALSE(loaded.GetItem(0)->Supervision());
}

// An unknown class stops the load with an exception, but the records read before it stay in the
// list; there is no return to the earlier content. The message names the class that was found.
TEST(WQRTBusModules, AStoredListNamingAForeignClassEndsWithTheReadersError) {
  TWQRT_YBusModuleList list;
  try {
    Load(list, ReadDataFile("bus_modules_foreign.bin"));
    ADD_FAILURE() << "no error";
  } catch (const netmsg::EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("TWQWirelessSiren"), std::string::npos) << e.what();
  }
  ASSERT_EQ(list.Count(), 1);  // the keypad read before
  EXPECT_EQ(list.GetItem(0)->SerialNo(), "00A1B2C3");

  // Brings the list to three records, so the count of 0 shows that the load emptied it. A stream
  // of another list raises no exception, in contrast to a foreign record.
  AddGoldenRecords(list);
  Load(list, ReadDataFile("bus_modules_wrong_list.bin"));  // another list's stream
  EXPECT_EQ(list.Count(), 0);
}

TEST(WQRTBusModules, ABadGuidTextChangesNothing) {
  TWQRT_YBusModule record;
  record.SetStrModuleGuid(kKeypadGuid);
  // Text and GUID are two forms of one value. The copy lets the test show that a text that cannot
  // be converted changes neither of them.
  const platform::Guid held = record.ModuleGuid();
  EXPECT_THROW(record.SetStrModuleGuid("{not a guid}"), foundation::EConvertError);
  EXPECT_EQ(record.StrModuleGuid(), kKeypadGuid);
  EXPECT_TRUE(record.ModuleGuid() == held);

  // The GUID setter stores both, always, without a change mark.
  record.SetModuleGuid(platform::Guid{});
  EXPECT_EQ(record.StrModuleGuid(), kNullGuid);
  EXPECT_FALSE(record.Changed());
}

// Assign copies only some of the fields. BusID 9 and NbrHoldQ 2 differ from the source's 3 and 4,
// so a copy of either would show, and Supervision stays false although the source has true.
TEST(WQRTBusModules, AssignAndSyncKeepWhatTheyDoNotCopy) {
  TWQRT_YBusModuleList source;
  AddGoldenRecords(source);
  TWQRT_YBusModule target;
  target.SetBusID(9);
  target.SetNbrHoldQ(2);
  target.Assign(*source.GetItem(0));
  EXPECT_EQ(target.SerialNo(), "00A1B2C3");
  EXPECT_EQ(target.StrModuleGuid(), kKeypadGuid);
  EXPECT_TRUE(target.IsOfflineModule());
  EXPECT_EQ(target.BusID(), 9);
  EXPECT_EQ(target.NbrHoldQ(), 2);
  EXPECT_FALSE(target.Supervision());

  // SyncList takes only the source records marked changed, and clears their marks.
  TWQRT_YBusModuleList list;
  list.CopyList(&source);
  // Both records of the list are made to differ from the source. After SyncList the marked one has
  // the source's zone 5 again, and the unmarked one keeps its own serial number.
  list.GetItem(0)->SetKeypadZone(1);
  list.GetItem(1)->SetSerialNo("kept");
  source.GetItem(0)->SetChanged(true);
  source.GetItem(1)->SetChanged(false);
  list.SyncList(&source);
  EXPECT_EQ(list.GetItem(0)->KeypadZone(), 5);
  EXPECT_EQ(list.GetItem(1)->SerialNo(), "kept");
  EXPECT_FALSE(source.GetItem(0)->Changed());
}

}  // namespace wqrt_bus_modules_test
}  // namespace panel::wqrt_testing
