/*
 * Runs the text routines over tables of inputs and expected results: product names and firmware
 * bounds, bytes to text and back, texts of enumerations and event codes, and values written to and
 * read from streams. Output variables often start with "left over" or 0xEE, so a routine that
 * fails to write, or writes too far, shows up. Streams are often placed away from their start,
 * which pins both the reading point and the restored position.
 */
#include "common/records/text_routines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/records/event_code_texts.h"

// No language is loaded here: every translated text is its English wording. The translated
// forms are tested with a language file in receiver/records.

namespace text_routines_test {

using receiver::TMACAddress;

foundation::TMemoryStream StreamOf(std::string_view bytes) { return foundation::TMemoryStream(bytes); }

// ---- Panels, modules and firmware -------------------------------------------------------------

TEST(ProductNames, ModelNamesAndTheirWayBack) {
  // The two directions are not mirror images, so a row gives the name for an id and, separately,
  // the name that leads back to it.
  struct Case {
    uint16_t id;
    const char* model;        // ProductIdToModelName
    const char* readBack;     // the name PanelNameToProductID takes for the id, or null
  };
  // Id 48 is the odd one: it is shown as "WQ_1510" but is found under "WQ1510". The ids 2, 41250
  // and 45397 have a name without a way back, and 1 stands for an id that is not known.
  const Case cases[] = {
      {2, "VU46", nullptr},          {48, "WQ_1510", "WQ1510"},     {41216, "OLA46", "OLA46"},
      {41250, "OLA45", nullptr},     {41251, "OLA889", "OLA889"},   {41325, "OLAQD", "OLAQD"},
      {42014, "RT1630", "RT1630"},   {42015, "RT1670", "RT1670"},   {42016, "RT1710", "RT1710"},
      {42276, "WQ1430", "WQ1430"},   {42278, "WQ1470", "WQ1470"},   {44627, "RT1590", "RT1590"},
      {44628, "RT44", "RT44"},       {45397, "WQ1550", nullptr},    {1, "", nullptr},
  };
  for (const Case& c : cases) {
    std::string name = "left over";
    receiver::ProductIdToModelName(c.id, name);
    EXPECT_EQ(name, c.model) << c.id;
    foundation::TMemoryStream stream = StreamOf(c.model);
    // Only names that read back give their id: not "WQ_1510", "VU46", "OLA45", "WQ1550".
    const bool modelReadsBack = c.readBack != nullptr && std::string(c.readBack) == c.model;
    // A name that is not recognized gives 0. For id 48 the model and the read-back name differ, so
    // 0 is expected here and 48 in the block below.
    EXPECT_EQ(receiver::PanelNameToProductID(&stream), modelReadsBack ? c.id : 0) << c.model;
    if (c.readBack) {
      // The blank in front and the tab behind must be trimmed before the name is compared.
      foundation::TMemoryStream back = StreamOf(std::string(" ") + c.readBack + "\t");
      EXPECT_EQ(receiver::PanelNameToProductID(&back), c.id) << c.readBack;
    }
  }
  foundation::TMemoryStream lower = StreamOf(" rt44 ");
  // Position 3 is inside the name. The right id shows that the text is read from its start and
  // without regard to case, and the position must still be 3 afterwards.
  lower.SetPosition(3);
  EXPECT_EQ(receiver::PanelNameToProductID(&lower), 44628);
  EXPECT_EQ(lower.Position(), 3);
  EXPECT_EQ(receiver::PanelNameToProductID(nullptr), 0);
}

TEST(ProductNames, ModulesAndWhichAreSupported) {
  struct Case {
    const char* name;
    uint16_t id;
    bool supported;
  };
  // Having an id and being supported are separate: "GSM903" and "MDX896" have ids but are not
  // supported. "MDX861" and "MDX945" share 124, so an id does not lead back to one name. "MDX85"
  // is the beginning of a known name and gives 0, so the whole name has to match.
  const Case cases[] = {
      {"QP903", 112, true},   {"qp910 ", 113, true},  {"GSM903", 120, false}, {"MDX938", 121, true},
      {"MDX854", 123, true},  {"MDX854G", 110, true}, {"MDX896", 75, false},  {"MDX861", 124, true},
      {"MDX945", 124, true},  {"WQ1550", 45397, true}, {"MDX85", 0, false},   {"", 0, false},
  };
  for (const Case& c : cases) {
    foundation::TMemoryStream stream = StreamOf(c.name);
    EXPECT_EQ(receiver::ModuleNameToProductID(&stream), c.id) << c.name;
    // Uses the same stream as the line above, so the first lookup must not use up the text for the
    // second.
    EXPECT_EQ(receiver::IsSupportedModuleName(&stream), c.supported) << c.name;
  }
  EXPECT_FALSE(receiver::IsSupportedModuleName(nullptr));
}

TEST(FirmwareTests, VersionBoundsPerProduct) {
  enum Test { Above415, Above4144, Below4144, Above517, Above5 };
  struct Case {
    Test test;
    uint16_t id, version, revision, build;
    bool result;
  };
  // The bounds are strict and belong to certain products. For 42014, 4.15 is not above 4.15 but
  // 4.16 is, and 3.99 fails because the version counts before the revision. The 4.144 bound goes
  // down to the build: 92 fails and 93 passes. A product outside a test's group gives false
  // whatever its version, as 44627 at 9.0 does in the first group.
  const Case cases[] = {
      {Above415, 42014, 4, 16, 0, true},    {Above415, 42014, 4, 15, 0, false},
      {Above415, 42278, 5, 0, 0, true},     {Above415, 42014, 3, 99, 0, false},
      {Above415, 44627, 9, 0, 0, false},
      {Above4144, 44627, 4, 144, 93, true}, {Above4144, 44627, 4, 144, 92, false},
      {Above4144, 44628, 4, 145, 0, true},  {Above4144, 44628, 5, 0, 0, true},
      {Above4144, 42014, 9, 0, 0, false},
      {Below4144, 42016, 4, 143, 0, true},  {Below4144, 44628, 4, 144, 0, false},
      {Below4144, 42276, 3, 200, 0, true},  {Below4144, 41216, 1, 0, 0, false},
      {Above517, 44627, 5, 18, 0, true},    {Above517, 44627, 5, 17, 0, false},
      {Above517, 44627, 6, 0, 0, true},     {Above517, 44628, 9, 0, 0, false},
      {Above5, 42015, 6, 0, 0, true},       {Above5, 42015, 5, 99, 0, false},
      {Above5, 42276, 9, 0, 0, false},
  };
  for (const Case& c : cases) {
    bool result = false;
    // The build reaches just the 4.144 upper test, and the last test takes no revision either, so
    // 5.99 is not above 5.
    switch (c.test) {
      case Above415: result = receiver::IsPanelVersionAbove415(c.id, c.version, c.revision); break;
      case Above4144:
        result = receiver::IsPanelVersionAbove4144(c.id, c.version, c.revision, c.build);
        break;
      case Below4144: result = receiver::IsPanelVersionBelow4144(c.id, c.version, c.revision); break;
      case Above517: result = receiver::IsPanelVersionAbove517(c.id, c.version, c.revision); break;
      case Above5: result = receiver::IsPanelVersionAbove5(c.id, c.version); break;
    }
    // The test prints as its number, counted from 0 in the order of the enumeration.
    EXPECT_EQ(result, c.result) << c.test << " " << c.id << " " << c.version << "." << c.revision
                                << "." << c.build;
  }
}

// ---- Text forms of byte data --------------------------------------------------------------------

TEST(ByteTexts, StreamsToTheirTextForms) {
  struct Case {
    std::string bytes;
    std::string serial, mac;
  };
  // The serial number uses at most the first four bytes, while the MAC text takes all of them: six
  // bytes give "001A2B3C" and six pairs. No bytes, or four zero bytes, give "N/A" as a serial
  // number. Texts with a zero byte in them need an explicit length, or the literal would end
  // there.
  const Case cases[] = {
      {"", "N/A", ""},
      {std::string(4, '\0'), "N/A", "00:00:00:00"},
      {"\x01\x02\x03\x0A", "0102030A", "01:02:03:0A"},  // no digit replacement here
      {std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6), "001A2B3C", "00:1A:2B:3C:4D:5E"},
      {"\xAB", "AB", "AB"},
  };
  for (const Case& c : cases) {
    foundation::TMemoryStream stream = StreamOf(c.bytes);
    // The three conversions run one after the other on a stream standing at its end, so they must
    // read from the first byte and put the position back.
    stream.SetPosition(static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(receiver::SerialNoStreamToStr(&stream), c.serial);
    EXPECT_EQ(receiver::MACAddressStreamToStr(&stream), c.mac);
    EXPECT_EQ(receiver::StreamToAnsiText(&stream).str(), c.bytes);
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(c.bytes.size()));
  }
  // A missing stream gives the empty text, unlike an empty stream, which gives "N/A".
  EXPECT_EQ(receiver::SerialNoStreamToStr(nullptr), "");
  EXPECT_EQ(receiver::MACAddressStreamToStr(nullptr), "");
  EXPECT_TRUE(receiver::StreamToAnsiText(nullptr).empty());
}

TEST(ByteTexts, AccountNumberOfTheFirstBytes) {
  foundation::TMemoryStream stream = StreamOf("\x12\x3A\xA5\x67");
  // The count is in bytes, two digits apiece. Three bytes 12 3A A5 read "123AA5" and become
  // "123005". A count past the end stops at the four bytes there are, and a negative one gives
  // nothing.
  const std::pair<int, std::string> cases[] = {{0, ""}, {1, "12"}, {3, "123005"}, {4, "12300567"},
                                               {9, "12300567"}, {-1, ""}};
  for (const auto& [count, text] : cases) EXPECT_EQ(receiver::AccountNoBytesToStr(&stream, count), text);
  EXPECT_EQ(receiver::AccountNoBytesToStr(nullptr, 4), "");
}

TEST(NumberTexts, HexAndZeroPadded) {
  EXPECT_EQ(receiver::IntToHex4(0), "0000");
  EXPECT_EQ(receiver::IntToHex4(0xAB), "00AB");
  // Four digits are the minimum and not a limit. A negative number shows its 32-bit pattern, so -1
  // has eight digits.
  EXPECT_EQ(receiver::IntToHex4(0x12345), "12345");
  EXPECT_EQ(receiver::IntToHex4(-1), "FFFFFFFF");
  // The result is the right-hand end of the zeros and the number: 42 in five places is "00042",
  // but in one place just "2", so digits are lost when the count is too small.
  const std::tuple<int32_t, int, std::string> padded[] = {
      {42, 5, "00042"}, {42, 1, "2"}, {123456, 3, "456"}, {7, 0, ""},
      {5, 25, "000000000000000000005"},  // never more than twenty zeros and the number
  };
  for (const auto& [number, count, text] : padded)
    EXPECT_EQ(receiver::IntToZeroPaddedStr(number, count), text) << number << " " << count;
}

// ---- Text to bytes -------------------------------------------------------------------------------

TEST(TextToBytes, DottedTextToAddressBytes) {
  struct Case {
    std::string text;
    int highest;
    std::vector<uint8_t> bytes;
  };
  // The highest index decides how many bytes are written, whatever the text holds: missing parts
  // are filled and surplus parts dropped. 300 is 0x12C, whose low byte is 0x2C = 44, and -1
  // becomes 255.
  const Case cases[] = {
      {"192.168.1.10", 3, {192, 168, 1, 10}},
      {"10.1", 3, {10, 1, 1, 1}},  // the last part repeats
      {"   ", 3, {0, 0, 0, 0}},
      {"1.2.3.4.5", 3, {1, 2, 3, 4}},
      {" 300.x.-1.7 ", 3, {44, 0, 255, 7}},  // low 8 bits; not a number gives 0
      {"5", 1, {5, 5}},
      {"9.8", 0, {9}},
  };
  for (const Case& c : cases) {
    // One fill value in all six bytes makes a write past the highest index visible; the largest
    // index used is 3, so the byte checked behind it is still inside the buffer.
    std::array<uint8_t, 6> buffer;
    buffer.fill(0xEE);
    receiver::StrToIPBytes(c.text, buffer.data(), c.highest);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.highest + 1), c.bytes) << c.text;
    EXPECT_EQ(buffer[static_cast<size_t>(c.highest) + 1], 0xEE) << c.text;  // nothing beyond
  }
}

TEST(TextToBytes, CharactersHexDigitsAndMacAddresses) {
  std::array<uint8_t, 6> buffer;
  buffer.fill(0xEE);
  // The UTF-8 pair C3 A9 becomes the single byte 0xE9. Three characters fill three of the five
  // places, the other two are set to 0, and the sixth byte stays untouched.
  receiver::StrToByteArray("AB\xC3\xA9", 5, buffer.data());  // "ABé"
  EXPECT_EQ(buffer, (std::array<uint8_t, 6>{'A', 'B', 0xE9, 0, 0, 0xEE}));
  // The buffer is not filled anew: the zeros at places 3 and 4 come from the call above, so this
  // call must write three bytes and cut the rest of the text.
  receiver::StrToByteArray("ABCDEFG", 3, buffer.data());
  EXPECT_EQ(buffer, (std::array<uint8_t, 6>{'A', 'B', 'C', 0, 0, 0xEE}));

  // One or two digits are read as a hexadecimal number, with "G" counting 0. For the longer texts
  // the expected values are the sums of the digits: "123" gives 1 + 2 + 3 = 6, and eighteen times
  // 15 is 270, which leaves 14 in a byte.
  const std::pair<std::string, uint8_t> hex[] = {
      {"A", 10}, {"1F", 31}, {"G", 0}, {"ff", 255}, {"G1", 1}, {"", 0}, {"123", 6}, {"FFFFFFFFFFFFFFFFFF", 14}};
  for (const auto& [text, value] : hex) EXPECT_EQ(receiver::HexDigitsToByte(text), value) << text;

  TMACAddress mac{1, 2, 3};
  const uint8_t six[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_TRUE(receiver::ByteArrayToMACAddress(six, mac));
  // The first byte of a pair goes into the low half: 00 1A gives 0x1A00.
  EXPECT_EQ(mac, (TMACAddress{0x1A00, 0x3C2B, 0x5E4D}));
  // Five bytes are too few. The call fails and also clears the address that the successful call
  // left there.
  EXPECT_FALSE(receiver::ByteArrayToMACAddress(std::span<const uint8_t>(six, 5), mac));
  EXPECT_EQ(mac, TMACAddress{});
}

// ---- Texts of enumerations --------------------------------------------------------------------

TEST(EnumerationTexts, EveryValueAndTheOthers) {
  using namespace receiver;
  // The first argument wins over the status: with 1 even an active account reads "Non-reporting",
  // while the table below passes 0.
  EXPECT_EQ(AccountStatusText(1, tasActive), "Non-reporting");
  const std::pair<uint8_t, std::string> accounts[] = {
      {tasUnknown, "Unknown"}, {tasActive, "Active"}, {tasNotResponding, "Not Responding"},
      {tasSMSRegistration, "Unavailable - SMS account"}, {tasDeleted, "Deleted"},
      {tasUpdating, "Updating"}, {tasProfileError, "Error"}, {7, "Unknown"}};
  for (const auto& [status, text] : accounts) EXPECT_EQ(AccountStatusText(0, status), text);

  // 1 and 9 share one text, so a text does not identify its status. 12 lies past the last known
  // value and falls back to "Unknown", like 0.
  const std::pair<uint8_t, std::string> events[] = {
      {0, "Unknown"}, {1, "Received, to be reported"}, {2, "Reported successfully"},
      {3, "Reported, waiting for ACK"}, {4, "Reported acknowledged"}, {5, "Reported NACKed"},
      {6, "Not reported, ACK timed out"}, {7, "Not reported, monitoring software link lost"},
      {8, "Not reportable"}, {9, "Received, to be reported"},
      {10, "Not reported, invalid event CRC"}, {11, "Not reported, invalid output format"},
      {12, "Unknown"}};
  for (const auto& [status, text] : events) EXPECT_EQ(EventStatusText(status), text);

  // An unknown group gives the empty text, not "Unknown" as the account and event statuses do.
  const std::pair<uint8_t, std::string> groups[] = {
      {ogGuest, "Guests"}, {ogHigh, "High Security"}, {ogAdmin, "Administrators"},
      {ogMedium, "Medium Security"}, {ogLow, "Low Security"}, {5, ""}};
  for (const auto& [group, text] : groups) EXPECT_EQ(OperatorGroupText(group), text);

  const std::pair<uint8_t, std::string> units[] = {
      {tuSecond, "seconds"}, {tuMinute, "minutes"}, {tuHour, "hours"}, {tuDay, "days"}, {4, ""}};
  for (const auto& [unit, text] : units) {
    EXPECT_EQ(TimeUnitText(unit), text);
    // The unknown unit 4 has an empty text, and that reads back as seconds, so the way back is
    // checked just for real units.
    if (!text.empty()) {
      EXPECT_EQ(TextToTimeUnit(text), unit);
    }
  }
  EXPECT_EQ(TextToTimeUnit("weeks"), tuSecond);
  EXPECT_EQ(TextToTimeUnit(""), tuSecond);
}

TEST(EnumerationTexts, BackupErrors) {
  EXPECT_EQ(receiver::BackupErrorText(static_cast<int32_t>(0x86300100u)).str(), "Invalid events archive");
  EXPECT_EQ(receiver::BackupErrorText(static_cast<int32_t>(0x86400100u)).str(), "Invalid events archive");
  // Other codes are appended as eight hexadecimal digits with no blank between, so 0x2A is padded
  // to 0000002A.
  EXPECT_EQ(receiver::BackupErrorText(static_cast<int32_t>(0x80004005u)).str(), "Unknown error80004005");
  EXPECT_EQ(receiver::BackupErrorText(0x2A).str(), "Unknown error0000002A");
}

// ---- Event-code texts ---------------------------------------------------------------------------

TEST(EventCodeTexts, ContactIdAndSiaByFormat) {
  struct Case {
    int format;
    std::string qualifier, code;
    bool video;
    std::string text;
  };
  // Format 0 looks the code up as Contact ID and 1 as SIA; with 2 the text is just cleared.
  // Qualifier 3 adds "Restore" to a description that was found but not to "N/A". The video flag
  // skips the lookup, so even the unknown code 999 gets the video text.
  const Case cases[] = {
      {0, "1", "130", false, "Burglary"},
      {0, "3", "130", false, "Burglary Restore"},
      {0, "1", "999", false, "N/A"},
      {0, "3", "999", false, "N/A"},
      {0, "1", "13x", false, "N/A"},
      {0, "x", "130", false, "N/A"},
      {0, "1", "", false, "N/A"},
      {0, "1", "999", true, "Alarm with Video Verification"},
      {0, "1", "118", false, "Near Alarm"},
      {0, "1", "138", false, "Near alarm"},  // same text id, its own wording
      {0, "1", "124", false, "Duress \xE2\x80\x93 Access granted"},
      {0, "6", "654", false, "System Inactivity"},
      {0, "1", "100", false, "Medical"},
      {1, "", " ba ", false, "Burglary Alarm"},
      {1, "", "BQ", false, "N/A"},
      {1, "", "CA", false, "Close After"},
      {1, "", "CP", false, "Automatic Closing"},
      {1, "", "OA", false, "Automatic Opening"},
      {1, "", "ZU", false, "Freeze Unbypass"},
      {1, "", "AA", false, "Auto Arm"},
      {1, "", "BAX", false, "N/A"},
      {1, "", "130", true, "N/A"},  // the video flag belongs to Contact ID
      {2, "1", "130", false, ""},
  };
  for (const Case& c : cases) {
    std::string text = "left over";
    receiver::EventCodeText(c.qualifier, c.code, c.video, text, c.format);
    EXPECT_EQ(text, c.text) << c.format << " " << c.qualifier << " " << c.code;
  }
}

TEST(EventCodeTexts, TablesAreWholeAndSorted) {
  const auto contactId = receiver::ContactIdTexts();
  const auto sia = receiver::SiaTexts();
  // The sizes are asserted before the ends are read, since front() and back() on an empty span are
  // undefined.
  ASSERT_EQ(contactId.size(), 228u);
  ASSERT_EQ(sia.size(), 285u);
  EXPECT_EQ(contactId.front().Code, 100);
  EXPECT_EQ(contactId.back().Code, 654);
  // Strictly less, so a duplicate code fails as well as a wrong order.
  for (size_t i = 1; i < contactId.size(); ++i) EXPECT_LT(contactId[i - 1].Code, contactId[i].Code);
  // Compares the two letters alone and leaves out the third char of the array.
  for (size_t i = 1; i < sia.size(); ++i) EXPECT_LT(std::memcmp(sia[i - 1].Code, sia[i].Code, 2), 0);
}

// ---- Stream helpers ------------------------------------------------------------------------------

TEST(StreamHelpers, WordsGuidsAndTextsRoundTrip) {
  // The values follow each other without gaps: the word in bytes 0 and 1, the GUID in 2 to 17, and
  // the count of the first text at 18.
  foundation::TMemoryStream stream;
  const platform::Guid guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  ASSERT_TRUE(receiver::WriteWordToStream(&stream, 0xBEEF));
  ASSERT_TRUE(receiver::WriteGUIDToStream(&stream, guid));
  ASSERT_TRUE(receiver::WriteStringToStream(&stream, "AT+CGDCONT=1,\"IP\",\"\xC3\xBC\""));
  ASSERT_TRUE(receiver::WriteStringToStream(&stream, ""));
  EXPECT_EQ(stream.View().substr(0, 2), "\xEF\xBE");
  // The count 0x15 is 21 characters, although the UTF-8 text has 22 bytes because its last letter
  // takes two. The characters follow as 16-bit units, so "A" is 41 00.
  EXPECT_EQ(stream.View().substr(18, 6), std::string("\x15\0\0\0A\0", 6));

  // The reads must come from the start and in the order of the writes, since nothing in the stream
  // marks the kind of a value.
  stream.SetPosition(0);
  uint16_t word = 0;
  platform::Guid read{};
  std::string text, empty = "left over";
  EXPECT_TRUE(receiver::ReadWordFromStream(&stream, word));
  EXPECT_TRUE(receiver::ReadGUIDFromStream(&stream, read));
  EXPECT_TRUE(receiver::ReadStringFromStream(&stream, text));
  // A count of 0 is a valid text here: the call succeeds and clears the old content.
  EXPECT_TRUE(receiver::ReadStringFromStream(&stream, empty));
  EXPECT_EQ(word, 0xBEEF);
  EXPECT_EQ(read, guid);
  EXPECT_EQ(text, "AT+CGDCONT=1,\"IP\",\"\xC3\xBC\"");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(stream.Position(), stream.Size());
  // With the stream used up, the fixed-size reads report failure.
  EXPECT_FALSE(receiver::ReadWordFromStream(&stream, word));
  EXPECT_FALSE(receiver::ReadGUIDFromStream(&stream, read));
}

TEST(StreamHelpers, CountedTextsRefuseWhatIsNotThere) {
  struct Case {
    std::string bytes;
    bool wide, plain;  // ReadWideStringFromStream, ReadStringFromStream
    std::string text;
  };
  // The two readers differ on a count of 0, which the wide one refuses. A count of 3 needs six
  // bytes, but four follow. The last row ends inside the count itself. "ab" is a literal of its
  // own because both letters are hexadecimal digits and would be taken into the \xFF escape.
  const Case cases[] = {
      {std::string("\x02\0\0\0H\0i\0", 8), true, true, "Hi"},
      {std::string("\0\0\0\0", 4), false, true, ""},
      {std::string("\x03\0\0\0H\0i\0", 8), false, false, ""},  // one character short
      {std::string("\xFF\xFF\xFF\x7F", 4), false, false, ""},  // no allocation for this count
      {std::string("\xFF\xFF\xFF\xFF" "ab", 6), false, false, ""},
      {std::string("\x01\0", 2), false, false, ""},
  };
  for (const Case& c : cases) {
    // A fresh stream per reader, so the second does not start where the first stopped.
    for (const bool wide : {true, false}) {
      foundation::TMemoryStream stream = StreamOf(c.bytes);
      std::string text = "left over";
      const bool ok = wide ? receiver::ReadWideStringFromStream(&stream, text)
                           : receiver::ReadStringFromStream(&stream, text);
      EXPECT_EQ(ok, wide ? c.wide : c.plain) << c.bytes.size() << (wide ? " wide" : " plain");
      // A refused text must leave the caller's string alone as well.
      EXPECT_EQ(text, ok ? c.text : "left over");
      EXPECT_EQ(stream.Position(), ok ? stream.Size() : 0);  // a refused text leaves the stream
    }
  }
  std::string text;
  EXPECT_FALSE(receiver::ReadWideStringFromStream(nullptr, text));
  EXPECT_FALSE(receiver::WriteStringToStream(nullptr, "x"));
}

}  // namespace text_routines_test
