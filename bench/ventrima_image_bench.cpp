// A whole OLA889 4.50 image through the Ventrima panel model: the first FillThePanel of a new
// panel (the whole-image record loaded, the record view built and compared, every reader), a
// second FillThePanel, and the write-back of every list from an unchanged copy (each write
// mirrored into the whole-image record; the copies are made before the clock starts). Beside
// each, in the same run, a bare loop over the same map fields of the OLA map table with their
// items, addresses resolved once, doing the conversions the model does: each item's masked
// bytes into what the model's item keeps (labels through the panel's character map and code
// page into UTF-8, the users' also into UTF-16; user codes, card families and numbers, and
// serial numbers into their digits), the first fill's loop also building the record view (one
// group per item of a field with a record tail, compared under its mask with the device
// image), and for the write-back each value turned back into bytes and written under its mask
// into the image and again into a second image standing for the record. A memcpy of the
// 131072 bytes is printed as a second, informative ceiling. Rounds alternate between the model
// and the loops; medians of the rounds. "ventrima_image_bench model N" runs only the model's
// part, N rounds, with each setter timed on its own (for a profiler).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "foundation/keypad_charsets.h"
#include "netmsg/published_properties.h"
#include "panel/eeprom_fields.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/user_codec.h"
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

// How the model turns a field's bytes into what its items hold.
enum class TKind { Bytes, Label, UserLabel, UserCode, CardFamily, CardNumber, Serial };

// One field of the map table: its place, mask, item count, what its bytes become, and
// whether the record view has a group per item (a record tail after the colon).
struct TField {
  size_t Bytes, Stride, Address;
  uint8_t Mask;
  size_t Items;
  TKind Kind;
  bool Grouped;
};

TKind KindOf(const std::string& Name) {
  if (Name.find("UsersCodes_Labels") != std::string::npos) return TKind::UserLabel;
  if (Name.find("Label") != std::string::npos) return TKind::Label;
  if (Name == "Map_KRN_OLA_UsersCodes") return TKind::UserCode;
  if (Name == "Map_KRN_OLA_CardSerialNo1") return TKind::CardFamily;
  if (Name == "Map_KRN_OLA_CardSerialNo2") return TKind::CardNumber;
  if (Name.find("SerialNo") != std::string::npos) return TKind::Serial;
  return TKind::Bytes;
}

std::vector<TField> Fields() {
  std::vector<TField> fields;
  for (const TMapEntry& row : ventrima::OLAMapTable().Rows()) {
    std::istringstream in(row.Text);
    size_t bytes = 0, stride = 0, address = 0, mask = 0;
    in >> bytes >> stride >> address >> mask;
    size_t items = 1;
    char colon = 0;
    size_t type = 0, first = 0, last = 0;
    bool grouped = false;
    if (in >> colon >> type >> first >> last && last >= first) {
      items = last - first + 1;
      grouped = true;
    }
    if (bytes == 0 || address + bytes > kImageSize) continue;
    fields.push_back({bytes, stride, address, static_cast<uint8_t>(mask), items, KindOf(row.Name), grouped});
  }
  return fields;
}

// What the loop keeps of an item, as the model's items keep it: text or a byte value.
struct TValue {
  std::string Text;
  std::u16string Wide;
  unsigned Number = 0;
};

// The text conversions of the model, done the plain way: the LCD byte to its character
// through a reverse table made once, the code page to UTF-8 (and UTF-16 for the user labels,
// which the users hold so), codes and serials to their digits.
struct TCodec {
  std::array<uint8_t, 256> Character{};
  const foundation::TCharsetMap* Map = nullptr;
  uint16_t CodePage = 1252;
};

void Decode(const TField& F, const uint8_t* Bytes, const TCodec& C, TValue& V) {
  switch (F.Kind) {
    case TKind::Label:
    case TKind::UserLabel: {
      foundation::AnsiString text;
      for (size_t j = 0; j < F.Bytes; ++j) text.push_back(static_cast<char>(C.Character[Bytes[j] <= 32 ? 32 : Bytes[j]]));
      V.Text = foundation::AnsiToUnicodeCP(text, C.CodePage);
      if (F.Kind == TKind::UserLabel) V.Wide = netmsg::Utf8ToWide(V.Text);
      break;
    }
    case TKind::UserCode:
      V.Text = ventrima::DecodeUserCode(std::span<const uint8_t>(Bytes, F.Bytes));
      break;
    case TKind::CardFamily:
      V.Text = foundation::IntToStrZeroPadded(Bytes[0], 3);
      break;
    case TKind::CardNumber:
      V.Text = foundation::IntToStrZeroPadded(Bytes[0] * 256 + Bytes[1], 5);
      break;
    case TKind::Serial:
      V.Text = SerialBytesToHex(std::span<const uint8_t>(Bytes, F.Bytes));
      break;
    case TKind::Bytes:
      V.Number = Bytes[0];
      break;
  }
}

void Encode(const TField& F, const TValue& V, const TCodec& C, uint8_t* Bytes) {
  switch (F.Kind) {
    case TKind::Label:
    case TKind::UserLabel: {
      const foundation::AnsiString text =
          foundation::UnicodeToAnsiCP(F.Kind == TKind::UserLabel ? netmsg::WideToUtf8(V.Wide) : V.Text, C.CodePage);
      for (size_t j = 0; j < F.Bytes; ++j) {
        const uint8_t code = j < text.size() ? (*C.Map)[static_cast<uint8_t>(text[j])] : 32;
        Bytes[j] = code == 0 ? 32 : code;
      }
      break;
    }
    case TKind::UserCode:
      ventrima::EncodeUserCode(V.Text, true, std::span<uint8_t>(Bytes, F.Bytes));
      break;
    case TKind::CardFamily:
      Bytes[0] = static_cast<uint8_t>(std::stoul(V.Text));
      break;
    case TKind::CardNumber: {
      const unsigned long n = std::stoul(V.Text);
      Bytes[0] = static_cast<uint8_t>(n >> 8);
      Bytes[1] = static_cast<uint8_t>(n & 0xFF);
      break;
    }
    case TKind::Serial:
      HexToSerialBytes(V.Text, std::span<uint8_t>(Bytes, F.Bytes));
      break;
    case TKind::Bytes:
      Bytes[0] = static_cast<uint8_t>(V.Number);
      break;
  }
}

// The read loop: each item's masked bytes into what the item keeps.
size_t ReadLoop(const std::vector<TField>& Fields, const uint8_t* Image, const TCodec& C, std::vector<TValue>& Values) {
  size_t sink = 0, n = 0;
  uint8_t bytes[256];
  for (const TField& f : Fields)
    for (size_t k = 0; k < f.Items; ++k) {
      const size_t at = f.Address + k * f.Stride;
      if (at + f.Bytes > kImageSize) break;
      for (size_t j = 0; j < f.Bytes && j < sizeof bytes; ++j) bytes[j] = Image[at + j] & f.Mask;
      TValue& v = Values[n++];
      Decode(f, bytes, C, v);
      sink += v.Text.size() + v.Number;
    }
  return sink;
}

// The first fill's extra: the record view, one group per item of a field with a record
// tail (its place, length and mask), each compared under its mask with the device image.
size_t GroupLoop(const std::vector<TField>& Fields, const uint8_t* File, const uint8_t* Device,
                 std::vector<std::tuple<size_t, size_t, uint8_t, bool>>& Groups) {
  Groups.clear();
  size_t different = 0;
  for (const TField& f : Fields) {
    if (!f.Grouped) continue;
    for (size_t k = 0; k < f.Items; ++k) {
      const size_t at = f.Address + k * f.Stride;
      if (at + f.Bytes > kImageSize) break;
      bool d = false;
      for (size_t j = 0; j < f.Bytes; ++j) d |= ((File[at + j] ^ Device[at + j]) & f.Mask) != 0;
      Groups.emplace_back(at, f.Bytes, f.Mask, d);
      different += d;
    }
  }
  return Groups.size() + different;
}

// The write loop: each item's value back into bytes, written under its mask into the image
// and into the record's image.
void WriteLoop(const std::vector<TField>& Fields, uint8_t* Image, uint8_t* Record, const TCodec& C,
               const std::vector<TValue>& Values) {
  size_t n = 0;
  uint8_t bytes[256];
  for (const TField& f : Fields)
    for (size_t k = 0; k < f.Items; ++k) {
      const size_t at = f.Address + k * f.Stride;
      if (at + f.Bytes > kImageSize) break;
      std::memcpy(bytes, Image + at, std::min(f.Bytes, sizeof bytes));
      Encode(f, Values[n++], C, bytes);
      for (size_t j = 0; j < f.Bytes; ++j) {
        Image[at + j] = static_cast<uint8_t>((Image[at + j] & ~f.Mask) | (bytes[j] & f.Mask));
        Record[at + j] = static_cast<uint8_t>((Record[at + j] & ~f.Mask) | (bytes[j] & f.Mask));
      }
    }
}

// An unchanged copy of a list, ready to go back through its setter. The copies are made
// before the clock starts: the figure is the setters' work.
using TWrite = std::function<void()>;

template <class L, class P>
void Back(std::vector<TWrite>& Out, P& Panel, L* Own, void (P::*Set)(L*)) {
  if (!Own) return;
  auto copy = std::make_shared<L>();
  copy->CopyList(Own);
  Out.push_back([&Panel, copy, Set] { (Panel.*Set)(copy.get()); });
}

// Every list the panel reads, each with its setter.
std::vector<TWrite> EveryListBack(TVentrimaPanel_OLA& P) {
  using VU = TVentrimaPanel_VU;
  using OLA = TVentrimaPanel_OLA;
  std::vector<TWrite> out;
  Back<TZoneList, VU>(out, P, P.GetZoneList(), &VU::SetZoneList);
  Back<TKeySwitchList, VU>(out, P, P.GetKeySwitchList(), &VU::SetKeyswitchList);
  Back<THardwareInputList, VU>(out, P, P.GetHardwareInputList(), &VU::SetHardwareInputList);
  Back<TPartitionList, VU>(out, P, P.GetPartitionList(), &VU::SetPartitionList);
  Back<TPartitionArmScheduleList, VU>(out, P, P.GetPartitionArmScheduleList(), &VU::SetPartitionArmScheduleList);
  Back<TPartitionDisarmScheduleList, VU>(out, P, P.GetPartitionDisarmScheduleList(),
                                         &VU::SetPartitionDisarmScheduleList);
  Back<TPartitionNoMovementScheduleList, OLA>(out, P, P.GetPartitionNoMovementScheduleList(),
                                              &OLA::SetPartitionNoMovementScheduleList);
  Back<TDoorList, VU>(out, P, P.GetDoorList(), &VU::SetDoorList);
  Back<TDoorGroupList, VU>(out, P, P.GetDoorGroupList(), &VU::SetDoorGroupList);
  Back<TAccessScheduleList, VU>(out, P, P.GetAccessScheduleList(), &VU::SetAccessScheduleList);
  Back<THolidayList, VU>(out, P, P.GetHolidayList(), &VU::SetHolidayList);
  Back<TPGMList, VU>(out, P, P.GetPGMList(), &VU::SetPGMList);
  Back<TUserlist, VU>(out, P, P.GetUserList(), &VU::SetUserList);
  Back<TRemoteControlPatternList, OLA>(out, P, P.RemoteControlPatternList(), &OLA::SetRemoteControlPatternList);
  Back<TOlaWirelessSirenList, OLA>(out, P, P.WirelessSirens(), &OLA::SetWirelessSirenList);
  return out;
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

int main(int argc, char** argv) {
  // "model N": only the model's part, N rounds, for a profiler.
  const bool modelOnly = argc > 2 && std::string(argv[1]) == "model";
  const int rounds = modelOnly ? std::max(1, std::atoi(argv[2])) : kRounds;
  RegisterPanelModelClasses();
  RegisterVentrimaPanelClasses();
  const TDynArray image = FullImage();
  const std::vector<TField> fields = Fields();
  size_t items = 0, grouped = 0;
  for (const TField& f : fields) {
    items += f.Items;
    if (f.Grouped) grouped += f.Items;
  }
  // The panel's own character map and code page, as its readers and writers use them.
  TCodec codec;
  TPanelPtr<TVentrimaPanel_OLA> probe = NewPanel(image);
  static foundation::TCharsetMap map{};
  map = probe->CharsetMap();
  codec.Map = &map;
  codec.CodePage = probe->CodePage();
  for (size_t b = 0; b < 256; ++b) codec.Character[b] = foundation::FindCharInCharsetMap(static_cast<uint8_t>(b), map);
  probe.reset();

  std::vector<double> first, second, back, firstLoop, readLoop, writeLoop, copy;
  std::vector<std::tuple<size_t, size_t, uint8_t, bool>> groups;
  std::vector<TValue> values(items);
  std::vector<std::vector<double>> perWrite;
  size_t sink = 0, refused = 0;
  for (int r = 0; r < rounds; ++r) {
    TPanelPtr<TVentrimaPanel_OLA> panel = NewPanel(image);
    double t = bench::NowNs();
    panel->FillThePanel();
    first.push_back(bench::NowNs() - t);
    t = bench::NowNs();
    panel->FillThePanel();
    second.push_back(bench::NowNs() - t);
    const std::vector<TWrite> writes = EveryListBack(*panel);
    if (modelOnly) {
      // Each setter on its own, for a profile of the write-back.
      perWrite.resize(writes.size());
      for (size_t w = 0; w < writes.size(); ++w) {
        const double at = bench::NowNs();
        writes[w]();
        perWrite[w].push_back(bench::NowNs() - at);
      }
    }
    t = bench::NowNs();
    try {
      for (const TWrite& write : writes) write();
    } catch (const foundation::Exception&) {
      ++refused;
    }
    back.push_back(bench::NowNs() - t);
    if (modelOnly) continue;

    TDynArray loopImage = image, record = image;
    const TDynArray device = image;
    auto firstPass = [&] {
      std::memcpy(loopImage.data(), image.data(), kImageSize);
      sink += GroupLoop(fields, loopImage.data(), device.data(), groups) +
              ReadLoop(fields, loopImage.data(), codec, values);
    };
    firstLoop.push_back(bench::PassNs(firstPass));
    auto readPass = [&] { sink += ReadLoop(fields, loopImage.data(), codec, values); };
    readLoop.push_back(bench::PassNs(readPass));
    auto writePass = [&] { WriteLoop(fields, loopImage.data(), record.data(), codec, values); };
    writeLoop.push_back(bench::PassNs(writePass));
    auto copyPass = [&] {
      std::memcpy(record.data(), loopImage.data(), kImageSize);
      sink += record[static_cast<size_t>(sink) % kImageSize];
    };
    copy.push_back(bench::PassNs(copyPass));
  }
  if (modelOnly) {
    std::printf("first %.3f ms, second %.3f ms, write-back %.3f ms (medians of %d)\n", bench::Median(first) / 1e6,
                bench::Median(second) / 1e6, bench::Median(back) / 1e6, rounds);
    for (size_t w = 0; w < perWrite.size(); ++w) std::printf("  setter %zu: %.3f ms\n", w, bench::Median(perWrite[w]) / 1e6);
    return 0;
  }
  std::printf("OLA889 4.50 image, %zu map fields, %zu field items (%zu in the record view), %d rounds (medians)%s\n",
              fields.size(), items, grouped, kRounds, refused ? " (a writer refused a value)" : "");
  Print("first FillThePanel (record view included)", bench::Median(first), bench::Median(firstLoop));
  Print("second FillThePanel", bench::Median(second), bench::Median(readLoop));
  Print("write-back of every list with its mirrors", bench::Median(back), bench::Median(writeLoop));
  std::printf("%-44s %10.4f ms\n", "memcpy of the 131072 bytes", bench::Median(copy) / 1e6);
  std::printf("(%zu)\n", sink % 7);
  return 0;
}
