// A whole OLA889 4.50 image through the Ventrima panel model: the first FillThePanel of a new
// panel (the whole-image record loaded, the record view built and compared, every reader), a
// second FillThePanel, and the write-back of every list from an unchanged copy (each write
// mirrored into the whole-image record). Beside each, in the same run, a bare loop over the
// same map fields of the OLA map table with their items, addresses resolved once: it reads each
// item's masked bytes and turns labels into text through the same character map (the first
// fill's loop also builds the record view's groups), and for the write-back writes each item
// under its mask and again into a second image standing for the record. A memcpy of the
// 131072 bytes is printed as a second, informative ceiling. Rounds alternate between the model
// and the loops; medians of the rounds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/keypad_charsets.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/areas.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/key_switches.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/remote_patterns.h"
#include "panel/items/schedules.h"
#include "panel/items/zones.h"
#include "panel/options/ola_sirens.h"
#include "panel/panel_factory.h"
#include "pass_timing.h"

namespace {

using namespace panel;

constexpr size_t kImageSize = 131072;
constexpr int kRounds = 5;

// A full image: labels of letters and digits, every other byte pseudo-random.
TDynArray FullImage() {
  TDynArray image(kImageSize);
  uint32_t state = 2024;
  for (auto& b : image) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 16);
  }
  return image;
}

// One field of the map table: its place, mask, item count and whether it is a label.
struct TField {
  size_t Bytes, Stride, Address;
  uint8_t Mask;
  size_t Items;
  bool Label;
};

std::vector<TField> Fields() {
  std::vector<TField> fields;
  for (const TMapEntry& row : ventrima::OLAMapTable().Rows()) {
    std::istringstream in(row.Text);
    size_t bytes = 0, stride = 0, address = 0, mask = 0;
    in >> bytes >> stride >> address >> mask;
    size_t items = 1;
    char colon = 0;
    size_t type = 0, first = 0, last = 0;
    if (in >> colon >> type >> first >> last && last >= first) items = last - first + 1;
    if (bytes == 0 || address + bytes > kImageSize) continue;
    const std::string name = row.Name;
    fields.push_back({bytes, stride, address, static_cast<uint8_t>(mask), items,
                      name.find("Label") != std::string::npos});
  }
  return fields;
}

// The read loop: each item's masked bytes, labels through the character map into text.
size_t ReadLoop(const std::vector<TField>& Fields, const uint8_t* Image, const foundation::TCharsetMap& Map) {
  size_t sink = 0;
  std::vector<uint8_t> values;
  std::string text;
  for (const TField& f : Fields)
    for (size_t k = 0; k < f.Items; ++k) {
      const size_t at = f.Address + k * f.Stride;
      if (at + f.Bytes > kImageSize) break;
      values.assign(Image + at, Image + at + f.Bytes);
      for (uint8_t& v : values) v &= f.Mask;
      if (f.Label) {
        text.clear();
        for (uint8_t v : values) text += static_cast<char>(Map[v] & 0x7F);
        sink += text.size();
      } else {
        sink += values[0];
      }
    }
  return sink;
}

// The first fill's extra: one group per item of the record view, as the model builds it.
size_t GroupLoop(const std::vector<TField>& Fields, std::vector<std::pair<size_t, size_t>>& Groups) {
  Groups.clear();
  for (const TField& f : Fields)
    for (size_t k = 0; k < f.Items; ++k) Groups.emplace_back(f.Address + k * f.Stride, f.Bytes);
  return Groups.size();
}

// The write loop: each item under its mask into the image and into the record's image.
void WriteLoop(const std::vector<TField>& Fields, uint8_t* Image, uint8_t* Record, const foundation::TCharsetMap& Map) {
  std::vector<uint8_t> values;
  for (const TField& f : Fields)
    for (size_t k = 0; k < f.Items; ++k) {
      const size_t at = f.Address + k * f.Stride;
      if (at + f.Bytes > kImageSize) break;
      values.assign(Image + at, Image + at + f.Bytes);
      if (f.Label)
        for (uint8_t& v : values) v = static_cast<uint8_t>(Map[v] & 0x7F);
      for (size_t j = 0; j < f.Bytes; ++j) {
        Image[at + j] = static_cast<uint8_t>((Image[at + j] & ~f.Mask) | (values[j] & f.Mask));
        Record[at + j] = static_cast<uint8_t>((Record[at + j] & ~f.Mask) | (values[j] & f.Mask));
      }
    }
}

template <class L, class P>
void Back(P& Panel, L* Own, void (P::*Set)(L*)) {
  if (!Own) return;
  L copy;
  copy.CopyList(Own);
  (Panel.*Set)(&copy);
}

// Every list the panel reads, back through its setter from an unchanged copy.
void WriteBackEveryList(TVentrimaPanel_OLA& P) {
  using VU = TVentrimaPanel_VU;
  using OLA = TVentrimaPanel_OLA;
  Back<TZoneList, VU>(P, P.GetZoneList(), &VU::SetZoneList);
  Back<TKeySwitchList, VU>(P, P.GetKeySwitchList(), &VU::SetKeyswitchList);
  Back<THardwareInputList, VU>(P, P.GetHardwareInputList(), &VU::SetHardwareInputList);
  Back<TPartitionList, VU>(P, P.GetPartitionList(), &VU::SetPartitionList);
  Back<TPartitionArmScheduleList, VU>(P, P.GetPartitionArmScheduleList(), &VU::SetPartitionArmScheduleList);
  Back<TPartitionDisarmScheduleList, VU>(P, P.GetPartitionDisarmScheduleList(), &VU::SetPartitionDisarmScheduleList);
  Back<TPartitionNoMovementScheduleList, OLA>(P, P.GetPartitionNoMovementScheduleList(),
                                              &OLA::SetPartitionNoMovementScheduleList);
  Back<TDoorList, VU>(P, P.GetDoorList(), &VU::SetDoorList);
  Back<TDoorGroupList, VU>(P, P.GetDoorGroupList(), &VU::SetDoorGroupList);
  Back<TAccessScheduleList, VU>(P, P.GetAccessScheduleList(), &VU::SetAccessScheduleList);
  Back<THolidayList, VU>(P, P.GetHolidayList(), &VU::SetHolidayList);
  Back<TPGMList, VU>(P, P.GetPGMList(), &VU::SetPGMList);
  Back<TUserlist, VU>(P, P.GetUserList(), &VU::SetUserList);
  Back<TRemoteControlPatternList, OLA>(P, P.RemoteControlPatternList(), &OLA::SetRemoteControlPatternList);
  Back<TOlaWirelessSirenList, OLA>(P, P.WirelessSirens(), &OLA::SetWirelessSirenList);
}

TPanelPtr<TVentrimaPanel_OLA> NewPanel(const TDynArray& Image) {
  TPanelPtr<THalvion_Panel> made = CreatePanel(41251, nullptr, nullptr, 4, 0x50);
  auto* ola = dynamic_cast<TVentrimaPanel_OLA*>(made.get());
  if (!ola) {
    std::fprintf(stderr, "no OLA889 4.50 panel\n");
    std::exit(1);
  }
  (void)made.release();
  TPanelPtr<TVentrimaPanel_OLA> panel(ola);
  panel->DSMan()->SetRecord(ventrima::kOLAImageRecordType, ventrima::kOLAImageRecordNo, ventrima::kOLAImageGroupID,
                            Image, TDataType::dtFile);
  return panel;
}

void Print(const char* What, double Model, double Loop) {
  std::printf("%-44s %10.3f ms   loop %8.3f ms   ratio %5.1fx\n", What, Model / 1e6, Loop / 1e6, Model / Loop);
}

}  // namespace

int main() {
  RegisterPanelModelClasses();
  RegisterVentrimaPanelClasses();
  const TDynArray image = FullImage();
  const std::vector<TField> fields = Fields();
  size_t items = 0;
  for (const TField& f : fields) items += f.Items;
  foundation::TCharsetMap map{};
  foundation::FillDefaultCharsetMap(map);

  std::vector<double> first, second, back, firstLoop, readLoop, writeLoop, copy;
  std::vector<std::pair<size_t, size_t>> groups;
  size_t sink = 0, refused = 0;
  for (int r = 0; r < kRounds; ++r) {
    TPanelPtr<TVentrimaPanel_OLA> panel = NewPanel(image);
    double t = bench::NowNs();
    panel->FillThePanel();
    first.push_back(bench::NowNs() - t);
    t = bench::NowNs();
    panel->FillThePanel();
    second.push_back(bench::NowNs() - t);
    t = bench::NowNs();
    try {
      WriteBackEveryList(*panel);
    } catch (const foundation::Exception&) {
      ++refused;
    }
    back.push_back(bench::NowNs() - t);

    TDynArray loopImage = image, record = image;
    auto firstPass = [&] {
      std::memcpy(loopImage.data(), image.data(), kImageSize);
      sink += GroupLoop(fields, groups) + ReadLoop(fields, loopImage.data(), map);
    };
    firstLoop.push_back(bench::PassNs(firstPass));
    auto readPass = [&] { sink += ReadLoop(fields, loopImage.data(), map); };
    readLoop.push_back(bench::PassNs(readPass));
    auto writePass = [&] { WriteLoop(fields, loopImage.data(), record.data(), map); };
    writeLoop.push_back(bench::PassNs(writePass));
    auto copyPass = [&] {
      std::memcpy(record.data(), loopImage.data(), kImageSize);
      sink += record[static_cast<size_t>(sink) % kImageSize];
    };
    copy.push_back(bench::PassNs(copyPass));
  }
  std::printf("OLA889 4.50 image, %zu map fields, %zu field items, %d rounds (medians)%s\n", fields.size(), items,
              kRounds, refused ? " (a writer refused a value)" : "");
  Print("first FillThePanel (record view included)", bench::Median(first), bench::Median(firstLoop));
  Print("second FillThePanel", bench::Median(second), bench::Median(readLoop));
  Print("write-back of every list with its mirrors", bench::Median(back), bench::Median(writeLoop));
  std::printf("%-44s %10.4f ms\n", "memcpy of the 131072 bytes", bench::Median(copy) / 1e6);
  std::printf("(%zu)\n", sink % 7);
  return 0;
}
