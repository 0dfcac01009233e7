// The stored forms of the programming image: the binary encoding (written) and the older
// property-list encoding (read, and written only for a record type that still holds
// version 1), compared byte for byte with the layouts and with fixtures assembled by hand
// (tests/data/build_datastream_fixtures.py).
#include "panel/data_stream.h"

#include "catalog_tree.h"
#include "ds_test_support.h"
#include "netmsg/stream_errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace panel {
namespace stored_forms_test {

using testing::Bytes;
using testing::Content;
using testing::DumpStored;
using testing::Hex;
using testing::LoadBytes;
using testing::ReadFixture;
using testing::Saved;

// The bytes of one item alone, beginning with its kind as a 32-bit number and without a record or
// group around it.
std::string ItemBinary(TItemData& item) {
  TDSMemoryStream ms;
  item.Write_BinaryData(ms);
  return Content(ms);
}

// ---------------------------------------------------------------------------------------
// Item forms of the binary encoding

TEST(StoredForms, ItemBinaryFormsFollowTheirLayouts) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<TItemData>()> make;
    std::string expected;
  };
  // The kinds at the front of the expected bytes are 0 for EEPROM, 1 for extra data, 2 for
  // pictures, 3 for text and 4 for address ranges. Numbers are stored with the low byte first.
  const Case cases[] = {
      {"EEPROM item: empty temp-file and device images, 4-byte file image, 21 bytes",
       [] {
         // Each of the three images is stored as a length and its bytes, and an empty one keeps
         // its length field: 4 for the kind, 1, three times 4 for the lengths and 4 data bytes
         // make 21.
         auto e = std::make_unique<TEepromData>();
         e->SetFileEeprom({0xDE, 0xAD, 0xBE, 0xEF});
         return e;
       },
       Bytes().le32(0).u8({0}).le32(0).le32(4).u8({0xDE, 0xAD, 0xBE, 0xEF}).le32(0).str()},
      {"text item with the lines A and B: m = 6 and 12 bytes",
       [] {
         // The length counts UTF-16 characters, not bytes, and each line takes its own line end
         // with it: A, CR, LF, B, CR, LF are 6 characters in 12 bytes.
         auto t = std::make_unique<TTextData>();
         t->TextList.Add(u"A");
         t->TextList.Add(u"B");
         return t;
       },
       Bytes().le32(3).le32(6).u8({'A', 0, 13, 0, 10, 0, 'B', 0, 13, 0, 10, 0}).str()},
      {"picture: n characters of extension stored as its first n bytes of UTF-16",
       [] {
         auto p = std::make_unique<TPictureData>();
         // The stored extension length is 4, for "jpeg", but just 4 bytes follow, which hold "jp".
         // The name has its full two bytes per character, and the picture's bytes come last
         // although their size stands first.
         p->Picture.SetGraphic(u"jpeg", {1, 2, 3});
         p->Name = u"Lg";
         return p;
       },
       Bytes().le32(2).le32(3).le32(4).u8({'j', 0, 'p', 0}).le32(2).u8({'L', 0, 'g', 0}).u8({1, 2, 3}).str()},
      {"empty picture: the size 0 only",
       [] { return std::make_unique<TPictureData>(); },
       Bytes().le32(2).le32(0).str()},
      {"address range: MsgID before LabelType",
       [] {
         auto a = std::make_unique<TAddressRange>();
         a->RangeStart = 0x15190;
         a->RangeEnd = 0x1528F;
         a->BitsUsed = 0x81;
         a->LoBlockCounterId = 161;
         a->HiBlockCounterId = 162;
         // LabelType keeps its default of -1, written as FFFFFFFF. As it differs from the 7 given
         // here, the two fields written in the wrong order would show.
         a->MsgID = 7;
         return a;
       },
       Bytes().le32(4).le32(0x15190).le32(0x1528F).u8({0x81}).le32(161).le32(162).le32(7).le32(0xFFFFFFFF).str()},
      {"extra data", [] {
         auto x = std::make_unique<TExtraData>();
         x->SetData({9, 8});
         return x;
       },
       Bytes().le32(1).le32(2).u8({9, 8}).str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = c.make();
    const std::string written = ItemBinary(*item);
    EXPECT_EQ(Hex(written), Hex(c.expected));
    // Read back after the kind, the item writes the same bytes again.
    TDSMemoryStream ms;
    testing::SetContent(ms, written);
    // Steps over the kind. A reader needs it beforehand to choose the class, so the item's own
    // read starts behind it.
    ms.SetPosition(4);
    auto back = CreateItemOfKind(static_cast<uint32_t>(item->ItemType()));
    ASSERT_TRUE(back->Read_BinaryData(ms));
    // An item has to take exactly its own bytes, since inside a group the next item starts right
    // behind it.
    EXPECT_EQ(ms.Position(), ms.Size());
    EXPECT_EQ(Hex(ItemBinary(*back)), Hex(c.expected));
  }
  // An empty item still takes 17 bytes: the kind, one byte and three zero lengths.
  EXPECT_EQ(ItemBinary(*std::make_unique<TEepromData>()).size(), 17u);
  TEepromData e;
  e.SetFileEeprom({1, 2, 3, 4});
  EXPECT_EQ(ItemBinary(e).size(), 21u);
}

// The extension comes back as an n-character text built from the first n bytes that were
// written; name and bytes come back whole, and saving again gives the same bytes.
TEST(StoredForms, PictureRoundTripKeepsNameBytesAndTheStoredExtension) {
  TDataStreamList record;
  // A record stores just the kinds in this set. Its default is the EEPROM kind alone, so without
  // this line the picture would be left out.
  record.ItemTypeToSave = {TItemDataType::idtPicture};
  auto group = std::make_unique<TDataStream>();
  group->GroupID = 1;
  TPictureData* picture = group->PictureData();
  picture->Picture.SetGraphic(u"png", testing::kPng);
  // A letter outside ASCII shows that the name is kept as UTF-16 and not narrowed to bytes.
  picture->Name = u"Gr\u00FCn";
  record.Add(std::move(group));
  const std::string first = Saved(record);

  TDataStreamList back;
  LoadBytes(back, first);
  ASSERT_EQ(back.Count(), 1);
  ASSERT_EQ(back.Items(0)->Count(), 1);
  const auto* p = dynamic_cast<TPictureData*>(back.Items(0)->Items(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Name, u"Gr\u00FCn");
  EXPECT_EQ(p->Picture.SavedData(), testing::kPng);
  // The first 3 bytes of "png" in UTF-16 are p, 0, n. Read into a text of 3 characters they give
  // p, n and a zero character; the explicit length keeps that zero in the expected text.
  EXPECT_EQ(p->Picture.Extension(), std::u16string(u"pn\0", 3));
  // The binary encoding does not carry the set, so the loaded record has to be told again before
  // it is saved.
  back.ItemTypeToSave = {TItemDataType::idtPicture};
  EXPECT_EQ(Hex(Saved(back)), Hex(first));
}

// ---------------------------------------------------------------------------------------
// Whole images, record types and records against the hand-assembled fixtures

TEST(StoredForms, WrittenImageIsTheHandAssembledVersion2Image) {
  TRecordTypeGroupList image;
  testing::BuildCatalogImage(image);
  EXPECT_EQ(Hex(Saved(image)), Hex(ReadFixture("image_v2.bin")));
  // Checked after saving, because saving sets the version on the record types themselves.
  for (const auto& recordType : image.List()) EXPECT_EQ(recordType->Version, 2);
}

TEST(StoredForms, Version2ImageLoads) {
  TRecordTypeGroupList image;
  LoadBytes(image, ReadFixture("image_v2.bin"));
  ASSERT_EQ(image.Count(), 2);
  const TRecordTypeList& rt29 = *image.Items(0);
  EXPECT_EQ(rt29.RecordType, 29);
  EXPECT_TRUE(rt29.Different);
  EXPECT_EQ(rt29.Version, 2);
  ASSERT_EQ(rt29.Count(), 2);
  const TDataStreamList& a = *rt29.Items(0);
  EXPECT_EQ(a.RecordNo, 1);
  EXPECT_EQ(a.GUID(), testing::GuidOf(testing::kGuidA));
  EXPECT_TRUE(a.Different);
  // The owner matters beyond navigation: when a record is saved, the version of its record type
  // decides the encoding.
  EXPECT_EQ(a.Owner(), &rt29);
  ASSERT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Items(0)->ObjectCount, 2);
  EXPECT_EQ(a.Items(1)->ObjectCount, 3);
  EXPECT_EQ(rt29.Items(1)->RecordNo, 3);
  EXPECT_EQ(image.Items(1)->RecordType, 4352);

  TRecordTypeGroupList expected;
  testing::BuildCatalogImage(expected);
  // The checks above pin single fields and give readable failures; this one compares the whole
  // content with the image built in memory.
  EXPECT_EQ(DumpStored(image), DumpStored(expected));
}

// A whole image of the older encoding: record types without a version, every item kind with
// both headers and the raw tails, records stored out of order.
TEST(StoredForms, Version1ImageLoadsAndIsWrittenAgainAsVersion2) {
  TRecordTypeGroupList image;
  LoadBytes(image, ReadFixture("image_v1.bin"));
  ASSERT_EQ(image.Count(), 2);
  TRecordTypeList& rt29 = *image.Items(0);
  EXPECT_EQ(rt29.Version, 1);
  ASSERT_EQ(rt29.Count(), 2);
  EXPECT_EQ(rt29.Items(0)->RecordNo, 1);  // sorted in
  EXPECT_EQ(rt29.Items(1)->RecordNo, 3);
  const TDataStreamList& a = *rt29.Items(0);
  // 31 is 1 + 2 + 4 + 8 + 16: one bit for each of the five item kinds, kind k at bit k.
  EXPECT_EQ(a.ItemTypeToSave.Bits, 31);
  // What only the older encoding carries.
  ASSERT_EQ(a.Items(0)->Count(), 2);
  EXPECT_EQ(a.Items(0)->Items(0)->Version, 3);
  ASSERT_EQ(a.Items(1)->Count(), 3);
  EXPECT_EQ(a.Items(1)->Items(1)->Revision, 2);
  const auto* picture = dynamic_cast<TPictureData*>(a.Items(1)->Items(2));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->PictureExt, u"png");
  EXPECT_EQ(picture->PictureSize, 8u);
  // The older encoding keeps the extension whole. It is cut to "pn" and a zero character when the
  // picture passes through the binary encoding.
  EXPECT_EQ(picture->Picture.Extension(), u"png");

  TRecordTypeGroupList expected;
  testing::BuildCatalogImage(expected);
  EXPECT_EQ(DumpStored(image), DumpStored(expected));

  // Saving changes the image in memory: rt29 refers into it, and its version goes from 1 to 2 with
  // this call.
  const std::string written = Saved(image);
  EXPECT_EQ(rt29.Version, 2);
  EXPECT_EQ(Hex(written), Hex(ReadFixture("image_v2.bin")));
  TRecordTypeGroupList again;
  LoadBytes(again, written);
  EXPECT_EQ(DumpStored(again), DumpStored(image));
}

TEST(StoredForms, RecordTypeStreamOfTheOlderEncoding) {
  TRecordTypeList rt;
  LoadBytes(rt, ReadFixture("record_type_v1.bin"));
  EXPECT_EQ(rt.RecordType, 29);
  EXPECT_EQ(rt.Version, 1);
  ASSERT_EQ(rt.Count(), 2);
  EXPECT_EQ(rt.Items(0)->Owner(), &rt);

  // Standalone, the record type writes the same body as inside the image.
  const std::string written = Saved(rt);
  EXPECT_EQ(written.substr(0, 4), "TPF0");
  // The signature stands once at the start of a stream and not before each record type inside an
  // image, so it is cut off before the search. The match also shows that a record type loaded as
  // version 1 is saved as version 2.
  EXPECT_NE(ReadFixture("image_v2.bin").find(written.substr(4)), std::string::npos) << Hex(written);
}

// A record whose record type holds version 1 is written in the property-list encoding:
// both headers of each item, the raw tails, "TextList.Strings", "Picture.Data", the set.
TEST(StoredForms, PropertyListWriterMatchesTheHandAssembledRecords) {
  const std::string fixture = ReadFixture("record_type_v1.bin");
  TRecordTypeList rt;  // Version 1
  bool isNew;
  // The record is made through the record type so that it has an owner with version 1; a record
  // without an owner would be written in the binary encoding.
  TDataStreamList* a = rt.GetDataStreamList(1, isNew);
  testing::FillRecordA(*a);
  TDataStreamList* b = rt.GetDataStreamList(3, isNew);
  testing::FillRecordB(*b);
  for (TDataStreamList* record : {a, b}) {
    const std::string written = Saved(*record);
    // 18 bytes are a tag, a length, the 15 letters of the class name and the byte 1 that opens the
    // header.
    EXPECT_EQ(written.substr(0, 18), Bytes().text("TDataStreamList").raw("\x01").str());
    // A record saved alone carries no signature, so its bytes have to appear unchanged somewhere
    // in the record type's stream.
    EXPECT_NE(fixture.find(written), std::string::npos) << Hex(written);
  }
}

TEST(StoredForms, ItemTypeToSaveIsWrittenAsASetUnlessAtItsDefault) {
  const std::string name = Bytes().name("ItemTypeToSave").str();
  struct Case {
    TItemDataTypes types;
    std::string value;  // empty: the property is left out
  };
  // The default is left out, but an empty set is not the default: it is written as the tag 11 and
  // the zero that ends the names. Leaving it out as well would bring back the EEPROM kind on
  // loading.
  const Case cases[] = {
      {{TItemDataType::idtEeprom}, ""},
      {{}, Bytes().u8({11, 0}).str()},
      {{TItemDataType::idtEeprom, TItemDataType::idtAddressRange},
       Bytes().u8({11}).name("idtEeprom").name("idtAddressRange").u8({0}).str()},
  };
  for (const Case& c : cases) {
    // The set is stored in the property-list encoding alone, so the record needs this version 1
    // record type around it.
    TRecordTypeList rt;
    bool isNew;
    TDataStreamList* record = rt.GetDataStreamList(1, isNew);
    record->ItemTypeToSave = c.types;
    const std::string written = Saved(*record);
    if (c.value.empty())
      EXPECT_EQ(written.find(name), std::string::npos);
    else
      EXPECT_NE(written.find(name + c.value), std::string::npos) << Hex(written);
  }
  // Read as stored (11, 9, "idtEeprom", 0), the set is [idtEeprom].
  TDataStreamList d;
  // Starts with a set other than the default; otherwise the check at the end would pass even if
  // the loader ignored the property.
  d.ItemTypeToSave = {TItemDataType::idtText};
  const std::string fixture = ReadFixture("record_v1.bin");
  // Makes sure first that the fixture really spells the default out, since a writer would have
  // omitted it.
  ASSERT_NE(fixture.find(name + Bytes().u8({11, 9}).raw("idtEeprom").u8({0}).str()), std::string::npos);
  LoadBytes(d, fixture);
  EXPECT_EQ(d.ItemTypeToSave, TItemDataTypes{TItemDataType::idtEeprom});
}

// Without an owner a record is written as the integer 2 (bytes 2, 2) and the binary
// encoding, and read by its first tag.
TEST(StoredForms, StandaloneRecords) {
  TDataStreamList b;
  b.RecordNo = 3;
  testing::FillRecordB(b);
  const std::string written = Saved(b);
  EXPECT_EQ(Hex(written.substr(0, 2)), "02 02 ");
  EXPECT_EQ(Hex(written), Hex(ReadFixture("record_v2.bin")));

  TDataStreamList back;
  LoadBytes(back, written);
  EXPECT_EQ(DumpStored(back), DumpStored(b));

  // The older encoding: the first tag is a text.
  TDataStreamList d;
  LoadBytes(d, ReadFixture("record_v1.bin"));
  EXPECT_EQ(d.RecordNo, -5);
  EXPECT_TRUE(d.ResetToDefault);
  EXPECT_EQ(d.GUID(), testing::GuidOf(testing::kGuidB));
  ASSERT_EQ(d.Count(), 1);
  // 300 does not fit into one byte, so the property reader also has to take a wider integer here.
  EXPECT_EQ(d.Items(0)->GroupID, 300);
  EXPECT_EQ(d.Items(0)->StreamType, 5);
  EXPECT_EQ(testing::HexOf(d.Items(0)->EepromData()->TempFileData()), "10 ");
  EXPECT_EQ(testing::HexOf(d.Items(0)->EepromData()->FileData()), "20 21 ");

  // An integer other than 2 reads nothing more.
  TDataStreamList other;
  // The first two bytes alone are changed, from 2, 2 to 2, 1, and a valid record follows. It is
  // therefore the number that stops the reader, and the record keeps its initial state with number
  // -1.
  LoadBytes(other, Bytes().u8({2, 1}).raw(ReadFixture("record_v2.bin").substr(2)).str());
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(other.RecordNo, -1);
}

// ItemTypeToSave picks the items a record stores, and ObjectCount follows.
TEST(StoredForms, ItemTypeToSaveChoosesTheStoredItems) {
  // 1 is the EEPROM bit alone; 17 is 16 + 1, address ranges and EEPROM. Each group below holds one
  // item of both kinds.
  for (uint8_t bits : {uint8_t{1}, uint8_t{17}}) {
    SCOPED_TRACE(int{bits});
    TDataStreamList record;
    for (int g = 0; g < 3; ++g) {
      auto group = std::make_unique<TDataStream>();
      group->GroupID = g;
      group->EepromData()->SetFileEeprom({static_cast<uint8_t>(g)});
      group->AddressRange()->RangeEnd = 10;
      record.Add(std::move(group));
    }
    record.ItemTypeToSave = TItemDataTypes::FromBits(bits);
    const std::string written = Saved(record);
    const int expected = bits == 1 ? 1 : 2;
    // Saving updates the count in the source groups too: with bits 1 it is 1, although the group
    // still holds two items.
    for (const auto& group : record.List()) EXPECT_EQ(group->ObjectCount, expected);
    TDataStreamList back;
    LoadBytes(back, written);
    ASSERT_EQ(back.Count(), 3);
    for (const auto& group : back.List()) {
      EXPECT_EQ(group->Count(), expected);
      EXPECT_EQ(group->ObjectCount, expected);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Reading the stored forms this model keeps as they are

std::string Header(const std::string& cls, const std::string& props = {}) {
  // A class header of the property-list encoding: the class name, a 1, the properties and the 0
  // that ends them. Without properties the 1 and the 0 stand side by side.
  return Bytes().text(cls).u8({1}).raw(props).u8({0}).str();
}

// A record type stream of version 2 holding the given records (each L and body).
std::string RecordTypeV2(const std::vector<std::string>& records) {
  Bytes b;
  // The version property is the tag 2 followed by the value 2; it makes the reader expect binary
  // records. The class name is repeated after the header, then a 1 opens the list of records that
  // the final 0 closes.
  b.raw("TPF0").raw(Header("TRecordTypeList", Bytes().name("Version").u8({2, 2}).str())).text("TRecordTypeList").u8({1});
  for (const std::string& r : records) b.text("TDataStreamList").raw(r);
  return b.u8({0}).str();
}

// Puts the 64-bit length in front that each binary record carries. With it the reader finds the
// next record even when it gives up on this one early.
std::string WithLength(const std::string& body) { return Bytes().le64(static_cast<int64_t>(body.size())).raw(body).str(); }

// The group count is what the record announces, not what follows it, so a test can announce more
// groups than it supplies. The GUID is stored as text behind its length in bytes.
std::string RecordHead(int32_t groups, int32_t recordNo, const std::string& guid = testing::kGuidA) {
  return Bytes().le32(static_cast<uint32_t>(groups)).le32(static_cast<uint32_t>(recordNo)).u8({0}).le32(static_cast<uint32_t>(guid.size())).raw(guid).str();
}

// Record 1: one group 7 with a 2-byte file image.
std::string GoodRecord() {
  // Behind the group number and an item count of 1 comes an EEPROM item: kind 0, one byte, an
  // empty temp-file image, the file image 5, 6 and an empty device image.
  return WithLength(RecordHead(1, 1) + Bytes().le32(7).le32(1).le32(0).u8({0}).le32(0).le32(2).u8({5, 6}).le32(0).str());
}

TEST(StoredForms, UnknownKindCreatesNothingAndSkipsNothing) {
  // Two items announced: the kind 9 is taken alone, the next four bytes are the next kind.
  const std::string record = WithLength(
      RecordHead(1, 1) + Bytes().le32(7).le32(2).le32(9).le32(4).le32(1).le32(2).u8({3}).le32(4).le32(5).le32(6).le32(7).str());
  TRecordTypeList rt;
  LoadBytes(rt, RecordTypeV2({record}));
  ASSERT_EQ(rt.Count(), 1);
  // Two items were announced and one exists: kind 9 used up a turn without making anything, and
  // the 4 behind it was read as the kind of an address range.
  ASSERT_EQ(rt.Items(0)->Items(0)->Count(), 1);
  const auto* range = dynamic_cast<TAddressRange*>(rt.Items(0)->Items(0)->Items(0));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->RangeStart, 1u);
  // LabelType is the last field of the item, so a 7 here shows that the fields were read without a
  // shift.
  EXPECT_EQ(range->LabelType, 7);
}

TEST(StoredForms, FailuresKeepWhatWasReadBefore) {
  // Its size places the cut in the cases below. The closing 0 is part of it, so size + 30 leaves
  // 31 bytes of the second record: 17 for the class name, 8 for the length and the first 6 of the
  // body.
  const std::string good = RecordTypeV2({GoodRecord()});
  struct Case {
    const char* what;
    std::string bytes;
    // Null when the kind of exception matters but not its text.
    const char* message;
  };
  const Case cases[] = {
      {"no signature", "TPF1" + good.substr(4), "Invalid stream format"},
      {"ends inside the second record", RecordTypeV2({GoodRecord(), GoodRecord()}).substr(0, good.size() + 30),
       "Stream read error"},
      {"unknown property",
       Bytes().raw("TPF0").raw(Header("TRecordTypeList", Bytes().name("Colour").u8({2, 1}).str())).str(),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRecordTypeList rt;
    try {
      LoadBytes(rt, c.bytes);
      // Reached when nothing was thrown. An exception of another type is not caught here and fails
      // the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const netmsg::EReadError& e) {
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
  // A record type whose header carries another class name is not read; the image reader,
  // out of step, then fails on the header's list.
  TRecordTypeGroupList image;
  EXPECT_THROW(LoadBytes(image, Bytes()
                                    .raw("TPF0")
                                    .raw(Header("TRecordTypeGroupList"))
                                    .text("TRecordTypeGroupList")
                                    .u8({1})
                                    .text("TRecordTypeList")
                                    .raw(Header("TRecordTypeLis"))
                                    .text("TRecordTypeList")
                                    .u8({1, 0, 0})
                                    .str()),
               netmsg::EReadError);
  // The record type had joined the image before its header was read, so the failure leaves it
  // there.
  EXPECT_EQ(image.Count(), 1);

  TRecordTypeList rt;
  // The same cut as in the table, now to look at what remains: the first record is whole and the
  // second has not been added.
  EXPECT_THROW(LoadBytes(rt, RecordTypeV2({GoodRecord(), GoodRecord()}).substr(0, good.size() + 30)), netmsg::EReadError);
  ASSERT_EQ(rt.Count(), 1);
  EXPECT_EQ(rt.Items(0)->RecordNo, 1);

  // A GUID text that is no GUID: the record is not taken.
  TRecordTypeList bad;
  // The text has the length it announces, so reading succeeds and the conversion to a GUID fails.
  // That is why the exception is not a read error.
  EXPECT_THROW(LoadBytes(bad, RecordTypeV2({GoodRecord(), WithLength(RecordHead(0, 2, "{not a guid}"))})),
               foundation::EConvertError);
  EXPECT_EQ(bad.Count(), 1);
}

// ---------------------------------------------------------------------------------------
// Lengths taken from a stream are checked against the bytes left before anything is
// allocated: a too-large one fails with the stream read error, what was read before stays.

TEST(StoredFormsMends, BinaryLengthsBeyondTheBufferFail) {
  // Positive even as a signed number, so it has to be refused by comparison with the bytes left
  // and not by its sign.
  constexpr uint32_t kBig = 0x00FFFFFF;
  const std::string head = RecordHead(1, 2);
  // Wraps one item into a group and a record whose own length is right, so the length inside the
  // item is the one at fault.
  auto group = [&](const std::string& item) { return WithLength(head + Bytes().le32(1).le32(1).raw(item).str()); };
  struct Case {
    const char* what;
    std::string record;
  };
  // The first two rows do without the helper because their bad length lies outside an item: 2 to
  // the power of 40 for the record itself, and the GUID text in its head.
  const Case cases[] = {
      {"record length", Bytes().le64(int64_t{1} << 40).le32(0).str()},
      {"GUID text", WithLength(Bytes().le32(0).le32(2).u8({0}).le32(kBig).raw("{0").str())},
      {"temp-file image", group(Bytes().le32(0).u8({0}).le32(kBig).u8({1, 2}).str())},
      {"file image", group(Bytes().le32(0).u8({0}).le32(0).le32(kBig).u8({1, 2}).str())},
      {"device image", group(Bytes().le32(0).u8({0}).le32(0).le32(0).le32(kBig).u8({1, 2}).str())},
      {"extra data", group(Bytes().le32(1).le32(kBig).u8({1}).str())},
      {"picture extension", group(Bytes().le32(2).le32(1).le32(kBig).u8({1}).str())},
      {"picture name", group(Bytes().le32(2).le32(1).le32(0).le32(kBig).u8({1}).str())},
      {"picture bytes", group(Bytes().le32(2).le32(kBig).le32(0).le32(0).u8({1}).str())},
      {"text", group(Bytes().le32(3).le32(kBig).u8({1, 0}).str())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRecordTypeList rt;
    try {
      LoadBytes(rt, RecordTypeV2({GoodRecord(), c.record}));
      ADD_FAILURE() << "loaded";
    } catch (const foundation::Exception& e) {
      EXPECT_NE(dynamic_cast<const netmsg::EReadError*>(&e), nullptr) << e.what();
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    ASSERT_EQ(rt.Count(), 1);
    EXPECT_EQ(rt.Items(0)->RecordNo, 1);
  }
}

// The raw tails of the older encoding are sized by their headers.
TEST(StoredFormsMends, Version1TailsBeyondTheStreamFail) {
  // A property-list record with number 2 and one group. ObjectCount tells the reader to expect one
  // item, which the caller supplies.
  auto record = [](const std::string& item) {
    return Bytes()
        .raw(Header("TDataStreamList", Bytes().name("RecordNo").u8({2, 2}).str()))
        .text("TDataStreamList")
        .u8({1})
        .text("TDataStream")
        .raw(Header("TDataStream", Bytes().name("ObjectCount").u8({2, 1}).name("GroupID").u8({2, 1}).str()))
        .text("TDataStream")
        .raw(item)
        .u8({0})
        .str();
  };
  // An item of this encoding has its class header twice, enclosed by the class name on both sides,
  // and then the raw bytes whose number a property of the header gives.
  auto item = [](const std::string& cls, const std::string& props, const std::string& tail) {
    return Bytes().text(cls).raw(Header(cls, props)).raw(Header(cls, props)).text(cls).raw(tail).str();
  };
  // The tag 4 announces a 32-bit integer. Taken as signed the value is -16, as unsigned it is
  // almost 4 GiB; neither fits the single byte that follows.
  const std::string big = Bytes().u8({4}).le32(0xFFFFFFF0).str();
  // Announces one byte and has one byte, 07, by which this record is recognised after the failure.
  const std::string good = record(item("TExtraData", Bytes().name("DataSize").u8({2, 1}).str(), "\x07"));
  const std::string cases[] = {
      item("TEepromData", Bytes().name("TempFileDataSize").raw(big).str(), "\x01"),
      item("TEepromData", Bytes().name("FileDataSize").raw(big).str(), "\x01"),
      item("TEepromData", Bytes().name("DeviceDataSize").raw(big).str(), "\x01"),
      item("TExtraData", Bytes().name("DataSize").raw(big).str(), "\x01"),
  };
  for (const std::string& bad : cases) {
    TRecordTypeList rt;
    // The header has no version, which makes this a version 1 stream. The good record comes first
    // so that there is something to keep.
    const std::string stream = Bytes()
                                   .raw("TPF0")
                                   .raw(Header("TRecordTypeList"))
                                   .text("TRecordTypeList")
                                   .u8({1})
                                   .text("TDataStreamList")
                                   .raw(good)
                                   .text("TDataStreamList")
                                   .raw(record(bad))
                                   .u8({0})
                                   .str();
    try {
      LoadBytes(rt, stream);
      ADD_FAILURE() << "loaded";
    } catch (const foundation::Exception& e) {
      EXPECT_NE(dynamic_cast<const netmsg::EReadError*>(&e), nullptr) << e.what();
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    ASSERT_EQ(rt.Count(), 1);
    // The first record is complete down to its raw byte, and the failing one was not added.
    EXPECT_EQ(testing::HexOf(rt.Items(0)->Items(0)->ExtraData()->Data()), "07 ");
  }
}

// A buffer that ends inside a field ends the whole record: a count taken from the buffer
// creates nothing beyond it.
TEST(StoredFormsMends, ShortBufferEndsTheWholeRecord) {
  // Group 7 with one address range, 37 bytes: 8 for the group's number and item count, 4 for the
  // kind and 25 for the fields.
  const std::string oneGroup = Bytes().le32(7).le32(1).le32(4).le32(1).le32(2).u8({3}).le32(4).le32(5).le32(6).le32(7).str();
  struct Case {
    const char* what;
    std::string body;
    int groups;
    int itemsInLast;
  };
  // In the first two rows two bytes are left over, too few for the next 32-bit number, so no
  // further group or item is made. In the third the range has its start but not its end; the item
  // was already created, so the second group still counts one.
  const Case cases[] = {
      {"group count beyond the buffer", RecordHead(100000, 1) + oneGroup + Bytes().u8({9, 9}).str(), 1, 1},
      {"item count beyond the buffer",
       RecordHead(5, 1) + Bytes().le32(7).le32(100000).le32(3).le32(1).u8({'x', 0}).u8({0, 0}).str(), 1, 1},
      {"inside an item", RecordHead(5, 1) + oneGroup + Bytes().le32(8).le32(1).le32(4).le32(1).str(), 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRecordTypeList rt;
    // Nothing is thrown here: a record that simply ends is accepted as far as it goes, whereas a
    // length field pointing past the end raises the read error.
    LoadBytes(rt, RecordTypeV2({WithLength(c.body), GoodRecord()}));
    // The short record is first in the stream, so this also shows that the reader goes on at the
    // position its length gives.
    ASSERT_EQ(rt.Count(), 2);  // the next record is read
    const TDataStreamList& record = *rt.Items(0);
    EXPECT_EQ(record.Count(), c.groups);
    EXPECT_EQ(record.Last()->Count(), c.itemsInLast);
  }
}

// Loaders create only the class expected at each place; another registered class name is
// treated like an unregistered one (skipped, its body not read).
TEST(StoredFormsMends, LoadersCreateOnlyTheExpectedClass) {
  {
    TRecordTypeGroupList image;
    // The list holds bare class names. A skipped name uses up nothing but itself, so the reader
    // meets the 0 next and ends normally.
    LoadBytes(image, Bytes()
                         .raw("TPF0")
                         .raw(Header("TRecordTypeGroupList"))
                         .text("TRecordTypeGroupList")
                         .u8({1})
                         .text("TDataStreamList")
                         .text("TUnregistered")
                         .u8({0})
                         .str());
    EXPECT_EQ(image.Count(), 0);
  }
  {
    TRecordTypeList rt;
    // The same rule one level down: neither the record type's own class nor an item class is taken
    // where a record is expected.
    LoadBytes(rt, Bytes()
                      .raw("TPF0")
                      .raw(Header("TRecordTypeList", Bytes().name("Version").u8({2, 2}).str()))
                      .text("TRecordTypeList")
                      .u8({1})
                      .text("TRecordTypeList")
                      .text("TEepromData")
                      .u8({0})
                      .str());
    EXPECT_EQ(rt.Count(), 0);
  }
  {
    TDataStreamList record;
    // A wrong class stands before the right one, so the reader has to carry on after skipping. The
    // group announces one item, but a record's class name stands in its place: that turn is used
    // up and the group stays empty.
    LoadBytes(record, Bytes()
                          .raw(Header("TDataStreamList"))
                          .text("TDataStreamList")
                          .u8({1})
                          .text("TEepromData")
                          .text("TDataStream")
                          .raw(Header("TDataStream", Bytes().name("ObjectCount").u8({2, 1}).name("GroupID").u8({2, 4}).str()))
                          .text("TDataStream")
                          .text("TDataStreamList")
                          .u8({0})
                          .str());
    ASSERT_EQ(record.Count(), 1);
    EXPECT_EQ(record.Items(0)->GroupID, 4);
    EXPECT_EQ(record.Items(0)->Count(), 0);
  }
}

}  // namespace stored_forms_test
}  // namespace panel
