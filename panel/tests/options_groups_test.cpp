// The option objects: defaults, setters (what they store, whether they mark, which events
// they fire and in what order), copy and comparison, default labels, identity-keeping
// copies and the lists.
#include "options_test_support.h"

#include "panel/options/panel_settings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/ventrima_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace panel {
namespace options_groups_test {

using foundation::IHvxIntfBase;
using foundation::THalvionObject;

// Holds no state of its own: each test builds its objects afresh, and what the tests share is the
// process-wide panel defaults loaded by the set-up below.
class OptionsTest : public ::testing::Test {
 protected:
  // Runs once before the tests of the suite. The installer code and passwords expected below hold
  // only while this defaults file is loaded, so a test that loads another one has to call this
  // again, as the last test here does.
  static void SetUpTestSuite() { testing::UseTestPanelDefaults(); }
};

// ---- Defaults -----------------------------------------------------------------------------------

std::string Text(const std::string& s) { return s; }
// Narrows unit by unit, which keeps plain ASCII labels intact; a unit above 0xFF would lose its
// high byte.
std::string Text(const std::u16string& s) { return std::string(s.begin(), s.end()); }
// Turns a getter's result into text so that one table can hold strings, numbers, enumerations and
// error sets alike. For strings the overloads above win, because a non-template is preferred when
// both fit equally well.
template <class T>
std::string Text(const T& v) {
  // Enumerations go through unsigned so that a byte-sized one prints as a number, and a bool
  // prints as 1 or 0. What is neither an enumeration nor an integer must have a numeric Bits
  // member, as the registration error sets do: errIPRecFull alone prints as 2048.
  if constexpr (std::is_enum_v<T>) return std::to_string(static_cast<unsigned>(v));
  else if constexpr (std::is_integral_v<T>) return std::to_string(v);
  else return std::to_string(v.Bits);
}

// One row of the defaults table. The getter sits in a function, so the object is built when the
// row is checked, and what names the row in a failure message.
struct DefaultCase {
  const char* what;
  std::function<std::string()> actual;
  std::string expected;
};

// Expands to the first two members of a DefaultCase, so a row adds just the expected text:
// DEFAULT_OF(TPanelSetting, PanelID) gives the name "TPanelSetting.PanelID" and a lambda reading
// it. The temporary object lives until Text has returned its own string, so a getter that returns
// a reference is fine here.
#define DEFAULT_OF(Class, Getter) #Class "." #Getter, [] { return Text(Class().Getter()); }

TEST_F(OptionsTest, NewObjectsHoldTheirDefaults) {
  // The installer code and the IP password rows expect what the test defaults file holds, not
  // constants of the classes; the last test of this file shows both empty when no file can be
  // read.
  const DefaultCase cases[] = {
      {DEFAULT_OF(TKRNPanelExtraOptions, PanelTamper), "1"},
      {DEFAULT_OF(TKRNPanelExtraOptions, EnabledModem1200bps), "1"},
      {DEFAULT_OF(TKRNPanelExtraOptions, AntiMaskSupervision), "0"},
      {DEFAULT_OF(TKRNSystemOptions2, UserCodeLength), "0"},
      {DEFAULT_OF(TKRNDialerOptions2, HourlyTestTransmission), "0"},
      {DEFAULT_OF(TCommReportingAccount, Comm_ReportingAccountNum), ""},
      {DEFAULT_OF(TCommPhoneNumber, Comm_ReportingFormat), "5"},
      {DEFAULT_OF(TCommPhoneNumber, Comm_PhoneType), "255"},
      {DEFAULT_OF(TCommPhoneNumber, Comm_PhoneNumberLength), "0"},
      {DEFAULT_OF(TSolvanta_CommPhoneNumber, RecordType), "11"},
      {DEFAULT_OF(TSolvanta_CommPhoneNumber, Comm_PhoneType), "255"},
      {DEFAULT_OF(TPanel_IPReportingOptions, EnableIPReporting), "0"},
      {DEFAULT_OF(TPanel_IPReceiver, IPAddressWan1), "000.000.000.000"},
      {DEFAULT_OF(TPanel_IPReceiver, IPAddressWan2), "000.000.000.000"},
      {DEFAULT_OF(TPanel_IPReceiver, RegistrationError), "0"},
      {DEFAULT_OF(TLP896IPReceiver, MDXRegistrationStatus), "0"},
      {DEFAULT_OF(TPanel_SMSReceiver, PhoneNumber), ""},
      {DEFAULT_OF(TPanelSetting, PCNumber), ""},
      {DEFAULT_OF(TPanelSetting, PanelID), "4321"},
      {DEFAULT_OF(TPanelSetting, PCPassword), "8765"},
      {DEFAULT_OF(TOLAPanelSetting, KvixTCP_IPPassword), "2468"},
      {DEFAULT_OF(TOLAPanelSetting, TransformerSize), "40"},
      {DEFAULT_OF(TOLAPanelSetting, PanelID), "4321"},
      {DEFAULT_OF(TMGPanelSetting, DayLightSavingStopMinute), "0"},
      {DEFAULT_OF(TPanelInstaller, InstallerID), "0"},
      {DEFAULT_OF(TPanelInstaller, InstallerCode), "581736"},
      {DEFAULT_OF(TPanelInstaller, InstallerName), "1000"},
      {DEFAULT_OF(TPanelInstaller, InstallerLock), "0"},
      {DEFAULT_OF(TReportingFormat, Format), "0"},
      {DEFAULT_OF(TSolvanta_SpecialSettings, HiddenValueTotal), "64"},
      {"TSolvanta_SpecialSettings hidden value 63", [] { return Text(TSolvanta_SpecialSettings().GetHiddenValueGroup(63)); }, "0"},
      {"TPanel_IPReceiver.GetWan2(4)", [] { return Text(TPanel_IPReceiver().GetWan2(4)); }, "0"},
  };
  // The name is streamed out because a failure would otherwise show two bare texts, with nothing
  // to tell which getter gave them.
  for (const DefaultCase& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;

  // Every other ordinal of the Ventrima groups is false or 0, and nothing new is changed.
  for (const netmsg::TClassInfo* info : OptionClasses()) {
    // Built from the run-time class information alone, so a class added to OptionClasses() is
    // covered here without a new row.
    std::unique_ptr<THalvionObject> object = testing::Create(*info);
    // Ends the test if the class cannot be created, because the lines below dereference the
    // object.
    ASSERT_TRUE(object) << info->Name();
    // A constructor that filled its fields through marking setters would make a new object look
    // edited, and would fail here.
    EXPECT_FALSE(object->Changed()) << info->Name();
    // The classes that do not start with TKRN, and the three settings classes named here, are
    // checked for the mark only; the zero rule below is not applied to them.
    if (!info->Name().starts_with("TKRN") || info->Name() == "TKRNPanelSetting" ||
        info->Name() == "TKRNPanelTiming" || info->Name() == "TKRNCommunicationSetting")
      continue;
    for (const netmsg::TPropInfo* p : info->Props()) {
      // These two switches start on, as the first rows of the table expect, so they are exempt by
      // name.
      if (p->Name == "PanelTamper" || p->Name == "EnabledModem1200bps") continue;
      // GetOrd gives the property as a number, so a switch that is off and an enumeration byte of
      // 0 pass the same comparison.
      EXPECT_EQ(p->GetOrd(*object), 0) << info->Name() << "." << p->Name;
    }
  }
}

// ---- Setters ------------------------------------------------------------------------------------

// What an object tells: its own change handler and the events of its class, in order.
struct Log {
  std::string text;
  // Joins entries with one blank and puts none in front: "part3+" followed by "changed" gives
  // "part3+ changed". One string comparison then checks the entries and their order together.
  void Add(const std::string& s) { text += text.empty() ? s : " " + s; }
};

// Makes a T whose events write to the log. The order of the steps matters: prepare runs before the
// event handlers are attached, then the mark is cleared, and the change handler comes last, so
// neither the preparation nor the clearing is logged. The handlers keep a reference to the log,
// which therefore has to outlive the object.
template <class T>
std::unique_ptr<THalvionObject> Watched(Log& log, std::function<void(T&)> prepare = {}) {
  auto object = std::make_unique<T>();
  // The default is an empty function, and calling an empty std::function throws.
  if (prepare) prepare(*object);
  // Decided at compile time, since a class without the event has no such member to assign. Derived
  // classes count too, so TSolvanta_CommPhoneNumber gets the format handler of TCommPhoneNumber.
  if constexpr (std::is_base_of_v<TKRNPartitionOptions1, T>)
    object->OnEnablingPartition = [&log](int32_t part, bool on) { log.Add("part" + std::to_string(part) + (on ? "+" : "-")); };
  // The event passes the number as a modifiable reference. This handler records it as it comes, so
  // the log shows the text after padding: 0007 for a given 7.
  if constexpr (std::is_base_of_v<TCommReportingAccount, T>)
    object->OnAccountChanged = [&log](uint32_t no, std::string& number) { log.Add("account" + std::to_string(no) + "=" + number); };
  if constexpr (std::is_base_of_v<TCommPhoneNumber, T>)
    object->OnFormatChanged = [&log](uint32_t no, TReportingFormatType f) {
      // Logged as a number, so rfSIA_FSK_Level2 for phone number 2 reads "format2=6".
      log.Add("format" + std::to_string(no) + "=" + std::to_string(static_cast<int>(f)));
    };
  // Clearing the mark calls the change handler too, as the owner test further down shows, so this
  // has to stand before SetOnChanged.
  object->SetChanged(false);
  object->SetOnChanged([&log](netmsg::TPersistent*) { log.Add("changed"); });
  return object;
}

// One row of the setter table: make builds a watched object, act calls the setter under test, and
// the log must then read expectedLog. An empty expectedLog means that the setter may neither tell
// nor mark.
struct SetterCase {
  const char* what;
  // Takes the log of the running case, so that the handlers write to that one.
  std::function<std::unique_ptr<THalvionObject>(Log&)> make;
  std::function<void(THalvionObject&)> act;
  // Has to end in "changed" exactly when the setter should mark the object, because the loop
  // derives the expected mark from that ending.
  std::string expectedLog;
  std::function<std::string(const THalvionObject&)> state;  // what the object holds after
  std::string expectedState;
};

// The table works on the common root, so each row casts back to its own class. The reference form
// of dynamic_cast throws on a wrong class, which fails the test instead of reading a foreign
// object.
template <class T>
T& As(THalvionObject& o) { return dynamic_cast<T&>(o); }
template <class T>
const T& As(const THalvionObject& o) { return dynamic_cast<const T&>(o); }

// Most rows pin one rule: a value equal to the held one does nothing, while a new one is stored,
// told through the class's event if it has one, and then marks the object. What counts as equal
// differs by field: phone numbers and the PC password compare trimmed, the panel identifier byte
// for byte. Exceptions have rows of their own, such as registration errors, which are stored
// without marking.
TEST_F(OptionsTest, SettersStoreMarkAndTellInOrder) {
  const SetterCase cases[] = {
      {"partition switch with a handler: event, then marked",
       [](Log& l) { return Watched<TKRNPartitionOptions1>(l); },
       [](THalvionObject& o) { As<TKRNPartitionOptions1>(o).SetOptPart3(true); }, "part3+ changed",
       [](const THalvionObject& o) { return Text(As<TKRNPartitionOptions1>(o).OptPart3()); }, "1"},
      {"partition switch set to what it holds: nothing",
       [](Log& l) { return Watched<TKRNPartitionOptions1>(l, [](auto& g) { g.SetOptPart3(true); }); },
       [](THalvionObject& o) { As<TKRNPartitionOptions1>(o).SetOptPart3(true); }, "", nullptr, ""},
      {"partition switch without a handler: stored and marked",
       [](Log& l) {
         auto g = Watched<TKRNPartitionOptions1>(l);
         // Taken off after Watched attached it, so the setter has to cope with an empty event and
         // still store the switch and mark the group.
         As<TKRNPartitionOptions1>(*g).OnEnablingPartition = nullptr;
         return g;
       },
       [](THalvionObject& o) { As<TKRNPartitionOptions1>(o).SetOptPart5(true); }, "changed",
       [](const THalvionObject& o) { return Text(As<TKRNPartitionOptions1>(o).OptPart5()); }, "1"},
      {"an enumeration byte outside its names is stored unchanged",
       [](Log& l) { return Watched<TKRNSystemOptions2>(l); },
       [](THalvionObject& o) { As<TKRNSystemOptions2>(o).SetUserCodeLength(static_cast<TUserCodeLength>(7)); },
       "changed", [](const THalvionObject& o) { return Text(As<TKRNSystemOptions2>(o).UserCodeLength()); }, "7"},
      {"PC password with blanks around the stored code: nothing",
       [](Log& l) { return Watched<TPanelSetting>(l); },
       [](THalvionObject& o) { As<TPanelSetting>(o).SetPCPassword(" 8765 "); }, "",
       [](const THalvionObject& o) { return As<TPanelSetting>(o).PCPassword(); }, "8765"},
      {"another PC password is stored as given",
       [](Log& l) { return Watched<TPanelSetting>(l); },
       [](THalvionObject& o) { As<TPanelSetting>(o).SetPCPassword(" 1111"); }, "changed",
       [](const THalvionObject& o) { return As<TPanelSetting>(o).PCPassword(); }, " 1111"},
      {"PC number compares trimmed too",
       [](Log& l) { return Watched<TPanelSetting>(l, [](auto& s) { s.SetPCNumber("555"); }); },
       [](THalvionObject& o) { As<TPanelSetting>(o).SetPCNumber("555 "); }, "", nullptr, ""},
      {"panel identifier compares byte for byte",
       [](Log& l) { return Watched<TOLAPanelSetting>(l); },
       [](THalvionObject& o) { As<TOLAPanelSetting>(o).SetPanelID("4321 "); }, "changed",
       [](const THalvionObject& o) { return As<TOLAPanelSetting>(o).PanelID(); }, "4321 "},
      {"daylight-saving stop hour",
       [](Log& l) { return Watched<TMGPanelSetting>(l); },
       [](THalvionObject& o) { As<TMGPanelSetting>(o).SetDayLightSavingStopHour(2); }, "changed", nullptr, ""},
      {"daylight-saving stop hour again: nothing",
       [](Log& l) { return Watched<TMGPanelSetting>(l, [](auto& s) { s.SetDayLightSavingStopHour(2); }); },
       [](THalvionObject& o) { As<TMGPanelSetting>(o).SetDayLightSavingStopHour(2); }, "", nullptr, ""},
      {"installer lock",
       [](Log& l) { return Watched<TPanelInstaller>(l); },
       [](THalvionObject& o) { As<TPanelInstaller>(o).SetInstallerLock(1); }, "changed", nullptr, ""},
      {"account number padded, told, then marked",
       [](Log& l) { return Watched<TCommReportingAccount>(l, [](auto& a) { a.No = 3; }); },
       [](THalvionObject& o) { As<TCommReportingAccount>(o).SetComm_ReportingAccountNum("7"); },
       "account3=0007 changed",
       [](const THalvionObject& o) { return As<TCommReportingAccount>(o).Comm_ReportingAccountNum(); }, "0007"},
      {"the padded number it holds: nothing",
       [](Log& l) { return Watched<TCommReportingAccount>(l, [](auto& a) { a.SetComm_ReportingAccountNum("7"); }); },
       [](THalvionObject& o) { As<TCommReportingAccount>(o).SetComm_ReportingAccountNum("0007"); }, "", nullptr, ""},
      {"a five-digit account number stays",
       [](Log& l) { return Watched<TCommReportingAccount>(l); },
       [](THalvionObject& o) { As<TCommReportingAccount>(o).SetComm_ReportingAccountNum("12345"); },
       "account0=12345 changed",
       [](const THalvionObject& o) { return As<TCommReportingAccount>(o).Comm_ReportingAccountNum(); }, "12345"},
      {"phone number equal once trimmed: nothing",
       [](Log& l) { return Watched<TCommPhoneNumber>(l, [](auto& p) { p.SetComm_PhoneNumber("555"); }); },
       [](THalvionObject& o) { As<TCommPhoneNumber>(o).SetComm_PhoneNumber(" 555"); }, "", nullptr, ""},
      {"another phone number sets its length",
       [](Log& l) { return Watched<TCommPhoneNumber>(l, [](auto& p) { p.SetComm_PhoneNumber("555"); }); },
       [](THalvionObject& o) { As<TCommPhoneNumber>(o).SetComm_PhoneNumber("5551"); }, "changed",
       [](const THalvionObject& o) { return Text(As<TCommPhoneNumber>(o).Comm_PhoneNumberLength()); }, "4"},
      {"reporting format told with the number, then marked",
       [](Log& l) { return Watched<TSolvanta_CommPhoneNumber>(l, [](auto& p) { p.No = 2; }); },
       [](THalvionObject& o) { As<TCommPhoneNumber>(o).SetComm_ReportingFormat(rfSIA_FSK_Level2); },
       "format2=6 changed", nullptr, ""},
      {"phone type 255 over a type",
       [](Log& l) { return Watched<TCommPhoneNumber>(l, [](auto& p) { p.SetComm_PhoneType(ptCSTN); }); },
       [](THalvionObject& o) { As<TCommPhoneNumber>(o).SetComm_PhoneType(kNoPhoneType); }, "changed",
       [](const THalvionObject& o) { return Text(As<TCommPhoneNumber>(o).Comm_PhoneType()); }, "255"},
      {"a dotted address sets the four bytes, each part's low 8 bits",
       [](Log& l) { return Watched<TPanel_IPReceiver>(l); },
       [](THalvionObject& o) { As<TPanel_IPReceiver>(o).SetIPAddressWan1("192.168. 1.300"); }, "changed",
       [](const THalvionObject& o) {
         const auto& r = As<TPanel_IPReceiver>(o);
         // Text and bytes side by side: the text stays as given, blank and 300 included, while the
         // third part reads as 1 and the fourth keeps its low 8 bits, 300 - 256 = 44.
         return r.IPAddressWan1() + " " + Text(r.GetWan1(1)) + "," + Text(r.GetWan1(2)) + "," + Text(r.GetWan1(3)) +
                "," + Text(r.GetWan1(4));
       },
       "192.168. 1.300 192,168,1,44"},
      {"a short address fills the rest with 0",
       [](Log& l) { return Watched<TPanel_IPReceiver>(l); },
       [](THalvionObject& o) { As<TPanel_IPReceiver>(o).SetIPAddressWan2("10.1"); }, "changed",
       [](const THalvionObject& o) {
         const auto& r = As<TPanel_IPReceiver>(o);
         // Parts are taken from the left, so 10.1 gives bytes 1 and 2, and the two it lacks read
         // 0.
         return Text(r.GetWan2(1)) + "," + Text(r.GetWan2(2)) + "," + Text(r.GetWan2(3)) + "," + Text(r.GetWan2(4));
       },
       "10,1,0,0"},
      {"a byte setter leaves the text",
       [](Log& l) { return Watched<TPanel_IPReceiver>(l); },
       [](THalvionObject& o) { As<TPanel_IPReceiver>(o).SetWan1(2, 9); }, "changed",
       [](const THalvionObject& o) { return As<TPanel_IPReceiver>(o).IPAddressWan1() + " " + Text(As<TPanel_IPReceiver>(o).GetWan1(2)); },
       "000.000.000.000 9"},
      {"byte indexes 0 and 5 are ignored",
       [](Log& l) { return Watched<TPanel_IPReceiver>(l); },
       [](THalvionObject& o) {
         // Valid indexes run from 1 to 4. A write just below or just above them must leave the
         // object unmarked, and the state function then reads index 9 to show that a read out of
         // range gives 0.
         As<TPanel_IPReceiver>(o).SetWan1(0, 9);
         As<TPanel_IPReceiver>(o).SetWan1(5, 9);
       },
       "", [](const THalvionObject& o) { return Text(As<TPanel_IPReceiver>(o).GetWan2(9)); }, "0"},
      {"registration status and error do not mark",
       [](Log& l) { return Watched<TPanel_IPReceiver>(l); },
       [](THalvionObject& o) {
         // The error reads back as a single bit, 2048 being 2 to the 11th. It is stored while the
         // mark stays clear, so a receiver whose status was refreshed does not look edited.
         As<TPanel_IPReceiver>(o).SetRegistrationError({errIPRecFull});
         As<TPanel_IPReceiver>(o).SetRegistrationStatus(3);
       },
       "", [](const THalvionObject& o) { return Text(As<TPanel_IPReceiver>(o).RegistrationError()); }, "2048"},
      {"SMS registration error does not mark",
       [](Log& l) { return Watched<TPanel_SMSReceiver>(l); },
       [](THalvionObject& o) { As<TPanel_SMSReceiver>(o).SetRegistrationError({errIPRecDHCPError}); }, "", nullptr, ""},
      {"MDX registration error does not mark",
       [](Log& l) { return Watched<TLP896IPReceiver>(l); },
       [](THalvionObject& o) { As<TLP896IPReceiver>(o).SetMDXRegistrationError({errIPRecDHCPError}); }, "", nullptr, ""},
      {"hidden value 63",
       [](Log& l) { return Watched<TSolvanta_SpecialSettings>(l); },
       [](THalvionObject& o) { As<TSolvanta_SpecialSettings>(o).SetHiddenValueGroup(63, 7); }, "changed",
       [](const THalvionObject& o) { return Text(As<TSolvanta_SpecialSettings>(o).GetHiddenValueGroup(63)); }, "7"},
      {"hidden value 64 is not written",
       [](Log& l) { return Watched<TSolvanta_SpecialSettings>(l); },
       [](THalvionObject& o) { As<TSolvanta_SpecialSettings>(o).SetHiddenValueGroup(64, 7); }, "",
       [](const THalvionObject& o) { return Text(As<TSolvanta_SpecialSettings>(o).GetHiddenValueGroup(64)); }, "0"},
  };
  for (const SetterCase& c : cases) {
    // Declared before the object: locals are destroyed in reverse order, so the handlers cannot
    // outlive the log they refer to.
    Log log;
    std::unique_ptr<THalvionObject> object = c.make(log);
    // Drops anything written while the object was made, so that just the entries of act are
    // compared.
    log.text.clear();
    c.act(*object);
    EXPECT_EQ(log.text, c.expectedLog) << c.what;
    // The expected mark follows from the log: "account3=0007 changed" asks for true, an empty log
    // for false.
    EXPECT_EQ(object->Changed(), !c.expectedLog.empty() && c.expectedLog.ends_with("changed")) << c.what;
    // Rows given nullptr have an empty function here, and so check the log and the mark alone.
    if (c.state) {
      EXPECT_EQ(c.state(*object), c.expectedState) << c.what;
    }
  }
}

// An owner that records what reaches it.
class RecordingOwner : public IHvxIntfBase {
 public:
  // Keeps a reference, so the log has to be declared before the owner.
  explicit RecordingOwner(Log& log) : log_(log) {}
  // Counts without deleting at zero, because the test keeps the owner on the stack; a delete in
  // _Release would free memory that was not allocated with new.
  int32_t _AddRef() override { return ++refs_; }
  int32_t _Release() override { return --refs_; }
  // The sign tells a mark (owner+) from a clearing (owner-), which the change handler's entry
  // cannot do.
  void SetChanged(bool Value) override { log_.Add(Value ? "owner+" : "owner-"); }

 private:
  Log& log_;
  int32_t refs_ = 0;
};

TEST_F(OptionsTest, APartitionSwitchTellsEventThenHandlerThenOwner) {
  Log log;
  RecordingOwner owner(log);
  // Declared after the owner it is given, so the group is destroyed first and its owner is there
  // for its whole life.
  TKRNPartitionOptions1 group(&owner);
  group.OnEnablingPartition = [&log](int32_t part, bool on) { log.Add("part" + std::to_string(part) + (on ? "+" : "-")); };
  group.SetOnChanged([&log](netmsg::TPersistent* sender) { log.Add("handler"); });
  group.SetOptPart8(true);
  // The group is already marked, yet the handler and the owner are told again. A group that told
  // them on the first change alone would shorten the log.
  group.SetOptPart8(false);
  // Clearing fires no partition event but still reaches the handler and the owner, which gives the
  // last two entries, "handler owner-".
  group.SetChanged(false);
  EXPECT_EQ(log.text, "part8+ handler owner+ part8- handler owner+ handler owner-");
}

// ---- Copy and comparison ------------------------------------------------------------------------

TEST_F(OptionsTest, AssignCopiesFieldsWithoutSettersAndIsDifferentSeesEveryField) {
  TKRNPartitionOptions1 source;
  source.SetOptPart2(true);
  TKRNPartitionOptions1 target;
  int events = 0;
  // Attached to count the events that a copy made through the setters would fire; Assign must
  // leave the count at 0.
  target.OnEnablingPartition = [&events](int32_t, bool) { ++events; };
  // Checked before Assign, so that the false further down is known to come from the copy.
  EXPECT_TRUE(target.IsDifferent(&source));
  target.Assign(source);
  EXPECT_TRUE(target.OptPart2());
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(target.IsDifferent(&source));

  TKRNAccessOptions a, b;
  EXPECT_FALSE(a.IsDifferent(&b));
  b.SetClockLoss(true);
  EXPECT_TRUE(a.IsDifferent(&b));
  TKRNRestrictOptions other;
  // An object of another class, or none, counts as different, so a caller may pass either without
  // a test of its own.
  EXPECT_TRUE(a.IsDifferent(&other));
  EXPECT_TRUE(a.IsDifferent(nullptr));
  a.Assign(other);  // another class: the root's copy only
  // The identity belongs to the root, so it comes over even though the two classes share no option
  // switch here.
  EXPECT_EQ(a.Guid(), other.Guid());
  EXPECT_FALSE(a.ClockLoss());

  TMGPanelSetting mgSource, mgTarget;
  mgSource.SetPCNumber("0123");
  mgSource.SetPanelID("9999");
  mgSource.SetDayLightSavingStartMonth(3);
  mgSource.SetDayLightSavingStopMinute(59);
  mgTarget.Assign(mgSource);
  EXPECT_EQ(mgTarget.PCNumber(), "0123");
  EXPECT_EQ(mgTarget.PanelID(), "9999");
  // Not set in this test, so both sides hold the loaded default; the line shows that the copy did
  // not lose it.
  EXPECT_EQ(mgTarget.PCPassword(), mgSource.PCPassword());
  EXPECT_EQ(mgTarget.DayLightSavingStartMonth(), 3);
  EXPECT_EQ(mgTarget.DayLightSavingStopMinute(), 59);
  // Through the base class, the daylight-saving values are compared too.
  const THalvionObject& asBase = mgTarget;
  // Edited after the copy, so mgTarget still holds 59 against 58 here, a difference in a field
  // that the root's own comparison does not know.
  mgSource.SetDayLightSavingStopMinute(58);
  EXPECT_TRUE(asBase.IsDifferent(&mgSource));
  // The base class's own comparison, called by name, sees the number only.
  EXPECT_FALSE(mgTarget.THalvionObject::IsDifferent(&mgSource));
}

// A list comparison goes through each item's own comparison: a list setter that compares
// its list with an edited copy sees the edit.
TEST_F(OptionsTest, ListComparisonSeesEditedItems) {
  TPanel_IPReceiverList held;
  held.CreateItems(&TPanel_IPReceiver::StaticClassInfo(), 2);
  TPanel_IPReceiverList edited;
  // The copy has items of its own: the password set below reaches edited and leaves held as it
  // was, which is why the two then differ.
  edited.CopyList(&held);
  EXPECT_FALSE(held.IsDifferent(&edited));
  edited.GetItem(1)->SetPassword("1A2B");
  EXPECT_TRUE(held.IsDifferent(&edited));

  TCommPhoneNumberList phones, phonesCopy;
  phones.CreateItems(&TCommPhoneNumber::StaticClassInfo(), 4);
  phonesCopy.CopyList(&phones);
  EXPECT_FALSE(phones.IsDifferent(&phonesCopy));
  // Edits the last of four items, so the comparison has to go on past three equal pairs.
  phonesCopy.GetItem(3)->SetComm_PhoneNumber("5551234");
  EXPECT_TRUE(phones.IsDifferent(&phonesCopy));
}

// ---- Default labels -----------------------------------------------------------------------------

struct LabelCase {
  const char* what;
  std::function<std::string()> shown;
  std::string expected;
};

// Stores a label and reads back what the getter shows, which is a default made from the number
// when the stored one is blank. L follows the argument: std::u16string for the IP receivers,
// std::string for the others.
template <class T, class L>
std::string ShownLabel(uint32_t No, const L& stored) {
  T item;
  // The default text takes the last three digits of this number, padded with zeros: 12 shows as
  // 012 and 1234 as 234.
  item.No = No;
  // The label methods have different names and the IP receiver's text is wide, so the branch is
  // chosen at compile time. A class that is neither receiver falls to the last branch and has to
  // offer the phone number's label methods.
  if constexpr (std::is_same_v<T, TPanel_IPReceiver>) {
    item.SetIPReceiverLabel(stored);
    return Text(item.IPReceiverLabel());
  } else if constexpr (std::is_same_v<T, TPanel_SMSReceiver>) {
    item.SetReceiverLabel(stored);
    return item.ReceiverLabel();
  } else {
    item.SetComm_PhoneNumberLabel(stored);
    return item.Comm_PhoneNumberLabel();
  }
}

// A label of blanks counts as missing, like an empty one. A real label wins even for phone number
// 0, whose default is None, and the SMS receivers show the same default wording as the IP
// receivers.
TEST_F(OptionsTest, LabelsShowTheirOwnTextElseTheDefault) {
  const LabelCase cases[] = {
      {"phone number 0 without a label", [] { return ShownLabel<TCommPhoneNumber>(0, std::string()); }, "None"},
      {"phone number 12 without a label", [] { return ShownLabel<TCommPhoneNumber>(12, std::string()); }, "Phone Number 012"},
      {"phone number with a blank label", [] { return ShownLabel<TCommPhoneNumber>(12, std::string("   ")); }, "Phone Number 012"},
      {"phone number above 999", [] { return ShownLabel<TCommPhoneNumber>(1234, std::string()); }, "Phone Number 234"},
      {"phone number labelled Office", [] { return ShownLabel<TCommPhoneNumber>(12, std::string("Office")); }, "Office"},
      {"phone number 0 labelled Office", [] { return ShownLabel<TCommPhoneNumber>(0, std::string("Office")); }, "Office"},
      {"IP receiver 3 without a label", [] { return ShownLabel<TPanel_IPReceiver>(3, std::u16string()); }, "IP Reporting 003"},
      {"IP receiver with the panel's label", [] { return ShownLabel<TPanel_IPReceiver>(3, std::u16string(u"Main CS")); }, "Main CS"},
      {"SMS receiver 5 without a label", [] { return ShownLabel<TPanel_SMSReceiver>(5, std::string(" ")); }, "IP Reporting 005"},
      {"SMS receiver labelled Backup", [] { return ShownLabel<TPanel_SMSReceiver>(5, std::string("Backup")); }, "Backup"},
  };
  for (const LabelCase& c : cases) EXPECT_EQ(c.shown(), c.expected) << c.what;
}

// ---- Identity-keeping copies and lists ---------------------------------------------------------

TEST_F(OptionsTest, CopyFromKeepsTheTargetsIdentityPlaceAndLabel) {
  TPanel_IPReceiverList list;
  list.CreateItems(&TPanel_IPReceiver::StaticClassInfo(), 3);
  // Source and target are items 0 and 2 of one list, so a copied place would show: number 3 and
  // index 2 have to survive against 1 and 0.
  TPanel_IPReceiver* source = list.GetItem(0);
  source->SetIPAddressWan1("10.0.0.7");
  source->SetPassword("C0FFEE");
  source->SetIPReceiverLabel(u"Primary");
  source->SetRegistrationError({errIPRecNoIPPort});
  TPanel_IPReceiver* target = list.GetItem(2);
  // Remembered because CopyFrom, unlike Assign, must leave the target's identity alone.
  const platform::Guid guid = target->Guid();
  // Cleared so that the mark checked after the copy can come from CopyFrom alone.
  target->SetChanged(false);

  ASSERT_TRUE(target->CopyFrom(source));
  EXPECT_EQ(target->Guid(), guid);
  EXPECT_EQ(target->No, 3u);
  EXPECT_EQ(target->ItemIndex, 2u);
  // The source's label "Primary" stays behind, and the target shows the default for its own
  // number.
  EXPECT_EQ(target->IPReceiverLabel(), u"IP Reporting 003");
  EXPECT_EQ(target->Password(), "C0FFEE");
  EXPECT_EQ(target->IPAddressWan1(), "10.0.0.7");
  EXPECT_EQ(target->GetWan1(4), 7);
  EXPECT_EQ(target->RegistrationError(), TIPRRegErrorsSet({errIPRecNoIPPort}));
  EXPECT_TRUE(target->Changed());  // the label setter put back the shown label

  target->SetChanged(false);
  // Without a source the call reports false and leaves both the mark and the values of the copy
  // before as they were.
  EXPECT_FALSE(target->CopyFrom(nullptr));
  EXPECT_FALSE(target->Changed());
  EXPECT_EQ(target->Password(), "C0FFEE");

  TLP896IPReceiver lpSource, lpTarget;
  lpSource.SetMDXRegistrationStatus(4);
  lpSource.SetMDXRegistrationError({errIPRecFull});
  lpSource.UseMDXModuleStatus = true;
  // The null pointer is given a type so that the call resolves as it does for the real source on
  // the next line.
  EXPECT_FALSE(lpTarget.CopyFrom(static_cast<const TLP896IPReceiver*>(nullptr)));
  ASSERT_TRUE(lpTarget.CopyFrom(&lpSource));
  EXPECT_EQ(lpTarget.MDXRegistrationStatus(), 4);
  EXPECT_EQ(lpTarget.MDXRegistrationError(), TIPRRegErrorsSet({errIPRecFull}));
  // Set on the source above but not carried over, while the MDX status and error are.
  EXPECT_FALSE(lpTarget.UseMDXModuleStatus);

  TPanel_SMSReceiver smsSource, smsTarget;
  // Items made outside a list get their numbers by hand. With equal numbers, the kept number and
  // the label built from it would prove nothing.
  smsSource.No = 1;
  smsTarget.No = 2;
  smsSource.SetPhoneNumber("0555123");
  ASSERT_TRUE(smsTarget.CopyFrom(&smsSource));
  EXPECT_EQ(smsTarget.No, 2u);
  EXPECT_EQ(smsTarget.ReceiverLabel(), "IP Reporting 002");
  EXPECT_EQ(smsTarget.PhoneNumber(), "0555123");
}

TEST_F(OptionsTest, CopyListGivesAssignedCopiesAndSyncListTheCommonIndexes) {
  TCommReportingAccountList accounts;
  accounts.CreateItems(&TCommReportingAccount::StaticClassInfo(), 3);
  accounts.GetItem(1)->SetComm_ReportingAccountNum("1234");
  TCommReportingAccountList copy;
  copy.CopyList(&accounts);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetItem(1)->Comm_ReportingAccountNum(), "1234");
  EXPECT_EQ(copy.GetItem(1)->Guid(), accounts.GetItem(1)->Guid());  // Assign copies identity
  // Numbers start at 1 and indexes at 0, so index 2 holds number 3, and CopyList keeps the
  // numbers.
  EXPECT_EQ(copy.GetItem(2)->No, 3u);
  EXPECT_FALSE(copy.IsDifferent(&accounts));

  TPanel_SMSReceiverList receivers, shorter;
  receivers.CreateItems(&TPanel_SMSReceiver::StaticClassInfo(), 3);
  receivers.GetItem(2)->SetPhoneNumber("777");
  shorter.CreateItems(&TPanel_SMSReceiver::StaticClassInfo(), 2);
  shorter.GetItem(0)->SetPhoneNumber("111");
  shorter.ChangedStatusOnly = true;
  // Assigns the items at indexes 0 and 1, which both lists have, and takes over the list's
  // ChangedStatusOnly. The longer list is not cut: its third item is still there below.
  receivers.SyncList(&shorter);
  EXPECT_TRUE(receivers.ChangedStatusOnly);
  EXPECT_EQ(receivers.GetItem(0)->PhoneNumber(), "111");
  EXPECT_EQ(receivers.GetItem(2)->PhoneNumber(), "777");  // no source item: left alone

  TPanel_IPReceiverList ips, ipCopy;
  ips.CreateItems(&TPanel_IPReceiver::StaticClassInfo(), 1);
  ips.ChangedStatusOnly = true;
  ipCopy.CopyList(&ips);
  EXPECT_TRUE(ipCopy.ChangedStatusOnly);
  // Searches by number, not by index: number 1 is found at index 0, and a number that no item has
  // gives null.
  EXPECT_EQ(ipCopy.GetItemsWithNo(1), ipCopy.GetItem(0));
  EXPECT_EQ(ipCopy.GetItemsWithNo(2), nullptr);

  TSolvanta_SpecialSettingsList specials;
  specials.CreateItems(&TSolvanta_SpecialSettings::StaticClassInfo(), 3);
  // CreateItems counts the identifiers from 1, so item k gets k + 1.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(specials.GetItem(k)->SpecialSettingsID(), static_cast<uint32_t>(k + 1));
  specials.GetItem(1)->SetHiddenValueGroup(10, 0xA5);
  TSolvanta_SpecialSettingsList specialsCopy;
  specialsCopy.CopyList(&specials);
  ASSERT_EQ(specialsCopy.Count(), 3);
  EXPECT_EQ(specialsCopy.GetItem(1)->GetHiddenValueGroup(10), 0xA5);
  // Reads 0 and not 2: CopyList brings the hidden values over but not the identifier, so code that
  // needs the identifier cannot take it from a copied list.
  EXPECT_EQ(specialsCopy.GetItem(1)->SpecialSettingsID(), 0u);
}

TEST_F(OptionsTest, ReportingFormatsAndDaylightSavingSchedules) {
  TReportingFormatList formats;
  TReportingFormat* added = formats.AddItem(4, rfADEMCO_CONTACT_ID);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(formats.Count(), 1);
  EXPECT_EQ(added->FormatID(), 4u);
  EXPECT_EQ(added->Format(), rfADEMCO_CONTACT_ID);
  // A format is marked as soon as it is added, whereas a schedule added below is not.
  EXPECT_TRUE(added->Changed());

  TDaylightSavingTimeScheduleList schedules;
  // An empty list, like a number that is not in it, gives an empty text and no error.
  EXPECT_EQ(schedules.GetDaylightSavingCountry(1), "");
  TDaylightSavingTimeSchedule* first = schedules.AddItem(1, "Europe");
  // Uses number 1 a second time. The look-up below still answers with the item added first,
  // Europe.
  schedules.AddItem(1, "Israel");
  schedules.AddItem(2, "USA");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->Changed());
  EXPECT_EQ(schedules.GetDaylightSavingCountry(1), "Europe");
  EXPECT_EQ(schedules.GetDaylightSavingCountry(2), "USA");
  EXPECT_EQ(schedules.GetDaylightSavingCountry(3), "");
  TDaylightSavingTimeScheduleList scheduleCopy;
  scheduleCopy.CopyList(&schedules);
  EXPECT_EQ(scheduleCopy.GetDaylightSavingCountry(2), "USA");
}

TEST_F(OptionsTest, PanelDefaultsComeFromTheSettingsFileOnly) {
  TPanelDefaults read;
  // Reads the same file into a separate object, so the values are checked without going through
  // the process-wide defaults.
  ASSERT_TRUE(ReadPanelDefaults(testing::UseTestPanelDefaults(), read));
  EXPECT_EQ(read.InstallerCode, "581736");
  EXPECT_EQ(read.KvixTCP_IPPassword, "2468");

  // A file that cannot be read empties the defaults instead of keeping those loaded before, and no
  // built-in values step in, so objects built from here on hold empty texts.
  InitPanelDefaults("/nonexistent/folder/PanelDefaults.ini");
  EXPECT_EQ(PanelDefaults().PanelID, "");
  // The defaults are taken when an object is built, so a new temporary is needed to see the effect
  // of each load.
  EXPECT_EQ(TPanelInstaller().InstallerCode(), "");
  EXPECT_EQ(TOLAPanelSetting().KvixTCP_IPPassword(), "");
  // Puts the process-wide defaults back; tests that run later in this process would otherwise find
  // them empty.
  testing::UseTestPanelDefaults();
  EXPECT_EQ(TPanelSetting().PCPassword(), "8765");
}

}  // namespace options_groups_test
}  // namespace panel
