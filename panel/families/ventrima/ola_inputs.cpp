// The hardware inputs of the OLA panels: speeds of every input, and for inputs 1 to 8 the
// wiring code and the resistor pattern, two inputs a byte (the odd input in the high nibble).
#include <algorithm>

#include "panel/families/ventrima/ola_panel.h"
#include "panel/items/module_inputs.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

constexpr uint32_t kWiredPairs = 4;
constexpr uint8_t kMaxResistorPattern = 6;

uint8_t WiringCode(const THardwareInput& Input) {
  if (Input.InputFollowPanelSetting()) return 0;
  if (Input.InputATZ()) return Input.InputEOL() ? 4 : 3;
  return Input.InputEOL() ? 2 : 1;
}

void SetWiring(THardwareInput& Input, uint8_t Code) {
  Input.SetInputFollowPanelSetting(Code == 0);
  Input.SetInputATZ(Code >= 3);
  Input.SetInputEOL(Code == 2 || Code == 4);
}

// A pattern above 6 is no pattern: 0, as the panel takes it, so it never reaches the nibble
// of the other input of its byte.
uint8_t ResistorPattern(uint8_t Value) { return Value > kMaxResistorPattern ? 0 : Value; }

}  // namespace

void TVentrimaPanel_OLA::FillHardwareInputGroup() {
  FillInputSpeeds();
  FillHardwareInputWiring();
}

void TVentrimaPanel_OLA::FillHardwareInputWiring() {
  if (!FHardwareInputList) return;
  auto input = [this](uint32_t n) -> THardwareInput* {
    return n <= static_cast<uint32_t>(FHardwareInputList->Count()) ? FHardwareInputList->GetItem(static_cast<int>(n - 1))
                                                                   : nullptr;
  };
  TValuesArray values(1, 0);
  for (uint32_t k = 1; k <= kWiredPairs; ++k) {
    ReadField(fields::kInputWiring, k, values);
    if (THardwareInput* odd = input(2 * k - 1)) SetWiring(*odd, values[0] >> 4);
    if (THardwareInput* even = input(2 * k)) SetWiring(*even, values[0] & 15);
  }
  if (!SupportSelectableResistor()) return;
  for (uint32_t k = 1; k <= kWiredPairs; ++k) {
    ReadField(fields::kInputResistor, k, values);
    if (THardwareInput* odd = input(2 * k - 1)) odd->SetInputResistorPattern(ResistorPattern(values[0] >> 4));
    if (THardwareInput* even = input(2 * k)) even->SetInputResistorPattern(ResistorPattern(values[0] & 15));
  }
}

void TVentrimaPanel_OLA::SetHardwareInputList(THardwareInputList* Value) {
  if (!Value || !FHardwareInputList) return;
  // Speed, name, doubling and number as on the VU panel, then the OLA wiring of each input.
  TVentrimaPanel_VU::SetHardwareInputList(Value);
  const int count = std::min(Value->Count(), FHardwareInputList->Count());
  for (int p = 0; p < count; ++p) {
    THardwareInput* given = Value->GetItem(p);
    THardwareInput* own = FHardwareInputList->GetItem(p);
    if (!given || !own) continue;
    own->SetInputFollowPanelSetting(given->InputFollowPanelSetting());
    own->SetInputEOL(given->InputEOL());
    own->SetInputResistorPattern(ResistorPattern(given->InputResistorPattern()));
  }
  // Only the pairs the given list holds whole: a byte is never half made up.
  for (uint32_t k = 1; k <= kWiredPairs; ++k) {
    THardwareInput* odd = static_cast<int>(2 * k) <= Value->Count() ? Value->GetItem(static_cast<int>(2 * k - 2)) : nullptr;
    THardwareInput* even = odd ? Value->GetItem(static_cast<int>(2 * k - 1)) : nullptr;
    if (!odd || !even) continue;
    WriteField(fields::kInputWiring, k,
               TValuesArray{static_cast<uint8_t>(WiringCode(*odd) << 4 | WiringCode(*even))});
    if (SupportSelectableResistor())
      WriteField(fields::kInputResistor, k,
                 TValuesArray{static_cast<uint8_t>(ResistorPattern(odd->InputResistorPattern()) << 4 |
                                                   ResistorPattern(even->InputResistorPattern()))});
  }
}

}  // namespace panel
