// Panel look-ups, item labels, catalogue look-ups and the event list relays of the site
// manager. A label is the caller's text when it has one, else the item's label on the loaded
// panel, else a numbered default, so that an event can always be shown with a name.
#include <algorithm>
#include <cctype>

#include "foundation/ansi_text.h"
#include "foundation/language_manager.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/ventrima/access_panel.h"
#include "panel/items/areas.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/zones.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/panel_factory.h"
#include "platform/text_utf16.h"
#include "sites/manager/site_manager.h"

namespace sites {

namespace {

// Each id goes to TranslateConst beside an English word. The first six belong to one label kind
// each in DefaultWord; kTextInstaller is used apart from them, for user number 0.
constexpr int kTextArea = 416;
constexpr int kTextZone = 469;
constexpr int kTextDoor = 468;
constexpr int kTextKeyswitch = 470;
constexpr int kTextPGM = 402;
constexpr int kTextUser = 451;
constexpr int kTextInstaller = 450;

// Holds a character other than control characters and blanks.
bool HasText(std::string_view Text) {
  // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 letter would be negative
  // there and fail the comparison, so a label written wholly in such letters would count as blank.
  return std::any_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) > 32; });
}

// Item numbers count from 1 while the list counts from 0, so No 1 reads index 0 and No equal to
// Count() reads the last item. A null list, number 0, a negative number or one past the end gives
// nullptr, which the dynamic_casts of the callers pass on as "no item".
foundation::THalvionObject* ItemAt(const foundation::THalvionObjectList* List, int32_t No) {
  if (List == nullptr || No < 1 || No > List->Count()) return nullptr;
  return List->GetItem(No - 1);
}

// The void* must have been made from a comm::TPanelInfo pointer itself, not from a pointer to one
// of its bases, because the cast back adjusts nothing. Null stays null.
const comm::TPanelInfo* InfoOf(void* PanelInfoRef) { return static_cast<const comm::TPanelInfo*>(PanelInfoRef); }

// Selects the kind for which number 0 means the installer. FirstName and LastName read the same
// user list but are left out, so their number 0 finds no item and gets no installer word.
bool IsUserKind(TSiteManager::TLabelKind Kind) {
  using K = TSiteManager::TLabelKind;
  return Kind == K::User;
}

std::string Utf8(const std::u16string& Text) { return platform::Utf16ToUtf8(Text); }

// Entry revisions are decimal digits standing for hexadecimal ones: 32 is 0x32.
uint32_t HexDigitsOfDecimal(uint32_t Value) {
  // Each pass moves one decimal digit into the next four bits. For 32 the first pass stores 2, the
  // second ORs in 3 << 4, and the result is 0x32, which is 50. Value 0 runs once and gives 0.
  uint32_t out = 0;
  uint32_t shift = 0;
  // The shift bound ends the loop after eight digits, because shifting a 32-bit value by 32 is
  // undefined. Digits above the eighth are dropped.
  do {
    out |= (Value % 10) << shift;
    Value /= 10;
    shift += 4;
  } while (Value != 0 && shift < 32);
  return out;
}

// The catalogue's order: name (ASCII letters folded), version, revision.
bool CatalogueBefore(const panel::TPanelInfos* a, const panel::TPanelInfos* b) {
  // std::tolower takes an int that must fit an unsigned char, so characters from 128 up are
  // compared as they are instead of being passed to it.
  const auto fold = [](char16_t c) { return c < 128 ? static_cast<char16_t>(std::tolower(c)) : c; };
  const size_t n = std::min(a->name.size(), b->name.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = fold(a->name[i]), y = fold(b->name[i]);
    if (x != y) return x < y;
  }
  // Reached when the shorter name is a prefix of the longer one; the shorter sorts first. Entries
  // equal in all three keys answer false both ways, as std::stable_sort requires of its
  // comparison.
  if (a->name.size() != b->name.size()) return a->name.size() < b->name.size();
  if (a->Version != b->Version) return a->Version < b->Version;
  return a->Revision < b->Revision;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Panel look-ups

panel::THalvion_Panel* TSiteManager::GetPanel(const comm::TPanelInfo* PanelInfo) const {
  if (PanelInfo == nullptr) return nullptr;
  // The link in the description is a plain pointer and proves nothing about the object's life. It
  // is given out only while FSites still finds a site for that panel, so a link that outlived its
  // site reads as no panel. Most label look-ups below depend on this test.
  panel::THalvion_Panel* linked = PanelInfo->LinkedPanel();
  return linked && FSites->FindPanel(linked) ? linked : nullptr;
}

panel::THalvion_Panel* TSiteManager::GetPanel(int32_t PanelItemNo) const {
  // This overload starts from the site list instead of from a description. A negative number is
  // turned away before the search, and a site without a description gives nullptr.
  if (PanelItemNo < 0) return nullptr;
  comm::TSite* site = FSites->FindSiteFromPanelItemNo(PanelItemNo);
  return site && site->PanelInfo() ? site->PanelInfo()->LinkedPanel() : nullptr;
}

panel::THalvion_Panel* TSiteManager::GetKRNPanel(const comm::TPanelInfo* PanelInfo) const {
  // Narrows GetPanel by class name. Door, keyswitch and phone number look-ups go through here, so
  // on a panel of another class they find nothing and their callers fall back to defaults.
  panel::THalvion_Panel* found = GetPanel(PanelInfo);
  return found && panel::IsClassNamed(*found, "TVentrimaPanel_VU") ? found : nullptr;
}

panel::THalvion_Panel* TSiteManager::GetSolvantaPanel(const comm::TPanelInfo* PanelInfo) const {
  // The same narrowing for the other family. PGM labels need this class, while user labels try it
  // first and then accept any panel.
  panel::THalvion_Panel* found = GetPanel(PanelInfo);
  return found && panel::IsClassNamed(*found, "TSolvanta") ? found : nullptr;
}

std::string TSiteManager::GetPanelName(const comm::TPanelInfo* PanelInfo) const {
  if (PanelInfo == nullptr) return {};
  return Utf8(FPanelList->GetPanelNameFromProducID(PanelInfo->ProductID));
}

panel::TPanelInfos* TSiteManager::FindDefaultPanelInfos(const panel::THalvion_Panel* Panel) const {
  if (Panel == nullptr) return nullptr;
  // Compares the product id alone and takes the first match in list order, whatever its version.
  // The entry stays in FPanelList, so the caller must not delete it.
  for (int i = 0; i < FPanelList->Count(); ++i)
    if (FPanelList->GetItem(i)->ProductID == Panel->ProductID()) return FPanelList->GetItem(i);
  return nullptr;
}

panel::TPanelInfos* TSiteManager::FindDefaultPanelInfos(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return nullptr;
  std::vector<panel::TPanelInfos*> entries;
  for (int i = 0; i < FPanelList->Count(); ++i)
    if (FPanelList->GetItem(i)->ProductID == PanelInfo->ProductID) entries.push_back(FPanelList->GetItem(i));
  if (entries.empty()) {
    // With no entry for the product, a description that already has a Guid gets nullptr. One
    // without a Guid receives a new one and a blank entry is appended to FPanelList, so this call
    // changes both the description and the catalogue. The new Guid keeps a repeated call from
    // appending again.
    if (!platform::IsNullGuid(PanelInfo->Guid)) return nullptr;
    PanelInfo->Guid = platform::CreateGuid();
    const int at = FPanelList->Add(std::make_unique<panel::TPanelInfos>());
    return FPanelList->GetItem(at);
  }
  // Sorting a local vector leaves the order of FPanelList untouched. Name is the first key, so the
  // backward walk below meets the last name first and versions only within equal names.
  std::stable_sort(entries.begin(), entries.end(), CatalogueBefore);
  // Version and revision are joined into one number for comparison. A panel of version 1, revision
  // 0x40 gives 256 + 64 = 320; an entry of version 1 with revision 32 gives 256 + 0x32 = 306 and
  // therefore qualifies. The first qualifying entry from the back is taken.
  const uint32_t wanted = PanelInfo->Version * 256 + PanelInfo->Revision;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (uint32_t{(*it)->Version} * 256 + HexDigitsOfDecimal((*it)->Revision) <= wanted) return *it;
  // All entries are newer than the panel. The last one in catalogue order is answered, so a
  // product with at least one entry never yields nullptr here.
  return entries.back();
}

// ---------------------------------------------------------------------------------------
// Labels

std::string TSiteManager::DefaultWord(TLabelKind Kind) {
  // The name kinds return an empty word on purpose of the rule in LabelOf: an empty word means
  // that no numbered default is built.
  switch (Kind) {
    case TLabelKind::Area: return foundation::TranslateConst(kTextArea, "Area");
    case TLabelKind::Zone: return foundation::TranslateConst(kTextZone, "Zone");
    case TLabelKind::Door: return foundation::TranslateConst(kTextDoor, "Door");
    case TLabelKind::Keyswitch: return foundation::TranslateConst(kTextKeyswitch, "Keyswitch");
    case TLabelKind::PGM: return foundation::TranslateConst(kTextPGM, "PGM");
    case TLabelKind::User: return foundation::TranslateConst(kTextUser, "User");
    case TLabelKind::FirstName:
    case TLabelKind::LastName: return {};
  }
  return {};
}

namespace {

// Both members empty means that nothing was found. PGM, Keyswitch, FirstName and LastName fill
// Text and leave LCD empty, so an LCD request for one of them would end at the default.
struct TFoundLabel {
  std::string Text;           // UTF-8
  foundation::AnsiString LCD;  // keypad LCD bytes
};

}  // namespace

// The item's labels on the panel the kind looks up; empty when there is none.
static TFoundLabel PanelLabel(const TSiteManager& SM, TSiteManager::TLabelKind Kind, const comm::TPanelInfo* Info,
                              int32_t No) {
  using K = TSiteManager::TLabelKind;
  TFoundLabel out;
  // In each case a missing panel, a number outside the list and an item of an unexpected class all
  // end the same way: out stays empty and the caller applies its default.
  switch (Kind) {
    case K::Area:
      if (panel::THalvion_Panel* p = SM.GetPanel(Info))
        if (auto* area = dynamic_cast<panel::TBasePanelPartition*>(ItemAt(p->GetPartitionList(), No))) {
          out.Text = Utf8(area->PartitionLabel());
          out.LCD = foundation::AnsiString(area->LCDPartitionLabel());
        }
      break;
    case K::Zone:
      if (panel::THalvion_Panel* p = SM.GetPanel(Info))
        if (auto* zone = dynamic_cast<panel::TPanelZone*>(ItemAt(p->GetZoneList(), No))) {
          out.Text = Utf8(zone->ZoneLabel());
          out.LCD = foundation::AnsiString(zone->LCDZoneLabel());
        }
      break;
    case K::Door:
      // Two tests are needed: the class name decides whether the panel takes part, and the cast
      // gives access to DoorList, which is read through TAccessPanel.
      if (auto* p = dynamic_cast<panel::TAccessPanel*>(SM.GetKRNPanel(Info)))
        if (auto* door = dynamic_cast<panel::TPanelDoor*>(ItemAt(p->DoorList(), No))) {
          out.Text = Utf8(door->DoorLabel());
          out.LCD = door->LCDDoorLabel();
        }
      break;
    case K::Keyswitch:
      if (auto* p = dynamic_cast<panel::TAccessPanel*>(SM.GetKRNPanel(Info)))
        if (auto* key = dynamic_cast<panel::TPanelKeySwitch*>(ItemAt(p->KeySwitchList(), No)))
          out.Text = key->KeySwitchLabel();
      break;
    case K::PGM:
      if (panel::THalvion_Panel* p = SM.GetSolvantaPanel(Info))
        if (auto* pgm = dynamic_cast<panel::TPanel_PGM*>(ItemAt(p->GetPGMList(), No)))
          out.Text = Utf8(pgm->PGM_Label());
      break;
    case K::User: {
      // The narrower look-up comes first because the two groups differ below in installer and LCD
      // handling. When it fails, GetPanel can only add a panel of another class.
      panel::THalvion_Panel* p = SM.GetSolvantaPanel(Info);
      const bool solvanta = p != nullptr;
      if (p == nullptr) p = SM.GetPanel(Info);
      if (p == nullptr) break;
      // Number 0 is the installer, who has no place in the one-based user list. A Solvanta panel
      // leaves the result empty here, so the callers show the translated installer word; other
      // panels supply the installer's name when they have an installer object.
      if (No == 0) {
        if (!solvanta && p->PanelInstaller()) {
          out.Text = p->PanelInstaller()->InstallerName();
          out.LCD = foundation::AnsiString(out.Text);
        }
        break;
      }
      if (auto* user = dynamic_cast<panel::TPanelUser*>(ItemAt(p->GetUserList(), No))) {
        out.Text = Utf8(user->UserLabel());
        // For a Solvanta panel the LCD bytes are converted from the Unicode label; other panels
        // hand over the bytes they keep for the keypad.
        out.LCD = solvanta ? foundation::ToAnsi(out.Text) : user->LCDUserLabel();
      }
      break;
    }
    case K::FirstName:
    case K::LastName:
      // First and last names exist on TRegularUser, so a user item of another class gives an empty
      // name even though its label can be read.
      if (panel::THalvion_Panel* p = SM.GetPanel(Info))
        if (auto* user = dynamic_cast<panel::TRegularUser*>(ItemAt(p->GetUserList(), No)))
          out.Text = Utf8(Kind == K::FirstName ? user->FirstName() : user->LastName());
      break;
  }
  return out;
}

std::string TSiteManager::LabelOf(TLabelKind Kind, void* PanelInfoRef, const std::string& Value, int32_t No,
                                  const std::string& Word) {
  // Text from the caller wins and is returned unchanged, leading or trailing blanks included; the
  // panel is not consulted at all.
  if (HasText(Value)) return Value;
  std::string result = PanelLabel(*this, Kind, InfoOf(PanelInfoRef), No).Text;
  if (HasText(result)) return result;
  // Must stand before the numbered default, otherwise the installer would be shown as "User 0". It
  // also applies when Word is empty.
  if (IsUserKind(Kind) && No == 0) return foundation::TranslateConst(kTextInstaller, "Installer");
  // Without a word the panel's text is returned as it is, which may be empty or blank. With word
  // "Zone" and No 5 the next line gives "Zone 5".
  if (Word.empty()) return result;
  return Word + " " + std::to_string(No);
}

// Follows the same order of choices as LabelOf but works on keypad bytes. CodePage is written on
// one path alone, when the panel's own bytes are returned; on the others the caller's value
// stands, so it must be set before the call.
foundation::AnsiString TSiteManager::LCDLabelOf(TLabelKind Kind, void* PanelInfoRef, const std::string& Value,
                                                int32_t No, uint16_t& CodePage, const std::string& Word) {
  if (HasText(Value)) return foundation::ToAnsi(Value);
  foundation::AnsiString result = PanelLabel(*this, Kind, InfoOf(PanelInfoRef), No).LCD;
  if (HasText(result.str())) {
    // Already in the panel's character set.
    CodePage = 0;
    return result;
  }
  if (IsUserKind(Kind) && No == 0) return foundation::ToAnsi(foundation::TranslateConst(kTextInstaller, "Installer"));
  if (Word.empty()) return result;
  return foundation::ToAnsi(Word + " " + std::to_string(No));
}

// This getter and those below it up to GetLCDUserLabel pair a label kind with its translated word
// and leave the choice to LabelOf or LCDLabelOf. Ref must satisfy the rule of InfoOf.
std::string TSiteManager::GetAreaLabel(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::Area, Ref, Value, No, DefaultWord(TLabelKind::Area));
}
foundation::AnsiString TSiteManager::GetLCDAreaLabel(void* Ref, const std::string& Value, int32_t No,
                                                     uint16_t& CodePage) {
  return LCDLabelOf(TLabelKind::Area, Ref, Value, No, CodePage, DefaultWord(TLabelKind::Area));
}
std::string TSiteManager::GetZoneLabel(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::Zone, Ref, Value, No, DefaultWord(TLabelKind::Zone));
}
foundation::AnsiString TSiteManager::GetLCDZoneLabel(void* Ref, const std::string& Value, int32_t No,
                                                     uint16_t& CodePage) {
  return LCDLabelOf(TLabelKind::Zone, Ref, Value, No, CodePage, DefaultWord(TLabelKind::Zone));
}
std::string TSiteManager::GetDoorLabel(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::Door, Ref, Value, No, DefaultWord(TLabelKind::Door));
}
foundation::AnsiString TSiteManager::GetLCDDoorLabel(void* Ref, const std::string& Value, int32_t No,
                                                     uint16_t& CodePage) {
  return LCDLabelOf(TLabelKind::Door, Ref, Value, No, CodePage, DefaultWord(TLabelKind::Door));
}
std::string TSiteManager::GetKeyswitchLabel(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::Keyswitch, Ref, Value, No, DefaultWord(TLabelKind::Keyswitch));
}
std::string TSiteManager::GetPGMLabel(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::PGM, Ref, Value, No, DefaultWord(TLabelKind::PGM));
}
std::string TSiteManager::GetUserLabel(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::User, Ref, Value, No, DefaultWord(TLabelKind::User));
}
foundation::AnsiString TSiteManager::GetLCDUserLabel(void* Ref, const std::string& Value, int32_t No,
                                                     uint16_t& CodePage) {
  return LCDLabelOf(TLabelKind::User, Ref, Value, No, CodePage, DefaultWord(TLabelKind::User));
}
std::string TSiteManager::GetUserFirstName(void* Ref, const std::string& Value, int32_t No) {
  // The empty word means that a missing name comes back empty and not as a number, so a caller can
  // tell that there is no name.
  return LabelOf(TLabelKind::FirstName, Ref, Value, No, {});
}
std::string TSiteManager::GetUserLastName(void* Ref, const std::string& Value, int32_t No) {
  return LabelOf(TLabelKind::LastName, Ref, Value, No, {});
}

std::string TSiteManager::GetPhoneNumber(void* Ref, int32_t No) {
  // A panel of another class, one without communication settings and a number outside the
  // one-based list all give an empty string.
  auto* p = dynamic_cast<panel::TAccessPanel*>(GetKRNPanel(InfoOf(Ref)));
  if (p == nullptr || p->CommunicationSetting() == nullptr) return {};
  auto* number =
      dynamic_cast<panel::TCommPhoneNumber*>(ItemAt(p->CommunicationSetting()->CommPhoneNumberList(), No));
  return number ? number->Comm_PhoneNumber() : std::string();
}

// ---------------------------------------------------------------------------------------
// The labels the panel-event details read: the caller has no text of its own, and the
// numbered default uses the word the details give.

class TPanelLabels final : public receiver::IPanelLabelSource {
 public:
  // Keeps a reference, so the site manager must outlive this object and every shared pointer to
  // it.
  explicit TPanelLabels(TSiteManager& SM) : FSM(SM) {}
  using K = TSiteManager::TLabelKind;

  // Default is the word placed before the number, not a finished text: "Zone" with No 7 becomes
  // "Zone 7" when the panel has no label. Passing it as Value would make it win over the panel's
  // label.
  foundation::AnsiString GetLCDZoneLabel(void* Info, const std::string& Default, int32_t No,
                                         uint16_t& CodePage) override {
    return FSM.LCDLabelOf(K::Zone, Info, {}, No, CodePage, Default);
  }
  foundation::AnsiString GetLCDAreaLabel(void* Info, const std::string& Default, int32_t No,
                                         uint16_t& CodePage) override {
    return FSM.LCDLabelOf(K::Area, Info, {}, No, CodePage, Default);
  }
  foundation::AnsiString GetLCDUserLabel(void* Info, const std::string& Default, int32_t No,
                                         uint16_t& CodePage) override {
    return FSM.LCDLabelOf(K::User, Info, {}, No, CodePage, Default);
  }
  foundation::AnsiString GetLCDDoorLabel(void* Info, const std::string& Default, int32_t No,
                                         uint16_t& CodePage) override {
    return FSM.LCDLabelOf(K::Door, Info, {}, No, CodePage, Default);
  }
  std::string GetUserFirstName(void* Info, const std::string& Default, int32_t No) override {
    // Unlike the site manager's own getter, a non-empty Default here does produce a numbered name
    // when the user has none.
    return FSM.LabelOf(K::FirstName, Info, {}, No, Default);
  }
  std::string GetUserLastName(void* Info, const std::string& Default, int32_t No) override {
    return FSM.LabelOf(K::LastName, Info, {}, No, Default);
  }
  std::string GetKeyswitchLabel(void* Info, const std::string& Default, int32_t No) override {
    return FSM.LabelOf(K::Keyswitch, Info, {}, No, Default);
  }
  foundation::AnsiString GetPanelSerialNo(void* Info) override {
    const panel::THalvion_Panel* p = FSM.GetPanel(InfoOf(Info));
    // The live panel is asked first. If no site holds it, the serial number kept in the
    // description is used, and a null Info gives an empty one.
    return foundation::AnsiString(p ? p->PanelSerialNo() : (Info ? InfoOf(Info)->SerialNo : std::string()));
  }
  uint32_t GetPanelProductID(void* Info) override {
    const panel::THalvion_Panel* p = FSM.GetPanel(InfoOf(Info));
    // Uses the same order of sources as the serial number, with 0 when there is neither panel nor
    // description.
    return p ? p->ProductID() : (Info ? InfoOf(Info)->ProductID : 0);
  }
  std::optional<receiver::TPanelModuleLabel> GetPanelModule(void* Info, const std::string& SerialNo) override {
    return ModuleOf(InfoOf(Info), SerialNo);
  }
  std::optional<receiver::TPanelModuleLabel> GetSelectedAccountModule(const std::string& SerialNo) override {
    return ModuleOf(FSM.SelectedAccount()->PanelInfo(), SerialNo);
  }

 private:
  static std::optional<receiver::TPanelModuleLabel> ModuleOf(const comm::TPanelInfo* Info,
                                                            const std::string& SerialNo) {
    // Modules are looked up in the description's list, so this works without a panel object. A
    // null description and an unknown serial number both give nullopt.
    const panel::TModuleInfo* module = Info ? Info->ModuleInfoList.GetModuleInfo(SerialNo) : nullptr;
    if (module == nullptr) return std::nullopt;
    return receiver::TPanelModuleLabel{module->LabelName, module->Name, module->Location, module->SerialNo};
  }

  TSiteManager& FSM;
};

std::shared_ptr<receiver::IPanelLabelSource> MakePanelLabels(TSiteManager& SM) {
  // The shared pointer owns the label source but not the site manager behind it.
  return std::make_shared<TPanelLabels>(SM);
}

// ---------------------------------------------------------------------------------------
// Event list relays

void TSiteManager::ClearAllTroublesFromEventForm(comm::TAccount* Account) {
  // The event list relays fall silent once Exiting() holds, so no handler is called during
  // shutdown. This one also needs an account to name in the event.
  if (!Exiting() && Account != nullptr) RaiseEvent(OnClearAllTroublesFromEventForm, this, Account);
}
void TSiteManager::PrintEvent() {
  if (!Exiting()) RaiseEvent(OnPrintEvent, this);
}
void TSiteManager::CustomEventFilter() {
  if (!Exiting()) RaiseEvent(OnCustomEventFilter, this);
}
void TSiteManager::DisplayEventSettings() {
  if (!Exiting()) RaiseEvent(OnEventDisplaySettings, this);
}
void TSiteManager::ViewDeletedEvents() {
  if (!Exiting()) RaiseEvent(OnViewDeletedEvents, this);
}
void TSiteManager::DeleteSelectedEvents() {
  if (!Exiting()) RaiseEvent(OnDeleteSelectedEvents, this);
}
void TSiteManager::SelectAllEvents() {
  if (!Exiting()) RaiseEvent(OnSelectAllEvents, this);
}

}  // namespace sites
