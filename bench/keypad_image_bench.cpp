// A whole J49C image through the keypad model: a J49C of the Solvanta panel (product 173:
// 91072 bytes, 32 partitions, 384 zones, every label list) filled from its image with its
// default image at hand (FillModule) and written back (UpdateModule). Beside it, in the same
// run, a bare loop that reads and writes the same bytes at precomputed addresses with the
// same byte-to-text work (the LCD byte to character through the character map, the code
// page to UTF-8, and back). Rounds alternate between the two; medians of the rounds.
#include "foundation/helpers.h"
#include "foundation/keypad_charsets.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/keypads/keypad_map_list.h"
#include "panel/modules/keypads/kvuj49_keypads.h"
#include "panel/modules/mapped_modules.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kImageSize = 91072;

// A label block of the image: Count labels of Length bytes from Address.
struct TBlock {
  size_t Address, Length, Count;
};

// The J49C's label blocks (those its FillModule reads), from the map list's rows.
std::vector<TBlock> LabelBlocks() {
  struct Row {
    const char* Key;
    size_t Count;
  };
  const Row rows[] = {{"Map_KVU_J49_V3_00_ZoneMessages", 192},
                      {"Map_KVU_J49_V3_00_UserMessages", 999},
                      {"Map_KVU_J49_V3_00_GlobalLabel", 1},
                      {"Map_KVU_J49_V3_00_AreaMessages", 8},
                      {"Map_KVU_J49_V3_00_AllDoorLabel", 1},
                      {"Map_KVU_J49_V3_00_AccessLevelMessages", 15},
                      {"Map_KVU_J49_V3_00_AlwaysLabel", 1},
                      {"Map_KVU_J49_V3_00_ScheduleMessages", 15},
                      {"Map_KVU_J49_V3_00_DoorMessages", 32},
                      {"Map_KVU_J49_V3_00_KeyMessages", 32},
                      {"Map_KVU_J49_V3_00_ToneMessages", 15},
                      {"Map_KVU_J49_V3_00_SpecialEventLabelMessages", 8},
                      {"Map_KVU_J49_V3_00_SpecialEventMessages", 24},
                      {"Map_KVU_J49_V3_00_ImageMessages", 8}};
  std::vector<TBlock> blocks;
  for (const Row& row : rows) {
    std::istringstream fields(panel::KeypadModuleMapList().Lookup(row.Key));
    size_t length = 0, stride = 0, address = 0;
    fields >> length >> stride >> address;
    blocks.push_back({address, length, row.Count});
  }
  return blocks;
}

// The image: labels of letters, digits and blanks; valid times and dates in the settings.
std::string SeededImage() {
  std::string image(kImageSize, '\0');
  const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
  uint32_t state = 12345;
  for (size_t at = 256; at < kImageSize; ++at) {
    state = state * 1103515245u + 12345u;
    image[at] = alphabet[(state >> 16) % (sizeof alphabet - 1)];
  }
  for (size_t event = 0; event < 8; ++event) {
    image[85 + 4 * event] = 20;
    image[86 + 4 * event] = 24;
    image[87 + 4 * event] = 12;
    image[88 + 4 * event] = 25;
  }
  return image;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
  const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  panel::RegisterPanelModelClasses();
  panel::RegisterMappedModules();

  const std::string seeded = SeededImage();
  panel::TDSMemoryStream image;
  image.SetBytes(reinterpret_cast<const uint8_t*>(seeded.data()), seeded.size());
  panel::TModulePtr module = panel::TJ49C::CreateJ49CKeypad(173);
  auto& keypad = dynamic_cast<panel::TJ49C&>(*module);
  keypad.OnGetDefaultEEprom = [&](panel::TPanelModule*, panel::TDSMemoryStream& Defaults) {
    Defaults.SetBytes(reinterpret_cast<const uint8_t*>(seeded.data()), seeded.size());
  };

  // The bare loop's work: the same label bytes and the settings' bytes (16 to 223).
  const std::vector<TBlock> blocks = LabelBlocks();
  std::vector<uint8_t> bytes(seeded.begin(), seeded.end());
  const foundation::TCharsetMap& map = keypad.CharsetMap();
  std::array<uint8_t, 256> characters{};
  for (size_t b = 0; b < 256; ++b) characters[b] = foundation::FindCharInCharsetMap(static_cast<uint8_t>(b), map);
  std::vector<std::string> texts;
  std::vector<uint8_t> settings(208);
  auto bare = [&] {
    texts.clear();
    for (size_t at = 16; at < 224; ++at) settings[at - 16] = bytes[at];
    for (const TBlock& block : blocks)
      for (size_t k = 0; k < block.Count; ++k) {
        foundation::AnsiString text;
        for (size_t i = 0; i < block.Length; ++i)
          text.push_back(static_cast<char>(characters[bytes[block.Address + k * block.Length + i]]));
        texts.push_back(foundation::AnsiToUnicodeCP(text, keypad.CodePage));
      }
    for (size_t at = 16; at < 224; ++at) bytes[at] = settings[at - 16];
    size_t n = 0;
    for (const TBlock& block : blocks)
      for (size_t k = 0; k < block.Count; ++k) {
        const foundation::AnsiString text = foundation::UnicodeToAnsiCP(texts[n++], keypad.CodePage);
        for (size_t i = 0; i < block.Length; ++i) {
          const uint8_t code = i < text.size() ? map[static_cast<uint8_t>(text[i])] : 32;
          bytes[block.Address + k * block.Length + i] = code == 0 ? 32 : code;
        }
      }
  };
  keypad.CopyEEPromData(&image, &image);
  auto model = [&] {
    keypad.FillModule();
    keypad.UpdateModule();
  };

  // One warm pass each, and the model's image must come back as it went in.
  model();
  bare();
  const panel::TDSMemoryStream& written = keypad.EepromManager().EEpromFile();
  const bool same = std::equal(seeded.begin(), seeded.end(), reinterpret_cast<const char*>(written.Memory()));
  if (!same) std::printf("warning: the model's image differs from the one it read\n");

  std::vector<double> modelTimes, bareTimes;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    for (int p = 0; p < passes; ++p) model();
    modelTimes.push_back(Microseconds(start) / passes);
    start = Clock::now();
    for (int p = 0; p < passes; ++p) bare();
    bareTimes.push_back(Microseconds(start) / passes);
  }
  size_t labels = 0;
  for (const TBlock& block : blocks) labels += block.Count;
  const double m = Median(modelTimes), b = Median(bareTimes);
  std::printf("J49C, panel 173: %zu-byte image, %d partitions, %d zones, %zu labels\n", kImageSize,
              keypad.NbrPartitions(), keypad.NbrZones(), labels);
  std::printf("FillModule + UpdateModule (default image at hand): median %.0f us per image (%d rounds x %d)\n", m,
              rounds, passes);
  std::printf("bare loop, same bytes and text work:                median %.0f us per image\n", b);
  std::printf("ratio: %.2f (target: 4 or less)\n", m / b);
  return 0;
}
