// What the data-stream viewer shows, without widgets: the image copy, the rows and the byte
// count, the cell texts of each line kind, the sort keys with their natural compare, and the
// search match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/site_tools/data_stream_rows.h"
#include "panel/items/panel_model_classes.h"

namespace data_stream_rows_test {

using namespace forms::site_tools;

// The braced list turns into a vector on return, so a case can write its bytes inline as
// Bytes({0x41, 0x0D}).
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> List) { return List; }

// Group GroupID of record RecordNo of record type RecordType in Image, made when absent.
panel::TDataStream* Group(panel::TRecordTypeGroupList& Image, int32_t RecordType, int32_t RecordNo, int32_t GroupID) {
  // Both calls below require the flag, but its value is not read here. Their results are
  // dereferenced at once, so they have to make a missing record type or record.
  bool isNew = false;
  panel::TDataStreamList* record = Image.GetRecordTypeList(RecordType, isNew)->GetDataStreamList(RecordNo, isNew);
  if (panel::TDataStream* found = record->GetDataStream(GroupID)) return found;
  auto made = std::make_unique<panel::TDataStream>();
  made->GroupID = GroupID;
  // The pointer is taken before the move, because made is null afterwards. The record owns the
  // group from then on, so the returned pointer is good only as long as the record keeps it.
  panel::TDataStream* raw = made.get();
  record->Add(std::move(made));
  return raw;
}

// An empty vector means the image is left alone, not set to zero bytes, so {} in a test stands for
// an image that was never given.
void SetImages(panel::TDataStream* G, const std::vector<uint8_t>& File, const std::vector<uint8_t>& Tmp,
               const std::vector<uint8_t>& Device) {
  panel::TEepromData* d = G->EepromData();
  if (!File.empty()) d->FileData().SetBytes(File.data(), File.size());
  if (!Tmp.empty()) d->TempFileData().SetBytes(Tmp.data(), Tmp.size());
  if (!Device.empty()) d->DeviceData().SetBytes(Device.data(), Device.size());
}

class DataStreamRows : public ::testing::Test {
 protected:
  // This runs before each test, ahead of the panel lists that the test bodies build.
  void SetUp() override { panel::RegisterPanelModelClasses(); }
};

TEST_F(DataStreamRows, TheImageTextShowsHexCharactersAndLength) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> Bytes;
    std::string Text;
  };
  // Each byte gives two hex digits and a space, then two more spaces precede the bracket, which is
  // why the empty image starts with two blanks. A control byte such as 0x0D or 0x1F becomes a dot,
  // while 0xE9 is shown as its Latin-1 character in UTF-8, two bytes in the text. The number in
  // parentheses counts image bytes, so that case still says 3.
  for (const Case& c : {Case{"A CR B", Bytes({0x41, 0x0D, 0x42}), "41 0D 42   [A.B] (3)"},
                        Case{"empty", {}, "  [] (0)"},
                        Case{"blank and high byte", Bytes({0x20, 0xE9, 0x1F}), "20 E9 1F   [ \xC3\xA9.] (3)"}}) {
    SCOPED_TRACE(c.Name);
    panel::TDSMemoryStream s;
    // For the empty case the stream stays as constructed, which is the state a group has before an
    // image arrives.
    if (!c.Bytes.empty()) s.SetBytes(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(ImageText(s), c.Text);
  }
}

// Record type 1 ("ZONE"), record 3, group 7 with its three images, and a default image that
// holds the group's file image only for record 3.
struct Image {
  panel::TRecordTypeGroupList Current, Defaults;
  Image() {
    SetImages(Group(Current, 1, 3, 1), Bytes({0x41}), Bytes({0x42}), Bytes({0x43, 0x44}));
    // The three images have different lengths and characters, "12", "3" and "456", so a line that
    // took the wrong image would show at once.
    SetImages(Group(Current, 1, 3, 7), Bytes({0x31, 0x32}), Bytes({0x33}), Bytes({0x34, 0x35, 0x36}));
    // Record 4 has group 7 here but not in Defaults, which the case "default without the group"
    // relies on.
    SetImages(Group(Current, 1, 4, 7), Bytes({0x01}), {}, {});
    SetImages(Group(Defaults, 1, 3, 7), Bytes({0x5A}), {}, {});
  }
};

TEST_F(DataStreamRows, CellTextsFollowTheLineKind) {
  Image image;
  // The texts get the address of image.Defaults, so image is declared first and is destroyed last.
  TDataStreamTexts texts(45412, &image.Defaults);
  const TRowPlan plan = PlanRows(image.Current);
  const auto* type = image.Current.Items(0);
  const auto* record = type->Items(0);
  const auto* group = record->GetDataStream(7);
  struct Case {
    const char* Name;
    TDataStreamRow Row;
    std::string Cells[4];
  };
  // Only the file line repeats record type, record number and group; the other three lines of a
  // group leave those columns blank. The count in the record type heading is its number of
  // records, here 3 and 4, hence (2).
  const Case cases[] = {
      {"record type", {type, 1, -1, -1, TLineKind::Heading}, {"[00001] ZONE (2)", "", "", ""}},
      {"record", {record, 1, 3, -1, TLineKind::Heading}, {"Record #", "00003", "", ""}},
      {"file", {group, 1, 3, 7, TLineKind::File},
       {"[00001] ZONE", "00003", "[007:07] Software Group ID Unknown", "File:    31 32   [12] (2)"}},
      {"temporary file", {group, 1, 3, 7, TLineKind::TmpFile}, {"", "", "", "TmpFile: 33   [3] (1)"}},
      {"device", {group, 1, 3, 7, TLineKind::Device}, {"", "", "", "Device:  34 35 36   [456] (3)"}},
      {"default", {group, 1, 3, 7, TLineKind::Default}, {"", "", "", "Default: 5A   [Z] (1)"}},
      {"default without the group", {image.Current.Items(0)->Items(1)->GetDataStream(7), 1, 4, 7, TLineKind::Default},
       {"", "", "", "Default: "}},
      {"no object", {nullptr, 1, 3, 7, TLineKind::File}, {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(texts.CellText(c.Row, column), c.Cells[column]) << "column " << column;
    }
  }
  // One record type heading, two record headings, and four lines for each of three groups (1 and 7
  // in record 3, 7 in record 4) make 15 rows.
  EXPECT_EQ(plan.Rows.size(), 1u + 2u + 4u * 3u);
}

TEST_F(DataStreamRows, CaptionsFollowTheProduct) {
  // The same ids are looked up under different product numbers. An id without a caption gives the
  // "Unknown" text for these products, not an empty string.
  EXPECT_EQ(RecordTypeCaption(45412, 1), "ZONE");
  EXPECT_EQ(RecordTypeCaption(45397, 69632), "WIRELESS MODULES");
  EXPECT_EQ(GroupCaption(45413, 1, 1), "ZONE LABEL");
  EXPECT_EQ(GroupCaption(45412, 69632, 69633), "Wireless repeaters");
  EXPECT_EQ(GroupCaption(45412, 1, 99), "Software Group ID Unknown");
  EXPECT_EQ(RecordTypeCaption(173, 65536 + 999999), "Software Record Type Unknown");
  // Any other panel: empty captions, but every row and its data.
  Image image;
  // This product number yields empty captions. The number in brackets and the count remain, so the
  // heading has two blanks where the caption would stand.
  TDataStreamTexts other(42276, &image.Defaults);
  const auto* group = image.Current.Items(0)->Items(0)->GetDataStream(7);
  EXPECT_EQ(other.CellText({image.Current.Items(0), 1, -1, -1, TLineKind::Heading}, 0), "[00001]  (2)");
  EXPECT_EQ(other.CellText({group, 1, 3, 7, TLineKind::File}, 2), "[007:07] ");
  EXPECT_EQ(other.CellText({group, 1, 3, 7, TLineKind::File}, 3), "File:    31 32   [12] (2)");
}

// Groups 0 and 65535 are the two ends of the counted range: 3 + 0 + 2 = 5. Group 65536 lies just
// beyond it, so its 5 bytes are left out.
TEST_F(DataStreamRows, TotalBytesCountDeviceImagesOfGroupsBelow65536) {
  panel::TRecordTypeGroupList image;
  SetImages(Group(image, 1, 1, 0), Bytes({1}), {}, Bytes({1, 2, 3}));
  SetImages(Group(image, 1, 1, 1), Bytes({1, 2}), {}, {});  // no device image: 0
  SetImages(Group(image, 1, 1, 65535), {}, {}, Bytes({1, 2}));
  SetImages(Group(image, 69632, 1, 65536), {}, {}, Bytes({1, 2, 3, 4, 5}));
  // The negative id would pass a plain signed test for "below 65536"; its 7 bytes must not count
  // either.
  SetImages(Group(image, 69632, 1, -4), {}, {}, Bytes({1, 2, 3, 4, 5, 6, 7}));
  const TRowPlan plan = PlanRows(image);
  EXPECT_EQ(plan.TotalBytes, 5);
  // Two record types, a record each, five groups of four lines.
  EXPECT_EQ(plan.Rows.size(), 2u + 2u + 5u * 4u);
  // The four lines of a group in the order file, temporary file, device, default.
  std::vector<TLineKind> kinds;
  // Headings have to carry a group id other than 0, or a Heading would turn up among the four
  // kinds collected here.
  for (size_t i = 0; i < plan.Rows.size(); ++i)
    if (plan.Rows[i].GroupID == 0) kinds.push_back(plan.Rows[i].LineKind);
  EXPECT_EQ(kinds, (std::vector<TLineKind>{TLineKind::File, TLineKind::TmpFile, TLineKind::Device, TLineKind::Default}));
}

TEST_F(DataStreamRows, TheCopyHoldsItsOwnImagesAndKeepsWhatAnEmptyImageDoesNotGive) {
  panel::TRecordTypeGroupList source, copy;
  // This leftover shares no id with the source. A copy that only added to its target would end
  // with two record types instead of one.
  SetImages(Group(copy, 9, 9, 9), Bytes({9}), {}, {});
  panel::TDataStream* g = Group(source, 1, 2, 3);
  SetImages(g, Bytes({1, 2}), {}, Bytes({3}));
  // A second group of the same id: its empty images leave the copy's as the first gave them.
  auto twin = std::make_unique<panel::TDataStream>();
  // The twin is built by hand and added directly, because Group would find the existing group 3
  // and return that one.
  twin->GroupID = 3;
  SetImages(twin.get(), {}, Bytes({7}), {});
  bool isNew = false;
  source.GetRecordTypeList(1, isNew)->GetDataStreamList(2, isNew)->Add(std::move(twin));

  CopyRecordImage(source, copy);
  ASSERT_EQ(copy.Count(), 1);  // emptied first
  panel::TDataStreamList* record = copy.Items(0)->Items(0);
  // Both source groups of id 3 end up in one group of the copy: file and device bytes come from
  // the first, the temporary file byte from the second.
  ASSERT_EQ(record->Count(), 1);
  panel::TEepromData* d = record->Items(0)->EepromData();
  EXPECT_EQ(d->FileData().Bytes(), Bytes({1, 2}));
  EXPECT_EQ(d->TempFileData().Bytes(), Bytes({7}));
  EXPECT_EQ(d->DeviceData().Bytes(), Bytes({3}));
  // Changing the source after the copy shows that the two do not share their bytes.
  g->EepromData()->FileData().SetBytes(Bytes({0xFF}));
  EXPECT_EQ(d->FileData().Bytes(), Bytes({1, 2}));
}

TEST_F(DataStreamRows, SortKeysAndTheirNaturalForms) {
  Image image;
  TDataStreamTexts texts(45412, &image.Defaults);
  const auto* group = image.Current.Items(0)->Items(0)->GetDataStream(1);
  struct Case {
    const char* Name;
    TDataStreamRow Row;
    std::string Keys[3];
  };
  // Keys differ from the cell texts: the heading's key has no record count, and the device line
  // has full keys although its first three cells are blank. Lines of one group thus have equal
  // keys and can stay together in a sort.
  const Case cases[] = {
      {"record type", {image.Current.Items(0), 1, -1, -1, TLineKind::Heading}, {"[00001] ZONE", "", ""}},
      {"record", {image.Current.Items(0)->Items(0), 1, 3, -1, TLineKind::Heading}, {"[00001] ZONE", "00003", ""}},
      {"device line", {group, 1, 3, 1, TLineKind::Device}, {"[00001] ZONE", "00003", "[00001] ZONE LABEL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int column = 0; column < 3; ++column) EXPECT_EQ(texts.SortKey(c.Row, column), c.Keys[column]);
    EXPECT_EQ(texts.SortKey(c.Row, kColData), "");
  }
  struct Natural {
    std::string Key, Form;
  };
  // Letters go to upper case and a number at the end is padded to four digits, so "Zone 7" becomes
  // "ZONE 0007". Only the last number is padded, a longer one such as "00003" keeps its digits,
  // and "[00005] Area 2" is reduced to "0002". The backtick case shows a final digit that stays
  // unpadded.
  for (const Natural& n : {Natural{"[00001] ZONE", "[00001] ZONE"}, Natural{"00003", "00003"},
                           Natural{"12", "0012"}, Natural{"Zone 7", "ZONE 0007"}, Natural{"[00005] Area 2", "0002"},
                           Natural{"Zone 7 of 7", "ZONE 7 OF 0007"}, Natural{"", ""}, Natural{"a`1", "A`1"},
                           Natural{"Label", "LABEL"}}) {
    SCOPED_TRACE(n.Key);
    EXPECT_EQ(NaturalKey(n.Key), n.Form);
  }
  // The compared forms are "ZONE 0007" and "ZONE 0012". As plain text "Zone 7" would come after
  // "Zone 12", because '7' is greater than '1'.
  EXPECT_LT(NaturalCompare("Zone 7", "zone 12"), 0);
  EXPECT_EQ(NaturalCompare("ZONE label", "zone LABEL"), 0);
}

TEST_F(DataStreamRows, TheSearchMatchesTheKeyInUpperCase) {
  Image image;
  TDataStreamTexts texts(45412, &image.Defaults);
  const auto* group = image.Current.Items(0)->Items(0)->GetDataStream(1);
  // A default line shows blanks in the first three columns, so a match here proves that the search
  // reads the sort key and not the visible cell.
  const TDataStreamRow line{group, 1, 3, 1, TLineKind::Default};
  // The caller passes the search text already in upper case; the literals below are written that
  // way for the same reason.
  EXPECT_TRUE(texts.Matches(line, kColRecordType, UpperText("zone")));
  EXPECT_TRUE(texts.Matches(line, kColGroup, "LABEL"));
  EXPECT_TRUE(texts.Matches(line, kColRecordNo, "003"));
  EXPECT_FALSE(texts.Matches(line, kColGroup, "SIREN"));
  // A record row has no group: it is skipped.
  EXPECT_FALSE(texts.Matches({image.Current.Items(0)->Items(0), 1, 3, -1, TLineKind::Heading}, kColGroup, "["));
}

}  // namespace data_stream_rows_test
