// Images of the modules that program themselves come from the modules and from stored
// files: any bytes must fill a module and be written back without crashing, hanging or
// leaking. Byte 0 picks the class, the rest is its image; a second fill and update of what
// was written keeps it as it is.
#include "foundation/errors.h"
#include "panel/items/panel_model_classes.h"
#include "panel/module_factory.h"
#include "panel/modules/mapped_modules.h"
#include "panel/modules/module_holders.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The classes of tests/data/build_mapped_module_fixtures.py's FUZZ_CLASSES, in its order.
constexpr const char* kClasses[] = {"TKRN1310",         "TKRN1390",         "TKRN875",          "TKRN882",
                                    "TKRN833_V1_00",    "TKRN833_V1_30",    "TKRN1350_V1_20",   "TKRN1350_V2_06",
                                    "TKRN1350AC_V1_00", "TKRN1350AC_V1_20", "TKRN1350AC_V2_00", "TKRN6FRC",
                                    "TKRN6_BXN2P",      "TKRN6_BXN2P_V2_00", "TKRN6_BXN31",     "TKRN6_BXN32_V4_30",
                                    "TKRN6_BXN32_V4_50", "TOLA833",         "TJ833_V2_30",      "TOLA833R_V1_08",
                                    "TJ833R_V1_60",     "TJ924",            "TJ931_V1_60",      "TKRN6_BXN33",
                                    "TKVUJ49",          "TKVUJ49_V1_40",    "TKVUJ49_V2_20",    "TJ49C",
                                    "TGZ58",            "TGZ41",            "TOBL4_PGM3_PXD57", "TOBL4_PGM3_PXD57_V5_1",
                                    "TZQNRCV4",         "TWQRCV4",          "TWQTQX4_120",      "TWQTQX4_500",
                                    "TJ833LX"};

panel::TModulePtr Make(const char* ClassName) {
  const netmsg::TClassInfo* info = netmsg::FindClass(ClassName);
  if (!info) std::abort();
  std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
  auto* module = dynamic_cast<panel::TPanelModule*>(object.get());
  if (!module) std::abort();
  object.release();
  return panel::TModulePtr(module);
}

std::string FilledAndUpdated(const char* ClassName, const uint8_t* Data, size_t Size) {
  panel::TModulePtr module = Make(ClassName);
  panel::TDSMemoryStream image;
  image.SetBytes(Data, Size);
  module->CopyEEPromData(&image, &image);
  module->FillModule();
  module->UpdateModule();
  const panel::TDSMemoryStream& file = module->EepromManager().EEpromFile();
  return std::string(reinterpret_cast<const char*>(file.Memory()), static_cast<size_t>(file.Size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterMappedModules(), true);
  (void)registered;
  if (size == 0) return 0;
  const char* className = kClasses[data[0] % std::size(kClasses)];
  const std::string first = FilledAndUpdated(className, data + 1, size - 1);
  const std::string second =
      FilledAndUpdated(className, reinterpret_cast<const uint8_t*>(first.data()), first.size());
  if (second != first) std::abort();
  return 0;
}
