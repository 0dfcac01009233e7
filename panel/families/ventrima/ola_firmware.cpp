/*
 * Gives each firmware level its capability flags and its list of transfer groups. The root
 * constructor gives a value to every flag that a later constructor changes, so a level that says
 * nothing about a flag has its parent's value. After construction, AfterCreateModelObjects calls
 * the virtual FillGroupAddressList, which hands the panel's transfer list to the shared filler
 * with one of three list kinds. The later two kinds also take the counts from TransferCounts, so
 * the item lists must exist by then.
 */
#include "panel/families/ventrima/ola_firmware.h"

#include <algorithm>

#include "netmsg/published_properties.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/schedules.h"

namespace panel {

NX_DEFINE_CLASS(TVentrimaPanel_OLA889)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V140)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V150)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V210)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V260)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V270)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V280)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V290)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V300)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V310)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V320)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V330)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V450)
NX_DEFINE_CLASS(TVentrimaPanel_OLA889_V460)
NX_DEFINE_CLASS(TVentrimaPanel_OLA_VHD)
NX_DEFINE_CLASS(TVentrimaPanel_OLA_VHD_V120)
NX_DEFINE_CLASS(TVentrimaPanel_OLA_VHD_V130)
NX_DEFINE_CLASS(TVentrimaPanel_OLA_VHD_V450)

namespace {

constexpr uint32_t kOLA889ProductID = 41251;
constexpr uint32_t kOLAQDProductID = 41325;
// The access schedules and door groups with image records (the lists also hold item 0).
constexpr uint32_t kImageAccessSchedules = 32;
constexpr uint32_t kImageDoorGroups = 15;

// Takes item 0 off a list's count and caps the rest at what the image has records for. With a
// limit of 32, a count of 33 gives 32 and a count of 5 gives 4. The test for 0 matters because 0 -
// 1 would wrap to a huge unsigned number and come out as the limit.
uint32_t Numbered(uint32_t Count, uint32_t Limit) { return Count == 0 ? 0 : std::min(Count - 1, Limit); }

}  // namespace

// Each constructor sets its row of flags after its parent's.
TVentrimaPanel_OLA889::TVentrimaPanel_OLA889() {
  // The two remote control patterns, KLQ4 and BDMQ4Module keep the values set here in each later
  // class; the other flags are changed further down the chain.
  SetSupportOlaPanelType(TOlaPanelType::eptOLA889);
  SetSupportRemoteControlPattern_OLA45_889_V210(true);
  SetSupportRemoteControlPattern_OLA_150(false);
  SetSupportGSM903(false);
  SetSupportIPReporting(false);
  SetSupportKLQ4(true);
  SetSupportBDMQ4Module(true);
  SetSupportPseudoRecordStructure(false);
  SetSupportAccessControlReportingOptions(false);
  SetSupportBuzzerAlarmOptions(false);
  SetSupportSelectableResistor(false);
  SetSupportFB35(false);
  SetSupportDisarmDelay(false);
  SetSupportWirelessSiren(false);
  SetSupportMoreThanOneBufferedEventList(false);
  SetProductID(kOLA889ProductID);
  SetProductName("OLA889");
}

// The parent call comes first because the fill may count the lists it creates. The fill cannot
// move into a constructor: a virtual call there would reach the constructor's own class and not
// the derived override.
void TVentrimaPanel_OLA889::AfterCreateModelObjects() {
  TVentrimaPanel_OLA::AfterCreateModelObjects();
  FillGroupAddressList();
}

ventrima::TOLATransferCounts TVentrimaPanel_OLA889::TransferCounts() const {
  ventrima::TOLATransferCounts counts;
  counts.Areas = static_cast<uint32_t>(PartitionCount());
  counts.Zones = static_cast<uint32_t>(ZoneCount());
  counts.PGMs = static_cast<uint32_t>(PGMCount());
  counts.Users = static_cast<uint32_t>(UserCount());
  counts.Doors = DoorCount();
  // Schedules and door groups go through Numbered because their lists also hold item 0; the other
  // counts are passed on as they are.
  counts.AccessSchedules = Numbered(AccessScheduleCount(), kImageAccessSchedules);
  counts.DoorGroups = Numbered(DoorGroupCount(), kImageDoorGroups);
  return counts;
}

void TVentrimaPanel_OLA889::FillGroupAddressList() {
  // This list kind has no per-item groups, so empty counts are enough.
  ventrima::FillOLAGroupAddressList(*TransferGroupAddressList(), ventrima::TOLATransferList::Before150, {});
}

TVentrimaPanel_OLA889_V140::TVentrimaPanel_OLA889_V140() { SetSupportGSM903(true); }

TVentrimaPanel_OLA889_V150::TVentrimaPanel_OLA889_V150() {
  SetSupportIPReporting(true);
  SetSupportPseudoRecordStructure(true);
}

// The later OLA889 classes inherit this list; the OLA_VHD branch replaces it with its own.
void TVentrimaPanel_OLA889_V150::FillGroupAddressList() {
  ventrima::FillOLAGroupAddressList(*TransferGroupAddressList(), ventrima::TOLATransferList::From150,
                                    TransferCounts());
}

TVentrimaPanel_OLA889_V210::TVentrimaPanel_OLA889_V210() = default;
TVentrimaPanel_OLA889_V260::TVentrimaPanel_OLA889_V260() = default;
TVentrimaPanel_OLA889_V270::TVentrimaPanel_OLA889_V270() = default;

TVentrimaPanel_OLA889_V280::TVentrimaPanel_OLA889_V280() {
  SetSupportAccessControlReportingOptions(true);
  SetSupportBuzzerAlarmOptions(true);
}

// With this flag on, the hardware input code also reads and writes the resistor patterns. The
// OLA_VHD classes get it too, as they derive from this class.
TVentrimaPanel_OLA889_V290::TVentrimaPanel_OLA889_V290() { SetSupportSelectableResistor(true); }
TVentrimaPanel_OLA889_V300::TVentrimaPanel_OLA889_V300() { SetSupportFB35(true); }
TVentrimaPanel_OLA889_V310::TVentrimaPanel_OLA889_V310() { SetSupportDisarmDelay(true); }

TVentrimaPanel_OLA889_V320::TVentrimaPanel_OLA889_V320() {
  SetSupportWirelessSiren(true);
  // Restates the inherited value; the siren flag is the change at this level.
  SetSupportMoreThanOneBufferedEventList(false);
}

TVentrimaPanel_OLA889_V330::TVentrimaPanel_OLA889_V330() {
  SetSupportWirelessSiren(true);
  SetSupportMoreThanOneBufferedEventList(true);
}

TVentrimaPanel_OLA889_V450::TVentrimaPanel_OLA889_V450() { SetSupportMoreThanOneBufferedEventList(true); }
// Needed because the parent turned the flag on; without this line it would stay true here.
TVentrimaPanel_OLA889_V460::TVentrimaPanel_OLA889_V460() { SetSupportMoreThanOneBufferedEventList(false); }

// Runs after the OLA889 constructors, so the panel type, product ID and name set there are
// overwritten. The branch leaves the chain at V290, so FB35, disarm delay and wireless sirens are
// still off at this point.
TVentrimaPanel_OLA_VHD::TVentrimaPanel_OLA_VHD() {
  SetSupportOlaPanelType(TOlaPanelType::eptOLAQD);
  SetProductID(kOLAQDProductID);
  SetProductName("OLAQD");
}

void TVentrimaPanel_OLA_VHD::FillGroupAddressList() {
  ventrima::FillOLAGroupAddressList(*TransferGroupAddressList(), ventrima::TOLATransferList::OLAHD,
                                    TransferCounts());
}

TVentrimaPanel_OLA_VHD_V120::TVentrimaPanel_OLA_VHD_V120() {
  SetSupportWirelessSiren(true);
  SetSupportMoreThanOneBufferedEventList(false);
}

TVentrimaPanel_OLA_VHD_V130::TVentrimaPanel_OLA_VHD_V130() {
  SetSupportWirelessSiren(true);
  SetSupportMoreThanOneBufferedEventList(true);
}

TVentrimaPanel_OLA_VHD_V450::TVentrimaPanel_OLA_VHD_V450() = default;

}  // namespace panel
