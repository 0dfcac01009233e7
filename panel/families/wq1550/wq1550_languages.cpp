// The WQ1550 panel's language state, its label codec and the default labels.
#include "panel/families/wq1550/wq1550_panel.h"

#include <algorithm>
#include <array>

#include "common/records/text_routines.h"
#include "foundation/application_environment.h"
#include "foundation/gb2312_text.h"
#include "foundation/keypad_charsets.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/areas.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/wq1550_reporting.h"
#include "panel/record_types.h"
#include "platform/folders.h"

namespace panel {

namespace {

// The position of a row is the language id, so the order is tied to the ids kept in the panel's
// records: a row put in the middle would give the ids behind it another name, character set and
// code page. Id 5, for example, gives Polish with character set 238 and code page 1250.
struct TLanguageRow {
  const char* name;
  uint8_t charset;
  uint16_t codePage;
};
// By language id.
constexpr std::array<TLanguageRow, 29> kLanguages{{
    {"English", 0, 1252},   {"French", 0, 1252},     {"Spanish", 0, 1252},    {"Italian", 0, 1252},
    {"Swedish", 0, 1252},   {"Polish", 238, 1250},   {"Portuguese", 0, 1252}, {"German", 0, 1252},
    {"Turkish", 162, 1254}, {"Hungarian", 238, 1250}, {"Czech", 238, 1250},   {"Dutch", 0, 1252},
    {"Croatian", 238, 1250}, {"Greek", 161, 1253},   {"Hebrew", 177, 1255},   {"Russian", 204, 1251},
    {"Bulgarian", 204, 1251}, {"Romanian", 238, 1250}, {"Slovak", 238, 1250}, {"Chinese", 134, 936},
    {"Serbian", 204, 1251}, {"Malay", 0, 1252},      {"Slovenian", 238, 1250}, {"Lithuanian", 186, 1257},
    {"Finnish", 0, 1252},   {"Estonian", 186, 1257}, {"FrenchCanadian", 0, 1252}, {"Belgian", 0, 1252},
    {"Latvian", 186, 1257},
}};

// The product whose labels go through the code page and the charset map, and the one whose
// labels go through the code page only; others keep the low bytes of their characters.
constexpr uint32_t kMappedLabelProduct = 45397;
constexpr uint32_t kCodePageLabelProduct = 45412;
constexpr char kDefaultLabelFile[] = "WQ1550DefaultLabel.lbl";

// The label text the panel's language lookup gives: there are no language labels.
std::string LanguageLabelLookup(uint8_t) { return {}; }

// A text key of the default-label file: hexadecimal bytes holding a counted UTF-16 text.
// Absent when the key is missing or its text is empty or incomplete.
bool ReadLabelKey(foundation::TMemIniStream& Ini, const std::string& Section, const std::string& Key,
                  std::u16string& Text) {
  // Text is assigned only on success, so a caller that reuses one variable for several keys must
  // test the result; after a failed read it still holds the previous key's text.
  foundation::TMemoryStream bytes;
  if (Ini.ReadBinaryStream(Section, Key, bytes) <= 0) return false;
  bytes.SetPosition(0);
  std::string text;
  if (!receiver::ReadWideStringFromStream(&bytes, text)) return false;
  Text = netmsg::Utf8ToWide(text);
  return true;
}

// Joins stem and number with one space. With TwoDigits the number is padded to at least two digits
// but not cut: the stem Zone gives Zone 05 for 5, Zone 12 for 12 and Zone 100 for 100. Without it
// 5 gives Zone 5.
std::u16string Numbered(const std::u16string& Stem, uint32_t n, bool TwoDigits) {
  std::string digits = std::to_string(n);
  if (TwoDigits && digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return Stem + u" " + netmsg::Utf8ToWide(digits);
}

}  // namespace

std::string GetLanguageName(uint32_t LanguageID) {
  return LanguageID < kLanguages.size() ? kLanguages[LanguageID].name : "English";
}

// ---- Language state -----------------------------------------------------------------------------

void TWQ1550Panel::SetLanguageID(uint8_t Value) {
  if (Value == LanguageID()) return;
  // The id is stored before the character set because SetLCDCharSet loads the charset map with
  // LanguageID(); in the other order the map would be loaded for the previous language.
  StoreLanguageID(Value);
  // An id outside the table keeps the current character set and code page, yet is still written to
  // the record below.
  if (Value < kLanguages.size()) {
    SetLCDCharSet(kLanguages[Value].charset);
    SetCodePage(kLanguages[Value].codePage);
  }
  WriteGroup(kWQ1550LanguageRecordType, 1, kWQ1550LanguageGroup, TDynArray{Value});
  FLanguageNameLabel = LanguageLabelLookup(Value);
}

void TWQ1550Panel::SetAudioID(uint8_t Value) {
  if (Value == FAudioID) return;
  FAudioID = Value;
  WriteGroup(kWQ1550LanguageRecordType, 1, kWQ1550AudioGroup, TDynArray{Value});
}

void TWQ1550Panel::SetRFType(TWQ1550RFType Value) {
  if (Value == FRFType) return;
  FRFType = Value;
  WriteGroup(kWQ1550RFTypeRecordType, 1, kWQ1550RFTypeGroup, TDynArray{static_cast<uint8_t>(Value)});
}

void TWQ1550Panel::SetLCDCharSet(uint8_t Value) {
  if (Value == FLCDCharSet) return;
  FLCDCharSet = Value;
  LoadPanelCharsetMap(FLCDCharSet, LanguageID());
}

void TWQ1550Panel::SetProductID(uint32_t Value) {
  THalvion_Panel::SetProductID(Value);
  LoadPanelCharsetMap(FLCDCharSet, LanguageID());
}

void TWQ1550Panel::UpdateCharsetMap(uint8_t LCDCharset, uint8_t LanguageID) {
  LoadPanelCharsetMap(LCDCharset, LanguageID);
}

void TWQ1550Panel::FillLanguageInfo() {
  // One byte each; a fresh array per read, so a missing group reads 0.
  auto readByte = [this](uint32_t RecordType, uint32_t GroupID, uint8_t& Value) {
    TDynArray DA;
    if (!RetrieveRecord(RecordType, 1, GroupID, 1, DA, FDefaultRecordFound, 0, false)) return false;
    Value = DA[0];
    return true;
  };
  uint8_t value = 0;
  // The setters carry a read value on to what depends on it: a new language also brings its
  // character set and code page. A failed read skips its setter, so the member keeps its value.
  // Because the setters write, a value that differs from the member also goes back to its group.
  if (readByte(kWQ1550LanguageRecordType, kWQ1550LanguageGroup, value)) SetLanguageID(value);
  if (readByte(kWQ1550LanguageRecordType, kWQ1550AudioGroup, value)) SetAudioID(value);
  if (readByte(kWQ1550RFTypeRecordType, kWQ1550RFTypeGroup, value)) SetRFType(static_cast<TWQ1550RFType>(value));
}

std::string TWQ1550Panel::GetLanguageNameLabel(uint8_t) const { return LanguageLabelLookup(LanguageID()); }

// ---- Label codec --------------------------------------------------------------------------------

bool TWQ1550Panel::EncodeLabel(const std::u16string& Label, std::span<uint8_t> Bytes) const {
  if (LanguageID() == kWQ1550ChineseLanguage)
    return foundation::TextToGB2312Bytes(netmsg::WideToUtf8(Label), Bytes) >= 0;
  // Each character gives its low byte and the rest of the field is padded with 32; longer text is
  // cut at the field's length. For other products than the two tested below this is the whole
  // result; for those two the LCD routine then works on the same bytes from the UTF-8 text.
  for (size_t i = 0; i < Bytes.size(); ++i)
    Bytes[i] = i < Label.size() ? static_cast<uint8_t>(Label[i] & 0xFF) : 32;
  if (ProductID() == kMappedLabelProduct)
    foundation::TextToLcdBytes(netmsg::WideToUtf8(Label), Bytes, true, CodePage(), CharsetMap());
  else if (ProductID() == kCodePageLabelProduct)
    foundation::TextToLcdBytes(netmsg::WideToUtf8(Label), Bytes, false, CodePage(), CharsetMap());
  return true;
}

// Returns true when Label was set. For a product outside the two label products the result is
// false and Label is left as it was, or empty with EmptyFirst, while LCDLabel, when given, still
// receives the trimmed characters. In Chinese the method returns before LCDLabel is touched.
bool TWQ1550Panel::DecodeLabel(std::span<const uint8_t> Bytes, std::u16string& Label, bool EmptyFirst,
                               std::string* LCDLabel) const {
  if (EmptyFirst) Label.clear();
  if (LanguageID() == kWQ1550ChineseLanguage) {
    Label = netmsg::Utf8ToWide(foundation::GB2312BytesToText(Bytes));
    return true;
  }
  std::string lcd(Bytes.size(), ' ');
  // The string starts as spaces, so bytes up to 32 and the value 255 simply stay spaces, and the
  // loop below trims them from the end. Bytes 65, 0, 66, 255 give A, a space and B. The cast to
  // uint8_t there keeps characters above 127 from comparing as negative where char is signed.
  for (size_t i = 0; i < Bytes.size(); ++i)
    if (Bytes[i] > 32 && Bytes[i] != 255) lcd[i] = static_cast<char>(Bytes[i]);
  while (!lcd.empty() && static_cast<uint8_t>(lcd.back()) <= 32) lcd.pop_back();
  if (LCDLabel) *LCDLabel = lcd;
  if (ProductID() != kMappedLabelProduct && ProductID() != kCodePageLabelProduct) return false;
  Label = netmsg::Utf8ToWide(foundation::LcdBytesToText(foundation::AnsiString(lcd), CharsetMap(), CodePage(),
                                                        ProductID() == kMappedLabelProduct));
  return true;
}

// ---- Default labels -----------------------------------------------------------------------------

void TWQ1550Panel::WriteDefaultLabel(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                     const std::u16string& Label, TDataType DataType) {
  TDynArray DA(GetWQ1550GroupIDLength(RecordType, GroupID, false), 0);
  if (!EncodeLabel(Label, DA)) return;
  // A Chinese label goes to the file only, whatever the caller asked for.
  if (LanguageID() == kWQ1550ChineseLanguage) DataType = TDataType::dtFile;
  if (DSMan()) DSMan()->SetRecord(RecordType, RecordNo, GroupID, DA, DataType);
}

// Walks one list for LoadDefaultLabels. Label receives the item, its one-based position and an
// output text; it sets the text on the item itself and returns true to have the same text written
// to the record, or false to leave that item alone. Items without a record are skipped before
// Label runs, so their labels in memory do not change either.
template <class List, class Labeller>
void TWQ1550Panel::LoadDefaultListLabels(List* Items, uint32_t RecordType, uint32_t GroupID, TDataType DataType,
                                         Labeller Label) {
  if (!Items) return;
  for (int i = 0; i < Items->Count(); ++i) {
    auto* item = Items->GetItem(i);
    if (!item) continue;
    const uint32_t n = static_cast<uint32_t>(i) + 1;
    // The read only checks that the item's record exists.
    TDynArray DA;
    if (!ReadGroup(RecordType, item->No, GroupID, DA)) continue;
    std::u16string text;
    if (!Label(*item, n, text)) continue;
    WriteDefaultLabel(RecordType, n, GroupID, text, DataType);
  }
}

void TWQ1550Panel::LoadDefaultLabels(bool FileOnly) {
  FLanguageName = GetLanguageName(LanguageID());
  const std::string folder = foundation::ApplicationEnvironment.FolderExeDefData;
  const std::string fileName = folder + kDefaultLabelFile;
  // The path is joined without a separator, so the folder has to end in one. Without the folder or
  // the file the method leaves here, with FLanguageName already set and FLanguageNameLabel not
  // refreshed.
  if (folder.empty() || !platform::FolderExists(folder) || !platform::FileExists(fileName)) return;
  foundation::TMemoryStream stream;
  if (stream.LoadFromFile(fileName)) {
    foundation::TMemIniStream ini(&stream);
    const std::string& section = FLanguageName;
    const int32_t languageID = ini.ReadInteger(section, "Language ID", 0);
    const int32_t codePage = ini.ReadInteger(section, "Code Page", 1252);
    const TDataType dataType = FileOnly ? TDataType::dtFile : TDataType::dtFileAndDevice;
    // The section must agree with the panel's language and code page, or no label is touched. The
    // defaults are 0 and 1252, so a panel with language 0 and code page 1252 passes even if the
    // file lacks its section; the label keys are then absent and only the event at the end is
    // raised.
    if ((languageID & 0xFF) == LanguageID() && (codePage & 0xFFFF) == CodePage()) {
      std::u16string stem, master;
      // The site name (32 bytes).
      if (ReadLabelKey(ini, section, "WQ1550 Default Site", stem) && FSiteName) {
        TDynArray DA;
        if (ReadGroup(22, 1, 2, DA)) {
          FSiteName->SetConsoleSiteName(stem);
          WriteDefaultLabel(22, 1, 2, stem, dataType);
        }
      }
      if (ReadLabelKey(ini, section, "Area", stem))
        LoadDefaultListLabels(FPartitions, 26, 2, dataType, [&](TBasePanelPartition& Area, uint32_t n, std::u16string& Text) {
          Text = Numbered(stem, n, false);
          Area.SetPartitionLabel(Text);
          return true;
        });
      if (ReadLabelKey(ini, section, "Zone", stem))
        LoadDefaultListLabels(FZones, 1, 1, dataType, [&](TPanelZone& Zone, uint32_t n, std::u16string& Text) {
          Text = Numbered(stem, n, true);
          Zone.SetZoneLabel(Text);
          return true;
        });
      if (ReadLabelKey(ini, section, "User", stem) && ReadLabelKey(ini, section, "System Master", master))
        LoadDefaultListLabels(FUsers, 7, 1, dataType, [&](TPanelUser& User, uint32_t n, std::u16string& Text) {
          // These two user types keep their labels, but they still take up their position in the
          // count: when the first user is skipped, the second one is numbered 02.
          if (User.UserType() == TUserType::uInstaller || User.UserType() == TUserType::uMaintenance) return false;
          Text = User.UserType() == TUserType::uSystemMaster ? master : Numbered(stem, n, true);
          User.SetUserLabel(Text);
          return true;
        });
      if (ReadLabelKey(ini, section, "Output", stem))
        LoadDefaultListLabels(FPGMs, 5, 1, dataType, [&](TPanel_PGM& PGM, uint32_t n, std::u16string& Text) {
          Text = Numbered(stem, n, false);
          PGM.SetPGM_Label(Text);
          return true;
        });
      auto modules = [&](TWQWirelessModuleList* List, uint32_t RecordType, const char* Key) {
        if (!ReadLabelKey(ini, section, Key, stem)) return;
        LoadDefaultListLabels(List, RecordType, 1, dataType,
                              [&](TWQWirelessModule& Module, uint32_t n, std::u16string& Text) {
                                Text = Numbered(stem, n, false);
                                Module.SetModuleLabel(Text);
                                return true;
                              });
      };
      modules(FWirelessKeypadList, 9, "Keypad");
      modules(FWirelessRepeaterList, 11, "Repeater");
      modules(FWirelessSirenList, 13, "Siren");
      if (ReadLabelKey(ini, section, "Doorbell", stem))
        LoadDefaultListLabels(FDoorBellList, 3, 1, dataType,
                              [&](TWQ1550DoorBell& Bell, uint32_t n, std::u16string& Text) {
                                Text = Numbered(stem, n, false);
                                Bell.SetZoneLabel(Text);
                                return true;
                              });
      // One notification after all the lists, sent also when some keys were missing.
      if (OnUpdateDefaultLabels) OnUpdateDefaultLabels(this);
    }
  }
  FLanguageNameLabel = LanguageLabelLookup(LanguageID());
}

}  // namespace panel
