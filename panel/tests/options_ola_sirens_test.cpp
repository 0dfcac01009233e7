// The OLA wireless sirens: the siren's own stream against the fixture assembled by hand
// (tests/data/build_options_fixtures.py), reading another class's or a broken stream, the
// comparison, and the list's transceiver serial number, copy and sync.
#include "options_test_support.h"

#include "foundation/errors.h"
#include "panel/options/ola_sirens.h"
#include "panel/options/panel_timings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace panel {
namespace options_ola_sirens_test {

// Reads the whole file as raw bytes; binary mode keeps line-end bytes as they are. HRVS_TEST_DATA
// replaces the default data folder, which is relative to the working directory. A file that cannot
// be opened raises no error here: the result is an empty string, so a caller must check the size
// before indexing it.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : "panel/tests/data") + "/options_streams_fuzz/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Save(const foundation::THalvionObject& object) {
  foundation::TMemoryStream ms;
  object.SaveToStream(ms);
  return std::string(ms.View());
}

void Load(foundation::THalvionObject& object, std::string_view bytes) {
  foundation::TMemoryStream ms;
  ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The bytes were just written through the same stream, so it has to go back to the start before
  // the object can read them.
  ms.SetPosition(0);
  object.LoadFromStream(ms);
}

class OlaSirensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

TEST_F(OlaSirensTest, ASirenSavesTheAssembledBytesAndLoadsBackItsStreamedPartOnly) {
  const TOlaWirelessSiren fresh;
  EXPECT_EQ(fresh.SirenNo, -1);
  EXPECT_TRUE(fresh.SerialNo().empty());

  TOlaWirelessSiren siren;
  siren.SirenNo = 4;
  siren.SetSerialNo("A1B2C3");
  siren.SetAssignedToPartitionNo(2);
  siren.SetUsed(true);
  siren.SetSirenLabel(u"Entr\u00e9e");
  siren.SetSirenLocation(u"Hall 2");
  siren.SetChanged(false);

  // The fixture carries one leading byte, 0xF0, that is not part of what the siren saves, so the
  // comparison and the load both start at byte 1. The size assertion has to come first: on an
  // empty fixture seed[0] and substr(1) would both be out of range.
  const std::string seed = Fixture("TOlaWirelessSiren_stream.bin");
  ASSERT_GT(seed.size(), 1u);
  EXPECT_EQ(static_cast<uint8_t>(seed[0]), 0xF0);
  EXPECT_EQ(Save(siren), seed.substr(1));

  TOlaWirelessSiren back;
  // The preset differs from both the empty default and the source siren's "A1B2C3", so the check
  // below can tell a serial number left alone from one cleared or loaded.
  back.SetSerialNo("KEEP");
  Load(back, seed.substr(1));
  EXPECT_EQ(back.SirenLabel(), u"Entr\u00e9e");
  EXPECT_EQ(back.SirenLocation(), u"Hall 2");
  EXPECT_TRUE(back.Used());
  EXPECT_TRUE(back.Active());
  // What does not travel keeps the loading siren's values.
  EXPECT_EQ(back.SirenNo, -1);
  EXPECT_EQ(back.SerialNo(), "KEEP");
  EXPECT_EQ(back.AssignedToPartitionNo(), 0);
}

TEST_F(OlaSirensTest, AnotherClassOrABrokenStreamLeavesWhatItShould) {
  TOlaWirelessSiren source;
  source.SetSirenLabel(u"Garage");
  source.SetSirenLocation(u"North wall");
  const std::string bytes = Save(source);

  // Another class's stream: the siren stays as it was, without error.
  TKRNPanelTiming other;
  std::string otherBytes;
  {
    foundation::TMemoryStream ms;
    netmsg::TPSWriter writer(ms);
    // The signature goes in front of the other class's data so that the stream gets past the
    // signature check and the class itself is what does not match.
    writer.WriteSignature();
    other.Write_Data(writer);
    otherBytes = std::string(ms.View());
  }
  TOlaWirelessSiren untouched;
  untouched.SetSirenLabel(u"Mine");
  EXPECT_NO_THROW(Load(untouched, otherBytes));
  EXPECT_EQ(untouched.SirenLabel(), u"Mine");

  // A wrong signature: the reader's error, nothing read.
  TOlaWirelessSiren badSignature;
  std::string wrong = bytes;
  wrong[0] = 'X';
  EXPECT_THROW(Load(badSignature, wrong), foundation::Exception);
  EXPECT_TRUE(badSignature.SirenLabel().empty());

  // A cut stream: the reader's error; what was read before it stays.
  TOlaWirelessSiren cut;
  // Loading is not all or nothing. The label comes before the location, so with the last four
  // bytes gone the label has already been set when the reader fails, while the location is still
  // empty.
  EXPECT_THROW(Load(cut, bytes.substr(0, bytes.size() - 4)), foundation::Exception);
  EXPECT_EQ(cut.SirenLabel(), u"Garage");
  EXPECT_TRUE(cut.SirenLocation().empty());
}

TEST_F(OlaSirensTest, TheComparisonLeavesTheSirensOwnNumberOutAndAssignCopiesIt) {
  TOlaWirelessSiren a, b;
  b.SirenNo = 7;
  // SirenNo is -1 on one side and 7 on the other, yet the two count as equal; the partition number
  // set next is enough to make them differ.
  EXPECT_FALSE(a.IsDifferent(&b));
  b.SetAssignedToPartitionNo(1);
  EXPECT_TRUE(a.IsDifferent(&b));
  a.Assign(b);
  EXPECT_EQ(a.SirenNo, 7);
  EXPECT_FALSE(a.IsDifferent(&b));
  const TKRNPanelTiming notASiren;
  // An object of another class counts as different; the comparison does not throw.
  EXPECT_TRUE(a.IsDifferent(&notASiren));
}

TEST_F(OlaSirensTest, TheListKeepsTheTransceiverNumberAndCopiesAndSyncsItsSirens) {
  TOlaWirelessSirenList list;
  EXPECT_EQ(list.TQX4SerialNo(), "00000000");
  EXPECT_EQ(list.Count(), 0);
  // Setting the serial number already held does not mark the list changed; only the new value
  // below does.
  list.SetTQX4SerialNo("00000000");
  EXPECT_FALSE(list.Changed());
  list.SetTQX4SerialNo("12345678");
  EXPECT_TRUE(list.Changed());

  list.CreateItems(&TOlaWirelessSiren::StaticClassInfo(), 3);
  list.GetItem(1)->SetSirenLabel(u"Yard");
  list.GetItem(1)->SirenNo = 11;
  // Item 1 is found under number 2 although its SirenNo is 11, so the lookup goes by the item's
  // own number, which starts at 1, and not by SirenNo.
  ASSERT_EQ(list.GetItemsWithNo(2), list.GetItem(1));

  TOlaWirelessSirenList copy;
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.TQX4SerialNo(), "12345678");
  EXPECT_EQ(copy.GetItem(1)->SirenLabel(), u"Yard");
  EXPECT_EQ(copy.GetItem(1)->SirenNo, 11);

  // Sync over the indexes both lists have: a shorter source leaves the rest alone.
  TOlaWirelessSirenList shorter;
  shorter.SetTQX4SerialNo("87654321");
  shorter.CreateItems(&TOlaWirelessSiren::StaticClassInfo(), 1);
  shorter.GetItem(0)->SetSirenLocation(u"Gate");
  copy.SyncList(&shorter);
  EXPECT_EQ(copy.TQX4SerialNo(), "87654321");
  EXPECT_EQ(copy.GetItem(0)->SirenLocation(), u"Gate");
  EXPECT_EQ(copy.GetItem(1)->SirenLabel(), u"Yard");
}

}  // namespace options_ola_sirens_test
}  // namespace panel
