// The hardware inputs of the VU panel: their speeds in the image, and the doubled inputs that
// zone doubling adds to the twelve of the board.
#include <algorithm>

#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/module_inputs.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// Equal to the number of inputs CreateModelObjects makes, so without doubling
// FillHardwareInputGroup leaves a new panel's list as it is.
constexpr int kBoardInputs = 12;

}  // namespace

void TVentrimaPanel_VU::FillInputSpeeds() {
  if (!FHardwareInputList) return;
  TValuesArray values(1, 0);
  for (int i = 0; i < FHardwareInputList->Count(); ++i) {
    // Field records count from 1, list positions from 0.
    ReadField(fields::kInputSpeed, static_cast<uint32_t>(i + 1), values);
    if (THardwareInput* input = FHardwareInputList->GetItem(i)) input->SetInputSpeed(values[0]);
  }
}

// The list always ends at the size the option asks for, so repeated fills keep it there.
void TVentrimaPanel_VU::FillHardwareInputGroup() {
  if (!FHardwareInputList) return;
  // The options are made in AfterCreateModelObjects, later than the input list. While they are
  // absent the panel counts as not doubled.
  const TKRNSystemOptions* options = SysOptions();
  const bool doubling = options && options->SystemOptions2()->ZoneDoublingATZ();
  const int wanted = doubling ? 2 * kBoardInputs : kBoardInputs;
  const int had = FHardwareInputList->Count();
  if (had < wanted) {
    FHardwareInputList->CreateItems(&THardwareInput::StaticClassInfo(), wanted - had);
    // Only inputs beyond the twelfth are marked as ATZ. Growing from 12 to 24 marks positions 12
    // to 23, while board inputs created on the way stay unmarked.
    for (int i = std::max(had, kBoardInputs); i < FHardwareInputList->Count(); ++i)
      if (THardwareInput* input = FHardwareInputList->GetItem(i)) input->SetInputATZ(true);
  }
  // Removal goes from the end, so the doubled inputs leave first and the board inputs keep their
  // positions.
  while (FHardwareInputList->Count() > wanted)
    FHardwareInputList->RemoveObject(FHardwareInputList->GetItem(FHardwareInputList->Count() - 1));
  // The speeds are read last, when the list has its final size and new inputs can receive theirs.
  FillInputSpeeds();
}

void TVentrimaPanel_VU::SetInputSpeed(int32_t Index, uint8_t Value) {
  // Index counts from 1; 0, negative and too large values are ignored.
  if (!FHardwareInputList || Index <= 0 || Index > FHardwareInputList->Count()) return;
  THardwareInput* input = FHardwareInputList->GetItem(Index - 1);
  if (!input) return;
  input->SetInputSpeed(Value);
  WriteField(fields::kInputSpeed, static_cast<uint32_t>(Index), TValuesArray{Value});
}

void TVentrimaPanel_VU::SetHardwareInputList(THardwareInputList* Value) {
  if (!Value || !FHardwareInputList) return;
  // The shorter list sets the limit, so this never adds or removes inputs.
  const int count = std::min(Value->Count(), FHardwareInputList->Count());
  for (int p = 0; p < count; ++p) {
    THardwareInput* given = Value->GetItem(p);
    if (!given) continue;
    // The speed goes through SetInputSpeed and so reaches the image, while the name and the two
    // flags below are set on the input object only.
    SetInputSpeed(p + 1, given->InputSpeed());
    THardwareInput* own = FHardwareInputList->GetItem(p);
    if (!own) continue;
    own->SetInputName(given->InputName());
    own->SetInputATZ(given->InputATZ());
    own->SetInputNO(given->InputNO());
  }
}

}  // namespace panel
