// Default programming files of panels and modules: the records of a panel's image that its
// family keeps in a default (chosen by the family's record-type parser), written as a default
// file or as a bare factory default, and read back into a panel; a module's file image the
// same way. Every file is written through a temporary name and renamed, readable by its
// owner only (a panel default holds the panel's codes). The names the program makes from a
// panel's or module's own data are checked, so that none leads out of the "Defaults" folder.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/parsers/record_type_parser.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "foundation/application_environment.h"
#include "foundation/errors.h"
#include "foundation/file_replace.h"
#include "foundation/helpers.h"
#include "panel/default_file.h"
#include "panel/panel_factory.h"
#include "panel/record_types.h"
#include "platform/text_utf16.h"
#include "sites/manager/site_manager.h"

namespace sites {

namespace {

// A default file that cannot be read.
constexpr foundation::HRESULT kDefaultFileUnreadable = static_cast<foundation::HRESULT>(0x81000001u);
constexpr unsigned kDefaultFileMode = 0600;

// Every message from this code carries the same "TSiteManager: " prefix, the lines of the free
// functions included.
void LogDefaults(const std::string& line) { foundation::DebugOutput("TSiteManager: " + line); }

// How a family's default file is made from its image.
struct TDefaultFamily {
  // Asked once per record type and before KeepRecord; false drops the whole type without looking
  // at its records.
  std::function<bool(int32_t RecordType)> KeepRecordType;
  // Asked for each record of a type that passed KeepRecordType; RecordNo is the record's own
  // number, not its index in the list.
  std::function<bool(int32_t RecordType, int32_t RecordNo)> KeepRecord;
  // Group 0 of the kept records takes the panel's whole images: for every record type (-1),
  // for one record type, or never (-2).
  int32_t WholeImageRecordType = -2;
};

// For families that decide record by record only. A type whose records are all refused by
// KeepRecord is then still written, as an empty list.
bool KeepEveryRecordType(int32_t) { return true; }

// The family of a panel, by class (first match in this order); none for a panel whose
// family keeps no default. ProtocolVersion: the panel description's.
std::optional<TDefaultFamily> DefaultFamilyOf(const panel::THalvion_Panel& Panel, uint8_t ProtocolVersion,
                                               bool ForImages) {
  // With ForImages set, this test and the next are skipped, so these two classes cannot be chosen
  // here to take whole EEPROM images. ProtocolVersion matters in this branch alone.
  if (!ForImages && panel::IsClassNamed(Panel, "TSolvanta")) {
    // Both protocol generations keep the same records; other versions keep none.
    if (ProtocolVersion > 2) return std::nullopt;
    // The filter is a static function, so no parser object is needed. With -2 the records are
    // saved with the bytes they already hold.
    return TDefaultFamily{KeepEveryRecordType, &comm::TNXSolvantaRecordTypeParser::GetIsWritableDefault, -2};
  }
  if (!ForImages && panel::IsClassNamed(Panel, "TWQ1550Panel"))
    return TDefaultFamily{KeepEveryRecordType, &comm::TNXWQ1550RecordTypeParserV1::GetIsWritableDefault, -2};
  // This parser is an object, not a set of static functions. Both lambdas hold the same
  // shared_ptr, which keeps it alive after this function returns and when the family is copied.
  if (panel::IsClassNamed(Panel, "TWQ_RT_BasePanel")) {
    auto parser = std::make_shared<comm::TNXYClassRecordTypeParser>();
    return TDefaultFamily{[parser](int32_t rt) { return parser->GetRTIsWritableDefault(rt); },
                          [parser](int32_t rt, int32_t no) { return parser->GetIsWritableDefault(rt, no); }, -1};
  }
  // On a save only the group 0 of records of type kRecordType takes the whole images; other kept
  // types keep their own bytes. The -1 for ForImages has no effect on which groups are loaded, as
  // that path does not read WholeImageRecordType.
  if (panel::IsClassNamed(Panel, "TVentrimaPanel_OLA"))
    return TDefaultFamily{&comm::TNXOlaClassRecordTypeParser::GetRTIsWritableDefault,
                          &comm::TNXOlaClassRecordTypeParser::GetIsWritableDefault,
                          ForImages ? -1 : comm::TNXOlaClassRecordTypeParser::kRecordType};
  if (panel::IsClassNamed(Panel, "TLP896Panel")) {
    auto parser = std::make_shared<comm::TNXLP896ClassRecordTypeParser>();
    return TDefaultFamily{[parser](int32_t rt) { return parser->GetRTIsWritableDefault(rt); },
                          [parser](int32_t rt, int32_t no) { return parser->GetIsWritableDefault(rt, no); }, -1};
  }
  // Without a family, a save leaves its stream untouched and an image load leaves the panel's
  // records as they are.
  return std::nullopt;
}

// A serial number as the modules carry it: 1 to 16 hexadecimal digits.
bool IsSafeSerial(const std::string& Serial) {
  // The serial becomes the start of a file name, so an empty one is refused too: it would give a
  // name beginning with "_".
  if (Serial.empty() || Serial.size() > 16) return false;
  // The cast matters: isxdigit is undefined for a negative char, which a byte above 0x7F can be.
  // Letters pass in both cases, so "00a1B2" is accepted while "00-A1" fails at the dash.
  for (char c : Serial)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A part of a file name taken from panel data: no separator, no "..", no control character.
bool IsSafeNamePart(const std::string& Part) {
  // Two dots are refused anywhere in the text, so "A..B" fails as well as "../A"; a single dot, as
  // in "A1.5", passes.
  if (Part.empty() || Part.find("..") != std::string::npos) return false;
  for (unsigned char c : Part)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// The text with its control characters shown as "?", for a log line.
std::string Printable(std::string Text) {
  // Serial numbers and product names reach the log just when they failed their check, so a line
  // break in one must not start a new log line. Bytes from 0x80 up are kept, which leaves UTF-8
  // letters readable.
  for (char& c : Text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return Text;
}

// Upper-case hexadecimal with at least two digits: 5 gives "05", 26 gives "1A", and 300 gives
// "12C", as a larger value is not cut. The longest result has 8 digits, so it fits the buffer.
std::string DefaultNameHex2(uint32_t Value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", Value);
  return text;
}

// A view into the stream's own memory, not a copy: the stream must outlive it and stay unchanged
// while it is in use.
std::string_view DefaultFileBytes(const panel::TDSMemoryStream& Stream) {
  return {reinterpret_cast<const char*>(Stream.Memory()), static_cast<size_t>(Stream.Size())};
}

// Missing parent folders are created as well, and an existing folder is no error. A bare file name
// has no parent and is left to the current folder. A folder that cannot be made raises an
// exception.
void MakeFolderOf(const std::string& FileName) {
  const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
}

// Reads a default file into Wrapper and checks that it is meant for Target (a panel's product
// id, a module's family). False when it is not to be applied, with Result what the load is
// to return.
bool ReadDefaultFile(const std::string& FileName, const std::string& Target, panel::TDefaultFileWrapper& Wrapper,
                     foundation::HRESULT& Result) {
  // Set before reading, so that a refused load and an exception both leave with this code.
  Result = kDefaultFileUnreadable;
  try {
    if (!Wrapper.LoadFromFile(FileName)) return false;
  } catch (const std::exception& e) {
    LogDefaults("default file " + FileName + " does not read: " + e.what());
    return false;
  }
  int32_t code = 0;
  // The file has been read by now; from here the outcome depends on the target check, and a
  // mismatch hands the wrapper's own code to the caller.
  Result = 0;
  if (Wrapper.IsValidDefaultFile(Target, code)) return true;
  Result = code;
  return false;
}

}  // namespace

// The folder name is appended directly, so FolderDocGUID has to end with a separator.
std::string TSiteManager::DefaultsFolder() { return foundation::ApplicationEnvironment.FolderDocGUID + "Defaults/"; }

// Writes the bytes bare, without the wrapper that carries a product id. Failure is an exception,
// not a result code, so the factory save methods reach their "return 0" only after the file was
// replaced.
void TSiteManager::WriteDefaultFile(const std::string& FileName, std::string_view Bytes) {
  MakeFolderOf(FileName);
  if (!foundation::ReplaceFileContents(FileName, Bytes, kDefaultFileMode))
    throw foundation::EStreamError("Cannot create file \"" + FileName + "\"");
}

// ---------------------------------------------------------------------------------------
// The records of a default

void TSiteManager::SaveWritableDefaultRecords(panel::THalvion_Panel* Panel, foundation::TStream& Stream) {
  // The default is built as a separate list of copies and streamed at the end, so saving does not
  // alter the panel's records. The early returns write nothing to Stream.
  if (Panel == nullptr || Panel->DSMan() == nullptr) return;
  comm::TSite* site = SiteOfPanel(Panel);
  // A panel that belongs to no site is looked up with protocol version 0.
  const uint8_t protocol = site ? site->PanelInfo()->FCOMProtocolVersion : 0;
  const std::optional<TDefaultFamily> family = DefaultFamilyOf(*Panel, protocol, false);
  if (!family) return;
  // May be null; the groups then keep the bytes copied from the panel's records.
  panel::TEEpromManager* images = Panel->EEpromManager();
  panel::TRecordTypeGroupList defaults;
  panel::TRecordTypeGroupList& source = Panel->DSMan()->RTGList();
  for (int t = 0; t < source.Count(); ++t) {
    const panel::TRecordTypeList* recordType = source.Items(t);
    if (!family->KeepRecordType(recordType->RecordType)) continue;
    auto kept = std::make_unique<panel::TRecordTypeList>();
    kept->RecordType = recordType->RecordType;
    // Settled once per record type: -1 matches them all, a positive setting matches just the type
    // with that number.
    const bool wholeImage = family->WholeImageRecordType == -1 || family->WholeImageRecordType == recordType->RecordType;
    for (int r = 0; r < recordType->Count(); ++r) {
      const panel::TDataStreamList* record = recordType->Items(r);
      if (!family->KeepRecord(recordType->RecordType, record->RecordNo)) continue;
      auto copy = std::make_unique<panel::TDataStreamList>();
      // The copy has to come before the images are put in, since the change below is made to the
      // copy and must not reach the panel's record.
      copy->Assign(*record);
      if (wholeImage && images != nullptr) {
        // In a record with groups 0, 1 and 2, group 0 has its file and device data replaced by the
        // whole images, while 1 and 2 keep their own bytes.
        for (int g = 0; g < copy->Count(); ++g) {
          panel::TDataStream* group = copy->Items(g);
          if (group->GroupID != 0) continue;
          group->EepromData()->FileData().CopyContent(images->EEpromFile());
          group->EepromData()->DeviceData().CopyContent(images->EEpromDevice());
        }
      }
      kept->Add(std::move(copy));
    }
    // Added even when no record was kept, so the type still appears in the default.
    defaults.Add(std::move(kept));
  }
  defaults.SaveToStream(Stream);
}

// Puts one pair of images into group 0 of each record the family keeps, directly in the panel's
// own records. The record filters are those of SaveWritableDefaultRecords, so both walk the same
// records for a family.
void TSiteManager::LoadEepromImagesIntoDefaultRecords(panel::THalvion_Panel* Panel, foundation::TStream& FileMS,
                                                      foundation::TStream& DeviceMS) {
  if (Panel == nullptr || Panel->DSMan() == nullptr) return;
  // The protocol version can be 0 here because just a branch that ForImages skips looks at it.
  const std::optional<TDefaultFamily> family = DefaultFamilyOf(*Panel, 0, true);
  if (!family) return;
  // The streams are read once into memory, as the same content is copied into many groups below.
  panel::TDSMemoryStream file, device;
  file.LoadFromStream(FileMS);
  device.LoadFromStream(DeviceMS);
  panel::TRecordTypeGroupList& groups = Panel->DSMan()->RTGList();
  for (int t = 0; t < groups.Count(); ++t) {
    panel::TRecordTypeList* recordType = groups.Items(t);
    if (!family->KeepRecordType(recordType->RecordType)) continue;
    for (int r = 0; r < recordType->Count(); ++r) {
      panel::TDataStreamList* record = recordType->Items(r);
      if (!family->KeepRecord(recordType->RecordType, record->RecordNo)) continue;
      for (int g = 0; g < record->Count(); ++g) {
        panel::TDataStream* group = record->Items(g);
        if (group->GroupID != 0) continue;
        group->EepromData()->FileData().CopyContent(file);
        group->EepromData()->DeviceData().CopyContent(device);
      }
    }
  }
}

// Sets the records named in the default and leaves the panel's other records alone. An empty
// stream means nothing to apply, and LoadPanelDefaultFromFile still returns 0 for it.
void TSiteManager::ApplyDefaultDataStream(panel::THalvion_Panel* Panel, foundation::TStream& Stream) {
  if (Panel == nullptr || Panel->DSMan() == nullptr || Stream.Size() == 0) return;
  // Read whole first: a default that does not read changes nothing.
  panel::TRecordTypeGroupList defaults;
  // The position may be anywhere after the stream was filled, so it is rewound before parsing.
  Stream.SetPosition(0);
  // Throws on a malformed stream, before the first SetRecord; LoadPanelDefaultFromFile turns that
  // into a result code.
  defaults.LoadFromStream(Stream);
  panel::TDataStreamManager& image = *Panel->DSMan();
  for (int t = 0; t < defaults.Count(); ++t) {
    const panel::TRecordTypeList* recordType = defaults.Items(t);
    const auto type = static_cast<uint32_t>(recordType->RecordType);
    for (int r = 0; r < recordType->Count(); ++r) {
      const panel::TDataStreamList* record = recordType->Items(r);
      for (int g = 0; g < record->Count(); ++g) {
        panel::TDataStream* group = record->Items(g);
        panel::TDynArray bytes;
        // A group with no file bytes is not skipped: it is written as zeros over the length its
        // type and group id call for, which clears that record in the panel.
        group->EepromData()->GetFileEeprom(bytes);
        if (bytes.empty())
          bytes.assign(panel::GetYClassGroupIDLength(type, static_cast<uint32_t>(group->GroupID)), 0);
        // Just the file side is set; device data stored in the default is not applied.
        image.SetRecord(type, static_cast<uint32_t>(record->RecordNo), static_cast<uint32_t>(group->GroupID), bytes,
                        panel::TDataType::dtFile);
      }
    }
  }
  // Done once after the last record, so the reload sees the complete set of changes.
  Panel->ReloadEEpromFile();
}

// ---------------------------------------------------------------------------------------
// Files

foundation::HRESULT TSiteManager::LoadPanelDefaultFromFile(panel::THalvion_Panel* Sender, const std::string& FileName) {
  // A missing file or a folder gives E_FAIL, which differs from the code for a file that exists
  // but does not read.
  if (SiteOfPanel(Sender) == nullptr || FileName.empty() || !std::filesystem::is_regular_file(FileName))
    return foundation::E_FAIL;
  panel::TDefaultFileWrapper wrapper;
  foundation::HRESULT result = 0;
  // The product id is compared as decimal text, the form SavePanelDefaultToFile stores. Keep the
  // two in step, or saved files stop matching their own panel.
  if (!ReadDefaultFile(FileName, std::to_string(Sender->ProductID()), wrapper, result)) return result;
  try {
    ApplyDefaultDataStream(Sender, wrapper.Data());
  } catch (const std::exception& e) {
    // The wrapper was accepted, but its content failed while being parsed or applied.
    LogDefaults("default file " + FileName + " holds no programming image: " + e.what());
    return kDefaultFileUnreadable;
  }
  return 0;
}

foundation::HRESULT TSiteManager::LoadModuleDefaultFromFile(panel::TPanelModule* Sender, const std::string& FileName) {
  if (Sender == nullptr || FileName.empty() || !std::filesystem::is_regular_file(FileName)) return foundation::E_FAIL;
  panel::TDefaultFileWrapper wrapper;
  foundation::HRESULT result = 0;
  // A module's file is matched by family type, not by product id, so one default serves different
  // modules of a family. The UTF-8 conversion mirrors SaveModuleDefaultToFile.
  if (!ReadDefaultFile(FileName, platform::Utf16ToUtf8(Sender->FamilyType()), wrapper, result)) return result;
  // Replaces the module's file image as a whole; its device image stays as it was.
  Sender->EepromManager().EEpromFile().CopyContent(wrapper.Data());
  return 0;
}

// Writes the kept records inside a wrapper with the product id, which LoadPanelDefaultFromFile
// checks before applying them.
foundation::HRESULT TSiteManager::SavePanelDefaultToFile(panel::THalvion_Panel* Sender, const std::string& FileName) {
  if (SiteOfPanel(Sender) == nullptr || FileName.empty()) return foundation::E_FAIL;
  panel::TDefaultFileWrapper wrapper;
  wrapper.ProductID = std::to_string(Sender->ProductID());
  SaveWritableDefaultRecords(Sender, wrapper.Data());
  // WriteDefaultFile makes the folder itself, but this path writes through the wrapper, so the
  // folder is made here.
  MakeFolderOf(FileName);
  wrapper.SaveToFile(FileName, static_cast<int>(kDefaultFileMode));
  return 0;
}

// The same records as SavePanelDefaultToFile, but bare: the file has no product id to check.
foundation::HRESULT TSiteManager::SavePanelDefaultFactoryToFile(panel::THalvion_Panel* Sender,
                                                                const std::string& FileName) {
  if (SiteOfPanel(Sender) == nullptr || FileName.empty()) return foundation::E_FAIL;
  panel::TDSMemoryStream bytes;
  SaveWritableDefaultRecords(Sender, bytes);
  WriteDefaultFile(FileName, DefaultFileBytes(bytes));
  return 0;
}

// The module's whole file image is stored, with no choice of records as for a panel.
foundation::HRESULT TSiteManager::SaveModuleDefaultToFile(panel::TPanelModule* Sender, const std::string& FileName) {
  if (Sender == nullptr || FileName.empty()) return foundation::E_FAIL;
  panel::TDefaultFileWrapper wrapper;
  wrapper.ProductID = platform::Utf16ToUtf8(Sender->FamilyType());
  wrapper.Data().CopyContent(Sender->EepromManager().EEpromFile());
  MakeFolderOf(FileName);
  wrapper.SaveToFile(FileName, static_cast<int>(kDefaultFileMode));
  return 0;
}

// Unlike the other save methods, this one accepts an empty FileName and then makes a name in the
// "Defaults" folder. A name passed in is used unchecked, so the caller answers for it.
foundation::HRESULT TSiteManager::SaveModuleFactoryDefaultToFile(panel::TPanelModule* Sender,
                                                                 const std::string& FileName) {
  if (Sender == nullptr) return foundation::E_FAIL;
  std::string name = FileName;
  if (name.empty()) {
    if (!IsSafeSerial(Sender->SerialNo())) {
      LogDefaults("module serial number \"" + Printable(Sender->SerialNo()) +
                  "\" names no default file; nothing written");
      return foundation::E_FAIL;
    }
    // Version and revision are decimal here: serial "00A1B2", version 3, revision 12 gives
    // "00A1B2_3_12_0.DefBin".
    name = DefaultsFolder() + Sender->SerialNo() + "_" + std::to_string(Sender->Version()) + "_" +
           std::to_string(Sender->Revision()) + "_0.DefBin";
  }
  WriteDefaultFile(name, DefaultFileBytes(Sender->EepromManager().EEpromFile()));
  return 0;
}

// ---------------------------------------------------------------------------------------
// The EEPROM viewer's factory default

void TSiteManager::OnSaveEepromsDefaultToFile(void*, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                                              foundation::TStream& FileMS, foundation::TStream& DeviceMS) {
  // Without an account or a linked panel there is nothing to save, and the request is dropped
  // silently.
  comm::TAccount* account = FindViewerAccount(ObjectRef);
  panel::THalvion_Panel* panel = account ? account->PanelInfo()->LinkedPanel() : nullptr;
  if (panel == nullptr) return;
  // The Guid tells which object the viewer showed: the panel's own means a panel default, another
  // is looked up among the panel's modules.
  if (Guid != panel->PanelGUID()) {
    panel::TPanelModule* module = nullptr;
    // Stops at the first match and passes over null entries; a panel without a module list ends at
    // the return below.
    if (panel::TModuleList* list = panel->ModuleList())
      for (int i = 0; i < list->Count() && module == nullptr; ++i)
        if (list->GetItem(i) && list->GetItem(i)->ModuleGUID() == Guid) module = list->GetItem(i);
    if (module == nullptr) return;
    if (!IsSafeSerial(module->SerialNo())) {
      LogDefaults("module serial number \"" + Printable(module->SerialNo()) +
                  "\" names no default file; nothing written");
      return;
    }
    // The revision is hexadecimal in this name: serial "00A1B2", version 3, revision 12 gives
    // "00A1B2_3_0C_000.DefBin".
    const std::string name = module->SerialNo() + "_" + std::to_string(module->Version()) + "_" +
                             DefaultNameHex2(module->Revision()) + "_000.DefBin";
    // Held in memory because it is copied twice. Both of the module's images take the device
    // content, and this must happen before the save, which writes the module's file image. The
    // module keeps these images afterwards.
    panel::TDSMemoryStream device;
    device.LoadFromStream(DeviceMS);
    module->EepromManager().EEpromFile().CopyContent(device);
    module->EepromManager().EEpromDevice().CopyContent(device);
    SaveModuleFactoryDefaultToFile(module, DefaultsFolder() + name);
    return;
  }
  // The same three classes for which DefaultFamilyOf gives a family when ForImages is set; a class
  // added there needs adding here too.
  if (!panel::IsClassNamed(*panel, "TWQ_RT_BasePanel") && !panel::IsClassNamed(*panel, "TVentrimaPanel_OLA") &&
      !panel::IsClassNamed(*panel, "TLP896Panel"))
    return;
  const std::string product = panel->ProductName();
  // The product name is free text from the panel, so it gets the name-part check instead of the
  // stricter one for serials.
  if (!IsSafeNamePart(product)) {
    LogDefaults("panel product name \"" + Printable(product) + "\" names no default file; nothing written");
    return;
  }
  // For product "X100", version 5, revision 10 and build 7 the name is "X100_5_0A_7.DefBin": the
  // revision is hexadecimal, the other numbers decimal.
  const std::string name = product + "_" + std::to_string(panel->Version()) + "_" + DefaultNameHex2(panel->Revision()) + "_" +
                           std::to_string(panel->Build()) + ".DefBin";
  LoadEepromImagesIntoDefaultRecords(panel, FileMS, DeviceMS);
  // The result code is not passed on, but an exception from creating the folder or writing the
  // file reaches the caller.
  SavePanelDefaultFactoryToFile(panel, DefaultsFolder() + name);
}

}  // namespace sites
