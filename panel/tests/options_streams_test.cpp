// The option objects in the object stream: byte-exact object parts against fixtures
// assembled by hand (tests/data/build_options_fixtures.py), every class read back into a
// fresh object, and a cut stream.
#include "options_test_support.h"

#include "foundation/errors.h"
#include "netmsg/published_properties.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/ventrima_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace panel {
namespace options_streams_test {

using foundation::THalvionObject;

// The directory comes from HRVS_TEST_DATA or, when that is unset, from a path relative to the
// working directory. A file that cannot be opened gives an empty string, so callers have to check
// the size.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  // Binary mode keeps line-end bytes untranslated; the comparisons are byte for byte.
  std::ifstream in(std::string(dir ? dir : "panel/tests/data") + "/options_streams_fuzz/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class OptionStreamsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

struct GoldenCase {
  const char* file;
  std::function<std::unique_ptr<THalvionObject>()> make;
};

TEST_F(OptionStreamsTest, WriteDataGivesTheAssembledBytes) {
  const GoldenCase cases[] = {
      {"TKRNSystemOptions3_wireless7.bin",
       [] {
         auto o = std::make_unique<TKRNSystemOptions3>();
         o->SetWireless(static_cast<TWTransOptions>(7));
         return o;
       }},
      {"TOLAPanelSetting.bin",
       [] {
         auto o = std::make_unique<TOLAPanelSetting>();
         o->SetDaylightSavingTimeScheduleData("EU");
         return o;
       }},
      {"TCommPhoneNumber_type255.bin",
       [] {
         auto o = std::make_unique<TCommPhoneNumber>();
         o->SetCommPhoneNumberID(12);
         o->SetComm_PhoneNumber("5551");
         // The setters have marked the object; clearing the flag makes it go to the stream
         // unmarked.
         o->SetChanged(false);
         return o;
       }},
      {"TPanel_IPReceiver_regerror.bin",
       [] {
         auto o = std::make_unique<TPanel_IPReceiver>();
         o->No = 3;
         o->SetIPAddressWan1("192.168.1.44");
         o->SetRegistrationError({errIPRecNoIPPort, errIPRecFull});
         o->SetChanged(false);
         return o;
       }},
  };
  for (const GoldenCase& c : cases) {
    const std::string seed = Fixture(c.file);
    // One byte for the class and at least one for the object part. An unreadable fixture has size
    // 0 and stops the test here, before seed[0] is used.
    ASSERT_GT(seed.size(), 1u) << c.file;
    std::unique_ptr<THalvionObject> object = c.make();
    // The first byte of a seed picks the class among the streamed ones.
    const auto& streamed = StreamedOptionClasses();
    // The cast matters where char is signed: a byte of 200 would otherwise turn negative and then
    // into a huge index. The assertion also guards the lookup below.
    ASSERT_LT(static_cast<uint8_t>(seed[0]), streamed.size()) << c.file;
    EXPECT_EQ(streamed[static_cast<uint8_t>(seed[0])], &object->ClassInfo()) << c.file;
    EXPECT_EQ(testing::WriteData(*object), seed.substr(1)) << c.file;

    // And the bytes read back into a fresh object give the same object (the item number
    // of a receiver travels outside its properties).
    std::unique_ptr<THalvionObject> fresh = testing::Create(object->ClassInfo());
    fresh->No = object->No;
    // Reads the fixture's bytes, not the object's own output, so reading is checked independently
    // of writing.
    testing::ReadData(*fresh, seed.substr(1));
    EXPECT_FALSE(fresh->IsDifferent(object.get())) << c.file;
  }
}

// 200 fits in the one byte of the enumeration and must come back unclamped, while the phone type
// that was not set keeps its default.
TEST_F(OptionStreamsTest, AnOutOfRangeEnumerationByteSurvivesTheTrip) {
  TCommPhoneNumber phone;
  phone.SetComm_ReportingFormat(static_cast<TReportingFormatType>(200));
  TCommPhoneNumber back;
  testing::ReadData(back, testing::WriteData(phone));
  EXPECT_EQ(static_cast<int>(back.Comm_ReportingFormat()), 200);
  EXPECT_EQ(back.Comm_PhoneType(), kNoPhoneType);
}

// Gives every published property of the object a value other than its default, through the
// property table (so through the setters).
void FillPublished(THalvionObject& object) {
  int n = 1;
  for (const netmsg::TPropInfo* p : object.ClassInfo().Props()) {
    // A read-only property cannot be filled, and the flag is left to the caller, which clears it
    // after filling.
    if (p->ReadOnly || p->Name == "Changed") continue;
    // Counts filled properties only, so the first one uses n = 2. The changing number gives
    // neighbours different values, which shows up a swap.
    ++n;
    switch (p->Kind) {
      case netmsg::TPropKind::String:
        if (p->Wide)
          p->SetWide(object, u"Label \u00e9" + std::u16string(1, static_cast<char16_t>(u'0' + n % 10)));
        else
          p->SetAnsi(object, " 1" + std::to_string(n) + ".2.3.4");
        break;
      case netmsg::TPropKind::Boolean:
        p->SetOrd(object, p->GetOrd(object) ? 0 : 1);
        break;
      case netmsg::TPropKind::Set:
        // Bits 0, 2 and 11, so both bytes of the value are in use.
        p->SetOrd(object, 0x0805);
        break;
      case netmsg::TPropKind::Float:
        // A quarter is exact in binary: a default of 0 with n = 4 gives 4.25 without rounding.
        p->SetFloat(object, p->GetFloat(object) + n + 0.25);
        break;
      default:
        p->SetOrd(object, p->GetOrd(object) + n);
        break;
    }
  }
}

TEST_F(OptionStreamsTest, EveryClassReadsBackIntoAFreshObject) {
  for (const netmsg::TClassInfo* info : OptionClasses()) {
    for (bool filled : {false, true}) {
      std::unique_ptr<THalvionObject> object = testing::Create(*info);
      ASSERT_TRUE(object) << info->Name();
      if (filled) FillPublished(*object);
      // Both writes below must start from the same flag, and filling has set it.
      object->SetChanged(false);
      const std::string bytes = testing::WriteData(*object);
      std::unique_ptr<THalvionObject> fresh = testing::Create(*info);
      ASSERT_NO_THROW(testing::ReadData(*fresh, bytes)) << info->Name();
      EXPECT_FALSE(fresh->IsDifferent(object.get())) << info->Name() << (filled ? " filled" : " new");
      fresh->SetChanged(false);  // reading goes through the setters, which mark
      // Comparing bytes also catches a streamed property that IsDifferent does not look at.
      EXPECT_EQ(testing::WriteData(*fresh), bytes) << info->Name() << (filled ? " filled" : " new");
    }
  }
}

TEST_F(OptionStreamsTest, ACutStreamRaisesTheReadersErrorAndKeepsWhatWasRead) {
  TKRNSystemOptions1 source;
  source.SetPGM1AsWireSmokeInput(true);
  source.SetNetWorkSpeed(true);
  const std::string bytes = testing::WriteData(source);
  TKRNSystemOptions1 cut;
  // Properties are applied as they are read and not rolled back: the first switch is already set,
  // while the second falls to the four missing bytes. A caller that catches the error holds a
  // partly filled object.
  EXPECT_THROW(testing::ReadData(cut, bytes.substr(0, bytes.size() - 4)), foundation::Exception);
  EXPECT_TRUE(cut.PGM1AsWireSmokeInput());
  EXPECT_FALSE(cut.NetWorkSpeed());

  // Another class's object part is left unread, without error.
  TKRNSystemOptions2 other;
  EXPECT_NO_THROW(testing::ReadData(other, bytes));
  // A new object as the yardstick shows that no property was applied.
  const TKRNSystemOptions2 untouched;
  EXPECT_FALSE(other.IsDifferent(&untouched));
}

}  // namespace options_streams_test
}  // namespace panel
