// The record store of a product-173 panel that the tests of the record-bound reporting objects
// share: a data stream manager whose default image comes from a default file (factory
// defaults) in a temporary folder and whose record types 10, 26, 27, 29, 30, 31 and 32 hold
// what a read of the panel left (PanelGroup).
#pragma once

#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"

#include "dsm_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::record_items_fixture {

using testing::PutGroup;
using testing::SaveRecordType;
using testing::Store;
using testing::TempFolder;

inline constexpr int32_t kSolvanta = 173;
// The panel's counts: IP receivers, account profiles and event group profiles (with the
// "None" entry), account numbers and area entries per profile.
inline constexpr int kReceivers = 32;
// One more than the 8 records LastRecord gives for type 29, the extra entry being "None"; the
// event profiles below are 16 records and "None" in the same way.
inline constexpr int kAccountProfiles = 9;
inline constexpr int kEventProfiles = 17;
inline constexpr uint32_t kAreaProfiles = 33;

// Right-pads the text with blanks to the length and cuts what is longer. "Panel 27-5" gives 10
// characters and 22 blanks; an empty text gives 32 blanks, the blank label of the defaults.
inline TDynArray Blanks(const std::string& text, size_t length = 32) {
  TDynArray bytes(length, ' ');
  for (size_t i = 0; i < text.size() && i < length; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

inline TDynArray Padded(TDynArray bytes, size_t length) {
  bytes.resize(length, 0);
  return bytes;
}

inline std::string Label(uint32_t type, uint32_t record) {
  return "Panel " + std::to_string(type) + "-" + std::to_string(record);
}

// The groups as the panel holds them (what a read of the panel left in the store).
inline TDynArray PanelGroup(uint32_t type, uint32_t record, uint32_t group) {
  // SetUp asks for records up to 32, so the number fits into a byte. Groups that carry it differ
  // from record to record, which shows up a read of the wrong record.
  const auto n = static_cast<uint8_t>(record);
  switch (type) {
    case 27:
      switch (group) {
        case 0: return {10, 0, 0, n};
        case 1: return {0x27, 0x11};
        case 2: return {10, 0, 1, n};
        case 3: return {0x00, 0x50};
        case 4: return {1};
        case 5: return {5};
        case 6: return {0x83, 0x00};
        case 7: return Padded({0x12, 0x34, 0xAB}, 16);
        case 8: return {0xFD};
        case 11: return Blanks(Label(type, record));
        case 13: return {0x00, 0x01, 0x23, 0x45};
      }
      break;
    case 29:
      if (group == 0) return {0xFD};
      // Group 0 has been answered above, so this covers groups 1 to 64. They are alike within a
      // record: record 3 holds 00 00 12 03 in each of them.
      if (group <= 64) return {0x00, 0x00, 0x12, n};
      if (group == 65) return {0xF0};
      if (group == 66) return Blanks(Label(type, record));
      if (group == 67) return {4};
      break;
    case 30:
      if (group == 0) return {0xFC};
      if (group <= 64) return {0x05};
      if (group == 65) return {0x01};
      if (group == 66) return Blanks(Label(type, record));
      break;
    case 10:  // the area's groups and its call direction (arm/disarm 1, alarm 2, no tamper profile)
      switch (group) {
        case 0: return {0xFD};
        case 1: return {0};
        case 2: return {30, 0, 45, 60};
        case 3: return {0, 1, 255};
        case 4: return {0, 0, 0, 0};
        case 5: return Padded({0x5A, n}, 16);
        case 6: return Blanks(Label(type, record));
        case 7: return {0xFE};
      }
      break;
    case 26:  // dialer channels 1 and 3, IP channel 2, GPRS channel 1; the panel's bytes 10-15
      switch (group) {
        // The first byte is a mask with channel k at bit k - 1: channels 1 and 3 give 0x01 + 0x04
        // = 0x05. Bytes 10 to 15 hold six different values, so a rewrite that clears or swaps them
        // is noticed.
        case 0: return {0x05, 0, 0, 0, 11, 2, 1, 27, 1, 2, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
        case 1: return {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
        case 2: return {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        case 3: return Blanks(Label(type, record));
        case 4: return {0xFD};
      }
      break;
    case 31:  // odd channels: a dialer on phone number n; even ones: IP over Ethernet to receiver n
      switch (group) {
        case 0: return {0xFD};
        case 1: return record % 2 ? TDynArray{tmV32, mtDialer, 1} : TDynArray{tmMDX938, mtIP_Ethernet, 1};
        case 2: return {static_cast<uint8_t>(record % 9)};
        case 3:  // phone numbers 2, 4, 6, 8, 2, ...; receivers 2, 4, 6, ...
          // Only odd records come here, so the remainder is odd and the sum even: record 7 gives
          // 8, record 9 gives 2.
          if (record % 2) return {11, static_cast<uint8_t>(1 + record % 8)};
          return {27, n};
        case 4: return Blanks(Label(type, record));
      }
      break;
    case 32:
      switch (group) {
        case 0: return {0xFD};
        case 1: return {n};
        case 2: return {1, 2, 0, 0};
      }
      break;
  }
  // A group without a value above goes into the panel image as an empty array, whereas
  // DefaultGroup falls back to zeros in the group's length.
  return {};
}

// The factory defaults: zeros, blank labels, format 5, account length 4.
inline TDynArray DefaultGroup(uint32_t type, uint32_t group) {
  if ((type == 27 && group == 11) || ((type == 29 || type == 30) && group == 66)) return Blanks("");
  if (type == 27 && group == 5) return {5};
  if (type == 29 && group == 67) return {4};
  if (type == 29 && group == 1) return {0x00, 0x00, 0x99, 0x99};
  if ((type == 10 && group == 6) || (type == 26 && group == 3) || (type == 31 && group == 4)) return Blanks("");
  if (type == 10 && group == 3) return {255, 255, 255};
  if (type == 31 && group == 1) return {tmV32, mtDisabled, 0};
  if (type == 31 && group == 3) return {11, 0};
  return TDynArray(GetYClassGroupIDLength(type, group), 0);
}

// Types 30, 31 and 32 take the 16 at the end, and so does a type added to kFixtureRecordTypes
// unless it is named here.
inline uint32_t LastRecord(uint32_t type) { return type == 27 || type == 10 || type == 26 ? 32 : type == 29 ? 8 : 16; }

// Every record type the fixture holds.
inline constexpr uint32_t kFixtureRecordTypes[] = {10, 26, 27, 29, 30, 31, 32};

class RecordReportingTest : public ::testing::Test {
 protected:
  // Builds two images side by side. The defaults end up in the default file and the panel's groups
  // in the store's record types, so a test can tell a factory value from one read from the panel.
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // folder.
    ASSERT_TRUE(folder.Ok());
    TRecordTypeGroupList defaults;
    TRecordTypeGroupList panel;
    for (uint32_t type : kFixtureRecordTypes)
      for (uint32_t record = 1; record <= LastRecord(type); ++record)
        for (uint32_t group : YClassGroupIDs(type)) {
          const auto t = static_cast<int32_t>(type);
          const auto r = static_cast<int32_t>(record);
          const auto g = static_cast<int32_t>(group);
          // The same bytes are passed for both byte arguments of PutGroup, so the two do not
          // differ when a test starts.
          PutGroup(defaults, t, r, g, DefaultGroup(type, group), DefaultGroup(type, group));
          PutGroup(panel, t, r, g, PanelGroup(type, record, group), PanelGroup(type, record, group));
        }
    store.WriteDefaultFile(folder, defaults);
    bool isNew = false;
    for (uint32_t type : kFixtureRecordTypes)
      store.recordTypes[type] = SaveRecordType(*panel.GetRecordTypeList(static_cast<int32_t>(type), isNew));
    // Attached last, so that the manager meets a store whose default file and record types are
    // already in place.
    Attach(dsm, store);
  }

  static void Attach(TDataStreamManager& manager, Store& owner) {
    manager.ProductId = kSolvanta;
    owner.Attach(manager);
  }

  // Reads a group at its full table length. A failed read is reported with EXPECT because ASSERT
  // cannot be used in a function that returns a value; the caller then gets whatever the array
  // holds.
  static TDynArray Group(TDataStreamManager& manager, uint32_t type, uint32_t record, uint32_t group) {
    TDynArray da;
    EXPECT_EQ(manager.GetRecord(type, record, group, da, GetYClassGroupIDLength(type, group), 0, TDataType::dtFile),
              S_OK)
        << type << "/" << record << "/" << group;
    return da;
  }

  // Writes through the manager, not into the store behind it. Results from 0 up count as success;
  // a failed ASSERT leaves this function but not the calling test.
  void Put(uint32_t type, uint32_t record, uint32_t group, const TDynArray& bytes) {
    ASSERT_GE(dsm.SetRecord(type, record, group, bytes, TDataType::dtFile), 0);
  }

  // The lists as the panel makes them.
  void Make(TSolvanta_IPReceiverList& receivers, TSolvanta_AccountProfileList& accounts,
            TSolvanta_ReportingEventGroupProfileList& events, TDataStreamManager& manager) {
    receivers.Initialize(&manager, &TSolvanta_IPReceiver::StaticClassInfo(), kReceivers);
    accounts.Initialize(&manager, &TSolvanta_AccountProfile::StaticClassInfo(), kAccountProfiles);
    events.Initialize(&manager, &TSolvanta_ReportingEventGroupProfile::StaticClassInfo(), kEventProfiles);
    // GetItem is used before FillList, so Initialize must have made the items by now. The counts
    // are set in between so that FillList already works with them.
    for (int k = 0; k < accounts.Count(); ++k) accounts.GetItem(k)->SetNbrAccountNumbers(kAreaProfiles);
    for (int k = 0; k < events.Count(); ++k) events.GetItem(k)->SetNbrReportingOptionAreas(kAreaProfiles);
    receivers.FillList();
    accounts.FillList();
    events.FillList();
  }

  // Works on the fixture's own manager, unlike Make. The pointer is to an item of the caller's
  // list, so the list has to outlive its use.
  TSolvanta_IPReceiver* Receiver(TSolvanta_IPReceiverList& list, int index) {
    list.Initialize(&dsm, &TSolvanta_IPReceiver::StaticClassInfo(), kReceivers);
    list.FillList();
    return list.GetItem(index);
  }

  // Two account numbers per profile unless the test asks for more, against 33 in Make.
  TSolvanta_AccountProfile* Account(TSolvanta_AccountProfileList& list, int index, uint32_t numbers = 2) {
    list.Initialize(&dsm, &TSolvanta_AccountProfile::StaticClassInfo(), kAccountProfiles);
    for (int k = 0; k < list.Count(); ++k) list.GetItem(k)->SetNbrAccountNumbers(numbers);
    list.FillList();
    return list.GetItem(index);
  }

  TSolvanta_ReportingEventGroupProfile* Events(TSolvanta_ReportingEventGroupProfileList& list, int index) {
    list.Initialize(&dsm, &TSolvanta_ReportingEventGroupProfile::StaticClassInfo(), kEventProfiles);
    for (int k = 0; k < list.Count(); ++k) list.GetItem(k)->SetNbrReportingOptionAreas(4);
    list.FillList();
    return list.GetItem(index);
  }

  // Members are destroyed in reverse order: the manager goes first, then the store it is attached
  // to, then the folder with the default file. Keep them in this order.
  TempFolder folder;
  Store store;
  // Its address alone is used, as the owner the manager is constructed with, so it must be
  // declared before the manager.
  int owner = 0;
  TDataStreamManager dsm{&owner};
};

}  // namespace panel::record_items_fixture
