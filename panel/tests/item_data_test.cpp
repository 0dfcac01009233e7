// The EEPROM item's byte operations and the other items' own behaviour.
#include "panel/item_data.h"

#include "ds_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace panel {
namespace item_data_test {

using testing::HexOf;

// Fills the caller's stream and hands back its address, so an image can be built inside an
// argument list. The caller keeps ownership, and the stream has to outlive the use of the pointer.
TDSMemoryStream* Image(std::initializer_list<uint8_t> bytes, TDSMemoryStream& ms) {
  ms.SetBytes(TDynArray(bytes));
  return &ms;
}

// Two empty images are unequal, and so are images of different length, whatever mask the rows
// give. In the rows with 2 against 6 the one differing bit is 4, so mask 1 hides the difference
// and mask 4 shows it. Mask 0 does not mean "ignore everything": it gives false for that pair and
// true for identical bytes, the same as a full comparison.
TEST(EepromData, EepromsAreEqualComparesOnTheMask) {
  struct Case {
    TDynArray a, b;
    uint8_t mask;
    bool equal;
  };
  const Case cases[] = {
      {{}, {}, 0, false},
      {{}, {}, 255, false},
      {{1, 2, 3}, {1, 6, 3}, 1, true},
      {{1, 2, 3}, {1, 6, 3}, 4, false},
      {{1, 2, 3}, {1, 6, 3}, 0, false},
      {{1, 2, 3}, {1, 6, 3}, 255, false},
      {{1, 2, 3}, {1, 2, 3}, 0, true},
      {{1, 2, 3}, {1, 2}, 255, false},
      {{1, 2}, {}, 255, false},
  };
  for (const Case& c : cases) {
    TDSMemoryStream a, b;
    a.SetBytes(c.a);
    b.SetBytes(c.b);
    EXPECT_EQ(TEepromData::EepromsAreEqual(&a, &b, c.mask), c.equal)
        << testing::Hex(std::string(c.a.begin(), c.a.end())) << "/ " << testing::Hex(std::string(c.b.begin(), c.b.end()))
        << "mask " << int{c.mask};
  }
  // A null image answers false instead of being read.
  TDSMemoryStream a;
  EXPECT_FALSE(TEepromData::EepromsAreEqual(Image({1}, a), nullptr, 255));
}

TEST(EepromData, EepromsAreEqualExPicksTheTwoImages) {
  TEepromData e;
  e.SetFileEeprom({1, 2});
  e.SetTempFileEeprom({1, 2});
  e.SetDeviceEeprom({1, 3});
  EXPECT_TRUE(e.EepromsAreEqualEx(TEEpromCompareCriteria::compFileAndTemp));
  EXPECT_FALSE(e.EepromsAreEqualEx(TEEpromCompareCriteria::compFileAndDevice));
  EXPECT_FALSE(e.EepromsAreEqualEx(TEEpromCompareCriteria::compDeviceAndTemp));
  // With the device image brought into line, the comparison that was false a moment ago has to
  // turn true, so the answer must follow the current bytes.
  e.SetDeviceEeprom({1, 2});
  EXPECT_TRUE(e.EepromsAreEqualEx(TEEpromCompareCriteria::compDeviceAndTemp));
}

// The block is an in and out argument: after a write it holds the bytes that went into the image.
// Take A5 02 at offset 2 with mask 0F, over 30 F1. The low halves 5 and 0 differ, so the old high
// half is merged in and gives 35; 2 against 1 gives F2 the same way. When nothing is written, the
// block comes back as it was given.
TEST(EepromData, SetFileEepromBlock) {
  struct Case {
    const char* what;
    // Signed and 64 bits wide, so that 0xFFFFFFFF and -1 stay two different starts; in 32 bits
    // they would share one bit pattern.
    int64_t start;
    TDynArray da;
    uint8_t bits;
    bool result;
    std::string file;  // afterwards
    TDynArray daAfter;
  };
  // The file image is 10 20 30 F1 before each case.
  const Case cases[] = {
      {"block ending exactly at the end writes", 2, {0x31, 0xF2}, 255, true, "10 20 31 F2 ", {0x31, 0xF2}},
      {"one byte further changes nothing", 3, {0xF2, 0x00}, 255, false, "10 20 30 F1 ", {0xF2, 0x00}},
      {"the bits outside the mask are kept", 0, {0x1F, 0x2F}, 0x0F, true, "1F 2F 30 F1 ", {0x1F, 0x2F}},
      {"old bits merged in where the masked bits differ", 2, {0xA5, 0x02}, 0x0F, true, "10 20 35 F2 ", {0x35, 0xF2}},
      // The masked bits of the first byte agree, so it stays as given, other bits and all.
      {"a byte whose masked bits agree stays as given", 2, {0xA0, 0x02}, 0x0F, true, "10 20 A0 F2 ", {0xA0, 0xF2}},
      {"no byte differs on the mask: nothing is written", 2, {0xA0, 0x01}, 0x0F, false, "10 20 30 F1 ", {0xA0, 0x01}},
      {"mask 255 stops at the first differing byte and writes all", 0, {0x11, 0x22}, 255, true, "11 22 30 F1 ",
       {0x11, 0x22}},
      {"mask 0 never writes", 0, {0x11, 0x22}, 0, false, "10 20 30 F1 ", {0x11, 0x22}},
      {"a start near 4 GiB does not wrap round", 0xFFFFFFFF, {0x11, 0x22}, 255, false, "10 20 30 F1 ", {0x11, 0x22}},
      {"a negative start is past the end", -1, {0x11}, 255, false, "10 20 30 F1 ", {0x11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEepromData e;
    e.SetFileEeprom({0x10, 0x20, 0x30, 0xF1});
    // Moved off zero on purpose: the later check for position 0 then proves that a successful
    // write rewinds the stream.
    e.FileData().SetPosition(3);
    // A working copy, since the call may rewrite the block and the rows are const.
    TDynArray da = c.da;
    EXPECT_EQ(e.SetFileEepromBlock(c.start, da, c.bits), c.result);
    EXPECT_EQ(HexOf(e.FileData()), c.file);
    EXPECT_EQ(da, c.daAfter);
    if (c.result) {
      EXPECT_EQ(e.FileData().Position(), 0);
    }
  }
  // A new item has no file image, so even one byte at offset 0 lies past the end and is refused.
  TEepromData empty;
  TDynArray da = {1};
  EXPECT_FALSE(empty.SetFileEepromBlock(0, da, 255));
}

// False has two meanings here: the masked bytes agree, or the range cannot be compared at all. A
// caller must not read it as proof of equality. At offset 1 the bytes 12 and 02 differ in the high
// half, so mask 0F gives false and F0 true; mask 0 again compares whole bytes. At offset 3, 04 and
// 05 differ in the lowest bit, which mask 01 sees and 02 does not.
TEST(EepromData, FileAndDeviceBlockDifference) {
  TEepromData e;
  e.SetFileEeprom({0x01, 0x12, 0x03, 0x04});
  e.SetDeviceEeprom({0x01, 0x02, 0x03, 0x05});
  struct Case {
    int64_t start, len;
    uint8_t bits;
    bool different;
  };
  const Case cases[] = {
      {0, 1, 255, false}, {0, 2, 255, true},  {1, 1, 0x0F, false}, {1, 1, 0xF0, true},
      {1, 1, 0, true},    {3, 1, 0x01, true}, {3, 1, 0x02, false}, {0, 4, 255, true},
      {1, 4, 255, false},                       // passes the end
      {0xFFFFFFFF, 2, 255, false},              // would wrap round in 32 bits
      {3, std::numeric_limits<int64_t>::max(), 255, false},
      {-1, 2, 255, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(e.IsFileAndDeviceEepromBlockAreDifferent(c.start, c.len, c.bits), c.different)
        << c.start << "+" << c.len << " mask " << int{c.bits};
  // Offset 1 still holds 12 against 02, so the false below can come from the unequal sizes alone.
  e.SetDeviceEeprom({0x01, 0x02, 0x03});
  EXPECT_FALSE(e.IsFileAndDeviceEepromBlockAreDifferent(0, 2, 255));  // sizes differ
}

// A stored range whose end lies before its start counts as past the end: in 32 bits its
// length would wrap round to almost 4 GiB and, added to the start, to a small end.
TEST(AddressRange, InvertedRangeCountsAsPastTheEnd) {
  TEepromData e;
  e.SetFileEeprom({1, 2, 3, 4, 5, 6, 7, 8});
  // Every byte differs from the file image, so "different" is true exactly when the range fits.
  // That lets one expected flag serve both the comparison and the byte fetch below.
  e.SetDeviceEeprom({9, 9, 9, 9, 9, 9, 9, 9});
  TAddressRange range;
  struct Case {
    uint32_t start, end;
    int64_t length;
    bool different;
  };
  // The end is inclusive, so 2..5 has length 4 and 7..7 length 1. Both inverted rows give -1, even
  // 5..4, where end - start + 1 would be 0: the value is a marker, not a distance. The full 32-bit
  // range needs 0x100000000, which is why the length is 64 bits wide.
  const Case cases[] = {{2, 5, 4, true}, {7, 7, 1, true}, {4, 2, -1, false}, {5, 4, -1, false}, {0, 0xFFFFFFFF, 0x100000000, false}};
  for (const Case& c : cases) {
    range.RangeStart = c.start;
    range.RangeEnd = c.end;
    EXPECT_EQ(range.BlockLength(), c.length);
    EXPECT_EQ(e.IsFileAndDeviceEepromBlockAreDifferent(range.RangeStart, range.BlockLength(), 255), c.different)
        << c.start << ".." << c.end;
    TDSMemoryStream ms;
    EXPECT_EQ(e.GetFileEepromBytes(range.RangeStart, range.BlockLength(), &ms), c.different);
  }
}

// The chosen image is compared with the device image, but all three take part in the
// preconditions: with an empty temp-file image the answer is false even when the file image is the
// one chosen and matches.
TEST(EepromData, EepromBytesAreEqual) {
  struct Case {
    const char* what;
    TDynArray temp, file, device;
    int64_t start, count;
    // tempFile true compares the temp-file image with the device image, false the file image.
    bool tempFile, equal;
  };
  const Case cases[] = {
      {"file range equal", {9, 9}, {1, 2}, {1, 3}, 0, 1, false, true},
      {"file range differs", {9, 9}, {1, 2}, {1, 3}, 0, 2, false, false},
      {"temp-file range", {1, 3}, {7, 7}, {1, 3}, 0, 2, true, true},
      {"temp-file image empty", {}, {1, 2}, {1, 2}, 0, 2, false, false},
      {"device image empty", {1, 2}, {1, 2}, {}, 0, 2, false, false},
      {"file differs in size", {1, 2}, {1, 2, 3}, {1, 2}, 0, 2, false, false},
      {"temp-file differs in size", {1}, {1, 2}, {1, 2}, 0, 1, true, false},
      {"range passes the end", {1, 2}, {1, 2}, {1, 2}, 1, 2, false, false},
      {"range wraps in 32 bits", {1, 2}, {1, 2}, {1, 2}, 0xFFFFFFFF, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh item for each row matters: setting an empty array does not clear a file image that
    // has bytes, so a reused item could carry old bytes into the rows that need an empty one.
    TEepromData e;
    e.SetTempFileEeprom(c.temp);
    e.SetFileEeprom(c.file);
    e.SetDeviceEeprom(c.device);
    EXPECT_EQ(e.EepromBytesAreEqual(c.start, c.count, c.tempFile), c.equal);
  }
}

// A successful fetch replaces the target's whole contents, and a refused one leaves them alone.
// The end may equal the image size but not exceed it: of four bytes, start 2 with count 2 ends at
// 4 and works, start 3 ends at 5 and fails.
TEST(EepromData, GetAndReplaceBytes) {
  TEepromData e;
  e.SetFileEeprom({1, 2, 3, 4});
  TDSMemoryStream ms;
  ms.SetBytes({7});
  struct Get {
    int64_t start, count;
    bool ok;
    std::string after;
  };
  // The rows share the target stream, so their order counts: the refused ones still show the 03 04
  // fetched by the second row.
  for (const Get& g : {Get{1, 2, true, "02 03 "}, Get{2, 2, true, "03 04 "}, Get{3, 2, false, "03 04 "},
                       Get{0xFFFFFFFF, 2, false, "03 04 "}, Get{0, -1, false, "03 04 "}}) {
    EXPECT_EQ(e.GetFileEepromBytes(g.start, g.count, &ms), g.ok) << g.start;
    EXPECT_EQ(HexOf(ms), g.after);
  }
  EXPECT_FALSE(e.GetFileEepromBytes(0, 1, nullptr));
  EXPECT_FALSE(e.GetDeviceEepromBytes(0, 0, &ms));  // empty image

  TDSMemoryStream two;
  two.SetBytes({0xA, 0xB});
  EXPECT_TRUE(e.ReplaceFileEepromBytes(2, &two));
  EXPECT_EQ(HexOf(e.FileData()), "01 02 0A 0B ");
  EXPECT_FALSE(e.ReplaceFileEepromBytes(3, &two));
  EXPECT_FALSE(e.ReplaceFileEepromBytes(0xFFFFFFFF, &two));
  // An empty source is refused although zero bytes would fit anywhere.
  TDSMemoryStream none;
  EXPECT_FALSE(e.ReplaceFileEepromBytes(0, &none));
  EXPECT_FALSE(e.ReplaceDeviceEepromBytes(0, &two));  // empty image
  EXPECT_EQ(HexOf(e.FileData()), "01 02 0A 0B ");

  // The image itself as the target.
  EXPECT_TRUE(e.GetFileEepromBytes(1, 2, &e.FileData()));
  // The image has shrunk to the bytes taken from itself: offsets 1 and 2 of 01 02 0A 0B. The call
  // therefore has to read them before it overwrites the target.
  EXPECT_EQ(HexOf(e.FileData()), "02 0A ");

  // Extra data keeps the same bounds: with three bytes, two more at offset 2 would end at 4 and
  // are refused, at offset 1 they end at 3 and fit.
  TExtraData x;
  x.SetData({5, 6, 7});
  EXPECT_TRUE(x.GetDataBytes(1, 2, &ms));
  EXPECT_EQ(HexOf(ms), "06 07 ");
  EXPECT_FALSE(x.ReplaceDataBytes(2, &two));
  EXPECT_TRUE(x.ReplaceDataBytes(1, &two));
  EXPECT_EQ(HexOf(x.Data()), "05 0A 0B ");
}

TEST(EepromData, ImageSettersAndSizes) {
  TEepromData e;
  e.SetFileEepromSize(0, 0xFF);
  EXPECT_TRUE(e.FileEepromIsEmpty());
  e.SetFileEepromSize(3, 0xFF);
  EXPECT_EQ(HexOf(e.FileData()), "FF FF FF ");
  // Setting an empty array is no way to clear the image: the three FF bytes stay.
  e.SetFileEeprom({});
  EXPECT_EQ(HexOf(e.FileData()), "FF FF FF ");
  e.SetDeviceEeprom({1, 2});
  EXPECT_EQ(e.DeviceDataSize, 2u);
  TDynArray da = {9};
  // With an empty image the result is 0 and the caller's array keeps its old contents, so the
  // returned size has to be checked before the array is used.
  EXPECT_EQ(e.GetTempFileEeprom(da), 0u);
  EXPECT_EQ(da, TDynArray{9});
  EXPECT_EQ(e.GetFileEeprom(da), 3u);
  EXPECT_EQ(da, (TDynArray{0xFF, 0xFF, 0xFF}));
  // The temp-file image is still empty at this point, so one empty image is not enough for true.
  EXPECT_FALSE(e.EepromsAreEmpty());
  EXPECT_TRUE(TEepromData().EepromsAreEmpty());
}

// The kept answer of ImagesAlike is forgotten by every change of either image: each case
// starts from alike images (the answer asked, so kept) and changes one of them.
TEST(EepromData, ImagesAlikeFollowsEveryChange) {
  struct Case {
    const char* name;
    std::function<void(TEepromData&)> change;
    bool alike;
  };
  TEepromData other;
  other.SetFileEeprom({1, 2, 3});
  other.SetDeviceEeprom({1, 2, 4});
  TDSMemoryStream nine;
  nine.SetBytes(TDynArray{9});
  // FileData() and DeviceData() hand out a stream that is written without any setter, and the kept
  // answer must fall there too. "device sized" keeps the length 3, so it is the fill with 0 that
  // makes the images differ. "cleared" ends alike because both images are empty, unlike
  // EepromsAreEqual, which calls two empty images unequal.
  const Case cases[] = {
      {"file set", [](TEepromData& e) { e.SetFileEeprom({1, 2, 4}); }, false},
      {"device set", [](TEepromData& e) { e.SetDeviceEeprom({1, 2}); }, false},
      {"file sized", [](TEepromData& e) { e.SetFileEepromSize(4, 0); }, false},
      {"device sized", [](TEepromData& e) { e.SetDeviceEepromSize(3, 0); }, false},
      {"file block", [](TEepromData& e) { TDynArray da{9}; e.SetFileEepromBlock(1, da, 255); }, false},
      {"file bytes replaced", [&](TEepromData& e) { e.ReplaceFileEepromBytes(0, &nine); }, false},
      {"device bytes replaced", [&](TEepromData& e) { e.ReplaceDeviceEepromBytes(2, &nine); }, false},
      {"file written in place", [](TEepromData& e) { e.FileData().Memory()[0] = 7; }, false},
      {"device written in place", [](TEepromData& e) { e.DeviceData().Memory()[1] = 7; }, false},
      {"device appended",
       [](TEepromData& e) {
         TDSMemoryStream& device = e.DeviceData();
         device.Seek(0, TDSMemoryStream::TSeekOrigin::soEnd);
         device.Write("x", 1);
       },
       false},
      {"assigned", [&](TEepromData& e) { e.Assign(other); }, false},
      {"cleared", [](TEepromData& e) { e.Init(); }, true},
      {"temp file set", [](TEepromData& e) { e.SetTempFileEeprom({5}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEepromData e;
    e.SetFileEeprom({1, 2, 3});
    e.SetDeviceEeprom({1, 2, 3});
    // Without this question no answer would be kept, and the check after the change could not show
    // that an old one was dropped.
    ASSERT_TRUE(e.ImagesAlike());
    c.change(e);
    EXPECT_EQ(e.ImagesAlike(), c.alike);
  }
  // A kept "different" is forgotten as well.
  TEepromData e;
  e.SetFileEeprom({1});
  e.SetDeviceEeprom({2});
  ASSERT_FALSE(e.ImagesAlike());
  e.DeviceData().Memory()[0] = 1;
  EXPECT_TRUE(e.ImagesAlike());
}

// CR LF, a lone CR and a lone LF each end a line. A break at the very end adds no empty line, two
// in a row give one between them, and the text stops at the first NUL, so A, NUL, B yields just A.
TEST(WideStrings, TextAndLines) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"", {}},
      {u"A\r\nB\r\n", {u"A", u"B"}},
      {u"A\r\nB", {u"A", u"B"}},
      {u"A\rB\nC", {u"A", u"B", u"C"}},
      {u"A\r\n\r\nB", {u"A", u"", u"B"}},
      {std::u16string(u"A\0B", 3), {u"A"}},
  };
  for (const Case& c : cases) {
    TDSWideStrings list;
    // An old line is present so that the check also shows SetText replacing the list, not
    // appending to it.
    list.Add(u"old");
    list.SetText(c.text);
    EXPECT_EQ(list.Strings, c.lines);
  }
  // Text() puts CR LF after each line, the last one included, so an empty last line is still
  // visible as a second break.
  TDSWideStrings list;
  list.Add(u"A");
  list.Add(u"");
  EXPECT_EQ(list.Text(), u"A\r\n\r\n");
}

TEST(ItemData, AssignCopiesDeeply) {
  TEepromData e;
  e.Version = 4;
  e.Revision = 5;
  e.SetFileEeprom({1});
  e.SetDeviceEeprom({2});
  e.SetTempFileEeprom({3});
  e.EepromAreDifferent = true;
  TEepromData copy;
  copy.Assign(e);
  // Changed after the copy was made: the 01 expected from the copy shows that it holds its own
  // bytes.
  e.FileData().Memory()[0] = 9;
  EXPECT_EQ(HexOf(copy.FileData()), "01 ");
  EXPECT_EQ(HexOf(copy.DeviceData()), "02 ");
  EXPECT_EQ(HexOf(copy.TempFileData()), "03 ");
  EXPECT_EQ(copy.DeviceDataSize, 1u);
  EXPECT_TRUE(copy.EepromAreDifferent);
  EXPECT_EQ(copy.Version, 4);
  EXPECT_EQ(copy.Revision, 5);

  TPictureData p;
  p.Picture.SetGraphic(u"bmp", {1, 2});
  p.PictureExt = u"bmp";
  p.PictureSize = 2;
  p.Name = u"n";
  TPictureData pc;
  pc.Assign(p);
  EXPECT_EQ(pc.Picture.Extension(), u"bmp");
  EXPECT_EQ(pc.Picture.SavedData(), (TDynArray{1, 2}));
  EXPECT_EQ(pc.PictureExt, u"bmp");
  EXPECT_EQ(pc.PictureSize, 2u);
  EXPECT_EQ(pc.Name, u"n");

  TAddressRange r;
  r.RangeEnd = 7;
  r.MsgID = 3;
  TAddressRange rc;
  rc.Assign(r);
  EXPECT_EQ(rc.RangeEnd, 7u);
  EXPECT_EQ(rc.MsgID, 3);
  EXPECT_EQ(rc.LabelType, -1);

  // Across kinds only Version and Revision travel.
  TExtraData x;
  x.Assign(e);
  EXPECT_EQ(x.Version, 4);
  EXPECT_TRUE(x.DataIsEmpty());
}

}  // namespace item_data_test
}  // namespace panel
