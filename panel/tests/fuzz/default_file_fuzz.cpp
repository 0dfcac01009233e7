// Default files come from disk, shipped or written by installers: any bytes must load as a
// default file (or be refused with a result or a read error) without crashing, hanging or
// leaking. A loaded data block becomes a module's file image, whatever its size, and the
// module's fields are then read and written through map strings at items and offsets in,
// before and past the image, and the file and device images compared. What was loaded
// must save and load back unchanged.
#include "panel/default_file.h"
#include "panel/items/panel_model_classes.h"

#include "foundation/errors.h"
#include "panel/eeprom_map.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kMaps[] = {
    "001 001 00038 004",           "002 001 00033 255", "016 016 00256 255", "002 001 00010 255 00020 015",
    "002 001 00010 015 00020",     "004 064 08190 255", "002 001 00040 015 00040 240",
    "003 002 00001 255 00002 128 00003 001",  "002 001 00010 255 00020 25x",  // a bad mask
};
const int32_t kIndexes[] = {0, 1, 2, 3, 40};
const int32_t kOffsets[] = {-300, -1, 0, 10, 300};

// A folder of this run's own, removed with its two files when the run ends.
std::string gDir;

void RemoveTempFolder() {
  std::remove((gDir + "/input.dft").c_str());
  std::remove((gDir + "/saved.dft").c_str());
  rmdir(gDir.c_str());
}

std::string TempPath(const char* what) {
  if (gDir.empty()) {
    char pattern[] = "/tmp/hrvs_default_file_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    gDir = made;
    std::atexit(RemoveTempFolder);
  }
  return gDir + "/" + what;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

void ExerciseModule(const panel::TDSMemoryStream& data) {
  panel::TEEpromManager module(8192);
  module.EEpromFile().CopyContent(data);
  module.EEpromDevice().CopyContent(data);
  module.EEpromDevice().SetSize(data.Size() / 2);
  panel::TValuesArray values(16), written(16);
  uint8_t seed = data.Size() > 0 ? data.Memory()[0] : 0x5A;
  for (const char* map : kMaps) {
    for (int32_t index : kIndexes) {
      for (int32_t offset : kOffsets) {
        for (uint8_t& b : written) b = seed = static_cast<uint8_t>(seed * 33 + 7);
        try {
          module.GetEEpromMapByte(map, values, index, (seed & 1) != 0);
          module.GetEEpromMapByteEx(map, values, index, (seed & 2) != 0, offset);
          module.SetEEpromMapByte(map, written, index);
          module.SetEEpromMapByteEx(map, written, index, offset);
        } catch (const foundation::Exception&) {
          // a malformed map string: what was written before it stays
        }
        (void)module.AreEepromsDifferent();
      }
    }
  }
  int32_t count = 0, bits = 0;
  module.GetEEpromMapByteCount(kMaps[0], count);
  module.GetEEpromMapBitAffected(kMaps[0], bits);
  if (count != 1 || bits != 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As at the program's start: the classes streams name are registered first.
  static const bool registered = (panel::RegisterPanelModelClasses(), true);
  (void)registered;
  const std::string input = TempPath("input.dft");
  WriteFile(input, data, size);
  panel::TDefaultFileWrapper loaded;
  bool ok = false;
  try {
    ok = loaded.LoadFromFile(input);
  } catch (const foundation::Exception&) {
    return 0;  // refused: a read error
  }
  if (!ok) return 0;
  int32_t code = 0;
  (void)loaded.IsValidDefaultFile("42014", code);
  ExerciseModule(loaded.Data());

  const std::string saved = TempPath("saved.dft");
  loaded.SaveToFile(saved);
  panel::TDefaultFileWrapper again;
  try {
    if (!again.LoadFromFile(saved)) std::abort();
  } catch (const foundation::Exception&) {
    std::abort();  // what this program writes, it must read
  }
  if (again.ProductID != loaded.ProductID || again.DataSize != loaded.Data().Size() ||
      again.Data().Bytes() != loaded.Data().Bytes())
    std::abort();
  return 0;
}
