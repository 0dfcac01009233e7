// Any bytes as a Ventrima image: the first byte picks the panel (the VU panel, or an OLA panel
// of one of the firmware classes, given the rest as its whole-image record 4352), the rest is
// the image (cut to its size, zeros after it). The panel is filled, every list is written back
// from a copy, and the panel is filled and written back again. Nothing may be written outside
// the image, and the second write-back leaves the PGM, remote and siren bytes as the first did.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/errors.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/ventrima_classes.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/panel_model_classes.h"
#include "panel/panel_factory.h"
#include "../ventrima_write_back.h"

namespace {

struct TOLAClass {
  uint32_t Product;
  uint8_t Version, Revision;
};
// OLA889 1.40 (no pseudo records), 2.80 (KLQ4), 4.50, OLA HD 4.50.
constexpr TOLAClass kOLAClasses[] = {{41251, 1, 0x40}, {41251, 2, 0x80}, {41251, 4, 0x50}, {41325, 4, 0x50}};

// The bytes of this family's groups: PGM records, patterns and default pattern, KLQ4
// templates, both siren blocks, the user remotes.
const std::pair<size_t, size_t> kOwnRanges[] = {{2992, 3022}, {24103, 24123}, {14504, 14568}, {14759, 14760},
                                                {27822, 27854}, {28294, 28322}, {28796, 28824}, {32768, 36764}};

std::vector<uint8_t> OwnBytes(const uint8_t* Image, size_t Size) {
  std::vector<uint8_t> bytes;
  for (const auto& [from, to] : kOwnRanges)
    if (to <= Size) bytes.insert(bytes.end(), Image + from, Image + to);
  return bytes;
}

std::vector<uint8_t> FillAndWriteBack(panel::TVentrimaPanel_VU& Panel) {
  if (auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(&Panel))
    ola->FillThePanel();
  else {
    Panel.FillZoneProgrammingGroup();
    Panel.FillKeySwitchGroup();
    Panel.FillPGMGroup();
    Panel.FillPartitionGroup();
    Panel.FillUserGroup();
    Panel.FillDoorGroup();
    Panel.FillAccessScheduleGroup();
  }
  try {
    panel::ventrima_write_back::WriteBackEveryList(Panel);
  } catch (const foundation::Exception&) {
    // A value a writer refuses with its error is no fault of the image.
  }
  panel::TDSMemoryStream& file = Panel.EEpromManager()->EEpromFile();
  return OwnBytes(file.Memory(), static_cast<size_t>(file.Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterVentrimaPanelClasses(), true);
  (void)registered;
  if (size == 0) return 0;
  const uint8_t pick = data[0] % (1 + std::size(kOLAClasses));
  const uint8_t* image = data + 1;
  const size_t imageSize = size - 1;
  panel::TPanelPtr<panel::TVentrimaPanel_VU> p;
  if (pick == 0) {
    p = panel::CreatePanelObject<panel::TVentrimaPanel_VU>();
    panel::TDSMemoryStream& file = p->EEpromManager()->EEpromFile();
    std::memcpy(file.Memory(), image, std::min(imageSize, static_cast<size_t>(file.Size())));
  } else {
    const TOLAClass& c = kOLAClasses[pick - 1];
    panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanel(c.Product, nullptr, nullptr, c.Version, c.Revision);
    auto* ola = dynamic_cast<panel::TVentrimaPanel_OLA*>(made.get());
    if (!ola) __builtin_trap();
    (void)made.release();
    p.reset(ola);
    panel::TDynArray record(static_cast<size_t>(panel::ventrima::kOLAImageSize), 0);
    std::memcpy(record.data(), image, std::min(imageSize, record.size()));
    p->DSMan()->SetRecord(panel::ventrima::kOLAImageRecordType, panel::ventrima::kOLAImageRecordNo,
                          panel::ventrima::kOLAImageGroupID, record, panel::TDataType::dtFile);
  }
  const std::vector<uint8_t> first = FillAndWriteBack(*p);
  if (FillAndWriteBack(*p) != first) __builtin_trap();
  return 0;
}
