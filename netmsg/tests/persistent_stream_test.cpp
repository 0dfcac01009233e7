/*
 * Pins the byte format in which published properties are streamed and checks that reading those
 * bytes rebuilds the object. Small classes publish one property of each kind; the fixture
 * registers the two that are loaded by name, saves them to memory, and feeds hand-built byte
 * strings back to the reader. Expected streams are put together from a header, property records in
 * publication order and closing zero bytes, so a change of order or tag shows up as a byte
 * difference. The later tests use no fixture: they compare the two writer modes and exercise the
 * pointer lists, with object destruction recorded through a shared global pointer.
 */
#include "netmsg/collections.h"
#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/tests/stream_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace netmsg {

// Ordinals run from 0 to 3 and the name table follows the same order. Values from 4 to 255 still
// fit the underlying uint8_t but have no name, which the ordinal test relies on.
enum class TTestColor : uint8_t { tcRed, tcGreen, tcBlue, tcWhite };
NX_ENUM_NAMES(TTestColor, "tcRed", "tcGreen", "tcBlue", "tcWhite");

namespace persistent_stream_test {

using testing::B;
using testing::Bytes;
using testing::Name;
using testing::Str;

class TTestInner : public TPSPersistent {
  NX_CLASS(TTestInner, TPSPersistent)
 public:
  uint8_t FamilyID = 7;
};

class TTestItem : public TNXCollectionItem {
  NX_CLASS(TTestItem, TNXCollectionItem)
 public:
  uint16_t Code = 0;
};

class TTestKinds : public TPSPersistent {
  NX_CLASS(TTestKinds, TPSPersistent)
 public:
  // The reader fills Inner through paths such as Inner.FamilyID, so the object has to exist before
  // its properties arrive.
  TTestKinds() : Inner(std::make_unique<TTestInner>()) {}
  // The defaults of Byte, Big and Neg each need a different integer form: 200 is too large for a
  // signed byte, 4294967295 has the bits of -1, and -40000 lies below the 16-bit range.
  uint8_t Byte = 200;
  uint32_t Big = 4294967295u;
  int32_t Neg = -40000;
  char Letter = 'x';
  bool Flag = true;
  TTestColor Color = TTestColor::tcBlue;
  TNXSet<TTestColor, uint8_t> Colors{TTestColor::tcRed, TTestColor::tcWhite};
  double Ratio = 0;
  int64_t Huge = 0;
  std::string Text;
  std::u16string Wide;
  std::unique_ptr<TTestInner> Inner;
  TNXCollectionOf<TTestItem> Items;
  // Published without a setter, so it never gets a record when saving, and a record naming it is
  // refused when reading.
  int32_t Computed() const { return 5; }
};

// Republishes Byte as text: same place in the stream, its own type.
class TTestDerived : public TTestKinds {
  NX_CLASS(TTestDerived, TTestKinds)
 public:
  // Takes over the published name Byte. The inherited uint8_t field still exists and keeps its own
  // value, but the stream holds only this text under that name.
  std::string ByteText = "B";
  int32_t Extra = 1;
};

class TTestBinary : public TNXCollectionStreamItem {
  NX_CLASS(TTestBinary, TNXCollectionStreamItem)
};

// The order of the NX_PROP entries is the order of the records in the stream, so moving one
// changes the expected bytes below.
NX_DEFINE_CLASS(TTestInner, NX_PROP(FamilyID))
NX_DEFINE_CLASS(TTestItem, NX_PROP(Code))
NX_DEFINE_CLASS(TTestKinds,
                NX_PROP(Byte), NX_PROP(Big), NX_PROP(Neg), NX_PROP(Letter), NX_PROP(Flag),
                NX_PROP(Color), NX_PROP(Colors), NX_PROP(Ratio), NX_PROP(Huge), NX_PROP(Text),
                NX_PROP(Wide), NX_PROP(Inner), NX_PROP(Items), NX_PROP_RO(Computed, Computed))
NX_DEFINE_CLASS(TTestDerived, NX_PROP_AS("Byte", ByteText), NX_PROP(Extra))
NX_DEFINE_CLASS(TTestBinary)

class PersistentStream : public ::testing::Test {
 protected:
  // StreamToPersistent finds the class by the name in the stream, so the classes loaded at top
  // level are registered before any test runs. TTestInner and TTestItem are not registered here,
  // because they are reached through the object that holds them.
  static void SetUpTestSuite() {
    RegisterClass(TTestKinds::StaticClassInfo());
    RegisterClass(TTestDerived::StaticClassInfo());
  }
  static Bytes Save(const TPSPersistent& obj) {
    TNXMemoryStream s;
    PersistentToStream(&obj, &s);
    return s.Bytes();
  }
  // A result other than S_OK is recorded as a failure but does not stop the test, so the returned
  // pointer can still be null.
  static std::unique_ptr<TPSPersistent> Load(const Bytes& bytes) {
    TNXMemoryStream s;
    s.Assign(bytes);
    std::unique_ptr<TPSPersistent> obj;
    EXPECT_EQ(StreamToPersistent(obj, &s), S_OK);
    return obj;
  }
  // Returns the text of the EReadError and checks that no half-read object is handed out. A
  // failure reported only by result code also ends in "no error", because the code is not looked
  // at here.
  static std::string ReadError(const Bytes& bytes) {
    TNXMemoryStream s;
    s.Assign(bytes);
    std::unique_ptr<TPSPersistent> obj;
    try {
      StreamToPersistent(obj, &s);
    } catch (const EReadError& e) {
      EXPECT_EQ(obj, nullptr);
      return e.what();
    }
    return "no error";
  }
};

// Signature, class name twice, then 0x01 before the first record. The first name selects the class
// to create. Str adds a tag and a length byte in front of the text.
const Bytes kHeader = B({"TPF0", Str("TTestKinds"), Str("TTestKinds"), 0x01});
// Integers take the shortest signed form: 0x02 with one byte, 0x03 with two, 0x04 with four, low
// byte first. So 200 becomes 0x03 C8 00, 4294967295 shrinks to 0x02 FF, and -40000, which is
// 0xFFFF63C0, needs 0x04 C0 63 FF FF. An enumeration is 0x07 and its value name; a set is 0x0B and
// its member names, closed by 0x00.
const Bytes kDefaultRecords =
    B({Name("Byte"), 0x03, 0xC8, 0x00, Name("Big"), 0x02, 0xFF, Name("Neg"), 0x04, 0xC0, 0x63,
       0xFF, 0xFF, Name("Letter"), Str("x"), Name("Flag"), 0x09, Name("Color"), 0x07,
       Name("tcBlue"), Name("Colors"), 0x0B, Name("tcRed"), Name("tcWhite"), 0x00});

TEST_F(PersistentStream, DefaultObjectGolden) {
  // Empty texts, zero floats and 64-bit zeros, nil objects and read-only properties are
  // left out; an empty collection still writes its record.
  TTestKinds obj;
  // With no Inner object there is no Inner.FamilyID record between Colors and Items.
  obj.Inner.reset();
  // The first closing zero ends the empty collection, the second ends the property list of the
  // object.
  EXPECT_EQ(Save(obj), B({kHeader, kDefaultRecords, Name("Items"), 0x0E, 0x00, 0x00}));
}

TEST_F(PersistentStream, NestedObjectsCollectionsAndBinary) {
  TTestKinds obj;
  obj.Items.Add().Code = 300;
  obj.Items.Add().Code = 1;
  // Each item opens with 0x01 and closes its own records with 0x00. 300 is 0x012C, hence 0x03 2C
  // 01, while 1 fits one byte. The three zeros at the end close the second item, the collection
  // and the object, in that order.
  EXPECT_EQ(Save(obj), B({kHeader, kDefaultRecords, Name("Inner.FamilyID"), 0x02, 0x07,
                          Name("Items"), 0x0E, 0x01, Name("Code"), 0x03, 0x2C, 0x01, 0x00,
                          0x01, Name("Code"), 0x02, 0x01, 0x00, 0x00, 0x00}));
  TNXMemoryStream s;
  TPSWriter w(s);
  TTestBinary empty;
  w.WriteProperties(empty);
  // WriteProperties gives records only, without signature or class name. An item without data
  // still writes one: 0x0A, the four-byte length 4, then four zero bytes.
  EXPECT_EQ(s.Bytes(), B({Name("#01"), 0x0A, 0x04, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PersistentStream, StringTagRule) {
  struct Case {
    std::u16string text;
    Bytes bytes;
  };
  // Plain ASCII text is written one byte per character, with tag 0x06 up to 255 characters and
  // 0x0C with a four-byte length beyond that. Other text takes UTF-8 (0x14) only when that is
  // strictly shorter than UTF-16 (0x12): é alone is 2 bytes either way and stays wide, éa is 3
  // against 4 and goes as UTF-8, two euro signs are 6 against 4 and stay wide. Empty text is wide
  // too. The length counts 16-bit units after 0x12 and bytes after 0x14.
  const Case cases[] = {
      {u"\u00E9", B({0x12, 1, 0, 0, 0, 0xE9, 0x00})},
      {u"\u00E9a", B({0x14, 3, 0, 0, 0, 0xC3, 0xA9, 0x61})},
      {u"", B({0x12, 0, 0, 0, 0})},
      {u"abc", B({0x06, 3, "abc"})},
      {std::u16string(256, u'a'), B({0x0C, 0x00, 0x01, 0, 0, std::string(256, 'a')})},
      {u"\u20AC\u20AC", B({0x12, 2, 0, 0, 0, 0xAC, 0x20, 0xAC, 0x20})},
  };
  for (const Case& c : cases) {
    TNXMemoryStream s;
    TPSWriter w(s);
    w.WriteWideString(c.text);
    EXPECT_EQ(s.Bytes(), c.bytes) << testing::Hex(c.bytes);
    s.SetPosition(0);
    TPSReader r(s);
    EXPECT_EQ(r.ReadWideString(), c.text);
  }
  // 8-bit text goes through the ANSI code page: 0xE9 is é, 0x80 the euro sign, and the
  // bytes the code page leaves undefined still come back as themselves.
  for (const std::string& ansi : {std::string("\xE9"), std::string("\x80\x81\x8D\x9D"),
                                  std::string("plain"), std::string(300, '\xFF')}) {
    TNXMemoryStream s;
    TPSWriter w(s);
    // Only the round trip is checked here, not the tag. The text of 300 bytes is there because its
    // length does not fit in one byte.
    w.WriteString(ansi);
    s.SetPosition(0);
    TPSReader r(s);
    EXPECT_EQ(r.ReadString(), ansi);
  }
}

// Every value set below differs from the constructor's, so a property that was skipped on either
// side would come back with its default and fail.
TEST_F(PersistentStream, EveryKindRoundTrips) {
  TTestKinds obj;
  obj.Byte = 5;
  obj.Big = 123456;
  obj.Neg = -1;
  obj.Letter = '\xE9';
  obj.Flag = false;
  // Ordinal 0 while the default is tcBlue: if it were left out like a zero float, it would read
  // back as tcBlue.
  obj.Color = TTestColor::tcRed;
  obj.Colors = {TTestColor::tcGreen};
  obj.Ratio = 1.5;
  obj.Huge = int64_t{1} << 40;
  obj.Text = "caf\xE9 \x80";
  // The second character lies outside the 16-bit range and takes a surrogate pair, so it occupies
  // two units of the streamed length.
  obj.Wide = u"\u03A9 \U0001F600";
  obj.Inner->FamilyID = 99;
  obj.Items.Add().Code = 65535;
  const Bytes bytes = Save(obj);
  auto back = Load(bytes);
  // The static_cast below is valid only for an object of this class, so the test stops here if the
  // load gave nothing or something else.
  ASSERT_TRUE(back && back->Is<TTestKinds>());
  auto& o = static_cast<TTestKinds&>(*back);
  EXPECT_EQ(o.Byte, 5);
  EXPECT_EQ(o.Big, 123456u);
  EXPECT_EQ(o.Neg, -1);
  EXPECT_EQ(o.Letter, '\xE9');
  EXPECT_FALSE(o.Flag);
  EXPECT_EQ(o.Color, TTestColor::tcRed);
  EXPECT_EQ(o.Colors, (TNXSet<TTestColor, uint8_t>{TTestColor::tcGreen}));
  EXPECT_EQ(o.Ratio, 1.5);
  EXPECT_EQ(o.Huge, int64_t{1} << 40);
  EXPECT_EQ(o.Text, obj.Text);
  EXPECT_EQ(o.Wide, obj.Wide);
  ASSERT_TRUE(o.Inner);  // the object made by the constructor, filled through the path
  EXPECT_EQ(o.Inner->FamilyID, 99);
  ASSERT_EQ(o.Items.Count(), 1);
  EXPECT_EQ(o.Items.Items(0)->Code, 65535);
  // Saving the loaded object again catches differences that the single comparisons above would
  // miss.
  EXPECT_EQ(Save(o), bytes);
}

TEST_F(PersistentStream, RepublishedPropertyKeepsItsPlace) {
  TTestDerived obj;
  const Bytes bytes = Save(obj);
  // Ending the expected head with the name Big shows that Byte is written once, with the text
  // value, and that the next inherited property follows directly.
  const Bytes head = B({"TPF0", Str("TTestDerived"), Str("TTestDerived"), 0x01, Name("Byte"),
                        Str("B"), Name("Big")});
  EXPECT_TRUE(testing::StartsWith(bytes, head)) << testing::Hex(bytes);
  // A property first published by the derived class comes after all the inherited ones.
  EXPECT_TRUE(testing::EndsWith(bytes, B({Name("Extra"), 0x02, 0x01, 0x00})));
  auto back = Load(bytes);
  EXPECT_EQ(static_cast<TTestDerived&>(*back).ByteText, "B");
}

// The reader looks a property up at the place after the last one first: whatever the
// order and letter case of the names asked, it finds what the plain search finds.
TEST_F(PersistentStream, HintedLookupFindsWhatThePlainSearchFinds) {
  for (const TClassInfo* info : {&TTestKinds::StaticClassInfo(), &TTestDerived::StaticClassInfo()}) {
    std::vector<std::string> names;
    for (const TPropInfo* p : info->Props()) names.emplace_back(p->Name);
    // Both searches must also agree on a name that is not found.
    names.push_back("NoSuchProperty");
    // Asked backwards first, where the hint keeps pointing to the wrong place, then in publication
    // order, where it fits, then in lower case and in repeats.
    std::vector<std::string> asked = names;
    std::reverse(asked.begin(), asked.end());
    asked.insert(asked.end(), names.begin(), names.end());
    for (const std::string& n : names) {
      std::string lower = n;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      asked.push_back(lower);
      asked.push_back(n);  // twice running: the hint then points past it
      asked.push_back(n);
    }
    // Carried from one lookup to the next and not reset, so each search starts from whatever place
    // the previous one left, including after a miss.
    size_t hint = 0;
    for (const std::string& n : asked) {
      SCOPED_TRACE(n);
      EXPECT_EQ(info->FindProp(n, hint), info->FindProp(n));
    }
  }
}

TEST_F(PersistentStream, IntegersAreTruncatedToTheirWidth) {
  // An unsigned 32-bit 4294967295 travels as 0x02 0xFF; 70000 into a Byte keeps its low byte.
  auto back = Load(B({kHeader, Name("Big"), 0x02, 0xFF, Name("Byte"), 0x04, 0x70, 0x11, 0x01,
                      0x00, 0x00}));
  // Big is sent before Byte, against publication order: the reader goes by name. One byte 0xFF is
  // widened with its sign to 32 bits, which gives 4294967295, and 70000 is 0x11170, whose low byte
  // is 0x70.
  auto& o = static_cast<TTestKinds&>(*back);
  EXPECT_EQ(o.Big, 4294967295u);
  EXPECT_EQ(o.Byte, 0x70);
}

TEST_F(PersistentStream, ReadErrorsCarryTheirTexts) {
  struct Case {
    Bytes bytes;
    std::string text;
  };
  // Errors met while a property is being read carry the class name and the full path as written in
  // the stream. Errors outside a property have the bare text: a wrong or cut signature, a wrong
  // byte after the class names, or a stream that ends where the next property name should start,
  // as after the complete Byte value. Text and Wide announce huge lengths with only a few bytes
  // behind them and must end as a read error.
  const Case cases[] = {
      {B({"TPF1", Str("TTestKinds")}), "Invalid stream format"},
      {B({"TP"}), "Invalid stream format"},
      {B({kHeader, Name("Byte"), 0x06, 1, "a", 0x00}),
       "Error reading TTestKinds.Byte: Invalid property value"},
      {B({kHeader, Name("Nope"), 0x02, 1, 0x00}),
       "Error reading TTestKinds.Nope: Property Nope does not exist"},
      {B({kHeader, Name("Byte.X"), 0x02, 1, 0x00}),
       "Error reading TTestKinds.Byte.X: Invalid property path"},
      {B({kHeader, Name("Big.Inner.FamilyID"), 0x02, 1, 0x00}),
       "Error reading TTestKinds.Big.Inner.FamilyID: Invalid property path"},
      {B({kHeader, Name("Computed"), 0x02, 1, 0x00}),
       "Error reading TTestKinds.Computed: Property is read-only"},
      {B({kHeader, Name("Color"), 0x07, Name("tcPink"), 0x00}),
       "Error reading TTestKinds.Color: Invalid property value"},
      {B({kHeader, Name("Colors"), 0x0B, Name("tcPink"), 0x00, 0x00}),
       "Error reading TTestKinds.Colors: Invalid property value"},
      {B({kHeader, Name("Letter"), Str("xy"), 0x00}),
       "Error reading TTestKinds.Letter: Invalid property value"},
      {B({kHeader, Name("Neg"), 0x04, 0x01, 0x02}), "Error reading TTestKinds.Neg: Stream read error"},
      {B({kHeader, Name("Text"), 0x0C, 0xFF, 0xFF, 0xFF, 0x7F, "abc"}),
       "Error reading TTestKinds.Text: Stream read error"},
      {B({kHeader, Name("Wide"), 0x12, 0xFF, 0xFF, 0xFF, 0xFF, "ab"}),
       "Error reading TTestKinds.Wide: Stream read error"},
      {B({kHeader, Name("Items"), 0x0E, 0x02, 0x00, 0x02}),
       "Error reading TTestKinds.Items: Invalid property value"},
      {B({kHeader, Name("Byte"), 0x02, 0x01}), "Stream read error"},
      {B({"TPF0", Str("TTestKinds"), Str("TTestKinds"), 0x02}), "Invalid property value"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.bytes), c.text) << testing::Hex(c.bytes);
}

TEST_F(PersistentStream, IdentifiersAndFloatsAcceptTheirTags) {
  // The reader takes more forms than the writer gives: a Boolean as the identifier false, and
  // value names in any letter case. 0x15 is followed by the eight bytes of a double, here
  // 0x3FF8000000000000 or 1.5, and 0x13 by a 64-bit integer whose sixth byte is 1, which is 2 to
  // the 40th.
  auto back = Load(B({kHeader, Name("Flag"), 0x07, Name("false"), Name("Ratio"), 0x15, 0, 0, 0,
                      0, 0, 0, 0xF8, 0x3F, Name("Huge"), 0x13, 0, 0, 0, 0, 0, 1, 0, 0,
                      Name("Color"), 0x07, Name("TCGREEN"), 0x00}));
  auto& o = static_cast<TTestKinds&>(*back);
  EXPECT_FALSE(o.Flag);
  EXPECT_EQ(o.Ratio, 1.5);
  EXPECT_EQ(o.Huge, int64_t{1} << 40);
  EXPECT_EQ(o.Color, TTestColor::tcGreen);
}

// An enumeration is written whatever its value: an ordinal without a value name travels as
// its integer and reads back as the same ordinal; an integer beyond the 8-bit width does not.
TEST_F(PersistentStream, EnumerationOrdinalsWithoutANameRoundTrip) {
  // 127 is the last ordinal that fits a signed byte, so 128 and 255 move to the two-byte form.
  // Read back as a signed byte, 0x80 would be -128.
  const std::pair<uint8_t, Bytes> cases[] = {
      {3, B({0x07, Name("tcWhite")})},
      {4, B({0x02, 0x04})},
      {127, B({0x02, 0x7F})},
      {128, B({0x03, 0x80, 0x00})},
      {255, B({0x03, 0xFF, 0x00})},
  };
  for (const auto& [ordinal, value] : cases) {
    SCOPED_TRACE(int{ordinal});
    TTestKinds obj;
    obj.Color = static_cast<TTestColor>(ordinal);
    const Bytes bytes = Save(obj);
    // The following name Colors pins the end of the value as well, so extra bytes would not go
    // unnoticed.
    EXPECT_TRUE(testing::Contains(bytes, B({Name("Color"), value, Name("Colors")})))
        << testing::Hex(bytes);
    auto back = Load(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<uint8_t>(static_cast<TTestKinds&>(*back).Color), ordinal);
    EXPECT_EQ(Save(*back), bytes);
  }
  // 0x03 00 01 is 256 and 0x02 FF below is -1. An integer property would keep the low byte of such
  // values; an enumeration refuses them.
  EXPECT_EQ(ReadError(B({kHeader, Name("Color"), 0x03, 0x00, 0x01, 0x00})),
            "Error reading TTestKinds.Color: Invalid property value");
  EXPECT_EQ(ReadError(B({kHeader, Name("Color"), 0x02, 0xFF, 0x00})),
            "Error reading TTestKinds.Color: Invalid property value");
  // Booleans still take identifiers only.
  EXPECT_EQ(ReadError(B({kHeader, Name("Flag"), 0x02, 0x01, 0x00})),
            "Error reading TTestKinds.Flag: Invalid property value");
}

TEST_F(PersistentStream, OtherClassNameStopsQuietly) {
  TTestKinds obj;
  TNXMemoryStream s;
  s.Assign(B({"TPF0", Str("TTestDerived"), 0x01, Name("Byte"), 0x02, 0x01, 0x00}));
  obj.LoadFromStream(s);
  EXPECT_EQ(obj.Byte, 200);
  // Four signature bytes plus tag, length and the 12 letters of TTestDerived. Reading stops right
  // after the name that does not match, so the record for Byte is never reached and no exception
  // is raised.
  EXPECT_EQ(s.Position(), 4 + 14);
}

TEST_F(PersistentStream, StreamToPersistentFailures) {
  TNXMemoryStream empty;
  // Starts with a live object to show that a failed load clears the pointer rather than leaving
  // the old object in it.
  std::unique_ptr<TPSPersistent> obj = std::make_unique<TTestKinds>();
  EXPECT_EQ(StreamToPersistent(obj, &empty), E_FAIL);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(StreamToPersistent(obj, nullptr), E_FAIL);
  EXPECT_EQ(PersistentToStream(nullptr, &empty), E_FAIL);
  TNXMemoryStream unknown;
  unknown.Assign(B({"TPF0", Str("TNoSuchClass"), Str("TNoSuchClass"), 0x01, 0x00}));
  EXPECT_EQ(StreamToPersistent(obj, &unknown), E_FAIL);
  // A message class is not a TPSPersistent class.
  TNXMemoryStream message;
  message.Assign(B({"TPF0", Str("TNXCustomMessage"), Str("TNXCustomMessage"), 0x01, 0x00}));
  EXPECT_EQ(StreamToPersistent(obj, &message), E_FAIL);
  // Letter case of the class name is ignored when looking it up.
  TNXMemoryStream lower;
  // Only the first name, the one used for the lookup, is in lower case; the second keeps its exact
  // spelling.
  lower.Assign(B({"TPF0", Str("ttestkinds"), Str("TTestKinds"), 0x01, 0x00}));
  EXPECT_EQ(StreamToPersistent(obj, &lower), S_OK);
}

TEST_F(PersistentStream, AssignCopiesPublishedLevels) {
  TTestDerived src;
  src.Byte = 1;
  src.ByteText = "copied";
  src.Items.Add().Code = 9;
  TTestDerived dst;
  dst.Assign(src);
  // Both Byte and ByteText arrive, although a stream would carry only the text. Assign copies the
  // property of the base level as well as the one that replaced it.
  EXPECT_EQ(dst.Byte, 1);
  EXPECT_EQ(dst.ByteText, "copied");
  EXPECT_EQ(dst.Items.Items(0)->Code, 9);
  TTestInner unrelated;
  EXPECT_THROW(dst.Assign(unrelated), foundation::EConvertError);
}

// ---------------------------------------------------------------------------------------

std::vector<int>* destroyed = nullptr;

// Appends its id to the vector that destroyed points to, which makes the order of destruction
// visible. Nothing is recorded while the pointer is null.
class TTracked : public TPersistent {
 public:
  explicit TTracked(int id) : id_(id) {}
  ~TTracked() override {
    if (destroyed) destroyed->push_back(id_);
  }
  int id_;
};

// A collecting writer hands the stream the bytes a direct writer gives, in the same order:
// past its room, around a write through Stream(), with a long value among short ones, on a
// memory stream and on another stream.
TEST(PersistentWriter, CollectingGivesTheDirectWritersBytes) {
  auto write = [](foundation::TStream& stream, TPSWriter::Mode mode) {
    TPSWriter writer(stream, mode);
    writer.WriteSignature();
    for (int i = 0; i < 400; ++i) {
      writer.WriteStr("Record" + std::to_string(i));
      // The products run from 0 to 389823 and so use all three integer sizes; from i = 34, which
      // gives 33218, they need four bytes.
      writer.WriteInteger(i * 977);
      if (i == 150) {
        const uint8_t marker[3] = {0xAB, 0xCD, 0xEF};
        // This write bypasses the writer's own buffer. Bytes collected so far must reach the
        // stream first, or the marker would land ahead of earlier records.
        writer.Stream().Write(marker, 3);
      }
      if (i == 250) writer.WriteString(std::string(3000, 'L'));
    }
    // The writer is destroyed when the lambda returns and the streams are compared after that, so
    // anything still collected must have been handed over by then.
    writer.WriteListEnd();
  };
  TNXMemoryStream directMemory, collectedMemory;
  write(directMemory, TPSWriter::Mode::Direct);
  write(collectedMemory, TPSWriter::Mode::Collected);
  EXPECT_GT(directMemory.Size(), 5000);
  EXPECT_EQ(collectedMemory.Bytes(), directMemory.Bytes());
  foundation::TMemoryStream directOther, collectedOther;
  write(directOther, TPSWriter::Mode::Direct);
  write(collectedOther, TPSWriter::Mode::Collected);
  EXPECT_EQ(collectedOther.Bytes(), directOther.Bytes());
  EXPECT_EQ(Bytes(collectedOther.Memory(), collectedOther.Memory() + collectedOther.Size()),
            directMemory.Bytes());
}

TEST(PersistentList, GrowthAndErrors) {
  TPersistentList list;
  std::vector<int> capacities;
  for (int i = 0; i < 13; ++i) {
    list.Add(nullptr);
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  // Capacity grows by 4 up to 12, then by 16 to 28. At 100 it grows by a quarter, to 125.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28}));
  TPersistentList big;
  big.SetCapacity(100);
  big.SetCount(100);
  big.Add(nullptr);
  EXPECT_EQ(big.Capacity(), 125);

  TPersistentList empty;
  // Moving an item to its own place is accepted even though index 2 does not exist in an empty
  // list.
  empty.Move(2, 2);
  try {
    empty.Exchange(-1, 5);
    FAIL();
  } catch (const foundation::EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }
  EXPECT_THROW(empty.SetCapacity(134217728), foundation::EListError);
  EXPECT_THROW(empty.SetCount(-1), foundation::EListError);
  // Get answers null for an index out of range, where Exchange throws.
  EXPECT_EQ(empty.Get(5), nullptr);
  EXPECT_EQ(empty.First(), nullptr);
  EXPECT_EQ(empty.Last(), nullptr);
}

TEST(PersistentList, OwningListFreesWhatItDeletes) {
  std::vector<int> order;
  destroyed = &order;
  {
    TPersistentObjectList list;
    for (int i = 0; i < 4; ++i) list.Add(std::make_unique<TTracked>(i));
    list.Delete(1);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // Extract passes ownership to the caller, so nothing is destroyed and the list is left with 2
    // and 3.
    auto taken = list.Extract(list.GetItem(0));
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(list.Count(), 2);
    list.SetCount(0);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));  // from the last to the first
    list.Add(std::make_unique<TTracked>(7));
    EXPECT_EQ(list.Remove(list.GetItem(0)), 0);
    EXPECT_EQ(order.back(), 7);
  }
  EXPECT_EQ(order.back(), 0);  // the extracted one, freed by its new owner
  // The vector is local to this test. Clearing the global keeps later objects, including the ones
  // below, from recording into it.
  destroyed = nullptr;

  TPersistentObjectList refs(false);
  TTracked held(1);
  refs.AddRef(&held);
  EXPECT_EQ(refs.Extract(&held), nullptr);  // a list that does not own gives nothing away
  EXPECT_THROW(refs.Add(std::make_unique<TTracked>(2)), std::logic_error);
}

TEST(PersistentList, AssignOperators) {
  // Only the addresses are used: each element stands for its index, and the values are never read.
  int v[6];
  auto p = [&](int i) -> void* { return &v[i]; };
  auto make = [&](std::initializer_list<int> ids) {
    auto l = std::make_unique<TPersistentList>();
    for (int i : ids) l->Add(p(i));
    return l;
  };
  auto ids = [&](const TPersistentList& l) {
    std::vector<int> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(static_cast<int*>(l.Get(i)) - v);
    return out;
  };
  struct Case {
    TListAssignOp op;
    std::vector<int> result;
  };
  const Case cases[] = {
      {TListAssignOp::laCopy, {2, 3, 4}},        {TListAssignOp::laAnd, {2, 3}},
      {TListAssignOp::laOr, {1, 2, 3, 4}},       {TListAssignOp::laXor, {1, 4}},
      {TListAssignOp::laSrcUnique, {1}},         {TListAssignOp::laDestUnique, {4}},
  };
  for (const Case& c : cases) {
    auto self = make({1, 2, 3});
    auto source = make({2, 3, 4});
    self->Assign(*source, c.op);
    EXPECT_EQ(ids(*self), c.result) << static_cast<int>(c.op);
  }
  auto dest = make({0, 5});
  // With a third argument the old content of dest is dropped and the first list takes its place
  // before the operator is applied. The items of {1} that are not in {4, 1, 2} are none, so the
  // result is empty.
  dest->Assign(*make({4, 1, 2}), TListAssignOp::laDestUnique, make({1}).get());
  EXPECT_EQ(ids(*dest), (std::vector<int>{}));
  auto unique = make({5});
  unique->Assign(*make({1}), TListAssignOp::laDestUnique, make({1, 2, 3}).get());
  EXPECT_EQ(ids(*unique), (std::vector<int>{3, 2}));  // reverse source order
}

TEST(PersistentList, SortPackMoveInsert) {
  int v[5] = {5, 3, 4, 1, 2};
  TPersistentList list;
  for (int& x : v) list.Add(&x);
  list.Add(nullptr);
  // Pack removes the null entry, which must happen before sorting because the comparison
  // dereferences both pointers.
  list.Pack();
  EXPECT_EQ(list.Count(), 5);
  list.Sort([](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
  std::vector<int> sorted;
  for (int i = 0; i < list.Count(); ++i) sorted.push_back(*static_cast<int*>(list.Get(i)));
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5}));
  list.Move(0, 4);
  EXPECT_EQ(*static_cast<int*>(list.Last()), 1);
  // Sorting moved the pointers, not the array. An index equal to the count appends; with six
  // items, index 8 is out of bounds.
  list.Insert(5, &v[0]);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_THROW(list.Insert(8, nullptr), foundation::EListError);
}

}  // namespace persistent_stream_test
}  // namespace netmsg
