// The record-bound reporting objects of the record-based panels (IP receivers, account
// profiles, reporting event group profiles) on a panel's record store whose default image
// comes from a default file in a temporary folder, and the utility keys.
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/record_items.h"
#include "panel/options/solvanta_ip_receivers.h"

#include "foundation/errors.h"

#include "record_items_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel {
namespace options_record_items_test {

using namespace record_items_fixture;

// A label group's text: one character per byte, the character the byte's own code (the
// labels' code page puts character N at byte N: 0x41 is "A", 0xE9 "\u00E9", 0x80 U+0080), up to
// the first zero byte, without the trailing characters 0 to 32 (blank padding, control
// bytes), at most 255 characters.
TEST(RecordLabelTexts, EveryByteAndEveryPaddingForm) {
  struct Row {
    TDynArray bytes;
    std::u16string text;
    const char* what;
  };
  // The text first ends at the first zero byte, then loses its trailing characters up to code 32.
  // In the row of control bytes the 'x' lies behind the zero and is gone before trimming starts,
  // so everything after "Go" can be trimmed. 0x7F and 0xA0 are above 32 and therefore stay even in
  // last place.
  const Row rows[] = {
      {{'G', 'a', 't', 'e', 0, 0, 0, 0}, u"Gate", "zero-padded"},
      {{'G', 'a', 't', 'e', ' ', ' ', ' ', ' '}, u"Gate", "blank-padded"},
      {{'G', 'a', 't', 'e'}, u"Gate", "filling the group"},
      {{'G', 'o', ' ', ' ', 0, 0}, u"Go", "blanks, then zeros"},
      {{'G', 'o', ' ', '\t', 0x1F, 0x01, ' ', 0, 'x'}, u"Go", "control bytes and blanks before the zero"},
      {{'G', 'o', 0x0D, 0x0A}, u"Go", "control bytes filling the group"},
      {{' ', 'a', ' ', 0x09, 'b', ' '}, u" a \tb", "leading and inner blanks kept"},
      {{'a', 0, 'b', 'c'}, u"a", "bytes after the zero ignored"},
      {{' ', ' ', ' '}, u"", "blanks only"},
      {{0, 'a', 'b'}, u"", "zero first"},
      {{}, u"", "no bytes"},
      {{0xE9, 0x80, 0xFF, 0xA0, 0x7F, 0x21}, u"\u00E9\u0080\u00FF\u00A0\u007F!", "upper half"},
      {{'a', 0x7F, 0xA0}, u"a\u007F\u00A0", "0xA0 and 0x7F last are kept"},
  };
  for (const Row& row : rows) EXPECT_EQ(LabelFromRecordGroup(row.bytes), row.text) << row.what;

  // Every byte of the code page, inside a text and as its last character.
  for (unsigned code = 1; code < 256; ++code) {
    const auto byte = static_cast<uint8_t>(code);
    const auto character = static_cast<char16_t>(code);
    // The brackets keep the byte away from the end, so codes 1 to 32 survive here as well. Code 0
    // is left out of the loop because it would end the text.
    EXPECT_EQ(LabelFromRecordGroup(TDynArray{'<', byte, '>', ' ', 0}), (std::u16string{u'<', character, u'>'}))
        << code;
    // Now the byte is the last one before the padding. Codes up to 32 are trimmed together with
    // the blank and leave "x"; from 33 on the character stays.
    const std::u16string last = code > 32 ? std::u16string{u'x', character} : std::u16string(u"x");
    EXPECT_EQ(LabelFromRecordGroup(TDynArray{'x', byte, ' '}), last) << code;
  }

  // Longer than 255: the first 255 characters, the blanks trimmed before the cut.
  TDynArray many(300, 'a');
  EXPECT_EQ(LabelFromRecordGroup(many), std::u16string(255, u'a'));
  // This blank is the 255th character. The full text ends in 'a', so nothing is trimmed, and the
  // cut to 255 leaves the blank in last place. Cutting before trimming would lose it and give 254
  // characters.
  many[254] = ' ';
  std::u16string cut(255, u'a');
  cut[254] = u' ';
  EXPECT_EQ(LabelFromRecordGroup(many), cut);
  // Same expected text with real padding: 260 bytes ending in 'z', then 40 blanks. Trimming stops
  // at the 'z', and the cut then drops the last five characters, again leaving the blank at the
  // end.
  many.resize(260);
  many.insert(many.end(), 40, ' ');
  many[259] = 'z';
  EXPECT_EQ(LabelFromRecordGroup(many), cut);
}

// The group lengths the items are written against are the record-type tables'.
// A label group composed from the wide text holds the bytes of the two conversions through
// a text of bytes, blank-padded and zero-ended alike.
TEST(RecordLabelTexts, GroupBytesAreThoseOfTheByteText) {
  // The lengths 31, 32 and 40 lie just below, at and above the longest group tried, 32 bytes. The
  // accented text also holds code units that do not fit in one byte, among them a lone surrogate.
  const std::u16string texts[] = {u"", u"A", u"Front door", std::u16string(31, u'x'), std::u16string(32, u'y'),
                                  std::u16string(40, u'z'), u"\u00E9t\u00E9 \u0141\uFFFD\xD800", u"tab\tend  "};
  for (const std::u16string& text : texts) {
    for (const size_t length : {size_t{1}, size_t{16}, size_t{32}}) {
      SCOPED_TRACE(::testing::Message() << text.size() << " units, " << length << " bytes");
      // The composed arrays start with stale bytes, so a LabelGroupBytes that appended to its
      // output or kept its old size would fail the comparison.
      TDynArray blank, zero, composedBlank{9, 9}, composedZero{9};
      TDataStreamManager::StringToDynArray(LabelBytes(text), blank, static_cast<int32_t>(length));
      TDataStreamManager::NullTerminatedStringToDynArray(LabelBytes(text), zero, static_cast<int32_t>(length));
      // The third argument is the fill byte and the fourth asks for the zero-ended form. Each call
      // has to match the two-step road above it: LabelBytes first, then the stream manager's
      // conversion of the same kind.
      LabelGroupBytes(text, length, ' ', false, composedBlank);
      LabelGroupBytes(text, length, 0, true, composedZero);
      EXPECT_EQ(composedBlank, blank);
      EXPECT_EQ(composedZero, zero);
    }
  }
}

TEST(RecordReportingTables, GroupLengthsAreTheRecordTables) {
  struct Row {
    // A row covers the groups from first to last, both included: {29, 1, 64, 4} stands for 64
    // groups of four bytes each. Where the length is 0, the lookup has to answer 0 for that group.
    uint32_t type, first, last, length;
  };
  const Row rows[] = {
      {10, 0, 0, 1},  {10, 1, 1, 1},   {10, 2, 2, 4},  {10, 3, 3, 3},   {10, 4, 4, 4},  {10, 5, 5, 16},
      {10, 6, 6, 32}, {10, 7, 7, 1},   {26, 0, 2, 16}, {26, 3, 3, 32},  {26, 4, 4, 1},  {27, 0, 0, 4},
      {27, 1, 1, 2},  {27, 2, 2, 4},   {27, 3, 3, 2},  {27, 4, 5, 1},   {27, 6, 6, 2},  {27, 7, 7, 16},
      {27, 8, 8, 1},  {27, 9, 10, 0},  {27, 11, 11, 32}, {27, 12, 12, 0}, {27, 13, 13, 4}, {29, 0, 0, 1},
      {29, 1, 64, 4}, {29, 65, 65, 1}, {29, 66, 66, 32}, {29, 67, 67, 1}, {29, 68, 68, 0}, {30, 0, 65, 1},
      {30, 66, 66, 32}, {30, 67, 67, 0}, {31, 0, 0, 1}, {31, 1, 1, 3},  {31, 2, 2, 1},  {31, 3, 3, 2},
      {31, 4, 4, 32}, {32, 0, 1, 1},   {32, 2, 2, 4},
  };
  for (const Row& row : rows)
    for (uint32_t group = row.first; group <= row.last; ++group)
      EXPECT_EQ(GetYClassGroupIDLength(row.type, group), row.length) << row.type << "/" << group;
}

// The whole road: fill, edit a copy, write it back, store the record types, read them into
// a fresh record store.
TEST_F(RecordReportingTest, EditedListsSurviveAStoredRoundTrip) {
  TSolvanta_IPReceiverList receivers;
  TSolvanta_AccountProfileList accounts;
  TSolvanta_ReportingEventGroupProfileList events;
  Make(receivers, accounts, events, dsm);

  // Receiver records count from 1, so item 2 is record 3. The two profile lists count from 0, so
  // their items 4 and 7 are records 4 and 7. The goldens further down use the record numbers.
  const TSolvanta_IPReceiver* read = receivers.GetItem(2);
  EXPECT_EQ(read->GetWan1(4), 3);
  EXPECT_EQ(read->IPPortWan1(), 10001u);
  EXPECT_EQ(read->IPPortWan2(), 80u);
  EXPECT_EQ(read->Password(), "1234AB");
  EXPECT_EQ(read->RegistrationAccount(), "12345");
  EXPECT_EQ(read->IPReceiverLabel(), u"Panel 27-3");
  EXPECT_EQ(read->RegistrationStatus(), 128);
  EXPECT_EQ(read->RegistrationErrorNo(), 3u);
  EXPECT_TRUE(read->Used());
  EXPECT_EQ(accounts.GetItem(4)->ReportingAccountNumbers(32), "1204");
  EXPECT_EQ(accounts.GetItem(4)->AccountProfileLabel(), u"Panel 29-4");
  EXPECT_EQ(events.GetItem(7)->ReportingOptionAreas(32), (TReportingOptionArea{raArmDisarm, raTamperRestore}));

  TSolvanta_IPReceiverList editedReceivers;
  // The edits are made on a copy. SetList then takes the changed items over into the bound list
  // and writes them to the record store, which is why the bound items are no longer marked changed
  // afterwards.
  editedReceivers.Assign(receivers);
  TSolvanta_IPReceiver* receiver = editedReceivers.GetItem(2);
  for (int k = 1; k <= 4; ++k) receiver->SetWan1(k, static_cast<uint8_t>(k == 1 ? 192 : k == 2 ? 168 : k == 3 ? 1 : 10));
  receiver->SetIPPortWan1(70001);
  receiver->SetPassword("123");
  receiver->SetProfile(2);
  receiver->SetReportingFormat(ipSIA_FSK_Level2);
  receiver->SetIPReceiverLabel(u"Central");
  receiver->SetRegistrationAccount("abcde");
  receiver->SetActive(false);
  receivers.SetList(editedReceivers);

  TSolvanta_AccountProfileList editedAccounts;
  editedAccounts.Assign(accounts);
  TSolvanta_AccountProfile* account = editedAccounts.GetItem(4);
  account->SetReportingAccountNumbers(0, "4321");
  account->SetReportingAccountNumbers(32, "abcdef12");
  account->SetReportingOption(true);
  account->SetReportingAccountLength(6);
  account->SetAccountProfileLabel(u"Head Office");
  accounts.SetList(editedAccounts);

  TSolvanta_ReportingEventGroupProfileList editedEvents;
  editedEvents.Assign(events);
  TSolvanta_ReportingEventGroupProfile* profile = editedEvents.GetItem(7);
  profile->SetReportingOptionAreas(2, TReportingOptionArea{raAlarmRestore});
  profile->SetReportingOptionSystem(TReportingOptionSystem{rsSpacial});
  profile->SetReportingEventGroupProfileLabel(u"Alarms");
  profile->SetActive(true);  // and so used
  events.SetList(editedEvents);
  EXPECT_FALSE(receivers.GetItem(2)->Changed());
  EXPECT_FALSE(accounts.GetItem(4)->Changed());
  EXPECT_FALSE(events.GetItem(7)->Changed());

  Store stored;
  // The second store shares the default file, so both managers start from the same default image
  // and differ only by the record types saved here.
  stored.defaultFile = store.defaultFile;
  bool isNew = false;
  for (int32_t type : {27, 29, 30}) {
    const TRecordTypeList& saved = *dsm.RTGList().GetRecordTypeList(type, isNew);
    for (int k = 0; k < saved.Count(); ++k) EXPECT_NE(saved.Items(k)->RecordNo, 0) << type;  // the "None" entry
    stored.recordTypes[type] = SaveRecordType(saved);
  }
  // A separate manager with its own owner sees nothing of the edited lists or of the first store's
  // images; what it returns can only come from the saved record types and the default file.
  int freshOwner = 0;
  TDataStreamManager fresh(&freshOwner);
  Attach(fresh, stored);

  // Goldens from the record layouts; every other group as the panel held it.
  auto golden = [](uint32_t type, uint32_t record, uint32_t group) -> TDynArray {
    // Only the edited groups are listed. A group without a case leaves the switch and ends at
    // PanelGroup below, so the comparison also shows that the edits touched no other group or
    // record.
    if (type == 27 && record == 3) {
      switch (group) {
        case 0: return {192, 168, 1, 10};
        case 1: return {0x11, 0x71};  // 70001: its low 16 bits
        case 4: return {2};
        case 5: return {6};
        // Password digits are packed two to a byte from the left: "123" gives 0x12, then 0x30, and
        // the rest of the 16 bytes is zero.
        case 7: return Padded({0x12, 0x30}, 16);
        case 8: return {0xFD};  // used, not active, bits 2-7 as read
        case 11: return Blanks("Central");
        // The account number is packed from the right instead: the five digits "abcde" fill the
        // low end of the eight places, giving 00 0A BC DE.
        case 13: return {0x00, 0x0A, 0xBC, 0xDE};
      }
    }
    if (type == 29 && record == 4) {
      switch (group) {
        // Account number i sits in group i + 1, so element 0 is group 1 and element 32 is group
        // 33.
        case 1: return {0x00, 0x00, 0x43, 0x21};
        case 33: return {0xAB, 0xCD, 0xEF, 0x12};
        // The reporting option is bit 0; the other bits of this byte stay at 0xF0.
        case 65: return {0xF1};
        case 66: return Blanks("Head Office");
        case 67: return {6};
      }
    }
    if (type == 30 && record == 7) {
      switch (group) {
        // Setting Active also sets Used, so both low flag bits are on.
        case 0: return {0xFF};
        // Area 2 lies in group 3, one past its index, and raAlarmRestore is bit 1. The system
        // options have their own group, 65, where rsSpacial is also bit 1.
        case 3: return {0x02};
        case 65: return {0x02};
        case 66: return Blanks("Alarms");
      }
    }
    return PanelGroup(type, record, group);
  };
  for (uint32_t type : {27u, 29u, 30u})
    for (uint32_t record = 1; record <= LastRecord(type); ++record)
      for (uint32_t group : YClassGroupIDs(type))
        EXPECT_EQ(Group(fresh, type, record, group), golden(type, record, group)) << type << "/" << record << "/" << group;

  TSolvanta_IPReceiverList freshReceivers;
  TSolvanta_AccountProfileList freshAccounts;
  TSolvanta_ReportingEventGroupProfileList freshEvents;
  Make(freshReceivers, freshAccounts, freshEvents, fresh);
  const TSolvanta_IPReceiver* again = freshReceivers.GetItem(2);
  EXPECT_EQ(again->Password(), "123");
  // The port group has two bytes, so 70001 comes back as 70001 - 65536 = 4465.
  EXPECT_EQ(again->IPPortWan1(), 4465u);
  // Hexadecimal digits are read back in upper case, whatever case they were written in.
  EXPECT_EQ(again->RegistrationAccount(), "ABCDE");
  EXPECT_EQ(again->ReportingFormat(), ipSIA_FSK_Level2);
  EXPECT_FALSE(again->Active());
  EXPECT_EQ(freshAccounts.GetItem(4)->ReportingAccountNumbers(32), "ABCDEF12");
  EXPECT_EQ(freshAccounts.GetItem(4)->ReportingAccountLength(), 6u);
  EXPECT_TRUE(freshAccounts.GetItem(4)->ReportingOption());
  EXPECT_EQ(freshEvents.GetItem(7)->ReportingOptionAreas(2), TReportingOptionArea{raAlarmRestore});
  EXPECT_TRUE(freshEvents.GetItem(7)->Used());
  EXPECT_EQ(freshEvents.GetItem(7)->ReportingEventGroupProfileLabel(), u"Alarms");
  EXPECT_EQ(freshAccounts.GetItem(4)->AccountProfileLabel(), u"Head Office");
  EXPECT_EQ(again->IPReceiverLabel(), u"Central");
}

// ---- Group codecs -------------------------------------------------------------------------------

// Each row: a value written, the group's bytes, and the value read back.
TEST_F(RecordReportingTest, IPReceiverGroupCodecs) {
  TSolvanta_IPReceiverList list;
  TSolvanta_IPReceiver* receiver = Receiver(list, 4);  // record 5
  struct Text {
    std::string written;
    TDynArray bytes;
    std::string read;
  };
  // Because the digits are packed from the left and filled with zeros, a password's own trailing
  // zeros cannot be told from padding: "1200" is stored as 12 00 and reads back as "12". Sixteen
  // bytes hold 32 digits, so the two nines of the last row are dropped.
  const Text passwords[] = {
      {"123", Padded({0x12, 0x30}, 16), "123"},  // a lone last digit: high nibble
      {"abcd", Padded({0xAB, 0xCD}, 16), "ABCD"},
      {"1200", Padded({0x12}, 16), "12"},  // trailing zeros are padding
      {"", TDynArray(16, 0), ""},
      {"1x", Padded({0x10}, 16), "1"},  // a character that is no digit counts 0
      {std::string(32, '7') + "99", TDynArray(16, 0x77), std::string(32, '7')},
  };
  for (const Text& row : passwords) {
    receiver->SetPassword(row.written);
    // The per-group methods are called directly, so each row writes and reads back just the
    // password group, and the other groups play no part in it.
    receiver->SetRecord_Password();
    EXPECT_EQ(Group(dsm, 27, 5, 7), row.bytes) << row.written;
    receiver->RetrieveRecord_Password(false);
    EXPECT_EQ(receiver->Password(), row.read) << row.written;
  }
  // Account numbers are aligned to the right, so here leading zeros are lost: "0001234" reads back
  // as "1234". Of more than eight digits the first eight are kept, so "123456789" loses its 9.
  const Text accounts[] = {
      {"12345", {0x00, 0x01, 0x23, 0x45}, "12345"},
      {"abcde", {0x00, 0x0A, 0xBC, 0xDE}, "ABCDE"},
      {"0001234", {0x00, 0x00, 0x12, 0x34}, "1234"},
      {"123456789", {0x12, 0x34, 0x56, 0x78}, "12345678"},
      {"", {0, 0, 0, 0}, ""},
  };
  for (const Text& row : accounts) {
    receiver->SetRegistrationAccount(row.written);
    receiver->SetRecord_RegistrationAccount();
    EXPECT_EQ(Group(dsm, 27, 5, 13), row.bytes) << row.written;
    receiver->RetrieveRecord_RegistrationAccount(false);
    EXPECT_EQ(receiver->RegistrationAccount(), row.read) << row.written;
  }
  struct Port {
    uint32_t written;
    TDynArray bytes;
    uint32_t read;
  };
  // The port is stored with the high byte first: 10001 is 0x2711 and gives 27 11. Anything above
  // 65535 loses its upper bits without an error.
  const Port ports[] = {{10001, {0x27, 0x11}, 10001}, {70001, {0x11, 0x71}, 4465}, {0, {0, 0}, 0}, {65535, {0xFF, 0xFF}, 65535}};
  for (const Port& row : ports) {
    receiver->SetIPPortWan2(row.written);
    receiver->SetRecord_IPPortWan2();
    EXPECT_EQ(Group(dsm, 27, 5, 3), row.bytes) << row.written;
    receiver->RetrieveRecord_IPPortWan2(false);
    EXPECT_EQ(receiver->IPPortWan2(), row.read) << row.written;
  }
  struct State {
    uint8_t byte;
    uint8_t status;
    uint32_t error;
  };
  // The status is a single bit out of the top three. Where bits 5 and 6 are both set, as in 0x60,
  // 32 wins over 64. The low five bits are an error number only when the status is 128: 0x83 gives
  // error 3, while 0x23 has the same low bits and gives 0.
  const State states[] = {{0x83, 128, 3}, {0x23, 32, 0}, {0x60, 32, 0}, {0x40, 64, 0}, {0x9F, 128, 31}, {0x00, 0, 0}};
  for (const State& row : states) {
    // The second byte of the group is 0xFF in each row and has no influence on the status or the
    // error.
    Put(27, 5, 6, {row.byte, 0xFF});
    // Cleared first, so that the check at the end of the loop shows that reading a record does not
    // mark the item changed.
    receiver->SetChanged(false);
    receiver->RetrieveRecord(false);
    EXPECT_EQ(receiver->RegistrationStatus(), row.status) << int{row.byte};
    EXPECT_EQ(receiver->RegistrationErrorNo(), row.error) << int{row.byte};
    EXPECT_FALSE(receiver->Changed());
  }
  // Changing the profile makes SetRecord really write the item. The registration group must still
  // hold the bytes put there by the last row of the loop.
  receiver->SetProfile(3);
  receiver->SetRecord(receiver);  // the registration state is never written
  EXPECT_EQ(Group(dsm, 27, 5, 6), (TDynArray{0x00, 0xFF}));
}

TEST_F(RecordReportingTest, FlagAndLabelGroups) {
  TSolvanta_AccountProfileList list;
  // Bits 0 and 1 are the used and active flags, both clear in 0xFC. The upper six bits belong to
  // neither flag and must survive: setting both gives 0xFF further down.
  Put(29, 2, 0, {0xFC});
  Put(29, 2, 66, Padded({'D', 'o', 'o', 'r', 0, 'x', 'y'}, 32));
  TSolvanta_AccountProfile* profile = Account(list, 2);
  EXPECT_FALSE(profile->Used());
  EXPECT_FALSE(profile->Active());
  EXPECT_EQ(profile->AccountProfileLabel(), u"Door");
  // A shorter label goes back blank-padded into its own image, even one read before a write:
  // the label edited offline into the file image, the stored one into the device image.
  EXPECT_EQ(Group(dsm, 29, 2, 66), Blanks("Door"));
  TDynArray device;
  // GetRecord with dtDevice reads the device image, which still has to hold the panel's original
  // label although the label read above came from edited bytes.
  ASSERT_EQ(dsm.GetRecord(29, 2, 66, device, 32, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(device, PanelGroup(29, 2, 66));
  profile->SetUsed(true);
  profile->SetActive(true);
  profile->SetRecord(profile);
  EXPECT_EQ(Group(dsm, 29, 2, 0), TDynArray{0xFF});

  struct Row {
    std::u16string written;
    TDynArray bytes;
    std::u16string read;
  };
  // The text read back can differ from the one written. U+0141 keeps its low byte 0x41 and returns
  // as "A", the trailing tab and 0x01 are stored but trimmed on reading, and 40 characters are cut
  // to the 32 bytes of the group.
  const Row rows[] = {
      {u"Gate", Blanks("Gate"), u"Gate"},
      {u"\u0141\u00E9x", Blanks("A\xE9x"), u"A\u00E9x"},  // low 8 bits of each code unit
      {u"Tab\t\x01", Blanks("Tab\t\x01"), u"Tab"},          // trailing control characters go
      {std::u16string(40, u'L'), Blanks(std::string(32, 'L')), std::u16string(32, u'L')},
  };
  for (const Row& row : rows) {
    profile->SetAccountProfileLabel(row.written);
    // Setting the label marks the profile changed, without which SetRecord would write nothing.
    profile->SetRecord(profile);
    EXPECT_EQ(Group(dsm, 29, 2, 66), row.bytes);
    profile->RetrieveRecord(false);
    EXPECT_EQ(profile->AccountProfileLabel(), row.read);
  }
  // Reading pads each image's own label: the written labels stay in the file image and the
  // device image keeps the label it had, so the group stays different.
  ASSERT_EQ(dsm.GetRecord(29, 2, 66, device, 32, 0, TDataType::dtDevice), S_OK);
  EXPECT_EQ(device, PanelGroup(29, 2, 66));

  // The receiver's label is not stored back; a blank one shows the default.
  TSolvanta_IPReceiverList receivers;
  Put(27, 6, 11, Blanks(""));
  TSolvanta_IPReceiver* receiver = Receiver(receivers, 5);
  // The default label takes the item's number in three digits: item 5 is receiver 6, hence "006".
  EXPECT_EQ(receiver->IPReceiverLabel(), u"IP Reporting 006");
}

TEST_F(RecordReportingTest, ProfileGroupCodecs) {
  TSolvanta_AccountProfileList accounts;
  TSolvanta_AccountProfile* account = Account(accounts, 3);
  struct Number {
    std::string written;
    TDynArray bytes;
    std::string read;
  };
  // Packed from the right like the receiver's registration account: "0123" is stored as 00 00 01
  // 23 and comes back without its leading zero, and the empty text becomes four zero bytes.
  const Number numbers[] = {
      {"1234", {0x00, 0x00, 0x12, 0x34}, "1234"},
      {"0123", {0x00, 0x00, 0x01, 0x23}, "123"},
      {"", {0, 0, 0, 0}, ""},
      {"9f0a", {0x00, 0x00, 0x9F, 0x0A}, "9F0A"},
      {"123456789", {0x12, 0x34, 0x56, 0x78}, "12345678"},
  };
  for (const Number& row : numbers) {
    // Element 1 goes to group 2, since group 0 holds the flags.
    account->SetReportingAccountNumbers(1, row.written);
    account->SetRecord(account);
    EXPECT_EQ(Group(dsm, 29, 3, 2), row.bytes) << row.written;
    account->RetrieveRecord(false);
    EXPECT_EQ(account->ReportingAccountNumbers(1), row.read) << row.written;
  }
  account->SetReportingOption(true);
  // The length group is one byte wide, so 0x107 is stored as 0x07.
  account->SetReportingAccountLength(0x107);
  account->SetRecord(account);
  EXPECT_EQ(Group(dsm, 29, 3, 65), TDynArray{0xF1});
  EXPECT_EQ(Group(dsm, 29, 3, 67), TDynArray{0x07});

  TSolvanta_ReportingEventGroupProfileList events;
  TSolvanta_ReportingEventGroupProfile* profile = Events(events, 5);
  struct Area {
    TReportingOptionArea written;
    TDynArray bytes;
  };
  // Each option is one bit: raArmDisarm is 1, raAlarmRestore 2 and raTamperRestore 4. The pair in
  // the second row therefore gives 1 + 4 = 0x05.
  const Area areas[] = {{{}, {0x00}}, {{raArmDisarm, raTamperRestore}, {0x05}}, {{raAlarmRestore}, {0x02}}};
  for (const Area& row : areas) {
    profile->SetReportingOptionAreas(2, row.written);
    profile->SetRecord(profile);
    EXPECT_EQ(Group(dsm, 30, 5, 3), row.bytes);
  }
  profile->SetReportingOptionSystem(TReportingOptionSystem{rsSpacial});
  // SetRecord skips an item that is not marked changed, so the flag is set explicitly before the
  // write.
  profile->SetChanged(true);
  profile->SetRecord(profile);
  EXPECT_EQ(Group(dsm, 30, 5, 65), TDynArray{0x02});
  // With all eight bits set, only those that stand for an option may show up in the sets: three
  // for an area and two for the system options. The rest are ignored on reading.
  Put(30, 5, 3, {0xFF});
  Put(30, 5, 65, {0xFF});
  profile->RetrieveRecord(false);
  EXPECT_EQ(profile->ReportingOptionAreas(2), (TReportingOptionArea{raArmDisarm, raAlarmRestore, raTamperRestore}));
  EXPECT_EQ(profile->ReportingOptionSystem(), (TReportingOptionSystem{rsTroubleRestore, rsSpacial}));
}

// The address-text operations: the fixed form only, nothing written otherwise.
TEST_F(RecordReportingTest, AddressTexts) {
  TSolvanta_IPReceiverList list;
  TSolvanta_IPReceiver* receiver = Receiver(list, 0);
  // The text has to be four numbers of exactly three digits with dots between them.
  receiver->SetIPAddressWan1("192.168.001.010");
  receiver->SetRecord_IPAddressWan1();
  EXPECT_EQ(Group(dsm, 27, 1, 0), (TDynArray{192, 168, 1, 10}));
  // Each text breaks one rule: missing leading zeros, a number above 255, a letter in a digit's
  // place, wrong separators, one character too many. The conversion fails before the record is
  // touched, so the group must still hold the panel's own bytes.
  for (const char* text : {"192.168.1.10", "256.000.000.001", "192.168.001.01x", "192-168-001-010", "192.168.001.0100"}) {
    receiver->SetIPAddressWan2(text);
    EXPECT_THROW(receiver->SetRecord_IPAddressWan2(), foundation::EConvertError) << text;
    EXPECT_EQ(Group(dsm, 27, 1, 2), PanelGroup(27, 1, 2)) << text;
  }
  receiver->RetrieveRecord_IPAddressWan2(false);
  EXPECT_EQ(receiver->IPAddressWan2(), "010.000.001.001");
  // RetrieveRecord leaves the texts alone.
  receiver->RetrieveRecord(false);
  EXPECT_EQ(receiver->IPAddressWan2(), "010.000.001.001");
  EXPECT_EQ(receiver->IPAddressWan1(), "192.168.001.010");
}

// ---- Items and lists ----------------------------------------------------------------------------

TEST_F(RecordReportingTest, ListKinds) {
  TSolvanta_IPReceiverList receivers;
  receivers.Initialize(&dsm, &TSolvanta_IPReceiver::StaticClassInfo(), 4);
  TSolvanta_AccountProfileList accounts;
  accounts.Initialize(&dsm, &TSolvanta_AccountProfile::StaticClassInfo(), 4);
  TSolvanta_ReportingEventGroupProfileList events;
  events.Initialize(&dsm, &TSolvanta_ReportingEventGroupProfile::StaticClassInfo(), 4);
  for (int k = 0; k < 4; ++k) {
    const auto n = static_cast<uint32_t>(k);
    // Receivers have no "None" entry, so number and record index are one above the position. In
    // the profile lists position, number and record are the same, and position 0 is the read-only
    // "None" item.
    EXPECT_EQ(receivers.GetItem(k)->No, n + 1);
    EXPECT_EQ(receivers.GetItem(k)->RecordIndex, n + 1);
    EXPECT_EQ(receivers.GetItem(k)->ItemIndex, n);
    EXPECT_EQ(receivers.GetItem(k)->DSMan(), &dsm);
    EXPECT_EQ(accounts.GetItem(k)->No, n);
    EXPECT_EQ(accounts.GetItem(k)->RecordIndex, n);
    EXPECT_EQ(events.GetItem(k)->RecordIndex, n);
    EXPECT_EQ(accounts.GetItem(k)->ReadOnly, k == 0);
    EXPECT_EQ(events.GetItem(k)->ReadOnly, k == 0);
  }
  EXPECT_FALSE(receivers.GetItem(0)->ReadOnly);
  // The two "None" items differ: the account profile counts as used, the event group profile does
  // not.
  EXPECT_TRUE(accounts.GetItem(0)->Used());
  EXPECT_FALSE(events.GetItem(0)->Used());
  EXPECT_EQ(accounts.GetItem(0)->AccountProfileLabel(), u"None");
  EXPECT_EQ(events.GetItem(0)->ReportingEventGroupProfileLabel(), u"None");
  EXPECT_EQ(accounts.GetItem(3)->AccountProfileLabel(), u"Account Profile 003");
  EXPECT_EQ(events.GetItem(2)->ReportingEventGroupProfileLabel(), u"Event Group Profile 002");
  // Number 3 is found at position 2 among the receivers, but at position 3 among the profiles.
  EXPECT_EQ(receivers.GetItemsWithNo(3), receivers.GetItem(2));
  EXPECT_EQ(accounts.GetItemsWithNo(3), accounts.GetItem(3));

  // Profile 0 is never read, reset or written, even when changed in the given list.
  EXPECT_EQ(Group(dsm, 29, 1, 66), PanelGroup(29, 1, 66));  // the stored record type is loaded
  // Record 0 gets a label of its own, which makes a read of it visible as item 0's label and a
  // write to it visible in the group.
  Put(29, 0, 66, Blanks("Zero"));
  accounts.FillList();
  EXPECT_EQ(accounts.GetItem(1)->AccountProfileLabel(), u"Panel 29-1");
  accounts.ResetListToDefault();
  EXPECT_EQ(accounts.GetItem(0)->AccountProfileLabel(), u"None");
  // Reading the default label leaves the current image's own label as it was.
  EXPECT_EQ(accounts.GetItem(1)->AccountProfileLabel(), u"Account Profile 001");
  // After the reset the items show the default texts, but the stored group still has the panel's
  // label: ResetListToDefault changes the items and does not write them.
  EXPECT_EQ(Group(dsm, 29, 1, 66), Blanks("Panel 29-1"));
  TSolvanta_AccountProfileList given;
  given.Assign(accounts);
  // Items 0 and 2 are both changed in the given list, yet only item 2 may reach the store. Record
  // 1 keeps the panel's label even though its item shows the default text, because that item was
  // not changed.
  given.GetItem(0)->SetAccountProfileLabel(u"Changed");
  given.GetItem(2)->SetAccountProfileLabel(u"Second");
  accounts.SetList(given);
  EXPECT_EQ(Group(dsm, 29, 0, 66), Blanks("Zero"));
  EXPECT_EQ(Group(dsm, 29, 2, 66), Blanks("Second"));
  EXPECT_EQ(Group(dsm, 29, 1, 66), Blanks("Panel 29-1"));
  EXPECT_EQ(accounts.GetItem(0)->AccountProfileLabel(), u"None");
}

// A given list longer than this one: its items past this list's end are not written, even
// where their ItemIndex points inside it.
TEST_F(RecordReportingTest, SetListWritesOnlyChangedItemsInsideTheList) {
  TSolvanta_IPReceiverList receivers;
  receivers.Initialize(&dsm, &TSolvanta_IPReceiver::StaticClassInfo(), 3);
  receivers.FillList();
  TSolvanta_IPReceiverList given;
  given.Initialize(&dsm, &TSolvanta_IPReceiver::StaticClassInfo(), 6);
  given.FillList();
  // Clears the flags so that the two items edited next are the only ones marked changed.
  given.ResetChanged();
  given.GetItem(1)->SetProfile(9);
  given.GetItem(5)->SetProfile(7);
  // Item 5 has no counterpart in the three-item list. If SetList trusted ItemIndex instead of the
  // position, the 7 would land in record 1, or in record 6 if it went by the item's own record;
  // both are checked below.
  given.GetItem(5)->ItemIndex = 0;
  EXPECT_NO_THROW(receivers.SetList(given));
  EXPECT_EQ(Group(dsm, 27, 2, 4), TDynArray{9});
  EXPECT_EQ(Group(dsm, 27, 1, 4), PanelGroup(27, 1, 4));
  EXPECT_EQ(Group(dsm, 27, 6, 4), PanelGroup(27, 6, 4));
  EXPECT_TRUE(given.GetItem(5)->Changed());  // the given list stays as it was
  EXPECT_FALSE(receivers.Changed());
}

TEST_F(RecordReportingTest, SetRecordWritesAChangedItemOnce) {
  TSolvanta_AccountProfileList list;
  TSolvanta_AccountProfile* profile = Account(list, 1);
  profile->SetReportingAccountLength(9);
  profile->SetRecord(profile);
  EXPECT_FALSE(profile->Changed());
  EXPECT_EQ(Group(dsm, 29, 1, 67), TDynArray{9});
  // The store is changed behind the item's back. The second SetRecord finds the item unchanged and
  // writes nothing, so the 3 stays; a repeated write would bring back the 9.
  Put(29, 1, 67, {3});
  profile->SetRecord(profile);
  EXPECT_EQ(Group(dsm, 29, 1, 67), TDynArray{3});
  // Another class is not taken.
  TSolvanta_ReportingEventGroupProfile other;
  // Marked changed so that the class, and not a cleared flag, is the reason why nothing is taken
  // over.
  other.SetChanged(true);
  profile->SetRecord(&other);
  EXPECT_EQ(profile->No, 1u);
  EXPECT_FALSE(profile->Changed());
}

// An item without a record store reads and writes nothing; an item that takes an unbound
// copy's values loses its record store and writes nothing either.
TEST_F(RecordReportingTest, WithoutARecordStoreNothingIsReadOrWritten) {
  TSolvanta_IPReceiver loose;
  loose.SetPassword("99");
  loose.RetrieveRecord(false);
  loose.SetRecord(&loose);
  // The item stays marked changed because nothing was written; the flag is cleared only by a write
  // that took place.
  EXPECT_TRUE(loose.Changed());
  EXPECT_EQ(loose.Password(), "99");

  TSolvanta_IPReceiverList list;
  TSolvanta_IPReceiver* receiver = Receiver(list, 3);
  TSolvanta_IPReceiver copy;
  copy.Assign(*receiver);
  // The binding to the store travels with the copied values: SetRecord first takes over the copy,
  // including its null store, and then has nowhere to write. The "55" therefore never reaches
  // record 4.
  copy.SetDSMan(nullptr);
  copy.SetPassword("55");
  receiver->SetRecord(&copy);
  EXPECT_EQ(receiver->DSMan(), nullptr);
  EXPECT_EQ(Group(dsm, 27, 4, 7), PanelGroup(27, 4, 7));

  TSolvanta_AccountProfile profile;
  profile.SetNbrAccountNumbers(2);
  profile.SetReportingAccountNumbers(0, "12");
  // A valid record index alone is not enough. Without a store both the read and the reset return
  // without touching the number set above.
  profile.RecordIndex = 2;
  profile.RetrieveRecord(false);
  profile.ResetToDefault();
  EXPECT_EQ(profile.ReportingAccountNumbers(0), "12");
}

TEST_F(RecordReportingTest, ResetToDefaultKeepsUsedAndActive) {
  TSolvanta_AccountProfileList list;
  TSolvanta_AccountProfile* profile = Account(list, 1);
  EXPECT_TRUE(profile->Used());
  EXPECT_EQ(profile->ReportingAccountNumbers(0), "1201");
  // Set beforehand so that a reset which also restored the flags from the defaults could be
  // noticed.
  profile->SetActive(true);
  profile->ResetToDefault();
  // The reset goes through the account numbers one by one: element 0 takes the default "9999" and
  // element 1 the empty default.
  EXPECT_EQ(profile->ReportingAccountNumbers(0), "9999");
  EXPECT_EQ(profile->ReportingAccountNumbers(1), "");
  EXPECT_EQ(profile->AccountProfileLabel(), u"Account Profile 001");
  EXPECT_TRUE(profile->Used());
  EXPECT_TRUE(profile->Active());
}

// Elements past 64 have no groups: groups 65 to 67 keep the option, label and length.
TEST_F(RecordReportingTest, ElementsPastTheGroupsStayInMemory) {
  TSolvanta_AccountProfileList accounts;
  // Seventy elements are asked for, but only elements 0 to 63 have a group of their own, 1 to 64.
  // Without that limit, element 64 would overwrite the option in group 65, element 65 the label
  // and element 66 the length.
  TSolvanta_AccountProfile* account = Account(accounts, 2, 70);
  for (uint32_t i = 0; i < 70; ++i) account->SetReportingAccountNumbers(i, "FFFFFFFF");
  account->SetRecord(account);
  EXPECT_EQ(Group(dsm, 29, 2, 64), (TDynArray{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Group(dsm, 29, 2, 65), TDynArray{0xF0});
  EXPECT_EQ(Group(dsm, 29, 2, 66), PanelGroup(29, 2, 66));
  EXPECT_EQ(Group(dsm, 29, 2, 67), TDynArray{4});
  account->RetrieveRecord(false);
  // Reading leaves elements without a group as they are, so the last one still has the value set
  // in memory.
  EXPECT_EQ(account->ReportingAccountNumbers(69), "FFFFFFFF");

  TSolvanta_ReportingEventGroupProfileList events;
  TSolvanta_ReportingEventGroupProfile* profile = Events(events, 2);
  // Same limit for the areas: element 63 is the last one written, to group 64. Elements 64 and 65
  // would otherwise hit the system options in group 65 and the label in group 66.
  profile->SetNbrReportingOptionAreas(66);
  for (uint32_t i = 0; i < 66; ++i) profile->SetReportingOptionAreas(i, TReportingOptionArea{raAlarmRestore});
  profile->SetRecord(profile);
  EXPECT_EQ(Group(dsm, 30, 2, 64), TDynArray{0x02});
  EXPECT_EQ(Group(dsm, 30, 2, 65), TDynArray{0x01});
  EXPECT_EQ(Group(dsm, 30, 2, 66), PanelGroup(30, 2, 66));
}

// CopyFrom keeps the item's own record whatever reference it is called through.
TEST_F(RecordReportingTest, CopyFromKeepsTheOwnRecord) {
  TSolvanta_IPReceiverList list;
  TSolvanta_IPReceiver* third = Receiver(list, 2);
  TSolvanta_IPReceiver* second = list.GetItem(1);
  second->SetProfile(42);
  // The call goes through the base class reference, so it must still reach the behaviour of the
  // actual class, which protects the number, record index and label.
  TPanel_IPReceiver& asBase = *third;
  ASSERT_TRUE(asBase.CopyFrom(second));
  EXPECT_EQ(third->No, 3u);
  EXPECT_EQ(third->RecordIndex, 3u);
  EXPECT_EQ(third->IPReceiverLabel(), u"Panel 27-3");
  EXPECT_EQ(third->Profile(), 42u);
  // The copied profile goes to record 3, the item's own. Record 2 keeps its stored value, because
  // the 42 was set on the second item in memory but never written from there.
  third->SetRecord(third);
  EXPECT_EQ(Group(dsm, 27, 3, 4), TDynArray{42});
  EXPECT_EQ(Group(dsm, 27, 2, 4), PanelGroup(27, 2, 4));
  // A null source is refused with false instead of an error.
  EXPECT_FALSE(third->CopyFrom(nullptr));

  TSolvanta_ReportingEventGroupProfileList events;
  TSolvanta_ReportingEventGroupProfile* fourth = Events(events, 4);
  TSolvanta_ReportingEventGroupProfile* fifth = events.GetItem(5);
  // Changed in memory only and never written, so record 5 has to keep the panel's options while
  // record 4 receives them.
  fifth->SetReportingOptionSystem(TReportingOptionSystem{rsSpacial});
  ASSERT_TRUE(fourth->CopyFrom(fifth));
  EXPECT_EQ(fourth->RecordIndex, 4u);
  EXPECT_EQ(fourth->ReportingEventGroupProfileLabel(), u"Panel 30-4");
  fourth->SetRecord(fourth);
  EXPECT_EQ(Group(dsm, 30, 4, 65), TDynArray{0x02});
  EXPECT_EQ(Group(dsm, 30, 5, 65), PanelGroup(30, 5, 65));
}

TEST(RecordReportingItems, NewItemsAndComparison) {
  TSolvanta_IPReceiver receiver;
  EXPECT_EQ(receiver.RecordType(), 27u);
  EXPECT_EQ(receiver.ReportingFormat(), ipADEMCO_CONTACT_ID);
  EXPECT_EQ(receiver.RegistrationErrorNo(), 0u);
  EXPECT_EQ(receiver.RegistrationAccount(), "");
  EXPECT_TRUE(receiver.RegistrationError().Empty());
  receiver.SetRegistrationErrorNo(5);
  // The registration error is state reported by the panel and is not written back, so setting it
  // does not mark the receiver changed.
  EXPECT_FALSE(receiver.Changed());
  TSolvanta_IPReceiver other;
  other.Assign(receiver);
  EXPECT_FALSE(other.IsDifferent(&receiver));
  other.SetRegistrationAccount("1");
  EXPECT_TRUE(other.IsDifferent(&receiver));

  TSolvanta_AccountProfile a;
  a.SetNbrAccountNumbers(3);
  a.SetReportingAccountNumbers(2, "77");
  TSolvanta_AccountProfile b;
  // One element against the source's three: Assign has to enlarge the array before element 2 can
  // be copied.
  b.SetNbrAccountNumbers(1);
  b.SetReportingAccountNumbers(0, "11");
  b.Assign(a);  // grown to the source's length, never shrunk
  EXPECT_EQ(b.ReportingAccountNumbers(2), "77");
  EXPECT_EQ(b.RecordType(), 29u);
  EXPECT_FALSE(b.IsDifferent(&a));
  a.SetReportingAccountNumbers(5, "x");  // outside the array: ignored
  EXPECT_EQ(a.ReportingAccountNumbers(5), "");

  TSolvanta_UtilityKeyList keys;
  keys.CreateItems(&TSolvanta_UtilityKey::StaticClassInfo(), 2);
  keys.GetItem(1)->SetUtilityKeyLabel("Garage");
  TSolvanta_UtilityKeyList copy;
  // The target list starts empty, so CopyList has to create the items as well as copy their
  // labels. The key IDs count from 1, which gives the item at position 1 the ID 2.
  copy.CopyList(&keys);
  EXPECT_EQ(copy.GetItem(1)->UtilityKeyLabel(), "Garage");
  EXPECT_EQ(copy.GetItem(1)->UtilityKeyID(), 2u);
  EXPECT_FALSE(copy.IsDifferent(&keys));
  copy.GetItem(0)->SetUtilityKeyLabel("Door");
  // A single differing label in one item is enough to make the whole lists differ.
  EXPECT_TRUE(copy.IsDifferent(&keys));
}

}  // namespace options_record_items_test
}  // namespace panel
