// Any bytes as the eight partition blocks of a VU image: read into the panel, written back
// through the partition list setter from a copy of what was read, read and written again. The
// second write must leave the image as the first left it (times that are none are written as
// the schedule kept them the first time, and then read back as written).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/panel_model_classes.h"

namespace {

// Partition n's 64-byte block at 15166 + 64 * (n - 1).
constexpr size_t kPartitionStart = 15166;
constexpr size_t kPartitionBytes = 8 * 64;

std::vector<uint8_t> WriteBack(panel::TVentrimaPanel_VU& Panel) {
  Panel.FillPartitionGroup();
  panel::TPartitionList copy;
  copy.CopyList(Panel.GetPartitionList());
  Panel.SetPartitionList(&copy);
  const uint8_t* image = Panel.EEpromManager()->EEpromFile().Memory() + kPartitionStart;
  return {image, image + kPartitionBytes};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The used flags the list writer stores are made by class name.
  static const bool registered = (panel::RegisterPanelModelClasses(), true);
  (void)registered;
  panel::TPanelPtr<panel::TVentrimaPanel_VU> panel = panel::CreatePanelObject<panel::TVentrimaPanel_VU>();
  std::memcpy(panel->EEpromManager()->EEpromFile().Memory() + kPartitionStart, data, std::min(size, kPartitionBytes));
  const std::vector<uint8_t> first = WriteBack(*panel);
  if (WriteBack(*panel) != first) __builtin_trap();
  return 0;
}
