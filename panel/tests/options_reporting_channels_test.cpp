// The reporting channels (record type 31) and reporting paths (record type 32) of the
// record-based panels, with a stand-in for the panel's handlers of the channel events, and
// the whole road of the reporting records (areas' call directions, call-direction profiles,
// channels, paths) on the product-173 record store of the record items.
#include "panel/options/guarded_handler.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"

#include "record_items_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace panel {
namespace options_reporting_channels_test {

using namespace record_items_fixture;

// The Solvanta panel's counts: areas, call-direction profiles with their
// dialer and IP channel counts, reporting channels (with the "None" entry), paths.
constexpr int kAreas = 32;
constexpr int kProfiles = 32;
constexpr uint32_t kDialerChannels = 4;
constexpr uint32_t kIPChannels = 4;
constexpr int kChannels = 17;
constexpr int kPaths = 16;
constexpr int kPhones = 8;

// Stands for the record-based panel's handlers of the channel events: its IP receivers and
// phone numbers, reached by number (get), by position (set), first unused (next available).
// It hooks them as guarded handlers, so that a copy of a channel that outlives it calls
// nothing.
class PanelStandIn {
 public:
  PanelStandIn(TSolvanta_IPReceiverList& Receivers, TCommPhoneNumberList& Phones)
      : receivers(Receivers), phones(Phones) {}

  void Hook(TSolvanta_ReportingChannelList& Channels) {
    for (int k = 0; k < Channels.Count(); ++k) Hook(*Channels.GetItem(k));
  }

  void Hook(TSolvanta_ReportingChannel& Channel) {
    Channel.OnGetIPReceiver = GuardedHandler(alive, [this](uint32_t ID, TSolvanta_IPReceiver* Receiver) {
      gotIP.push_back(ID);
      if (TSolvanta_IPReceiver* own = receivers.GetItemsWithNo(ID)) Receiver->Assign(*own);
    });
    Channel.OnGetDialer = GuardedHandler(alive, [this](uint32_t ID, TSolvanta_CommPhoneNumber* Dialer) {
      gotDialer.push_back(ID);
      if (auto* own = dynamic_cast<TSolvanta_CommPhoneNumber*>(phones.GetItemsWithNo(ID))) Dialer->Assign(*own);
    });
    Channel.OnSetIPReceiver =
        GuardedHandler(alive, [this](TSolvanta_IPReceiver* Receiver) { SetSolvanta_CommIPReceiver(Receiver); });
    Channel.OnSetDialer =
        GuardedHandler(alive, [this](TSolvanta_CommPhoneNumber* Dialer) { SetCommPhoneNumber(Dialer); });
    Channel.OnGetNextAvailableIPReceiver = GuardedHandler(alive, [this](TSolvanta_IPReceiver* Receiver) {
      for (int k = 0; k < receivers.Count(); ++k)
        if (!receivers.GetItem(k)->Used()) return Receiver->Assign(*receivers.GetItem(k));
    });
    Channel.OnGetNextAvailableDialer = GuardedHandler(alive, [this](TSolvanta_CommPhoneNumber* Dialer) {
      for (int k = 0; k < phones.Count(); ++k)
        if (!phones.GetItem(k)->Used()) return Dialer->Assign(*phones.GetItem(k));
    });
    Channel.OnFreeIPReceiver = GuardedHandler(alive, [this](TSolvanta_IPReceiver* Receiver) {
      TSolvanta_IPReceiver* own = receivers.GetItemsWithNo(Receiver->No);
      if (!own || !own->Used()) return;
      own->ResetToDefault();
      own->SetUsed(false);
      SetSolvanta_CommIPReceiver(own);
      Receiver->Assign(*own);
    });
    Channel.OnFreeDialer = GuardedHandler(alive, [this](TSolvanta_CommPhoneNumber* Dialer) {
      auto* own = dynamic_cast<TSolvanta_CommPhoneNumber*>(phones.GetItemsWithNo(Dialer->No));
      if (!own || !own->Used()) return;
      own->SetUsed(false);
      SetCommPhoneNumber(own);
      Dialer->Assign(*own);
      Dialer->SetUsed(false);
    });
  }

  // The panel's receiver at the given receiver's position takes it; a position outside the
  // panel's list is refused.
  void SetSolvanta_CommIPReceiver(TSolvanta_IPReceiver* Value) {
    if (!Value || Value->ItemIndex >= static_cast<uint32_t>(receivers.Count())) return;
    receivers.GetItem(static_cast<int>(Value->ItemIndex))->SetRecord(Value);
    setIP.push_back(Value->No);
  }

  void SetCommPhoneNumber(TSolvanta_CommPhoneNumber* Value) {
    if (!Value || Value->ItemIndex >= static_cast<uint32_t>(phones.Count())) return;
    if (Value->Changed()) phones.GetItem(static_cast<int>(Value->ItemIndex))->Assign(*Value);
    setDialer.push_back(Value->No);
  }

  TSolvanta_IPReceiverList& receivers;
  TCommPhoneNumberList& phones;
  std::vector<uint32_t> gotIP, gotDialer, setIP, setDialer;
  TLivenessToken alive;
};

// The panel's phone numbers 1 to 8, the last two unused.
void MakePhones(TCommPhoneNumberList& phones) {
  phones.CreateItems(&TSolvanta_CommPhoneNumber::StaticClassInfo(), kPhones);
  for (int k = 0; k < phones.Count(); ++k) {
    TCommPhoneNumber* phone = phones.GetItem(k);
    phone->No = static_cast<uint32_t>(k + 1);
    phone->ItemIndex = static_cast<uint32_t>(k);
    phone->SetComm_PhoneNumber("55501" + std::to_string(k + 1));
    phone->SetUsed(k < 6);
    phone->SetChanged(false);
  }
}

// The reporting lists as the panel makes them.
struct Reporting {
  TSolvanta_IPReceiverList receivers;
  TCommPhoneNumberList phones;
  TSolvanta_CallDirectionAreaList areas;
  TSolvanta_CallDirectionProfileList profiles;
  TSolvanta_ReportingChannelList channels;
  TSolvanta_ReportingPathList paths;
  std::unique_ptr<PanelStandIn> panel = std::make_unique<PanelStandIn>(receivers, phones);

  explicit Reporting(TDataStreamManager& dsm) {
    receivers.Initialize(&dsm, &TSolvanta_IPReceiver::StaticClassInfo(), kReceivers);
    MakePhones(phones);
    areas.Initialize(&dsm, &TSolvanta_CallDirectionArea::StaticClassInfo(), kAreas);
    profiles.Initialize(&dsm, &TSolvanta_CallDirectionProfile::StaticClassInfo(), kProfiles);
    for (int k = 0; k < profiles.Count(); ++k) {
      profiles.GetItem(k)->SetCallDirectionProfileDialerChannelCount(kDialerChannels);
      profiles.GetItem(k)->SetCallDirectionProfileIPChannelCount(kIPChannels);
    }
    profiles.GetItem(0)->SetUsed(true);
    channels.Initialize(&dsm, &TSolvanta_ReportingChannel::StaticClassInfo(), kChannels);
    channels.GetItem(0)->SetUsed(true);
    panel->Hook(channels);
    paths.Initialize(&dsm, &TSolvanta_ReportingPath::StaticClassInfo(), kPaths);
    receivers.FillList();
    areas.FillList();
    profiles.FillList();
    channels.FillList();
    paths.FillList();
  }
};

// The whole road: fill, edit copies, write them back (a channel's new receiver through the
// panel's handler too), store the record types, read them into a fresh record store.
TEST_F(RecordReportingTest, ReportingRecordsSurviveAStoredRoundTrip) {
  Reporting panel(dsm);
  ASSERT_EQ(panel.areas.Count(), 32);
  ASSERT_EQ(panel.profiles.Count(), 32);
  ASSERT_EQ(panel.channels.Count(), 17);
  ASSERT_EQ(panel.paths.Count(), 16);
  // Every channel asked the panel for its target: odd ones a phone number, even ones a receiver.
  EXPECT_EQ(panel.panel->gotDialer, (std::vector<uint32_t>{2, 4, 6, 8, 2, 4, 6, 8}));
  EXPECT_EQ(panel.panel->gotIP, (std::vector<uint32_t>{2, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(panel.channels.GetItem(4)->IPReceiver().IPReceiverLabel(), u"Panel 27-4");
  EXPECT_EQ(panel.channels.GetItem(3)->Dialer().Comm_PhoneNumber(), "555014");
  EXPECT_EQ(panel.channels.GetItem(4)->ModuleType(), tmMDX938);
  EXPECT_EQ(panel.channels.DialerAssociatedCount, 8u);
  EXPECT_EQ(panel.channels.IP_EthernetAssociatedCount, 8u);

  TSolvanta_CallDirectionAreaList areas;
  areas.Assign(panel.areas);
  areas.GetItem(2)->SetCallDirectionArmDisarmProfileNo(2);
  areas.GetItem(2)->SetCallDirectionAlarmRestoreProfileNo(3);
  areas.GetItem(2)->SetCallDirectionTamperRestoreProfileNo(255);
  panel.areas.SetList(areas);

  TSolvanta_CallDirectionProfileList profiles;
  profiles.Assign(panel.profiles);
  TSolvanta_CallDirectionProfile* profile = profiles.GetItem(1);
  profile->SetCallDirectionProfileLabel(u"Night");
  profile->EditCallDirectionPhone().SetCallDirectionPhones(0, false);
  profile->EditCallDirectionPhone().SetCallDirectionPhones(1, true);
  profile->EditCallDirectionGPRS().SetBackupRecType1(11);
  profile->EditCallDirectionGPRS().SetBackupRecNumber1(5);
  profile->EditCallDirectionGPRS().SetBackupMediaType1(mtPHONE);
  panel.profiles.SetList(profiles);

  // Channel 4 goes to receiver 7, whose port was edited; channel 3 becomes a voice channel.
  TSolvanta_IPReceiverList receivers;
  receivers.Assign(panel.receivers);
  TSolvanta_IPReceiver* receiver = receivers.GetItem(6);
  receiver->SetIPPortWan1(9000);
  TSolvanta_ReportingChannelList channels;
  channels.Assign(panel.channels);
  TSolvanta_ReportingChannel* channel = channels.GetItem(4);
  channel->SetIPReceiver(receiver);
  EXPECT_TRUE(channel->Changed());
  EXPECT_EQ(channel->MediumInfoRecNumber(), 7);
  channel->SetReportingChannelLabel(u"Station B");
  channel->SetAccountProfile(2);
  channels.GetItem(3)->SetMediumType(mtVoice);
  channels.GetItem(3)->SetMediumNumber(3);
  panel.channels.SetList(channels);
  EXPECT_EQ(panel.panel->setIP, std::vector<uint32_t>{7});
  EXPECT_EQ(panel.panel->setDialer, std::vector<uint32_t>{4});
  EXPECT_EQ(panel.receivers.GetItem(6)->IPPortWan1(), 9000u);

  TSolvanta_ReportingPathList paths;
  paths.Assign(panel.paths);
  paths.GetItem(4)->SetReportingEventGroupProfile(2);
  paths.GetItem(4)->SetPrimaryChannel(3);
  paths.GetItem(4)->SetBackup1(4);
  panel.paths.SetList(paths);

  Store stored;
  stored.defaultFile = store.defaultFile;
  bool isNew = false;
  for (uint32_t type : kFixtureRecordTypes)
    stored.recordTypes[type] = SaveRecordType(*dsm.RTGList().GetRecordTypeList(static_cast<int32_t>(type), isNew));
  int freshOwner = 0;
  TDataStreamManager fresh(&freshOwner);
  Attach(fresh, stored);

  // Goldens from the record layouts; every other group as the panel held it.
  auto golden = [](uint32_t type, uint32_t record, uint32_t group) -> TDynArray {
    if (type == 10 && record == 3 && group == 3) return {1, 2, 255};
    if (type == 26 && record == 2) {
      switch (group) {
        case 0: return {0x06, 0, 0, 0, 11, 2, 1, 27, 1, 2, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
        case 2: return {0x01, 0, 0, 0, 11, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        case 3: return Blanks("Night");
      }
    }
    if (type == 31 && record == 4) {
      switch (group) {
        case 1: return {tmMDX938, mtIP_Ethernet, 1};  // the module as the panel holds it
        case 2: return {2};
        case 3: return {27, 7};
        case 4: return Blanks("Station B");
      }
    }
    if (type == 31 && record == 3 && group == 1) return {tmV32, mtVoice, 3};
    if (type == 32 && record == 5) {
      switch (group) {
        case 1: return {2};
        case 2: return {3, 4, 0, 0};
      }
    }
    if (type == 27 && record == 7 && group == 1) return {0x23, 0x28};
    return PanelGroup(type, record, group);
  };
  for (uint32_t type : kFixtureRecordTypes)
    for (uint32_t record = 1; record <= LastRecord(type); ++record)
      for (uint32_t group : YClassGroupIDs(type)) {
        if (type != 29 && type != 30) {
          EXPECT_EQ(Group(fresh, type, record, group), golden(type, record, group))
              << type << "/" << record << "/" << group;
        }
      }

  Reporting again(fresh);
  const TSolvanta_CallDirectionArea* area = again.areas.GetItem(2);
  EXPECT_EQ(area->CallDirectionArmDisarmProfileNo(), 2);
  EXPECT_EQ(area->CallDirectionAlarmRestoreProfileNo(), 3);
  EXPECT_EQ(area->CallDirectionTamperRestoreProfileNo(), 255);
  const TSolvanta_CallDirectionProfile* night = again.profiles.GetItem(1);
  EXPECT_EQ(night->CallDirectionProfileLabel(), u"Night");
  EXPECT_FALSE(night->CallDirectionPhone().GetCallDirectionPhones(0));
  EXPECT_TRUE(night->CallDirectionPhone().GetCallDirectionPhones(1));
  EXPECT_EQ(night->CallDirectionGPRS().BackupRecNumber1(), 5);
  EXPECT_EQ(night->CallDirectionGPRS().BackupMediaType1(), mtPHONE);
  const TSolvanta_ReportingChannel* station = again.channels.GetItem(4);
  EXPECT_EQ(station->ReportingChannelLabel(), u"Station B");
  EXPECT_EQ(station->AccountProfile(), 2);
  EXPECT_EQ(station->ModuleType(), tmMDX938);
  EXPECT_EQ(station->MediumInfoRecType(), 27);
  EXPECT_EQ(station->IPReceiver().No, 7u);
  EXPECT_EQ(station->IPReceiver().IPPortWan1(), 9000u);
  EXPECT_EQ(again.channels.GetItem(3)->MediumType(), mtVoice);
  EXPECT_EQ(again.channels.DialerAssociatedCount, 8u);
  const TSolvanta_ReportingPath* path = again.paths.GetItem(4);
  EXPECT_EQ(path->ReportingEventGroupProfile(), 2);
  EXPECT_EQ(path->PrimaryChannel(), 3);
  EXPECT_EQ(path->Backup1(), 4);
  EXPECT_EQ(path->Backup2(), 0);
}

// A copy made for editing carries the "next available" and "free" events; once the panel
// that hooked them is gone they do nothing.
TEST_F(RecordReportingTest, AnEditingCopyOutlivesItsPanel) {
  Reporting panel(dsm);
  panel.receivers.GetItem(9)->SetUsed(false);
  TSolvanta_ReportingChannelList copies;
  copies.Assign(panel.channels);
  TSolvanta_ReportingChannel* copy = copies.GetItem(2);
  EXPECT_FALSE(copy->OnGetIPReceiver);  // the get and set events stay with the panel's channels
  EXPECT_FALSE(copy->OnSetDialer);
  TSolvanta_IPReceiver next;
  copy->AssignNextAvailableIPReceiver(&next);
  EXPECT_EQ(next.No, 10u);
  TSolvanta_CommPhoneNumber phone;
  copy->AssignNextAvailableDialer(&phone);
  EXPECT_EQ(phone.No, 7u);

  panel.panel.reset();
  TSolvanta_IPReceiver after;
  copy->AssignNextAvailableIPReceiver(&after);
  copy->FreeIPReceiver(&next);
  TSolvanta_CommPhoneNumber dialer;
  copy->AssignNextAvailableDialer(&dialer);
  copy->FreeDialer(&phone);
  EXPECT_EQ(after.No, 0u);
  EXPECT_EQ(dialer.No, 0u);
  EXPECT_EQ(next.No, 10u);
}

// Freeing a channel's receiver: the panel's receiver goes back to its defaults, unused, in
// its record too.
TEST_F(RecordReportingTest, FreeingAReceiverResetsThePanelsOwn) {
  Reporting panel(dsm);
  TSolvanta_ReportingChannel* channel = panel.channels.GetItem(6);
  TSolvanta_IPReceiver freed;
  freed.Assign(channel->IPReceiver());
  channel->FreeIPReceiver(&freed);
  EXPECT_FALSE(freed.Used());
  EXPECT_FALSE(panel.receivers.GetItem(5)->Used());
  EXPECT_EQ(Group(dsm, 27, 6, 8), TDynArray{0xFC});
  EXPECT_EQ(Group(dsm, 27, 6, 1), DefaultGroup(27, 1));
}

// Channel bytes as read from the panel, the events their target raises, and what a label
// edit writes back.
TEST_F(RecordReportingTest, ChannelByteTable) {
  struct Row {
    TDynArray medium;  // group 1
    TDynArray target;  // group 3
    TModuleType module;
    TMediumType type;
    uint8_t number;
    std::vector<uint32_t> gotIP, gotDialer;
  };
  const Row rows[] = {
      {{3, 2, 1}, {27, 4}, tmBDMQ4, mtIP_Ethernet, 1, {4}, {}},
      {{2, 1, 5}, {11, 2}, tmMDX938, mtDialer, 5, {}, {2}},
      {{1, 4, 0}, {12, 9}, tmV32, mtVoice, 0, {}, {}},  // another target type raises nothing
      {{0, 0, 0}, {27, 0}, tmDisabled, mtDisabled, 0, {0}, {}},
      {{9, 3, 200}, {11, 0}, static_cast<TModuleType>(9), mtIP_GPRS, 200, {}, {0}},  // kept as read
  };
  Group(dsm, 31, 5, 1);  // the record type loaded before its groups are replaced
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.module));
    Put(31, 5, 1, row.medium);
    Put(31, 5, 3, row.target);
    Reporting panel(dsm);
    TSolvanta_ReportingChannel* channel = panel.channels.GetItem(5);
    panel.panel->gotIP.clear();
    panel.panel->gotDialer.clear();
    channel->RetrieveRecord(false);
    EXPECT_EQ(channel->ModuleType(), row.module);
    EXPECT_EQ(channel->MediumType(), row.type);
    EXPECT_EQ(channel->MediumNumber(), row.number);
    EXPECT_EQ(channel->MediumInfoRecType(), row.target[0]);
    EXPECT_EQ(channel->MediumInfoRecNumber(), row.target[1]);
    EXPECT_EQ(panel.panel->gotIP, row.gotIP);
    EXPECT_EQ(panel.panel->gotDialer, row.gotDialer);

    TSolvanta_ReportingChannelList copies;
    copies.Assign(panel.channels);
    copies.GetItem(5)->SetReportingChannelLabel(u"Edited");
    panel.channels.SetList(copies);
    EXPECT_EQ(Group(dsm, 31, 5, 1), row.medium);
    EXPECT_EQ(Group(dsm, 31, 5, 3), row.target);
  }
}

// The counts of channels with a medium: counted afresh by every fill.
TEST_F(RecordReportingTest, ChannelCountsFollowEachFill) {
  Group(dsm, 31, 1, 1);
  Put(31, 1, 1, {tmV32, mtIP_GPRS, 1});
  Put(31, 2, 1, {tmV32, mtVoice, 2});
  Put(31, 3, 1, {tmV32, mtDialer, 0});
  Put(31, 4, 1, {tmV32, mtDisabled, 4});
  for (uint32_t record = 5; record <= 16; ++record) Put(31, record, 1, {tmV32, mtDisabled, 0});
  TSolvanta_ReportingChannelList channels;
  channels.Initialize(&dsm, &TSolvanta_ReportingChannel::StaticClassInfo(), kChannels);
  for (int fill = 0; fill < 2; ++fill) {
    channels.FillList();
    EXPECT_EQ(channels.IP_EthernetAssociatedCount, 1u);
    EXPECT_EQ(channels.DialerAssociatedCount, 1u);
  }
  TSolvanta_ReportingChannelList copy;
  copy.Assign(channels);
  EXPECT_EQ(copy.DialerAssociatedCount, 1u);
}

TEST(ReportingChannels, NewChannelsAndTheirTargets) {
  TSolvanta_ReportingChannelList list;
  list.Initialize(nullptr, &TSolvanta_ReportingChannel::StaticClassInfo(), 3);
  EXPECT_EQ(list.GetItem(0)->ReportingChannelLabel(), u"None");
  EXPECT_EQ(list.GetItem(2)->ReportingChannelLabel(), u"Channel 002");
  TSolvanta_ReportingChannel channel;
  EXPECT_EQ(channel.ModuleType(), tmV32);
  EXPECT_EQ(channel.MediumType(), mtDisabled);
  EXPECT_EQ(channel.AccountProfile(), 0);
  EXPECT_EQ(channel.MediumInfoRecType(), 11);
  EXPECT_EQ(channel.MediumInfoRecNumber(), 0);

  std::vector<uint32_t> told;
  channel.OnSetIPReceiver = [&told](TSolvanta_IPReceiver* Receiver) { told.push_back(Receiver->No); };
  TSolvanta_IPReceiver receiver;
  receiver.No = 3;
  channel.SetChanged(false);
  channel.SetIPReceiver(&receiver);
  EXPECT_EQ(channel.MediumInfoRecType(), 27);
  EXPECT_EQ(channel.MediumInfoRecNumber(), 3);
  EXPECT_TRUE(channel.Changed());
  EXPECT_EQ(told, std::vector<uint32_t>{3});
  channel.SetChanged(false);
  channel.SetIPReceiver(&receiver);  // equal: nothing
  EXPECT_FALSE(channel.Changed());
  EXPECT_EQ(told.size(), 1u);

  TSolvanta_CommPhoneNumber dialer;
  dialer.No = 6;
  channel.SetDialer(&dialer);
  EXPECT_EQ(channel.MediumInfoRecType(), 11);
  EXPECT_EQ(channel.MediumInfoRecNumber(), 6);
}

// Path groups, and the assigned flags: set by the first two backups' setters and by every
// read, never cleared.
TEST_F(RecordReportingTest, PathGroupsAndAssignedFlags) {
  TSolvanta_ReportingPathList paths;
  paths.Initialize(&dsm, &TSolvanta_ReportingPath::StaticClassInfo(), kPaths);
  TSolvanta_ReportingPath* path = paths.GetItem(7);
  EXPECT_FALSE(path->Backup1Assigned);
  path->SetChanged(false);
  path->SetBackup3(5);
  EXPECT_TRUE(path->Changed());
  EXPECT_FALSE(path->Backup1Assigned || path->Backup2Assigned);
  path->SetPrimaryChannel(1);
  path->SetBackup1(2);
  path->SetBackup3(0);
  EXPECT_TRUE(path->Backup1Assigned);
  EXPECT_FALSE(path->Backup2Assigned);
  path->SetRecord(path);
  EXPECT_EQ(Group(dsm, 32, 8, 2), (TDynArray{1, 2, 0, 0}));
  EXPECT_EQ(Group(dsm, 32, 8, 1), TDynArray{0});  // the path was never read: its 0 is written
  path->SetBackup1(0);
  EXPECT_TRUE(path->Backup1Assigned);

  TSolvanta_ReportingPathList read;
  read.Initialize(&dsm, &TSolvanta_ReportingPath::StaticClassInfo(), kPaths);
  read.FillList();
  EXPECT_TRUE(read.GetItem(0)->Backup1Assigned && read.GetItem(0)->Backup2Assigned);
  EXPECT_EQ(read.GetItem(7)->Backup1(), 2);
  TSolvanta_ReportingPath other;
  EXPECT_TRUE(other.IsDifferent(read.GetItem(7)));
  TSolvanta_ReportingChannel channel;
  channel.No = 8;
  EXPECT_TRUE(read.GetItem(7)->IsDifferent(&channel));  // another class is always different
}

}  // namespace options_reporting_channels_test
}  // namespace panel
