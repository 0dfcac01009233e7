// The record-bound reporting objects read groups that come from panels: any group bytes (of
// any length, in the current and the default image, at any record and group) must fill the
// lists without crashing, an edited copy must write back through SetList, and what was
// written must read back the same from a fresh record store loaded from the saved record
// types (record types 27, 29 and 30; 10, 26, 31 and 32).
//
// Input: byte 0 the number of account numbers and area entries per profile and the channel
// counts of the call-direction profiles (bits 0-6), then entries up to the end:
//   selector  bits 0-2 the record type (27, 29, 30, 10, 26, 31, 32, 27), bit 3 the default image
//   record    the record number (modulo 9)
//   group     the group id
//   length    bits 0-5 the byte count
//   bytes     the group's bytes (fewer at the end of the input)
// The edits take their values from the input too.
#include "panel/items/panel_model_classes.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"

#include "../dsm_test_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace panel;

// The selector's low three bits index this table directly, so it must keep eight entries; 27
// stands twice to fill the last slot.
constexpr uint32_t kFuzzRecordTypes[] = {27, 29, 30, 10, 26, 31, 32, 27};
// The distinct types of the table above. Only types listed here are carried from one store to the
// next, so a type added above must be added here too or its groups never reach the lists.
constexpr uint32_t kFuzzStoredTypes[] = {10, 26, 27, 29, 30, 31, 32};
// Items per list: records 0 to 6 are read, record 7 (of the receivers) and past them not.
constexpr int kFuzzItems = 7;

// Groups sorted from the input before any store exists. The current image is later saved one
// record type at a time, the default image as one whole stream, because the two handlers of Owner
// serve them in those forms.
struct Image {
  TRecordTypeGroupList current;
  TRecordTypeGroupList defaults;
};

// Gives a record type's saved form as the byte array that OnLoadRecordType later hands to a store.
TDynArray Saved(const TRecordTypeList& source) {
  const std::string saved = testing::SaveRecordType(source);
  return TDynArray(saved.begin(), saved.end());
}

// A record store of product 173 whose record types and defaults come from saved forms.
struct Owner {
  // Saved form by record type. This map and the defaults are declared before dsm, so they outlive
  // it on destruction and its handlers never refer to destroyed members.
  std::map<uint32_t, TDynArray> recordTypes;
  TDynArray defaults;
  int tag = 0;
  TDataStreamManager dsm{&tag};

  // Both handlers capture this and the manager is given the address of tag, so an Owner must stay
  // where it was built; a copy's handlers would still serve the maps of the first one.
  Owner() {
    dsm.ProductId = 173;
    dsm.OnLoadRecordType = [this](void*, TDSMemoryStream& ms, uint32_t type, bool& ok) {
      auto it = recordTypes.find(type);
      // For a type with no saved form, both the stream and ok are left as the caller set them; ok
      // turns true only once bytes were supplied.
      if (it == recordTypes.end()) return;
      ms.SetBytes(it->second);
      ok = true;
    };
    dsm.OnGetRecordsDefault = [this](void*, TDSMemoryStream& ms, bool& ok) {
      if (defaults.empty()) return;
      ms.SetBytes(defaults);
      ok = true;
    };
  }
};

// Cycles through the input for the edits' values.
class Values {
 public:
  // Keeps the pointer without copying, so the input must outlive this object. Reading starts at
  // byte 0, which means the edits reuse the same bytes that already gave the element count and the
  // groups.
  Values(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Wraps round at the end of the input, so the edits can ask for more bytes than there are: with
  // three bytes, the fourth call gives the first again. An empty input gives 0 and avoids a modulo
  // by zero.
  uint8_t Byte() { return size_ == 0 ? 0 : data_[(at_++) % size_]; }
  // The first byte sets the length, from 0 to max inclusive, and each further byte becomes one
  // character, zero bytes included. For Text(40), a length byte of 83 gives 83 % 41 = 1 character.
  std::string Text(size_t max) {
    std::string text;
    for (size_t n = Byte() % (max + 1); n > 0; --n) text += static_cast<char>(Byte());
    return text;
  }
  std::string Hex(size_t max) {
    static const char digits[] = "0123456789abcdefABCDEF";
    std::string text;
    // There are 22 digits, ten decimal and six letters in each case, and the modulo keeps the
    // index off the string's terminator. A byte of 31 picks '9', 32 picks 'a'.
    for (size_t n = Byte() % (max + 1); n > 0; --n) text += digits[Byte() % 22];
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// One set of the seven lists under test. Built with a store, its channel handlers capture this, so
// such a set must be constructed in place and not moved.
struct Lists {
  TSolvanta_IPReceiverList receivers;
  TSolvanta_AccountProfileList accounts;
  TSolvanta_ReportingEventGroupProfileList events;
  TSolvanta_CallDirectionAreaList areas;
  TSolvanta_CallDirectionProfileList profiles;
  TSolvanta_ReportingChannelList channels;
  TSolvanta_ReportingPathList paths;
  int handedBack = 0;

  // Leaves the lists without a store or contents; the edited copy starts this way and is filled
  // through Assign.
  Lists() = default;
  // Works in three steps that must keep their order: Initialize makes the items, the element
  // counts and channel handlers are then set on them, and FillList reads the records last, when
  // the items already know their sizes.
  Lists(TDataStreamManager& dsm, uint32_t elements) {
    receivers.Initialize(&dsm, &TSolvanta_IPReceiver::StaticClassInfo(), kFuzzItems);
    accounts.Initialize(&dsm, &TSolvanta_AccountProfile::StaticClassInfo(), kFuzzItems);
    events.Initialize(&dsm, &TSolvanta_ReportingEventGroupProfile::StaticClassInfo(), kFuzzItems);
    for (int k = 0; k < accounts.Count(); ++k) accounts.GetItem(k)->SetNbrAccountNumbers(elements);
    for (int k = 0; k < events.Count(); ++k) events.GetItem(k)->SetNbrReportingOptionAreas(elements);
    areas.Initialize(&dsm, &TSolvanta_CallDirectionArea::StaticClassInfo(), kFuzzItems);
    profiles.Initialize(&dsm, &TSolvanta_CallDirectionProfile::StaticClassInfo(), kFuzzItems);
    for (int k = 0; k < profiles.Count(); ++k) {
      profiles.GetItem(k)->SetCallDirectionProfileDialerChannelCount(elements);
      // Half the dialer count, rounded down: 127 elements give 63. SameReportingRecords passes the
      // same half for the IP and GPRS parts, so the two places must change together.
      profiles.GetItem(k)->SetCallDirectionProfileIPChannelCount(elements / 2);
    }
    channels.Initialize(&dsm, &TSolvanta_ReportingChannel::StaticClassInfo(), kFuzzItems);
    // The panel's handlers, reduced to what reads: the target by number; a receiver handed
    // back is checked by position.
    for (int k = 0; k < channels.Count(); ++k) {
      TSolvanta_ReportingChannel* channel = channels.GetItem(k);
      // An ID that matches no receiver leaves the caller's object as it was, which is how a
      // channel pointing at a missing record is answered.
      channel->OnGetIPReceiver = [this](uint32_t ID, TSolvanta_IPReceiver* Receiver) {
        if (TSolvanta_IPReceiver* own = receivers.GetItemsWithNo(ID)) Receiver->Assign(*own);
      };
      channel->OnSetIPReceiver = [this](TSolvanta_IPReceiver* Receiver) {
        // The index comes with the object handed in, so it is checked against the count before
        // GetItem. A receiver past the list is ignored; one that differs from the item at its
        // position is counted.
        if (Receiver->ItemIndex < static_cast<uint32_t>(receivers.Count()))
          handedBack += receivers.GetItem(static_cast<int>(Receiver->ItemIndex))->IsDifferent(Receiver) ? 1 : 0;
      };
    }
    paths.Initialize(&dsm, &TSolvanta_ReportingPath::StaticClassInfo(), kFuzzItems);
    // Receivers are filled before channels, so a lookup through OnGetIPReceiver while the channels
    // fill meets receivers that have already been read.
    receivers.FillList();
    accounts.FillList();
    events.FillList();
    areas.FillList();
    profiles.FillList();
    channels.FillList();
    paths.FillList();
  }
};

// Compares two call-direction parts by what their records can hold: the elements with a bit in the
// map, then the backup bytes.
bool SameParts(const TCallDirectionPart& x, const TCallDirectionPart& y, uint32_t count) {
  // An element past the map's last bit has no place in the record, so it is not compared. A map of
  // 2 bytes limits the check to 16 elements even when count is larger; a count of 0 compares none.
  const uint32_t mapped = static_cast<uint32_t>(std::min<size_t>(count, CallDirectionMapBytes(count) * 8));
  for (uint32_t i = 0; i < mapped; ++i)
    if (x.Element(i) != y.Element(i)) return false;
  // The six backup bytes are compared whatever the element count is, and Edit picks its position
  // from the same range, 0 to 5.
  for (size_t b = 0; b < 6; ++b)
    if (x.BackupByte(b) != y.BackupByte(b)) return false;
  return true;
}

// The same for the call directions, channels and paths.
bool SameReportingRecords(const Lists& a, const Lists& b, uint32_t elements) {
  for (int k = 0; k < a.areas.Count(); ++k) {
    const TSolvanta_CallDirectionArea& x = *a.areas.GetItem(k);
    const TSolvanta_CallDirectionArea& y = *b.areas.GetItem(k);
    if (x.CallDirectionArmDisarmProfileNo() != y.CallDirectionArmDisarmProfileNo() ||
        x.CallDirectionAlarmRestoreProfileNo() != y.CallDirectionAlarmRestoreProfileNo() ||
        x.CallDirectionTamperRestoreProfileNo() != y.CallDirectionTamperRestoreProfileNo() ||
        x.AreaLabel() != y.AreaLabel())
      return false;
  }
  for (int k = 0; k < a.profiles.Count(); ++k) {
    const TSolvanta_CallDirectionProfile& x = *a.profiles.GetItem(k);
    const TSolvanta_CallDirectionProfile& y = *b.profiles.GetItem(k);
    if (x.CallDirectionProfileLabel() != y.CallDirectionProfileLabel() || x.Used() != y.Used() ||
        !SameParts(x.CallDirectionPhone(), y.CallDirectionPhone(), elements) ||
        !SameParts(x.CallDirectionIP(), y.CallDirectionIP(), elements / 2) ||
        !SameParts(x.CallDirectionGPRS(), y.CallDirectionGPRS(), elements / 2))
      return false;
  }
  // Item 0 stays outside this comparison and the one in WrittenReportingSurvive. Edit may still
  // pick it, so for that item the run shows only that it can be read, edited and written.
  for (int k = 1; k < a.channels.Count(); ++k) {
    const TSolvanta_ReportingChannel& x = *a.channels.GetItem(k);
    const TSolvanta_ReportingChannel& y = *b.channels.GetItem(k);
    if (x.ReportingChannelLabel() != y.ReportingChannelLabel() || x.ModuleType() != y.ModuleType() ||
        x.MediumType() != y.MediumType() || x.MediumNumber() != y.MediumNumber() ||
        x.AccountProfile() != y.AccountProfile() || x.MediumInfoRecType() != y.MediumInfoRecType() ||
        x.MediumInfoRecNumber() != y.MediumInfoRecNumber() || x.Used() != y.Used() || x.Active() != y.Active())
      return false;
  }
  // These two counts belong to the list and not to a channel, so they are compared once, after the
  // items agree.
  if (a.channels.DialerAssociatedCount != b.channels.DialerAssociatedCount ||
      a.channels.IP_EthernetAssociatedCount != b.channels.IP_EthernetAssociatedCount)
    return false;
  for (int k = 0; k < a.paths.Count(); ++k) {
    const TSolvanta_ReportingPath& x = *a.paths.GetItem(k);
    const TSolvanta_ReportingPath& y = *b.paths.GetItem(k);
    if (x.ReportingEventGroupProfile() != y.ReportingEventGroupProfile() || x.PrimaryChannel() != y.PrimaryChannel() ||
        x.Backup1() != y.Backup1() || x.Backup2() != y.Backup2() || x.Backup3() != y.Backup3() ||
        x.Used() != y.Used() || x.Active() != y.Active())
      return false;
  }
  return true;
}

// What the record keeps of each edited field, compared between two reads.
bool SameRecords(const Lists& a, const Lists& b, uint32_t elements) {
  for (int k = 0; k < a.receivers.Count(); ++k) {
    const TSolvanta_IPReceiver& x = *a.receivers.GetItem(k);
    const TSolvanta_IPReceiver& y = *b.receivers.GetItem(k);
    if (x.Password() != y.Password() || x.RegistrationAccount() != y.RegistrationAccount() ||
        x.IPPortWan1() != y.IPPortWan1() || x.Profile() != y.Profile() || x.ReportingFormat() != y.ReportingFormat() ||
        x.IPReceiverLabel() != y.IPReceiverLabel() || x.Used() != y.Used() || x.Active() != y.Active())
      return false;
    // Address parts are numbered from 1 to 4, not from 0; Edit forms its index as 1 + byte % 4 to
    // match.
    for (int i = 1; i <= 4; ++i)
      if (x.GetWan1(i) != y.GetWan1(i) || x.GetWan2(i) != y.GetWan2(i)) return false;
  }
  for (int k = 1; k < a.accounts.Count(); ++k) {
    const TSolvanta_AccountProfile& x = *a.accounts.GetItem(k);
    const TSolvanta_AccountProfile& y = *b.accounts.GetItem(k);
    if (x.ReportingOption() != y.ReportingOption() || x.ReportingAccountLength() != y.ReportingAccountLength() ||
        x.AccountProfileLabel() != y.AccountProfileLabel() || x.Used() != y.Used())
      return false;
    // Stops at the lower of the configured count and the number of element groups a record can
    // have, since entries past either limit are not expected to come back.
    for (uint32_t i = 0; i < elements && i < kRecordElementGroups; ++i)
      if (x.ReportingAccountNumbers(i) != y.ReportingAccountNumbers(i)) return false;
  }
  for (int k = 1; k < a.events.Count(); ++k) {
    const TSolvanta_ReportingEventGroupProfile& x = *a.events.GetItem(k);
    const TSolvanta_ReportingEventGroupProfile& y = *b.events.GetItem(k);
    if (x.ReportingOptionSystem() != y.ReportingOptionSystem() ||
        x.ReportingEventGroupProfileLabel() != y.ReportingEventGroupProfileLabel() || x.Active() != y.Active())
      return false;
    for (uint32_t i = 0; i < elements && i < kRecordElementGroups; ++i)
      if (x.ReportingOptionAreas(i) != y.ReportingOptionAreas(i)) return false;
  }
  return true;
}

// Changes some items of each list with values drawn from the input. The lists must be filled
// first, because each index is taken modulo Count() and an empty list would divide by zero. The
// same input gives the same run of bytes, so the order of the draws is part of what a stored input
// means: adding a draw in the middle shifts the ones after it.
void Edit(Lists& lists, Values& values) {
  // Counting down to and including 0 gives one to four rounds, so no list goes unedited. Two
  // rounds may pick the same item, and the later values then stand.
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_IPReceiver* r = lists.receivers.GetItem(values.Byte() % lists.receivers.Count());
    r->SetWan1(1 + values.Byte() % 4, values.Byte());
    r->SetWan2(1 + values.Byte() % 4, values.Byte());
    // The shift of 0 to 23 makes ports wider than 16 bits while 255 << 23 still fits in 32. A byte
    // of 0x12 shifted by 12 gives 0x12000, of which the record keeps 0x2000; WrittenSurvive masks
    // for this.
    r->SetIPPortWan1(static_cast<uint32_t>(values.Byte()) << (values.Byte() % 24));
    // An odd byte chooses hex digits, an even one arbitrary characters, so both well-formed and
    // unusable texts reach the setter.
    r->SetPassword(values.Byte() % 2 ? values.Hex(36) : values.Text(36));
    r->SetRegistrationAccount(values.Byte() % 2 ? values.Hex(10) : values.Text(10));
    r->SetProfile(values.Byte());
    // The raw byte is cast without a check so that the setter meets numbers beyond the named
    // enumerators too.
    r->SetReportingFormat(static_cast<TIPReportingFormatType>(values.Byte()));
    r->SetIPReceiverLabel(netmsg::AnsiToWide(values.Text(40)));
    r->SetActive(values.Byte() % 2 == 0);
  }
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_AccountProfile* p = lists.accounts.GetItem(values.Byte() % lists.accounts.Count());
    // Each step moves on by 1 to 8, so the loop ends and leaves gaps of untouched entries between
    // the edited ones. A profile with no account numbers skips it.
    for (uint32_t i = 0; i < p->NbrAccountNumbers(); i += 1 + values.Byte() % 8)
      p->SetReportingAccountNumbers(i, values.Byte() % 2 ? values.Hex(10) : values.Text(10));
    p->SetReportingOption(values.Byte() % 2 == 0);
    p->SetReportingAccountLength(values.Byte());
    p->SetAccountProfileLabel(netmsg::AnsiToWide(values.Text(40)));
  }
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_ReportingEventGroupProfile* p = lists.events.GetItem(values.Byte() % lists.events.Count());
    for (uint32_t i = 0; i < p->NbrReportingOptionAreas(); i += 1 + values.Byte() % 8)
      p->SetReportingOptionAreas(i, TReportingOptionArea::FromBits(values.Byte()));
    // All eight bits are offered here, but only the low two are expected back from the record, and
    // the low three for each area's options above.
    p->SetReportingOptionSystem(TReportingOptionSystem::FromBits(values.Byte()));
    p->SetReportingEventGroupProfileLabel(netmsg::AnsiToWide(values.Text(40)));
    p->SetActive(values.Byte() % 2 == 0);
  }
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_CallDirectionArea* a = lists.areas.GetItem(values.Byte() % lists.areas.Count());
    a->SetCallDirectionArmDisarmProfileNo(values.Byte());
    a->SetCallDirectionAlarmRestoreProfileNo(values.Byte());
    a->SetCallDirectionTamperRestoreProfileNo(values.Byte());
  }
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_CallDirectionProfile* p = lists.profiles.GetItem(values.Byte() % lists.profiles.Count());
    // The casts give the three parts one common pointer type so that a single loop can edit them;
    // the dynamic casts inside then find the setter that fits each part.
    for (TCallDirectionPart* part : {static_cast<TCallDirectionPart*>(&p->EditCallDirectionPhone()),
                                     static_cast<TCallDirectionPart*>(&p->EditCallDirectionIP()),
                                     static_cast<TCallDirectionPart*>(&p->EditCallDirectionGPRS())}) {
      // Runs on purpose past the end, to at most ElementCount() + 7, so the setters must cope with
      // an index outside the part. With 10 elements the highest index tried is 17; with none,
      // indexes 0 to 7 are still tried.
      for (uint32_t i = values.Byte() % 4; i < part->ElementCount() + 8; i += 1 + values.Byte() % 8) {
        if (auto* phone = dynamic_cast<TCallDirectionPhone*>(part)) phone->SetCallDirectionPhones(i, values.Byte() % 2);
        if (auto* ip = dynamic_cast<TCallDirectionIP*>(part)) ip->SetCallDirectionReceivers(i, values.Byte() % 2);
      }
      part->SetBackupByte(values.Byte() % 6, values.Byte());
    }
    p->SetCallDirectionProfileLabel(netmsg::AnsiToWide(values.Text(40)));
    p->SetUsed(values.Byte() % 3 != 0);
  }
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_ReportingChannel* c = lists.channels.GetItem(values.Byte() % lists.channels.Count());
    c->SetModuleType(static_cast<TModuleType>(values.Byte()));
    c->SetMediumType(static_cast<TMediumType>(values.Byte()));
    c->SetMediumNumber(values.Byte());
    c->SetAccountProfile(values.Byte());
    // The receiver comes from the same set of lists as the channel, so it lives as long as the
    // channel does. The medium record type and number are set afterwards, so those later values
    // are the ones that stand.
    if (values.Byte() % 2) c->SetIPReceiver(lists.receivers.GetItem(values.Byte() % lists.receivers.Count()));
    // If the first byte divides by 3, the next byte is used raw; otherwise an odd next byte gives
    // 11 and an even one 27. Bytes 3 and 200 give 200, 4 and 5 give 11, 4 and 6 give 27. Plain
    // random bytes would seldom hit 11 or 27.
    c->SetMediumInfoRecType(values.Byte() % 3 == 0 ? values.Byte() : values.Byte() % 2 ? 11 : 27);
    c->SetMediumInfoRecNumber(values.Byte());
    c->SetReportingChannelLabel(netmsg::AnsiToWide(values.Text(40)));
    c->SetActive(values.Byte() % 2 == 0);
  }
  for (int n = values.Byte() % 4; n >= 0; --n) {
    TSolvanta_ReportingPath* p = lists.paths.GetItem(values.Byte() % lists.paths.Count());
    p->SetReportingEventGroupProfile(values.Byte());
    p->SetPrimaryChannel(values.Byte());
    p->SetBackup1(values.Byte());
    p->SetBackup2(values.Byte());
    p->SetBackup3(values.Byte());
    p->SetActive(values.Byte() % 2 == 0);
  }
}

// What the written call directions, channels and paths read back.
bool WrittenReportingSurvive(const Lists& copies, const Lists& read) {
  // Only items marked changed are checked, since the others were not written. Call-direction
  // profiles and the labels are left out here; SameReportingRecords compares them between two
  // reads instead.
  for (int k = 0; k < copies.areas.Count(); ++k) {
    const TSolvanta_CallDirectionArea& x = *copies.areas.GetItem(k);
    const TSolvanta_CallDirectionArea& y = *read.areas.GetItem(k);
    // A profile number of 0 is expected to read back as 255, while other numbers come back as
    // written: 0 gives 255, 7 gives 7.
    auto back = [](uint8_t n) { return n == 0 ? 255 : n; };
    if (x.Changed() && (back(x.CallDirectionArmDisarmProfileNo()) != y.CallDirectionArmDisarmProfileNo() ||
                        back(x.CallDirectionAlarmRestoreProfileNo()) != y.CallDirectionAlarmRestoreProfileNo() ||
                        back(x.CallDirectionTamperRestoreProfileNo()) != y.CallDirectionTamperRestoreProfileNo()))
      return false;
  }
  for (int k = 1; k < copies.channels.Count(); ++k) {
    const TSolvanta_ReportingChannel& x = *copies.channels.GetItem(k);
    const TSolvanta_ReportingChannel& y = *read.channels.GetItem(k);
    if (x.Changed() && (x.ModuleType() != y.ModuleType() || x.MediumType() != y.MediumType() ||
                        x.MediumNumber() != y.MediumNumber() || x.AccountProfile() != y.AccountProfile() ||
                        x.MediumInfoRecType() != y.MediumInfoRecType() ||
                        x.MediumInfoRecNumber() != y.MediumInfoRecNumber() || x.Active() != y.Active()))
      return false;
  }
  for (int k = 0; k < copies.paths.Count(); ++k) {
    const TSolvanta_ReportingPath& x = *copies.paths.GetItem(k);
    const TSolvanta_ReportingPath& y = *read.paths.GetItem(k);
    if (x.Changed() && (x.ReportingEventGroupProfile() != y.ReportingEventGroupProfile() ||
                        x.PrimaryChannel() != y.PrimaryChannel() || x.Backup1() != y.Backup1() ||
                        x.Backup2() != y.Backup2() || x.Backup3() != y.Backup3() || x.Active() != y.Active()))
      return false;
  }
  return true;
}

// The fields of the written items (those changed in the copy) that the groups hold whole.
bool WrittenSurvive(const Lists& copies, const Lists& read, uint32_t elements) {
  // Passwords, account numbers and labels are not compared with the edited copy, because their
  // text may change on the way into the record. SameRecords checks that they are stable once read.
  for (int k = 0; k < copies.receivers.Count(); ++k) {
    const TSolvanta_IPReceiver& x = *copies.receivers.GetItem(k);
    const TSolvanta_IPReceiver& y = *read.receivers.GetItem(k);
    if (!x.Changed()) continue;
    // The copy can hold more than the record stores, so its port is cut to 16 bits and its profile
    // to 8 before comparing; without the masks a wide port would count as a loss.
    if ((x.IPPortWan1() & 0xFFFF) != y.IPPortWan1() || (x.Profile() & 0xFF) != y.Profile() ||
        x.ReportingFormat() != y.ReportingFormat() || x.Used() != y.Used() || x.Active() != y.Active())
      return false;
    for (int i = 1; i <= 4; ++i)
      if (x.GetWan1(i) != y.GetWan1(i) || x.GetWan2(i) != y.GetWan2(i)) return false;
  }
  for (int k = 1; k < copies.accounts.Count(); ++k) {
    const TSolvanta_AccountProfile& x = *copies.accounts.GetItem(k);
    const TSolvanta_AccountProfile& y = *read.accounts.GetItem(k);
    if (x.Changed() && (x.ReportingOption() != y.ReportingOption() ||
                        (x.ReportingAccountLength() & 0xFF) != y.ReportingAccountLength() || x.Used() != y.Used()))
      return false;
  }
  for (int k = 1; k < copies.events.Count(); ++k) {
    const TSolvanta_ReportingEventGroupProfile& x = *copies.events.GetItem(k);
    const TSolvanta_ReportingEventGroupProfile& y = *read.events.GetItem(k);
    if (!x.Changed()) continue;
    if ((x.ReportingOptionSystem().Bits & 0x03) != y.ReportingOptionSystem().Bits || x.Active() != y.Active())
      return false;
    // Only the low three bits of an area's options are expected back: 0xFD in the copy must read
    // as 5.
    for (uint32_t i = 0; i < elements && i < kRecordElementGroups; ++i)
      if ((x.ReportingOptionAreas(i).Bits & 0x07) != y.ReportingOptionAreas(i).Bits) return false;
  }
  return true;
}

// The edited lists written back, their record types saved, a fresh store loaded.
void SaveInto(Owner& from, Owner& to) {
  // Must run before any Lists is built on the target store, since its handlers answer from the
  // bytes put here. The defaults are copied as they are; the record types are taken from the
  // source's live lists, so they include what SetList wrote.
  to.defaults = from.defaults;
  bool isNew = false;
  for (uint32_t type : kFuzzStoredTypes)
    to.recordTypes[type] = Saved(*from.dsm.RTGList().GetRecordTypeList(static_cast<int32_t>(type), isNew));
}

}  // namespace

// Sorts the input into groups, loads them into a store and fills the lists, then edits a copy and
// writes it back. Two further stores, each loaded from the one before, show whether the written
// values survive. Any mismatch aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As at the program's start: the classes streams name are registered first.
  static const bool registered = (panel::RegisterPanelModelClasses(), true);
  (void)registered;
  if (size == 0) return 0;
  // Gives 0 to 127; the top bit is ignored, so 0x85 means 5 elements.
  const uint32_t elements = data[0] & 0x7F;
  Image image;
  size_t at = 1;
  // An entry needs its whole four-byte header; one to three bytes left at the end are ignored.
  while (at + 4 <= size) {
    const uint8_t selector = data[at];
    // A selector of 0x0C has low bits 4, so type 26, and bit 3 set, so the group goes to the
    // default image.
    const uint32_t type = kFuzzRecordTypes[selector & 0x07];
    const uint32_t record = data[at + 1] % 9;
    const uint32_t group = data[at + 2];
    const size_t length = data[at + 3] & 0x3F;
    at += 4;
    // Cuts the length to what is left, so the copy below stays inside the input. With 10 bytes in
    // all and a first entry asking for 20, the data starts at byte 5 and 5 bytes are taken.
    const size_t take = std::min(length, size - at);
    const TDynArray bytes(data + at, data + at + take);
    at += take;
    testing::PutGroup((selector & 0x08) ? image.defaults : image.current, static_cast<int32_t>(type),
                      static_cast<int32_t>(record), static_cast<int32_t>(group), bytes, bytes);
  }

  // The store gets its groups only in saved form, through its handlers, so loading is exercised as
  // well as reading. Its bytes must be in place before the lists are built on it.
  Owner panel;
  {
    TDSMemoryStream ms;
    image.defaults.SaveToStream(ms);
    panel.defaults = ms.Bytes();
    bool isNew = false;
    // Each stored type gets a saved form, even one that no entry of the input addressed.
    for (uint32_t type : kFuzzStoredTypes)
      panel.recordTypes[type] = Saved(*image.current.GetRecordTypeList(static_cast<int32_t>(type), isNew));
  }
  Lists lists(panel.dsm, elements);

  // Edit a copy and write it back; the items written are those the copy marked changed.
  Values values(data, size);
  // Kept apart from the lists so that its items still carry their edited values and changed marks
  // after SetList; both survive checks at the end depend on them.
  Lists copies;
  copies.receivers.Assign(lists.receivers);
  copies.accounts.Assign(lists.accounts);
  copies.events.Assign(lists.events);
  copies.areas.Assign(lists.areas);
  copies.profiles.Assign(lists.profiles);
  copies.channels.Assign(lists.channels);
  copies.paths.Assign(lists.paths);
  Edit(copies, values);
  // Receivers go back before channels, so a receiver that a channel hands back is compared with
  // the list as already written.
  lists.receivers.SetList(copies.receivers);
  lists.accounts.SetList(copies.accounts);
  lists.events.SetList(copies.events);
  lists.areas.SetList(copies.areas);
  lists.profiles.SetList(copies.profiles);
  lists.channels.SetList(copies.channels);
  lists.paths.SetList(copies.paths);
  // After SetList no list may still report a change; one that does has failed to clear its marks.
  if (lists.receivers.Changed() || lists.accounts.Changed() || lists.events.Changed() || lists.areas.Changed() ||
      lists.profiles.Changed() || lists.channels.Changed() || lists.paths.Changed())
    std::abort();

  // What was written reads back from a fresh store, and that store's record types, saved and
  // loaded once more, read back the same.
  Owner first;
  // Filled from the store the edits went to, so reading from it proves that they reached the saved
  // record types and not just the objects in memory.
  SaveInto(panel, first);
  Lists once(first.dsm, elements);
  Owner second;
  SaveInto(first, second);
  Lists twice(second.dsm, elements);
  // The second read must equal the first field by field, which covers normalised texts too:
  // whatever the first read made of them has to stay the same.
  if (!SameRecords(once, twice, elements) || !SameReportingRecords(once, twice, elements)) std::abort();
  // The edited copy is compared with the first reread and not with the lists it was written to,
  // which could still hold values the record has lost.
  if (!WrittenSurvive(copies, once, elements) || !WrittenReportingSurvive(copies, once)) std::abort();
  return 0;
}
