/*
 * Turns a decoded panel event into the detail columns of its database row, with one routine for
 * each of three panel families. Each routine picks a branch by the event's group number, fills
 * text columns and item numbers there, and ends in SetSerial. Labels come from the
 * IPanelLabelSource, which also reports the code page of an LCD label, while translated texts go
 * through ToLanguage. Texts and code pages are kept side by side, so a text in another page than
 * the language's needs its page entry set too. A column that no branch touches keeps what the
 * caller put there.
 */
#include "receiver/datamodule/panel_event_details.h"

#include <cstdio>
#include <initializer_list>

#include "foundation/helpers.h"
#include "foundation/language_manager.h"

namespace receiver {

namespace {

// Parameter types of the decoded events.
constexpr uint16_t kParamZone = 1, kParamUser = 3, kParamDoor = 5, kParamCard = 11, kParamSerial12 = 12,
                   kParamKeyswitch = 20, kParamModuleSerial = 26, kParamSerial90 = 90,
                   kParamDetail = 95;
// The code page of the door texts of OLA panels.
constexpr uint16_t kDoorCodePage = 1252;

// A group list: single numbers and inclusive ranges.
struct TGroupRange {
  int32_t First, Last;
  TGroupRange(int32_t one) : First(one), Last(one) {}  // NOLINT: a single group reads as itself
  TGroupRange(int32_t first, int32_t last) : First(first), Last(last) {}
};

// The order of the list does not matter and an empty list gives false. With {8, {10, 12}}, 11
// matches and 9 does not.
bool InGroups(int32_t value, std::initializer_list<TGroupRange> groups) {
  for (const TGroupRange& g : groups)
    if (value >= g.First && value <= g.Last) return true;
  return false;
}

foundation::AnsiString ToLanguage(const std::string& utf8) {
  return foundation::UnicodeToAnsiCP(utf8, LanguageCodePage());
}

// Column numbers start at 1 like the names EventData1 to EventData6, the array at 0: Data(row, 4)
// is EventData[3]. So n must be at least 1.
foundation::AnsiString& Data(TPanelEventRow& row, int n) { return row.EventData[n - 1]; }
uint16_t& DataPage(TEventCodePages& pages, int n) { return pages.DataCodePage[n - 1]; }

// Joins the raw bytes without converting, so both parts must already be in the same code page.
foundation::AnsiString Concat(const foundation::AnsiString& a, const foundation::AnsiString& b) {
  return foundation::AnsiString(a.str() + b.str());
}

void SetZoneLabel(TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event, IPanelLabelSource& labels,
                  int32_t zone) {
  row.EventTypeNumber1 = zone;
  Data(row, 1) = labels.GetLCDZoneLabel(event.PanelInfoRef, "Zone", zone, DataPage(pages, 1));
}

void SetAreaLabel(TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event, IPanelLabelSource& labels,
                  int32_t area) {
  Data(row, 1) = labels.GetLCDAreaLabel(event.PanelInfoRef, "Area", area, DataPage(pages, 1));
}

// The user's LCD label and names.
void SetUserBlock(TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event, IPanelLabelSource& labels,
                  int32_t user) {
  // The label keeps the code page its source reports, whereas the two names arrive as UTF-8 and
  // are converted to the language code page, so only column 4 passes a page entry along.
  Data(row, 4) = labels.GetLCDUserLabel(event.PanelInfoRef, "User", user, DataPage(pages, 4));
  Data(row, 5) = ToLanguage(labels.GetUserFirstName(event.PanelInfoRef, "", user));
  Data(row, 6) = ToLanguage(labels.GetUserLastName(event.PanelInfoRef, "", user));
}

// The given label when it has text, else the LCD zone label of the subgroup.
void ApplyLabelRule(TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event,
                    IPanelLabelSource& labels, const TEventLabelInput& input) {
  // The test looks at the display text, not the raw bytes, so a label of nothing but blanks counts
  // as missing. Label and page are taken over together, because page 0 marks raw LCD bytes.
  if (!foundation::TrimBlanks(input.DisplayLabel).empty()) {
    Data(row, 1) = input.Label;
    DataPage(pages, 1) = input.LabelCodePage;
  } else {
    Data(row, 1) = labels.GetLCDZoneLabel(event.PanelInfoRef, "Zone", event.SubGroupID, DataPage(pages, 1));
  }
}

// The user groups of Y43 and WQ1550: the label (or the user's LCD label) in EventData1 and 4.
void SetUserGroupColumns(TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event,
                         IPanelLabelSource& labels, const TEventLabelInput& input) {
  const int32_t user = event.SubGroupID;
  row.EventTypeNumber1 = user;
  // Columns 1 and 4 get the same text and must therefore carry the same code page; a fetched label
  // reports its page into one local variable that is then copied to both.
  if (!foundation::TrimBlanks(input.DisplayLabel).empty()) {
    Data(row, 1) = Data(row, 4) = input.Label;
    DataPage(pages, 1) = DataPage(pages, 4) = input.LabelCodePage;
  } else {
    uint16_t page = 0;
    Data(row, 1) = Data(row, 4) = labels.GetLCDUserLabel(event.PanelInfoRef, "User", user, page);
    DataPage(pages, 1) = DataPage(pages, 4) = page;
  }
  Data(row, 5) = ToLanguage(labels.GetUserFirstName(event.PanelInfoRef, "", user));
  Data(row, 6) = ToLanguage(labels.GetUserLastName(event.PanelInfoRef, "", user));
}

// Area text in EventData2 and the area's LCD label in EventData1 (area 1 for "1+2").
void SetY43AreaColumns(TPanelEventRow& row, TEventCodePages& pages, comm::TNXCustomEvent& event,
                       IPanelLabelSource& labels, int32_t area) {
  Data(row, 2) = AreaText(area);
  SetAreaLabel(row, pages, event, labels, area == 3 ? 1 : area);
}

// The serial rule: the event's serial unless empty or "00000000", else the panel's.
void SetSerial(TPanelEventRow& row, comm::TNXCustomEvent& event, IPanelLabelSource& labels, const std::string& serial) {
  // Exactly eight zeros count as no serial; zeros of another length do not, so "000000" is stored
  // as it is.
  if (!serial.empty() && serial != "00000000")
    row.EventSerialNo = foundation::AnsiString(serial);
  else
    row.EventSerialNo = labels.GetPanelSerialNo(event.PanelInfoRef);
}

// Scales the subgroup to volts by dividing by 12.65 and rounds to two decimals: 40 gives about
// 3.162 and so "3.16 V".
std::string LevelText(int32_t subGroup) {
  char value[32];
  std::snprintf(value, sizeof value, "%2.2f V", subGroup / 12.65);
  return foundation::TranslateConst(1198, "Level:") + value;
}

// OLA group 4, subgroup 20: how the panel was reached.
std::string AccessPathText(uint32_t detail) {
  // Details 1 to 4 and 5 to 8 name the same four paths, so 2 and 6 both read as the IP module. An
  // unlisted number gives an empty text, which the caller still appends behind a space.
  switch (detail) {
    case 0: return foundation::TranslateConst(1567, "Invalid Id");
    case 1: case 5: return foundation::TranslateConst(1568, "Software access through serial connection");
    case 2: case 6: return foundation::TranslateConst(1569, "Software access through IP Module");
    case 3: case 7: return foundation::TranslateConst(1570, "Software access through GSM/GPRS Module");
    case 4: case 8: return foundation::TranslateConst(1571, "Software access through modem");
    case 9: return foundation::TranslateConst(1572, "IP Module through serial connection");
    case 10: return foundation::TranslateConst(1573, "Voice Module through landline");
    case 11: return foundation::TranslateConst(1574, "Voice Module through GSM Module");
    case 12: return foundation::TranslateConst(566, "Remote Access");
    case 13: return foundation::TranslateConst(567, "SMS through GSM Module");
    case 14: return foundation::TranslateConst(1575, "iHalvion access");
    default: return {};
  }
}

// OLA group 4, subgroups 21 to 24: the result of a registration.
std::string RegistrationText(uint32_t detail) {
  switch (detail) {
    case 0: return foundation::TranslateConst(1576, "Registration Successful");
    case 1: return foundation::TranslateConst(1227, "Unregistered");
    case 2: return foundation::TranslateConst(1228, "Error: Cannot Connect");
    case 3: return foundation::TranslateConst(1229, "Error: Invalid IP Receiver Profile");
    case 4: return foundation::TranslateConst(1230, "Error: Invalid IP Receiver Format");
    case 5: return foundation::TranslateConst(1231, "Account Already Exists (MAC)");
    case 6: return foundation::TranslateConst(1577, "Error: IP Receiver No more Account available");
    default: return {};
  }
}

// OLA group 48: the two keys pressed together.
std::string KeyPairText(int32_t subGroup) {
  switch (subGroup) {
    case 1: return foundation::TranslateConst(1204, "[1] and [2]");
    case 2: return foundation::TranslateConst(1205, "[4] and [5]");
    case 3: return foundation::TranslateConst(1206, "[7] and [8]");
    case 4: return foundation::TranslateConst(1207, "[Clear]or['] and [0]");
    case 5: return foundation::TranslateConst(1208, "[2] and [3]");
    case 6: return foundation::TranslateConst(1209, "[5] and [6]");
    case 7: return foundation::TranslateConst(1210, "[8] and [9]");
    case 8: return foundation::TranslateConst(1211, "[0] and [Enter]or[#]");
    default: return {};
  }
}

// Needs both a known subgroup and a receiver number from 1 to 4: subgroup 259 with detail 2 reads
// "GPRS Supervision Lost on Receiver 2". Everything else gives an empty text.
std::string SupervisionText(int32_t subGroup, uint32_t detail) {
  if (detail < 1 || detail > 4) return {};
  if (subGroup == 259)
    return foundation::TranslateConst(1565, "GPRS Supervision Lost on Receiver") + " " + std::to_string(detail);
  if (subGroup == 513)
    return foundation::TranslateConst(1566, "IP Supervision Lost on Receiver") + " " + std::to_string(detail);
  return {};
}

std::string ModuleLabel(const TPanelModuleLabel& module) {
  const std::string label(foundation::TrimBlanks(module.LabelName));
  return label.empty() ? module.Name : label;
}

}  // namespace

uint16_t LanguageCodePage() { return foundation::CurrentCodePage; }

foundation::AnsiString AreaText(int32_t AreaNo) {
  const std::string number = AreaNo == 3 ? std::string("1+2") : std::to_string(AreaNo);
  return ToLanguage(foundation::TranslateConst(416, "Area") + ": " + number);
}

// The first matching branch decides, and a group in no branch gets just its serial number. Area
// numbers already start at 1 here, because the input adds one. The serial is copied since group 40
// may replace it.
void FillY43EventDetails(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                         IPanelLabelSource& Labels, const TEventLabelInput& Input) {
  const int32_t group = Event.GroupID;
  const int32_t sub = Event.SubGroupID;
  const int32_t area = Input.AreaNo;
  std::string serial = Input.SerialText;
  if (InGroups(group, {0, 1, 12, {17, 21}, 24, {35, 39}, {41, 43}, 51, 52, 58, 59})) {
    // Subgroup 0 leaves item number and label untouched, while the area text below is still
    // written.
    if (sub != 0) {
      Row.EventTypeNumber1 = sub;
      ApplyLabelRule(Row, CodePages, Event, Labels, Input);
    }
    if (area > 0) Data(Row, 2) = AreaText(area);
  } else if (group == 2) {
    if (InGroups(sub, {{2, 7}, {10, 99}})) SetY43AreaColumns(Row, CodePages, Event, Labels, area);
  } else if (group == 6) {
    // The subgroup tells area events from those that only get item number 1: 14 is an area event,
    // 9 gets the 1, and 7 gets neither.
    if (InGroups(sub, {{3, 6}, 14, 15, 20}))
      SetY43AreaColumns(Row, CodePages, Event, Labels, area);
    else if (InGroups(sub, {{8, 13}, 21}))
      Row.EventTypeNumber1 = 1;
  } else if (InGroups(group, {{8, 11}, 16, 28})) {
    if (sub != 0) {
      Row.EventTypeNumber1 = sub;
      ApplyLabelRule(Row, CodePages, Event, Labels, Input);
    }
  } else if (InGroups(group, {14, 15, 29, {31, 33}, 57})) {
    SetUserGroupColumns(Row, CodePages, Event, Labels, Input);
    if (area > 0) Data(Row, 2) = AreaText(area);
  } else if (InGroups(group, {30, 34, 40})) {
    SetY43AreaColumns(Row, CodePages, Event, Labels, area);
    // In these events the first two characters of the serial text are a user number in
    // hexadecimal, so "0C" at the front means user 12, and 0 means no user. The text is then no
    // device serial, which is why the panel's serial replaces it before SetSerial runs.
    if (group == 40 && sub <= 2) {
      const uint8_t user = foundation::HexTextToByte(foundation::AnsiString(serial.substr(0, 2)));
      if (user != 0) SetUserBlock(Row, CodePages, Event, Labels, user);
      serial = Labels.GetPanelSerialNo(Event.PanelInfoRef).str();
    }
  } else if (group == 44) {
    if (sub != 7) Row.EventTypeNumber1 = 1;
  }
  SetSerial(Row, Event, Labels, serial);
}

void FillWQ1550EventDetails(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                            IPanelLabelSource& Labels, const TEventLabelInput& Input) {
  const int32_t group = Event.GroupID;
  std::string level;
  if (InGroups(group, {0, 1, {16, 21}, 24, 25, 28, 29, {46, 51}, {57, 62}})) {
    if (Event.SubGroupID != 0) {
      Row.EventTypeNumber1 = Event.SubGroupID;
      ApplyLabelRule(Row, CodePages, Event, Labels, Input);
    }
  } else if (InGroups(group, {{7, 14}, 26, 40, 42, 43, 44, 53})) {
    SetUserGroupColumns(Row, CodePages, Event, Labels, Input);
  } else if (InGroups(group, {15, {30, 33}, {63, 86}})) {
    Row.EventTypeNumber1 = Event.SubGroupID;
  } else if (group == 22) {
    // A reading of 77 or more is no level: the decoder that runs next sees 0.
    if (Event.SubGroupID >= 77) Event.SubGroupID = 0;
    level = LevelText(Event.SubGroupID);
  } else if (group == 23) {
    level = LevelText(Event.SubGroupID);
  }
  // The area text must be written first, because the level is appended to it: area 2 with subgroup
  // 40 gives "Area: 2; Level:3.16 V" with the default texts.
  if (Input.AreaNo > 0) Data(Row, 2) = AreaText(Input.AreaNo);
  if (!level.empty()) Data(Row, 2) = Concat(Data(Row, 2), ToLanguage("; " + level));
  SetSerial(Row, Event, Labels, Input.SerialText);
}

void FillOLAModuleLabels(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                         IPanelLabelSource& Labels, const std::string& SerialText) {
  (void)CodePages;  // every text here is in the language code page the caller has set
  if (SerialText.empty() || Event.PanelInfoRef == nullptr) return;
  const uint32_t product = Labels.GetPanelProductID(Event.PanelInfoRef);
  // For these two products a serial of exactly six characters is labelled as a siren without
  // asking for a module; the text replaces column 2 and leaves columns 1 and 3 alone.
  if (SerialText.size() == 6 && (product == 41251 || product == 41325)) {
    Data(Row, 2) = ToLanguage(foundation::TranslateConst(2243, "Wireless Siren"));
    Row.EventSerialNo = foundation::AnsiString(SerialText);
    return;
  }
  // A module found by its serial replaces the label in column 1 and puts its location in column 3;
  // when none is found, nothing changes.
  if (const auto module = Labels.GetPanelModule(Event.PanelInfoRef, SerialText)) {
    Data(Row, 1) = ToLanguage(ModuleLabel(*module));
    Data(Row, 3) = ToLanguage(module->Location);
    Row.EventSerialNo = foundation::AnsiString(SerialText);
  }
}

void FillOLAEventDetails(TPanelEventRow& Row, TEventCodePages& CodePages, comm::TNXCustomEvent& Event,
                         IPanelLabelSource& Labels) {
  const comm::TNXParamList& params = Event.ParamList();
  std::string serial = params.GetParamSerialNo(kParamSerial90);
  const uint32_t detail = params.GetParamNumber(kParamDetail);
  const int32_t area = Event.AreaNo;
  const int32_t group = Event.GroupID;
  const int32_t sub = Event.SubGroupID;
  const bool areaValid = area >= 1 && area <= 8;
  const auto areaBlock = [&] {
    if (!areaValid) return;
    Data(Row, 2) = AreaText(area);
    SetAreaLabel(Row, CodePages, Event, Labels, area);
  };
  const auto userBlock = [&] {
    const uint32_t user = params.GetParamNumber(kParamUser);
    if (user >= 1 && user <= 999) SetUserBlock(Row, CodePages, Event, Labels, static_cast<int32_t>(user));
  };
  // Adds behind what column 2 already holds, so it has to run after the step that writes the area
  // there.
  const auto appendToData2 = [&](const std::string& text) {
    Data(Row, 2) = Concat(Data(Row, 2), ToLanguage(" " + text));
  };

  if (InGroups(group, {{0, 3}, 8, {23, 27}, {32, 34}, {41, 44}, {55, 57}})) {
    const uint32_t zone = params.GetParamNumber(kParamZone);
    if (zone >= 1 && zone <= 192) SetZoneLabel(Row, CodePages, Event, Labels, static_cast<int32_t>(zone));
    // Writes the area text directly, because areaBlock would also put the area label into column
    // 1, over the zone label.
    if (areaValid) Data(Row, 2) = AreaText(area);
  } else if (group == 4) {
    if (sub == 7) {
      areaBlock();
      // This subgroup brings its serial in parameter 12, which takes the place of parameter 90 for
      // SetSerial.
      serial = params.GetParamSerialNo(kParamSerial12);
      userBlock();
    } else if (sub == 20) {
      areaBlock();
      appendToData2(AccessPathText(detail));
    } else if (sub >= 21 && sub <= 24) {
      areaBlock();
      appendToData2(RegistrationText(detail));
    } else if (sub <= 24) {
      areaBlock();
    }
  } else if (InGroups(group, {5, 7, 9, 10, {12, 14}, 16, 17, 19, 20, 22, 30})) {
    areaBlock();
    userBlock();
  } else if (InGroups(group, {6, {49, 54}, 62, 63})) {
    const uint32_t door = params.GetParamNumber(kParamDoor);
    if (door >= 1 && door <= 32) {
      const int32_t doorNo = static_cast<int32_t>(door);
      const std::string word = foundation::TranslateConst(468, "Door");
      Row.EventTypeNumber2 = doorNo;
      Data(Row, 1) = ToLanguage(word + ": " + std::to_string(doorNo));
      uint16_t labelPage = 0;
      const foundation::AnsiString label = Labels.GetLCDDoorLabel(Event.PanelInfoRef, word, doorNo, labelPage);
      // The label's page may differ from the page the column is written in, so it is decoded to
      // UTF-8 first. A reported page of 0 is read as the language code page.
      const std::string labelText = foundation::AnsiToUnicodeCP(label, labelPage != 0 ? labelPage : LanguageCodePage());
      // The door text is in code page 1252 whatever the language: the row says so, so that
      // it reads back as written.
      Data(Row, 2) = foundation::UnicodeToAnsiCP(word + ": " + labelText, kDoorCodePage);
      DataPage(CodePages, 2) = kDoorCodePage;
    }
    userBlock();
    const std::string card = params.GetParamCardSerialNo(kParamCard);
    // The card number is added as raw bytes; with no valid door, column 2 of a fresh row holds
    // just a space and the number.
    if (!card.empty()) Data(Row, 2) = Concat(Data(Row, 2), foundation::AnsiString(" " + card));
  } else if (InGroups(group, {11, 15, 18, 21})) {
    const uint32_t keyswitch = params.GetParamNumber(kParamKeyswitch);
    if (keyswitch >= 1 && keyswitch <= 32) {
      Row.EventTypeNumber1 = static_cast<int32_t>(keyswitch);
      Data(Row, 1) = ToLanguage(Labels.GetKeyswitchLabel(Event.PanelInfoRef, "Keyswitch", Row.EventTypeNumber1));
    }
    areaBlock();
    userBlock();
  } else if (InGroups(group, {38, 39, 58, 59})) {
    if (areaValid) {
      SetAreaLabel(Row, CodePages, Event, Labels, area);
      Data(Row, 2) = AreaText(area);
    }
    // Runs after the area columns so that the module label or the siren text wins over them.
    FillOLAModuleLabels(Row, CodePages, Event, Labels, params.GetParamSerialNo(kParamModuleSerial));
    // Comes after the module labels because a siren text replaces column 2 as a whole and would
    // wipe out anything appended earlier.
    appendToData2(SupervisionText(sub, detail));
  } else if (group == 48) {
    Row.EventTypeNumber1 = sub;
    Data(Row, 1) = ToLanguage(KeyPairText(sub));
    areaBlock();
    // Column 2 ends up as the label of the module with this serial, in place of the area text;
    // without such a module it is emptied.
    const auto module = Labels.GetSelectedAccountModule(params.GetParamSerialNo(kParamSerial90));
    Data(Row, 2) = module ? ToLanguage(ModuleLabel(*module)) : foundation::AnsiString();
  }
  SetSerial(Row, Event, Labels, serial);
}

}  // namespace receiver
